#!/usr/bin/env bash
# Install what is missing, build the host (debug, with sanitizers) and run every test:
# host unit and loopback tests, fuzz corpus replays, web unit tests, browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake --preset debug
cmake --build --preset debug
VT_SKIP_SETUP=1 bash tools/build-windows.sh   # Vantorel.exe for the Wine tests that ctest runs
ctest --preset debug

export VT_HOST_BIN="$PWD/build/debug/vantorel-test"
node --test tests/web/unit/
node --test --test-concurrency=1 tests/browser/
