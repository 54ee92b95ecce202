/*
 * Hands out bytes from the newest chunk of a linked list by moving its used count forward. When
 * the space left there is too small, a larger chunk goes in front, and the older ones stay
 * untouched until TempString_Reset. The list and its running total are plain file-level state
 * without a lock.
 */
#include "core/temp_string.h"

#include <cstdint>

#include "core/memory_manager.h"

namespace {

struct Chunk {
    Chunk* previous;
    size_t capacity;
    size_t used;
    alignas(16) char bytes[];
};

constexpr size_t kFirstCapacity = 16384;

Chunk* g_current = nullptr;  // newest chunk; older ones are linked behind it
size_t g_totalCapacity = 0;

Chunk* NewChunk(size_t capacity) {
    auto* chunk =
        static_cast<Chunk*>(MemoryManager::Alloc(sizeof(Chunk) + capacity, __FILE__, __LINE__, false));
    if (!chunk) return nullptr;
    chunk->previous = g_current;
    chunk->capacity = capacity;
    chunk->used = 0;
    g_current = chunk;
    g_totalCapacity += capacity;
    return chunk;
}

}  // namespace

char* TempString_Reserve(size_t n) {
    // This bound keeps n + n / 2 below from overflowing.
    if (n > SIZE_MAX / 2) {
        MemoryManager_ReportFailure(n);
        return nullptr;
    }
    if (!g_current || g_current->capacity - g_current->used < n) {
        // The new chunk is half as large again as the last one, or as the request when that gives
        // more: 16384 is followed by 24576, but a request for 20000 bytes gets 30000.
        const size_t grown = g_current ? g_current->capacity + g_current->capacity / 2 : kFirstCapacity;
        const size_t wanted = n + n / 2;
        if (!NewChunk(grown > wanted ? grown : wanted)) return nullptr;
    }
    char* text = g_current->bytes + g_current->used;
    g_current->used += n;
    return text;
}

void TempString_Reset() {
    if (g_current && g_current->previous) {
        // Next frame's texts fit in one chunk of everything this frame needed.
        const size_t capacity = g_totalCapacity;
        while (g_current) {
            Chunk* previous = g_current->previous;
            MemoryManager::Free(g_current);
            g_current = previous;
        }
        g_totalCapacity = 0;
        // If this allocation fails, g_current stays null and the next reservation starts again
        // from kFirstCapacity.
        NewChunk(capacity);
        return;
    }
    if (g_current) g_current->used = 0;
}
