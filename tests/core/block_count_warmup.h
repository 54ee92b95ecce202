// Tests that count the memory manager's blocks first make what is created on first use and is not
// a block of the values under test: the string lock and a chunk of each small bucket (a chunk is a
// heap block of its own).
#pragma once

#include "core/memory_manager.h"
#include "core/mutex.h"

inline void WarmUpBlockCounts() {
    MemoryManager_Init();
    RefStringLock_Init();
    for (size_t size = 8; size <= 512; size *= 2)
        MemoryManager::Free(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
}
