// glibc: a fixed mmap threshold (the dynamic one rises after each large free,
// after which bodies stay in the arenas), no more arenas than hardware threads
// (every fetch thread would otherwise scatter small bodies over arenas of its
// own), and malloc_trim over all arenas.
#include "release_memory.hpp"

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace vt {

void keep_memory_returnable() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    });
}

void release_free_memory() { malloc_trim(0); }

}  // namespace vt
