#!/usr/bin/env bash
# Soak of the host and libcurl under AddressSanitizer: builds Debian's own
# libcurl (its source package, the OpenSSL flavour as Debian configures it)
# with AddressSanitizer into build/asan-curl/, links a host built with the
# debug build's sanitizers against it (build/asan-soak/), runs the fetcher
# stress test (tests/host/test_fetch_stress.cpp) on that build, then the
# memory load (bench/host/memory.js) and a mixed load (memory.js while wrk
# asks for pages and cached answers) against the fixture upstream on
# loopback, over and over until the time is up. Any sanitizer report, or a
# host that dies, fails the soak. Slow: run by hand, not by CI, as root (or with sudo for the
# package steps):
#   bash bench/host/asan-soak.sh
# The loads run in a private network namespace of their own when the script
# may make one (root), else on this machine's loopback.
# Knobs: MINUTES (load time, 5), PORT (27861), BIG (1 MiB bodies per phase, 200).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
MINUTES=${MINUTES:-5}
PORT=${PORT:-27861}
BIG=${BIG:-200}
CURL_DIR=$ROOT/build/asan-curl
PREFIX=$CURL_DIR/prefix
HOST_DIR=$ROOT/build/asan-soak
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

prepare() {
  # ---- Debian's source of libcurl, from a deb-src entry for bookworm --------
  if ! grep -rqsE '^(deb-src .*bookworm|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    $sudo_cmd tee /etc/apt/sources.list.d/vantorel-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $sudo_cmd apt-get update -qq
  fi
  # What building that source and running the loads need.
  local need=() p
  for p in dpkg-dev autoconf automake libtool libssl-dev zlib1g-dev libnghttp2-dev libpsl-dev libzstd-dev \
           libbrotli-dev libidn2-dev libgtest-dev wrk curl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
  fi

  # ---- libcurl with AddressSanitizer -----------------------------------------
  local version
  version=$(dpkg-query -W -f='${Version}' libcurl4-openssl-dev 2>/dev/null || true)
  if [ ! -f "$PREFIX/lib/libcurl.so" ] || [ "$(cat "$PREFIX/version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$CURL_DIR"
    mkdir -p "$CURL_DIR"
    (cd "$CURL_DIR" && apt-get source -qq curl="${version:-}" 2>/dev/null || apt-get source -qq curl)
    local src
    src=$(find "$CURL_DIR" -maxdepth 1 -type d -name 'curl-*' | head -1)
    cd "$src"
    # The last two patches make the GnuTLS and NSS flavours; the OpenSSL one is without them.
    patch -R -p1 -s <debian/patches/99_nss.patch
    patch -R -p1 -s <debian/patches/90_gnutls.patch
    cp ltmain.sh ltmain.sh.debian
    ./buildconf >/dev/null
    cp ltmain.sh.debian ltmain.sh
    # Configured as Debian's rules configure it, less what the host never uses
    # (LDAP, SSH, RTMP, GSS-API), with the sanitizer on.
    ASAN_OPTIONS=detect_leaks=0 ./configure -q --prefix="$PREFIX" --disable-static --disable-dependency-tracking \
      --disable-symbol-hiding --enable-versioned-symbols --enable-threaded-resolver --with-nghttp2 \
      --with-openssl --with-ca-path=/etc/ssl/certs --with-ca-bundle=/etc/ssl/certs/ca-certificates.crt \
      --disable-ldap --disable-ldaps --without-libssh2 --without-libssh --without-librtmp --without-gssapi \
      --disable-manual CFLAGS="-g -O1 $SAN_FLAGS" LDFLAGS="$SAN_FLAGS"
    ASAN_OPTIONS=detect_leaks=0 make -s -j4 -C lib >/dev/null
    ASAN_OPTIONS=detect_leaks=0 make -s -C lib install >/dev/null
    ASAN_OPTIONS=detect_leaks=0 make -s -C include install >/dev/null
    echo "$version" >"$PREFIX/version"
    cd "$ROOT"
  fi

  # ---- The host with the debug build's sanitizers, on that libcurl ------------
  cmake -S . -B "$HOST_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_BUILD_TESTS=ON \
    "-DCMAKE_CXX_FLAGS=$SAN_FLAGS -fno-sanitize-recover=undefined" "-DCMAKE_C_FLAGS=$SAN_FLAGS" \
    -DCURL_INCLUDE_DIR="$PREFIX/include" -DCURL_LIBRARY="$PREFIX/lib/libcurl.so" -DCURL_LIBRARY_RELEASE="$PREFIX/lib/libcurl.so" >/dev/null
  BUILD_DIR=$HOST_DIR BENCH_FLAGS="-O1 -g $SAN_FLAGS -I$PREFIX/include" \
    BENCH_CURL="-L$PREFIX/lib -Wl,-rpath,$PREFIX/lib -lcurl"
  export BUILD_DIR BENCH_FLAGS BENCH_CURL
  cmake --build "$HOST_DIR" --target vt_tests -j4 >/dev/null
  source bench/host/build.sh
  bench_program bench/host/bench_host.cpp vantorel-bench-asan
  # The program must load the sanitized libcurl, not the system's.
  local libraries
  libraries=$(ldd "$OUT/vantorel-bench-asan")
  grep -q "$PREFIX/lib/libcurl.so" <<<"$libraries" || { echo "not linked to $PREFIX" >&2; exit 1; }
}

# The requests the fixture upstream has answered since its last reset.
upstream_requests() {
  curl -s "$1/__ctl/count" | node -e \
    'let s = ""; process.stdin.on("data", (c) => (s += c)).on("end", () =>
       console.log(Object.values(JSON.parse(s || "{}")).reduce((a, b) => a + b, 0)))' 2>/dev/null || echo 0
}

run_loads() {
  local TMP pids=() fixture_pid host_pid upstream start end rounds=0 failed=0 wrk_requests=0 fetches=0
  TMP=$(mktemp -d)
  export LocalAppData="$TMP/data"  # the host's recordings, in the run's folder
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$TMP"
  }
  trap cleanup EXIT
  OUT=$ROOT/build/bench

  # Five runs, each in a process of its own: a sanitizer report ends the process.
  echo "== fetcher stress test on the sanitized libcurl"
  local stress_passed=0 i
  for i in 1 2 3 4 5; do
    if ASAN_OPTIONS=detect_leaks=0 "$HOST_DIR/vt_tests" --gtest_filter='FetchStress.*' >"$TMP/stress.out" 2>&1; then
      stress_passed=$((stress_passed + 1))
    else
      grep -E 'ERROR: AddressSanitizer|SUMMARY|Failure' "$TMP/stress.out" | head -3 | sed 's/^/   /'
    fi
  done
  echo "   $stress_passed of 5 runs passed"

  node tests/fixture/upstream.js --port 0 >"$TMP/fixture.out" &
  fixture_pid=$!; pids+=($fixture_pid)
  for _ in $(seq 100); do [ -s "$TMP/fixture.out" ] && break; sleep 0.1; done
  upstream="http://127.0.0.1:$(sed -E 's/.*"port":([0-9]+).*/\1/' "$TMP/fixture.out")"

  # Sanitizer reports go to files; the first error ends the host.
  ASAN_OPTIONS="log_path=$TMP/asan:detect_leaks=0:handle_abort=1" \
  UBSAN_OPTIONS="log_path=$TMP/ubsan:print_stacktrace=1" \
    "$OUT/vantorel-bench-asan" "$PORT" "$upstream" 4 64 >"$TMP/host.out" 2>&1 &
  host_pid=$!; pids+=($host_pid)
  for _ in $(seq 200); do
    curl -s -o /dev/null "http://127.0.0.1:$PORT/ping" -H "Host: 127.0.0.1:$PORT" && break; sleep 0.1
  done

  start=$(date +%s)
  end=$(( start + MINUTES * 60 ))
  while [ "$(date +%s)" -lt "$end" ] && kill -0 "$host_pid" 2>/dev/null; do
    rounds=$((rounds + 1))
    fetches=$(( fetches + $(upstream_requests "$upstream") ))
    curl -s -o /dev/null "$upstream/__ctl/reset"
    if [ $((rounds % 2)) -eq 1 ]; then
      echo "== round $rounds: memory load"
      node bench/host/memory.js "$PORT" "$host_pid" "$upstream" 64 "$BIG" "$rounds" >"$TMP/round.out" 2>&1 || true
    else
      echo "== round $rounds: mixed load (memory load, wrk on pages and cached answers)"
      wrk -t2 -c32 -d30s "http://127.0.0.1:$PORT/vantorel/proxy.php?k=kp" >"$TMP/wrk1.out" 2>&1 &
      local w1=$!
      wrk -t2 -c32 -d30s "http://127.0.0.1:$PORT/vantorel/" >"$TMP/wrk2.out" 2>&1 &
      local w2=$!
      node bench/host/memory.js "$PORT" "$host_pid" "$upstream" 64 "$BIG" "$rounds" >"$TMP/round.out" 2>&1 || true
      wait "$w1" "$w2" || true
      for f in "$TMP/wrk1.out" "$TMP/wrk2.out"; do
        wrk_requests=$(( wrk_requests + $(awk '/requests in/ {print $1}' "$f" || echo 0) ))
      done
    fi
    sed 's/^/   /' "$TMP/round.out"
    # Requests that failed in this round (the last column of memory.js's table).
    failed=$(( failed + $(awk 'NR > 2 && $NF ~ /^[0-9]+$/ {n += $NF} END {print n + 0}' "$TMP/round.out") ))
  done

  fetches=$(( fetches + $(upstream_requests "$upstream") ))
  local alive=yes code=0
  if ! kill -0 "$host_pid" 2>/dev/null; then
    alive=no
    wait "$host_pid" || code=$?
  fi
  echo
  echo "soak: $rounds rounds in $(( $(date +%s) - start )) s; fetches from the upstream $fetches;" \
    "wrk requests $wrk_requests; failed proxy requests $failed; host alive at the end: $alive"
  local reports
  reports=$(find "$TMP" -maxdepth 1 -name 'asan.*' -o -maxdepth 1 -name 'ubsan.*')
  if [ -n "$reports" ]; then
    echo "SANITIZER REPORTS:"
    # shellcheck disable=SC2086
    cat $reports | head -150
    exit 1
  fi
  [ "$stress_passed" -eq 5 ] || { echo "the stress test failed"; exit 1; }
  if [ "$alive" = no ]; then
    echo "the host died (exit status $code$([ "$code" -gt 128 ] && echo ", signal $((code - 128))")):"
    tail -40 "$TMP/host.out"
    exit 1
  fi
  echo "no sanitizer report"
}

if [ -n "${VT_SOAK_INNER:-}" ]; then
  run_loads
  exit
fi
prepare
# The loads in a network namespace of their own: nothing else can hold the ports.
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  exec unshare --net bash -c 'ip link set lo up && VT_SOAK_INNER=1 MINUTES="$1" PORT="$2" BIG="$3" bash "$4"' \
    soak "$MINUTES" "$PORT" "$BIG" "$ROOT/bench/host/asan-soak.sh"
fi
run_loads
