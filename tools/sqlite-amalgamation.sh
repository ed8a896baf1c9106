#!/usr/bin/env bash
# The SQLite amalgamation (sqlite3.c, sqlite3.h) that the Windows program
# compiles in, made from Debian's own sqlite3 source package: a deb-src entry
# for this machine's Debian release, `apt-get source sqlite3`, then the tree's
# own `make sqlite3.c` (which needs tclsh). Done once per version: the result
# stays in build/sqlite/<version>/ and the script prints that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

# The version Debian builds libsqlite3-dev from, when it is installed.
version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null || true)
out="build/sqlite/${version:-latest}"
if [ -s "$out/sqlite3.c" ] && [ -s "$out/sqlite3.h" ]; then
  echo "$out"
  exit 0
fi

# A deb-src entry for the release, unless one is there already.
if ! grep -rqsE "^(deb-src .*${codename}|Types:.*deb-src)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  $sudo_cmd tee /etc/apt/sources.list.d/vantorel-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${codename} ${codename}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: ${codename}-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo_cmd apt-get update -qq
fi
need=()
for p in dpkg-dev tcl build-essential; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

work=$(mktemp -d build/sqlite-source.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$work" && { [ -n "$version" ] && apt-get source -qq "sqlite3=$version" 2>/dev/null || apt-get source -qq sqlite3; })
src=$(find "$work" -maxdepth 1 -type d -name 'sqlite3-*' | head -1)
[ -n "$src" ] || { echo "apt-get source sqlite3 gave no tree" >&2; exit 1; }
# The tree's own configure and amalgamation rule (tclsh runs its generators).
(cd "$src" && ./configure -q --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
mkdir -p "$out"
cp "$src/sqlite3.c" "$src/sqlite3.h" "$out/"
echo "$out"
