#!/usr/bin/env bash
# Install what building needs, build the host (release) and run it as the
# site's own server for the public host NAME, on 127.0.0.1:47814 behind nginx
# (deploy/nginx/start.sh). The bell inventory is the file bells.json in the
# data folder ($XDG_DATA_HOME/Vantorel, else ~/.local/share/Vantorel; the
# LocalAppData variable, when set, names the parent instead).
#   bash deploy/start-host.sh NAME [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: bash deploy/start-host.sh NAME [NAME...] (the site's host names)" >&2; exit 2; }
bash tools/setup.sh run
cmake --preset release
cmake --build --preset release
args=(--site --listen 127.0.0.1:47814)
for name in "$@"; do args+=(--public-host "$name"); done
echo "Vantorel site host on 127.0.0.1:47814 for: $*"
exec ./build/release/vantorel "${args[@]}"
