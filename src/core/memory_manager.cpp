#include "core/memory_manager.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

// Interim bodies over the C heap until the bucket allocator lands.
void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    return clear ? std::calloc(1, size) : std::malloc(size);
}

void MemoryManager::Free(void* p) {
    std::free(p);
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char*, int) {
    if (!p) return size ? std::calloc(1, size) : nullptr;
    if (size == 0) {
        std::free(p);
        return nullptr;
    }
    const size_t old = malloc_usable_size(p);
    void* q = std::realloc(p, size);
    if (q && size > old) std::memset(static_cast<char*>(q) + old, 0, size - old);
    return q;
}
