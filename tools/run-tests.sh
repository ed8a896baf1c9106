#!/usr/bin/env bash
# Run every test of a finished debug build (and of build/windows under Wine):
# ctest, the web unit tests, the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --preset debug
export VT_HOST_BIN="$PWD/build/debug/vantorel-test"
node --test tests/web/unit/
node --test --test-concurrency=1 tests/browser/
