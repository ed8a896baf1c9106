// Windows: the process heap gives large blocks back by itself; compacting
// returns the free ones it still holds.
#include "release_memory.hpp"

#include <windows.h>

namespace vt {

void keep_memory_returnable() {}

void release_free_memory() { HeapCompact(GetProcessHeap(), 0); }

}  // namespace vt
