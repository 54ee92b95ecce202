// The engine's allocator. Every allocation of the runtime goes through it.
// Interim: only the three entry points other modules call; the bucket allocator replaces the body.
#pragma once

#include <cstddef>

class MemoryManager {
public:
    // Size 0 gives null; with `clear` the block reads zero. `file` and `line` name the requester.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // Null is ignored.
    static void Free(void* p);
    // Null gives a zero-filled block; size 0 frees p and gives null; otherwise min(old, new) bytes
    // are kept, the rest reads zero, and p stays valid on failure.
    static void* ReAlloc(void* p, size_t size, const char* file, int line);
};
