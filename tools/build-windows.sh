#!/usr/bin/env bash
# Build the Windows program: one build/windows/Vantorel.exe with the www tree
# inside, cross-compiled with mingw-w64, statically linked, without a console.
# Also builds the Wine tests' variants and helpers beside it, and writes the
# program's SHA-256 beside it (Vantorel.exe.sha256). Then the signing step,
# which signs only when VT_SIGN_PFX names a certificate (tools/sign-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Install what is missing (the cross-compiler is in the test set) and produce
# www/lib, which the program carries.
[ "${VT_SKIP_SETUP:-}" = 1 ] || bash tools/setup.sh test

# SQLite, compiled in: the amalgamation made once from Debian's source package.
sqlite_dir=$(bash tools/sqlite-amalgamation.sh | tail -1)
cmake --preset windows -DVT_SQLITE_AMALGAMATION="$PWD/$sqlite_dir"
cmake --build --preset windows
bash tools/sign-windows.sh build/windows/Vantorel.exe
ls -l build/windows/Vantorel.exe
cat build/windows/Vantorel.exe.sha256
