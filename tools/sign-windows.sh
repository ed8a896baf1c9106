#!/usr/bin/env bash
# Sign the Windows program in place with osslsigncode (Authenticode, SHA-256)
# when a certificate is given, then write its SHA-256 beside it again.
#
#   VT_SIGN_PFX=path/to/cert.p12 VT_SIGN_PASSWORD=... bash tools/sign-windows.sh [exe]
#
# VT_SIGN_PFX     the PKCS#12 file with the certificate and its key
# VT_SIGN_PASSWORD  its password, from the environment only (never an argument,
#                 so no process list shows it)
# VT_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamp server, so the
#                 signature stays valid after the certificate expires
# exe             default build/windows/Vantorel.exe
#
# Without VT_SIGN_PFX it says so and changes nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$root/build/windows/Vantorel.exe}"

if [ -z "${VT_SIGN_PFX:-}" ]; then
  echo "sign-windows: VT_SIGN_PFX is not set; $exe is left unsigned"
  exit 0
fi
[ -f "$exe" ] || { echo "sign-windows: $exe does not exist" >&2; exit 1; }
[ -f "$VT_SIGN_PFX" ] || { echo "sign-windows: the certificate file $VT_SIGN_PFX does not exist" >&2; exit 1; }
command -v osslsigncode >/dev/null || {
  echo "sign-windows: osslsigncode is not installed (bash tools/setup.sh test installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The password reaches osslsigncode on its standard input, never on a command line or disk.
args=(sign -pkcs12 "$VT_SIGN_PFX" -readpass - -h sha256 -n "Vantorel"
      -in "$exe" -out "$work/signed.exe")
# The product page on the maker's site, as the Windows build was configured.
site="$(sed -n 's/^VT_SITE_BASE_ADDRESS:STRING=//p' "$root/build/windows/CMakeCache.txt" 2>/dev/null || true)"
[ -n "$site" ] && args+=(-i "$site/vantorel/")
[ -n "${VT_SIGN_TIMESTAMP_URL:-}" ] && args+=(-ts "$VT_SIGN_TIMESTAMP_URL")
if ! printf '%s' "${VT_SIGN_PASSWORD:-}" | osslsigncode "${args[@]}" > "$work/log" 2>&1; then
  cat "$work/log" >&2
  echo "sign-windows: signing failed; $exe is unchanged" >&2
  exit 1
fi
# Replace the program in one step, then its digest line.
cp "$work/signed.exe" "$exe.signing"
mv -f "$exe.signing" "$exe"
cmake -DFILE="$exe" -P "$root/tools/write-sha256.cmake"
echo "sign-windows: signed $exe"
cat "$exe.sha256"
