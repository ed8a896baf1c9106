#!/usr/bin/env bash
# Install what building and running need, build the host (release) and start
# it; the app window opens (tools/test.sh installs what the tests need besides).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh run
cmake --preset release
cmake --build --preset release
# The host itself prints nothing; where no browser opens, the address is here.
echo "Vantorel: http://127.0.0.1:47813/vantorel/ (it ends itself 4 minutes after the last page closes)"
exec ./build/release/vantorel
