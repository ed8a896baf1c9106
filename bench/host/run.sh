#!/usr/bin/env bash
# Host benchmark: the host's release build against nginx and Go's net/http
# FileServer over the same www/ tree on loopback, measured interleaved with wrk
# (64 keep-alive connections): requests per second and p99 latency for
# index.html, style.css, the globe bundle and cached proxy answers (the
# peers serve the host's proxy answer as a static file of the same bytes);
# idle resident memory; and one outbound fetch against a raw-socket loop.
# nginx keeps its open files cached; a first warm-up round is discarded;
# each row gives min, median and max over the rounds.
# Run by hand (not by CI):  bash bench/host/run.sh
# Knobs: DURATION (seconds per run, 5), ROUNDS (3), THREADS (server threads, 4),
#        PORT_BASE (27841), BUILD_DIR (build/release via the release preset).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-3}
THREADS=${THREADS:-4}
PORT_BASE=${PORT_BASE:-27841}
HOST_PORT=$PORT_BASE NGINX_PORT=$((PORT_BASE + 1)) GO_PORT=$((PORT_BASE + 2))

# ---- What the benchmark needs ------------------------------------------------
need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx)
command -v go >/dev/null || need+=(golang-go)
command -v wrk >/dev/null || need+=(wrk)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -f www/lib/globe-bundle.min.js ] || node tools/build-lib.js

# ---- Builds ------------------------------------------------------------------
source bench/host/build.sh
bench_program bench/host/bench_host.cpp vantorel-bench
bench_program bench/host/fetch_cost.cpp fetch-cost
TMP=$(mktemp -d)
# The host keeps its recordings in a data folder of the run, not the user's.
export LocalAppData="$TMP/data"
GOCACHE=$TMP/gocache GOPATH=$TMP/gopath GO111MODULE=off go build -o "$OUT/go-peer" bench/host/go/peer.go

# ---- Start the fixture upstream and the three servers --------------------------
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP_TMP:-}" ] && echo "kept $TMP" || rm -rf "$TMP"
}
trap cleanup EXIT

# Pin servers and load generator apart when there are enough CPUs.
SERVER_CPUS="" WRK_CPUS=""
if [ "$(nproc)" -ge $((THREADS * 2)) ] && command -v taskset >/dev/null; then
  SERVER_CPUS="taskset -c 0-$((THREADS - 1))"
  WRK_CPUS="taskset -c $THREADS-$((THREADS * 2 - 1))"
fi

node tests/fixture/upstream.js --port 0 >"$TMP/fixture.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$TMP/fixture.out" ] && break; sleep 0.1; done
UPSTREAM="http://127.0.0.1:$(sed -E 's/.*"port":([0-9]+).*/\1/' "$TMP/fixture.out")"

$SERVER_CPUS "$OUT/vantorel-bench" "$HOST_PORT" "$UPSTREAM" "$THREADS" &
HOST_PID=$!; pids+=($HOST_PID)
# The bytes the host answers for the proxy row, for the peers to serve as a file.
for _ in $(seq 100); do
  curl -sf -o "$TMP/proxy-kp.json" "http://127.0.0.1:$HOST_PORT/vantorel/proxy.php?k=kp" && break; sleep 0.1
done

mkdir -p "$TMP/nginx"
# Workers run as this user, so they can write the cache under the private temp folder.
NGINX_USER=""; [ "$(id -u)" -eq 0 ] && NGINX_USER="user $(id -un) $(id -gn);"
cat >"$TMP/nginx/nginx.conf" <<CONF
$NGINX_USER
worker_processes $THREADS;
daemon off;
pid $TMP/nginx/nginx.pid;
error_log $TMP/nginx/error.log;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on; tcp_nopush on; tcp_nodelay on;
  keepalive_requests 1000000000; keepalive_timeout 600s;
  client_body_temp_path $TMP/nginx/body; proxy_temp_path $TMP/nginx/proxy;
  fastcgi_temp_path $TMP/nginx/fastcgi; uwsgi_temp_path $TMP/nginx/uwsgi; scgi_temp_path $TMP/nginx/scgi;
  open_file_cache max=1000 inactive=600s; open_file_cache_valid 600s; open_file_cache_errors on;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    location /vantorel/ { alias $ROOT/www/; add_header Cache-Control no-cache; }
    # The host's cached proxy answer, as a static file of the same bytes.
    location = /vantorel/proxy.php { alias $TMP/proxy-kp.json; default_type application/json; }
  }
}
CONF
$SERVER_CPUS "$NGINX" -p "$TMP/nginx" -c "$TMP/nginx/nginx.conf" -e "$TMP/nginx/error.log" &
NGINX_PID=$!; pids+=($NGINX_PID)

GOMAXPROCS=$THREADS $SERVER_CPUS "$OUT/go-peer" "$GO_PORT" "$ROOT/www" "$UPSTREAM" &
GO_PID=$!; pids+=($GO_PID)

names=(host nginx go)
ports=($HOST_PORT $NGINX_PORT $GO_PORT)
targets=(/vantorel/ /vantorel/style.css /vantorel/lib/globe-bundle.min.js "/vantorel/proxy.php?k=kp")
labels=(index.html style.css globe-bundle proxy-cached)

for i in 0 1 2; do
  for _ in $(seq 100); do
    code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${ports[$i]}/vantorel/style.css" || true)
    [ "$code" = 200 ] && break; sleep 0.1
  done
  [ "$code" = 200 ] || { echo "${names[$i]} did not start"; exit 1; }
done

# Resident memory of a process and its children, in KiB.
rss() {
  local total=0 p
  for p in "$1" $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    total=$((total + $(awk '/^VmRSS/ {print $2}' /proc/"$p"/status 2>/dev/null || echo 0)))
  done
  echo $total
}
sleep 1
idle_host=$(rss $HOST_PID) idle_nginx=$(rss $NGINX_PID) idle_go=$(rss $GO_PID)

for t in "${targets[@]}"; do
  for i in 0 1 2; do
    code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${ports[$i]}$t")
    [ "$code" = 200 ] || { echo "${names[$i]} answers $code for $t"; exit 1; }
  done
done

# ---- Interleaved wrk runs ------------------------------------------------------
active_opens() { awk '/^Tcp:/ && ++n == 2 {print $6}' /proc/net/snmp; }
to_ms() { awk -v v="$1" 'BEGIN { if (v ~ /us$/) print v * 0.001; else if (v ~ /ms$/) print v + 0; else if (v ~ /s$/) print v * 1000; else print v }'; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
lowest() { tr ' ' '\n' | sed '/^$/d' | sort -g | head -1; }
highest() { tr ' ' '\n' | sed '/^$/d' | sort -g | tail -1; }

declare -A RPS P99 OPENS ERRS
# Round 0 warms caches and connections up and is not counted.
for round in $(seq 0 "$ROUNDS"); do
  for ti in "${!targets[@]}"; do
    for i in 0 1 2; do
      before=$(active_opens)
      out=$($WRK_CPUS wrk -t"$THREADS" -c64 -d"${DURATION}s" --latency "http://127.0.0.1:${ports[$i]}${targets[$ti]}")
      opens=$(( $(active_opens) - before ))
      rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
      p99=$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")
      errs=$(awk '/Non-2xx/ {n += $NF} /Socket errors/ {gsub(",", ""); n += $4 + $6 + $8 + $10} END {print n + 0}' <<<"$out")
      [ "$round" -eq 0 ] && continue
      k="$ti,$i"
      RPS[$k]="${RPS[$k]:-} $rps"; P99[$k]="${P99[$k]:-} $p99"
      OPENS[$k]=$(( ${OPENS[$k]:-0} + opens )); ERRS[$k]=$(( ${ERRS[$k]:-0} + errs ))
    done
  done
done

# ---- Report --------------------------------------------------------------------
echo
echo "wrk -t$THREADS -c64 -d${DURATION}s, $ROUNDS interleaved rounds after one warm-up; $THREADS server threads / nginx workers / GOMAXPROCS"
printf '%-14s %-6s %10s %10s %10s %9s %9s %9s %7s %7s\n' target server req/s-min req/s-med req/s-max \
  p99-min p99-med p99-max opened errors
for ti in "${!targets[@]}"; do
  for i in 0 1 2; do
    k="$ti,$i"
    printf '%-14s %-6s %10.0f %10.0f %10.0f %9.3f %9.3f %9.3f %7d %7d\n' "${labels[$ti]}" "${names[$i]}" \
      "$(lowest <<<"${RPS[$k]}")" "$(median <<<"${RPS[$k]}")" "$(highest <<<"${RPS[$k]}")" \
      "$(lowest <<<"${P99[$k]}")" "$(median <<<"${P99[$k]}")" "$(highest <<<"${P99[$k]}")" \
      "$(( OPENS[$k] / ROUNDS ))" "${ERRS[$k]}"
  done
done
echo
echo "ratios of the medians (goal: host/nginx >= 1.0, host/go >= 1.5, p99 host/nginx <= 1.0)"
printf '%-14s %12s %12s %16s\n' target host/nginx host/go p99-host/nginx
for ti in "${!targets[@]}"; do
  h=$(median <<<"${RPS[$ti,0]}") n=$(median <<<"${RPS[$ti,1]}") g=$(median <<<"${RPS[$ti,2]}")
  hp=$(median <<<"${P99[$ti,0]}") np=$(median <<<"${P99[$ti,1]}")
  printf '%-14s %11.2fx %11.2fx %15.2fx\n' "${labels[$ti]}" \
    "$(awk -v a="$h" -v b="$n" 'BEGIN {print a / b}')" "$(awk -v a="$h" -v b="$g" 'BEGIN {print a / b}')" \
    "$(awk -v a="$hp" -v b="$np" 'BEGIN {print (b > 0 ? a / b : 0)}')"
done
echo "('opened' is the loopback TCP connections opened per run, machine-wide; 64 means no reconnects)"
echo
echo "resident memory, idle after start (KiB): host $idle_host, nginx $idle_nginx (master + workers), go $idle_go"
echo "resident memory, after the runs   (KiB): host $(rss $HOST_PID), nginx $(rss $NGINX_PID), go $(rss $GO_PID)"
echo
"$OUT/fetch-cost" 20000
