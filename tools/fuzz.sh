#!/usr/bin/env bash
# Build the libFuzzer targets with clang (address and undefined sanitizers)
# and run each for a fixed time, starting from its seed corpus.
# Usage: bash tools/fuzz.sh [seconds per target, default 60]
# New inputs go to build/fuzz/corpus/<target>/; the seed folders stay untouched,
# crashes are written to build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset fuzz
cmake --build --preset fuzz

mkdir -p build/fuzz/crashes
status=0
for seeds in tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  binary="build/fuzz/$target"
  [ -x "$binary" ] || { echo "no fuzz target for $seeds" >&2; status=1; continue; }
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  echo "== $target: ${seconds}s"
  "$binary" -max_total_time="$seconds" -artifact_prefix="build/fuzz/crashes/$target-" \
    "$work" "$seeds" || status=1
done
exit $status
