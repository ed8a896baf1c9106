#!/usr/bin/env bash
# Run every test of a finished debug build (and of build/windows under Wine):
# ctest, the web unit tests, the browser tests. Each set runs even when one
# before it failed, so one run shows every failure; the status is the first
# failing set's.
set -uo pipefail
cd "$(dirname "$0")/.."
export VT_HOST_BIN="$PWD/build/debug/vantorel-test"
status=0
run() {
  "$@"
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAILED ($rc): $*" >&2
    [ $status -eq 0 ] && status=$rc
  fi
}
run ctest --preset debug
run node --test tests/web/unit/
run node --test --test-concurrency=1 tests/browser/
exit $status
