#!/usr/bin/env bash
# Recorder benchmark (the release build's library), each figure against a
# peer measured in the same run:
#   1. recording throughput: the recorder against a plain append of the same
#      bytes to one file (recorder_bench.cpp);
#   2. start to first answer: the host started on a full store (about 1 GiB of
#      recordings) against one started on an empty store, each until its first
#      proxy answer (kp: from the store when full, from the fixture when empty),
#      interleaved over ROUNDS rounds, min and median;
#   3. the host's memory with the full store against the empty one: resident
#      and peak after the first answer and after READS `at` requests for
#      recorded tiles (answered from the store when full, 404 when empty).
# Run by hand (not by CI), inside a private network namespace:
#   unshare --net bash -c 'ip link set lo up && bash bench/recorder/run.sh'
# Knobs: ANSWERS (2000), STORE_MIB (1000), ROUNDS (3), READS (200), PORT (27861),
#        BUILD_DIR (build/release via the release preset).
set -euo pipefail
cd "$(dirname "$0")/../.."
ANSWERS=${ANSWERS:-2000}
STORE_MIB=${STORE_MIB:-1000}
ROUNDS=${ROUNDS:-3}
READS=${READS:-200}
PORT=${PORT:-27861}
command -v curl >/dev/null || { echo "needs curl (apt-get install curl)" >&2; exit 1; }

source bench/host/build.sh
bench_program bench/host/bench_host.cpp vantorel-bench
bench_program bench/recorder/recorder_bench.cpp recorder-bench

TMP=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# ---- 1. Throughput -----------------------------------------------------------
"$OUT/recorder-bench" throughput "$TMP/throughput" "$ANSWERS"

# ---- The fixture upstream and the two stores ------------------------------------
node tests/fixture/upstream.js --port 0 >"$TMP/fixture.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$TMP/fixture.out" ] && break; sleep 0.1; done
upstream="http://127.0.0.1:$(sed -E 's/.*"port":([0-9]+).*/\1/' "$TMP/fixture.out")"
mkdir -p "$TMP/empty/Vantorel"
"$OUT/recorder-bench" fill "$TMP/full/Vantorel" "$upstream" "$STORE_MIB"
store_bytes=$(du -cb "$TMP/full/Vantorel"/recordings.db* | tail -1 | cut -f1)

now_ms() { date +%s%3N; }
answer_of() { curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$PORT$1" || true; }

# One start on a store: milliseconds to the first kp answer, then the memory (kB).
run_once() {
  local store=$1 start end pid i at
  start=$(now_ms)
  LocalAppData="$TMP/$store" "$OUT/vantorel-bench" "$PORT" "$upstream" 4 &
  pid=$!
  pids+=($pid)
  until [ "$(answer_of /vantorel/proxy.php?k=kp)" = 200 ]; do sleep 0.002; done
  end=$(now_ms)
  local rss_first
  rss_first=$(awk '/^VmRSS/{print $2}' "/proc/$pid/status")
  at=$(date +%s)
  for i in $(seq 0 $((READS - 1))); do
    answer_of "/vantorel/proxy.php?k=rvtile&path=/v2/radar/fill&z=7&x=$((i % 128))&y=$((i / 128))&at=$at" >/dev/null
  done
  echo "$((end - start)) $rss_first $(awk '/^VmRSS/{print $2}' "/proc/$pid/status") $(awk '/^VmHWM/{print $2}' "/proc/$pid/status")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

declare -A starts rss_first rss_after hwm
for round in $(seq "$ROUNDS"); do
  for store in empty full; do
    read -r ms r1 r2 h < <(run_once "$store")
    starts[$store]+="$ms "
    rss_first[$store]=$r1
    rss_after[$store]=$r2
    hwm[$store]=$h
  done
done

stats() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {printf "min %d ms, median %d ms", v[1], v[int((NR+1)/2)]}'; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "store: $((store_bytes / 1048576)) MiB on disk (full), empty"
echo "start to first answer: full store $(stats "${starts[full]}"); empty store $(stats "${starts[empty]}"); full / empty (medians) = $(awk -v a="$(median "${starts[full]}")" -v b="$(median "${starts[empty]}")" 'BEGIN {printf "%.2f", a / (b > 0 ? b : 1)}')"
echo "memory after the first answer: full ${rss_first[full]} kB, empty ${rss_first[empty]} kB; full / empty = $(awk -v a="${rss_first[full]}" -v b="${rss_first[empty]}" 'BEGIN {printf "%.2f", a / b}')"
echo "memory after $READS at= reads: full ${rss_after[full]} kB (peak ${hwm[full]} kB), empty ${rss_after[empty]} kB (peak ${hwm[empty]} kB); full / empty = $(awk -v a="${rss_after[full]}" -v b="${rss_after[empty]}" 'BEGIN {printf "%.2f", a / b}')"
