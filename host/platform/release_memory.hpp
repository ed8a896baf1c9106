// Giving freed memory back to the system, so that what the response cache
// lets go of leaves the process's resident memory too.
#pragma once

namespace vt {

// Once per process: large blocks come straight from the system and go back
// to it when freed, whatever sizes were freed before.
void keep_memory_returnable();

// Return the free pages that the allocator still holds, in every arena.
void release_free_memory();

}  // namespace vt
