# Sourced by the host benchmarks: the release build's library (or BUILD_DIR's)
# and `bench_program <source> <name>`, which links one benchmark program
# against it into build/bench/<name>. BENCH_FLAGS (compiler flags, "-O3 -DNDEBUG")
# and BENCH_CURL (how to link libcurl, "-lcurl") may name others; SQLite is Debian's.
if [ -z "${BUILD_DIR:-}" ]; then
  BUILD_DIR=build/release
  cmake --preset release >/dev/null
fi
cmake --build "$BUILD_DIR" --target vt_core vt_assets -j4 >/dev/null
OUT=$PWD/build/bench
mkdir -p "$OUT"
bench_program() {
  g++ -std=c++20 ${BENCH_FLAGS:--O3 -DNDEBUG} -DBOOST_BEAST_USE_STD_STRING_VIEW -DBOOST_ASIO_NO_DEPRECATED -Ihost -I"$BUILD_DIR/generated" \
    "$1" host/settings.cpp "$BUILD_DIR/libvt_core.a" "$BUILD_DIR/libvt_assets.a" ${BENCH_CURL:--lcurl} -lsqlite3 -pthread -o "$OUT/$2"
}
