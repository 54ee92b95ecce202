// The engine's allocator. Every allocation of the runtime goes through it, the global operator new
// and operator delete included. After MemoryManager_Init, requests of 1-512 bytes and of exactly
// 16384 bytes come from fixed-size buckets; everything else is a C-heap block with a 32-byte header.
// The recursive "MemoryManagerMutex" guards the buckets, the chunk registry, the map of live heap
// blocks and the statistics; the C heap's own calls are made outside it. Built with
// TESSEL_MEMORY_PASSTHROUGH (the fuzz build) there are no buckets and no headers: every block is
// the C allocator's own, so a sanitizer sees its exact bounds.
#pragma once

#include <cstddef>
#include <cstdint>

class CBucketBase;

class MemoryManager {
public:
    // Size 0 gives null; with `clear` the block reads zero. `file` and `line` name the requester.
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    // Null is ignored; memory from plain malloc reaches free.
    static void Free(void* p);
    // Null gives a zero-filled block; size 0 frees p and gives null; otherwise min(old, new) bytes
    // are kept, the rest reads zero, and p stays valid on failure. Aborts for a pointer the
    // manager did not allocate.
    static void* ReAlloc(void* p, size_t size, const char* file, int line);
    // ReAlloc that stores the result back into the pointer variable.
    template <typename T>
    static void SetLength(T** pointer, size_t size, const char* file, int line) {
        *pointer = static_cast<T*>(ReAlloc(*pointer, size, file, line));
    }
    // A heap block whose address is a multiple of `alignment` (a power of two); null for size 0,
    // for an alignment that is not a power of two and for a size that would overflow.
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    // True for the manager's own heap blocks (aligned ones included); false for null, bucket
    // elements, foreign memory and addresses inside a block.
    static bool IsHeapBlock(const void* p);
    // The size asked for, for a heap block (0 for anything else).
    static int GetBlockSize(const void* p);
    // Prints the bytes in use on the debug console and, with a callback, reports them as "totalUsed".
    static void DumpMemory(void (*callback)(void* user, const char* name, int64_t value), void* user);
};

// Enables the buckets and creates the lock if it does not exist yet.
void MemoryManager_Init();

// The allocation-failure handler (InitGame installs the script-error reporter); null: silent.
using MemoryFailureHandler = void (*)(const char* text, int flag);
void MemoryManager_SetFailureHandler(MemoryFailureHandler handler);
MemoryFailureHandler MemoryManager_GetFailureHandler();

// Bytes held as free elements in the buckets.
int64_t MemoryManager_GetBucketBytes();
// The debugger's memory figures: used = C-heap bytes in use (mapped bytes included) minus the bytes
// held free in the buckets and the value-node pool; free = the C heap's free bytes plus those two.
void Debug_GetMemoryInfo(int64_t* used, int64_t* free_bytes);
// Stops the program when a free element of a bucket lies outside that bucket's chunks.
void MemoryManager_ValidateBuckets();

// The eight buckets, smallest first (8, 16, 32, 64, 128, 256, 512 and 16384 bytes).
constexpr int kMemoryManagerBuckets = 8;
CBucketBase* MemoryManager_GetBucket(int index);

struct MemoryManagerStats {
    int64_t heapBlocks;    // heap blocks in use
    int64_t heapBytes;     // bytes asked for by them
    int64_t runningBytes;  // a second total the debug overlay compares with the first
    int32_t heapBytes32;
};
MemoryManagerStats MemoryManager_GetStats();

// Blocks handed out by Alloc, ReAlloc and AllocAligned since the process started, so callers and
// benchmarks can tell that a path allocates nothing.
int64_t MemoryManager_GetAllocationCount();

// Reports a request that cannot be met through the allocation-failure handler, as a failed
// allocation of that many bytes would.
void MemoryManager_ReportFailure(size_t bytes);

// Test seam: while set (non-zero), every C-heap request of the manager of at least `from_bytes`
// fails as if the heap were exhausted.
void MemoryManager_SetHeapFailureForTest(size_t from_bytes);

// Memory-tracking hooks; they record nothing.
void MemoryManager_PushContext(const char* label);
void MemoryManager_PopContext();
void MemoryManager_NotePool(size_t bytes, size_t element_size);
void MemoryManager_DumpStats(int level, const char* title);
void MemoryManager_FrameTick();

// Allocation functions with the C library's shapes, for libraries that take allocation hooks.
void* hb_calloc(size_t count, size_t size);
void* hb_malloc(size_t size);
void hb_free(void* p);
char* hb_strdup(const char* text);
void* hb_realloc(void* p, size_t size);
