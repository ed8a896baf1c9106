// glibc: a fixed mmap threshold (the dynamic one rises after each large free,
// after which bodies stay in the arenas) and malloc_trim over all arenas.
#include "release_memory.hpp"

#include <malloc.h>

#include <mutex>

namespace vt {

void keep_memory_returnable() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

void release_free_memory() { malloc_trim(0); }

}  // namespace vt
