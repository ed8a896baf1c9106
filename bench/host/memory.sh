#!/usr/bin/env bash
# Host memory benchmark: the release build's host with the fixture upstream
# on loopback, under many cache keys (bench/host/memory.js), once per cache
# bound. Run by hand (not by CI), inside a private network namespace:
#   unshare --net bash -c 'ip link set lo up && bash bench/host/memory.sh'
# Knobs: BOUNDS (cache bounds in MiB, "256 64"), BIG (1 MiB bodies per phase, 400),
#        PORT (27851), BUILD_DIR (build/release via the release preset).
set -euo pipefail
cd "$(dirname "$0")/../.."
BOUNDS=${BOUNDS:-"256 64"}
BIG=${BIG:-400}
PORT=${PORT:-27851}
source bench/host/build.sh
bench_program bench/host/bench_host.cpp vantorel-bench

TMP=$(mktemp -d)
# The host keeps its recordings in a data folder of the run, not the user's.
export LocalAppData="$TMP/data"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

for bound in $BOUNDS; do
  node tests/fixture/upstream.js --port 0 >"$TMP/fixture.out" &
  fixture_pid=$!; pids+=($fixture_pid)
  for _ in $(seq 100); do [ -s "$TMP/fixture.out" ] && break; sleep 0.1; done
  upstream="http://127.0.0.1:$(sed -E 's/.*"port":([0-9]+).*/\1/' "$TMP/fixture.out")"
  "$OUT/vantorel-bench" "$PORT" "$upstream" 4 "$bound" &
  host_pid=$!; pids+=($host_pid)
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$PORT/ping" -H "Host: 127.0.0.1:$PORT" && break; sleep 0.1; done
  node bench/host/memory.js "$PORT" "$host_pid" "$upstream" "$bound" "$BIG"
  kill "$host_pid" "$fixture_pid"; wait "$host_pid" "$fixture_pid" 2>/dev/null || true
  : >"$TMP/fixture.out"
  echo
done
