#!/usr/bin/env bash
# Install what is missing, build the host (release) and start it; the app window opens.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/vantorel
