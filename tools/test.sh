#!/usr/bin/env bash
# Install what is missing, build the host (debug, with sanitizers) and run every test:
# host unit and loopback tests, fuzz corpus replays, web unit tests, browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test

cmake --preset debug
cmake --build --preset debug
VT_SKIP_SETUP=1 bash tools/build-windows.sh   # Vantorel.exe for the Wine tests that ctest runs

# The tests listen on fixed loopback ports. Where we may, they run in a network
# namespace of their own (loopback only), so that nothing else on a shared
# machine can hold one of those ports; elsewhere they run as they are.
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
  exec unshare --net bash -c 'ip link set lo up && exec bash tools/run-tests.sh'
fi
echo "note: no private network namespace here; the tests share this machine's loopback ports" >&2
exec bash tools/run-tests.sh
