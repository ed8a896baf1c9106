#!/usr/bin/env bash
# Install what this project needs on a Debian 12 machine, then fetch the web
# libraries from the committed lock and produce www/lib.
#
#   bash tools/setup.sh run    what building and running the host need (tools/start.sh)
#   bash tools/setup.sh test   that and everything the tests need besides: the test
#                              framework, Chromium, the Windows cross-compiler and its
#                              zlib, Wine, osslsigncode (tools/sign-windows.sh), clang
#                              for the fuzzers, nginx for the test of the site behind
#                              it, and what makes the SQLite amalgamation that the
#                              Windows program compiles in (dpkg-dev, tcl; the source
#                              itself comes from tools/sqlite-amalgamation.sh)
#                              (tools/test.sh; the default)
set -euo pipefail
cd "$(dirname "$0")/.."

set_name="${1:-test}"
run_packages=(build-essential cmake ninja-build pkg-config libboost-dev libcurl4-openssl-dev libsqlite3-dev zlib1g-dev)
test_packages=(libgtest-dev libssl-dev openssl chromium fonts-dejavu-core clang libclang-rt-14-dev
               g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 osslsigncode iproute2 nginx dpkg-dev tcl)
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: bash tools/setup.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node may come from elsewhere than Debian (its own npm inside); found by name.
{ command -v node && command -v npm; } >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
node tools/build-lib.js
