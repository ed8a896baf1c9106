#!/usr/bin/env bash
# The site under load: the release build of the site-mode host behind Debian's nginx
# (deploy/nginx/vantorel.conf), 2,000 concurrent keep-alive clients (wrk) asking a mix of
# pages and proxy keys, against nginx serving the same bytes as static files in the same
# run; upstream fetches per minute against the freshness floor; and how the host's own
# load grows with the number of clients. Loopback only, in a network namespace of its
# own (as root); every run is bounded by DURATION.
# Run by hand (not by CI):  bash bench/site/run.sh
# Knobs: DURATION (seconds per run, 20), CLIENTS (the counts, "200 1000 2000"),
#        WORKERS (nginx workers of each, 2), THREADS (wrk threads, 4).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${VT_BENCH_NETNS:-}" ]; then
  exec unshare --net env VT_BENCH_NETNS=1 bash -c 'ip link set lo up && exec bash bench/site/run.sh'
fi
need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
command -v wrk >/dev/null || need+=(wrk)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[ -f www/lib/globe-bundle.min.js ] || node tools/build-lib.js
cmake --preset release >/dev/null
cmake --build --preset release --target vantorel-test >/dev/null
ulimit -n "$(ulimit -Hn)"
VT_HOST_BIN="$PWD/build/release/vantorel-test" exec node bench/site/run.js
