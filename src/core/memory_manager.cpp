#include "core/memory_manager.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bucket.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/object_base.h"

// Everything below is constant-initialised: operator new runs during the static initialisation of
// other files, before any constructor of this one could.

namespace {

constexpr uint32_t kSizeMagic = 0xDEADC0DE;
constexpr uint32_t kHeaderMagic = 0xBAADB00B;
constexpr uint32_t kAlignedMagic = 0x1234ABCD;
#ifdef TESSEL_MEMORY_PASSTHROUGH
// The fuzz build: no buckets and no header, so every block is the C allocator's own and a
// sanitizer sees its exact bounds.
constexpr bool kPassThrough = true;
constexpr size_t kHeaderBytes = 0;
#else
constexpr bool kPassThrough = false;
constexpr size_t kHeaderBytes = 32;
#endif
constexpr size_t kLargestSmallRequest = 512;
constexpr size_t kLargeBucketSize = 16384;

constinit CBucket<8, 131072, true> g_bucket8;
constinit CBucket<16, 262144, true> g_bucket16;
constinit CBucket<32, 262144, true> g_bucket32;
constinit CBucket<64, 524288, true> g_bucket64;
constinit CBucket<128, 524288, true> g_bucket128;
constinit CBucket<256, 1048576, true> g_bucket256;
constinit CBucket<512, 2097152, true> g_bucket512;
constinit CBucket<16384, 262144, true> g_bucket16384;
constinit CBucketBase* const g_buckets[kMemoryManagerBuckets] = {&g_bucket8,   &g_bucket16,   &g_bucket32,
                                                                 &g_bucket64,  &g_bucket128,  &g_bucket256,
                                                                 &g_bucket512, &g_bucket16384};

constinit Mutex* g_mutex = nullptr;
// Read without the lock: set once by MemoryManager_Init, and a heap request needs no lock to start.
constinit std::atomic<bool> g_bucketsEnabled{false};
constinit bool g_bucketsInitialised = false;
constinit std::atomic<size_t> g_failHeapFrom{0};
constinit MemoryFailureHandler g_failureHandler = nullptr;
constinit MemoryManagerStats g_stats{};
constinit std::atomic<int64_t> g_allocationCount{0};

Mutex* ManagerMutex() {
    if (!g_mutex) g_mutex = new (std::malloc(sizeof(Mutex))) Mutex("MemoryManagerMutex");
    return g_mutex;
}

class ManagerLock {
public:
    ManagerLock() : m_mutex(ManagerMutex()) { m_mutex->Lock(); }
    ~ManagerLock() { m_mutex->Unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    Mutex* m_mutex;
};

// The chunks of the routed buckets, sorted by start address, as one array of 2 x count addresses
// (start, last byte, start, last byte, ...), so one binary search tells whether an address lies
// inside a chunk.
constinit uintptr_t* g_registry = nullptr;
constinit size_t g_registryCount = 0;
constinit size_t g_registryCapacity = 0;

CBucketBase* FindBucket(const void* p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    size_t length = 2 * g_registryCount;
    if (length == 0) return nullptr;
    // Branch-free search for the first address >= p.
    const uintptr_t* found = g_registry;
    while (length > 1) {
        const size_t half = length / 2;
        found += found[half - 1] < address ? half : 0;
        length -= half;
    }
    found += *found < address;
    const size_t position = static_cast<size_t>(found - g_registry);
    if (position == 2 * g_registryCount || (position & 1) == 0) return nullptr;
    CBucketBase* owner;
    std::memcpy(&owner, reinterpret_cast<const void*>(found[-1] + 8), sizeof owner);
    return owner;
}

bool RegistryReserve() {
    if (g_registryCount + 1 < g_registryCapacity) return true;
    const size_t capacity = g_registryCapacity * 3 / 2;
    void* grown = std::realloc(g_registry, capacity * 2 * sizeof(uintptr_t));
    if (!grown) return false;
    g_registry = static_cast<uintptr_t*>(grown);
    g_registryCapacity = capacity;
    return true;
}

void RegistryInsert(const uint8_t* chunk, size_t bytes) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(chunk);
    size_t entry = 0;
    while (entry < g_registryCount && g_registry[2 * entry] <= start) ++entry;
    std::memmove(g_registry + 2 * entry + 2, g_registry + 2 * entry,
                 (g_registryCount - entry) * 2 * sizeof(uintptr_t));
    g_registry[2 * entry] = start;
    g_registry[2 * entry + 1] = start + bytes - 1;
    ++g_registryCount;
}

bool InitialiseBuckets() {
    g_registry = static_cast<uintptr_t*>(std::malloc(16 * 2 * sizeof(uintptr_t)));
    if (!g_registry) return false;
    g_registryCapacity = 16;
    g_registryCount = 0;
    for (CBucketBase* bucket : g_buckets) bucket->Reset();
    g_bucketsInitialised = true;
    return true;
}

// A map from addresses to 64-bit values, for the manager's live heap blocks. Frees and queries
// look addresses up here instead of reading the words in front of a pointer that may not be ours.
// Open addressing with linear probing and 16-byte slots, so the map of a busy heap stays in cache.
// Keys and values are stored bit-inverted so that a leak checker scanning memory does not take them
// for references.
class AddressMap {
public:
    bool Insert(const void* key, uint64_t value) {
        if ((m_count + 1) * 10 > m_capacity * 7 && !Grow()) return false;
        Place(Slot{Encode(key), ~value});
        ++m_count;
        return true;
    }

    bool Find(const void* key, uint64_t* value) const {
        if (m_count == 0) return false;
        const uintptr_t encoded = Encode(key);
        for (size_t i = Home(encoded);; i = (i + 1) & (m_capacity - 1)) {
            if (m_slots[i].key == encoded) {
                if (value) *value = ~m_slots[i].value;
                return true;
            }
            if (m_slots[i].key == 0) return false;
        }
    }

    // Erases the entry of key, handing back its value; false when there is none.
    bool Remove(const void* key, uint64_t* value) {
        if (m_count == 0) return false;
        const uintptr_t encoded = Encode(key);
        const size_t mask = m_capacity - 1;
        size_t hole = Home(encoded);
        while (m_slots[hole].key != encoded) {
            if (m_slots[hole].key == 0) return false;
            hole = (hole + 1) & mask;
        }
        *value = ~m_slots[hole].value;
        // Shift later entries of the probe run back so no tombstone is needed.
        for (size_t next = (hole + 1) & mask; m_slots[next].key != 0; next = (next + 1) & mask) {
            const size_t home = Home(m_slots[next].key);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_count;
        return true;
    }

private:
    struct Slot {
        uintptr_t key;
        uint64_t value;
    };

    static uintptr_t Encode(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }
    size_t Home(uintptr_t encoded) const { return (encoded * 0x9E3779B97F4A7C15ull) >> m_shift; }

    void Place(const Slot& slot) {
        size_t i = Home(slot.key);
        while (m_slots[i].key != 0) i = (i + 1) & (m_capacity - 1);
        m_slots[i] = slot;
    }

    bool Grow() {
        const size_t capacity = m_capacity ? m_capacity * 2 : 1024;
        Slot* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (!slots) return false;
        Slot* old = m_slots;
        const size_t old_capacity = m_capacity;
        m_slots = slots;
        m_capacity = capacity;
        m_shift = 64 - std::countr_zero(capacity);
        for (size_t i = 0; i < old_capacity; ++i)
            if (old[i].key != 0) Place(old[i]);
        std::free(old);
        return true;
    }

    Slot* m_slots = nullptr;
    size_t m_capacity = 0;
    size_t m_count = 0;
    int m_shift = 64;
};

// Live heap blocks: block -> the size asked for.
constinit AddressMap g_heapBlocks;
// Aligned addresses that differ from their heap block: address -> the heap block.
constinit AddressMap g_alignedBlocks;

// What an address handed out from the heap stands on.
struct HeapEntry {
    uint8_t* block;  // the heap block (the address itself, except for aligned blocks)
    uint64_t size;   // bytes usable from the address on
};

bool FindHeapEntry(const void* p, HeapEntry* entry) {
    uint64_t value;
    if (g_heapBlocks.Find(p, &value)) {
        *entry = HeapEntry{static_cast<uint8_t*>(const_cast<void*>(p)), value};
        return true;
    }
    uint64_t block;
    if (!g_alignedBlocks.Find(p, &block) || !g_heapBlocks.Find(reinterpret_cast<void*>(block), &value))
        return false;
    *entry = HeapEntry{reinterpret_cast<uint8_t*>(block), value - (reinterpret_cast<uintptr_t>(p) - block)};
    return true;
}

void CountHeapBytes(int64_t bytes, int64_t blocks) {
    g_stats.heapBytes += bytes;
    g_stats.runningBytes += bytes;
    g_stats.heapBytes32 =
        static_cast<int32_t>(static_cast<uint32_t>(g_stats.heapBytes32) + static_cast<uint32_t>(bytes));
    g_stats.heapBlocks += blocks;
}

// Takes a C-heap block and writes its header; needs no lock. The header holds the full 64-bit size
// in its first 8 bytes (the 32-bit size field that follows cannot hold 4 GiB and more), the 32-bit
// size, then the two magics.
uint8_t* TakeHeapBlock(size_t size, bool clear) {
    const size_t fail_from = g_failHeapFrom.load(std::memory_order_relaxed);
    if (size >= SIZE_MAX - kHeaderBytes || (fail_from != 0 && size >= fail_from)) return nullptr;
    uint8_t* raw =
        static_cast<uint8_t*>(clear ? std::calloc(1, size + kHeaderBytes) : std::malloc(size + kHeaderBytes));
    if (!raw) return nullptr;
    if constexpr (kPassThrough) return raw;
    const uint64_t size64 = size;
    const uint32_t fields[3] = {static_cast<uint32_t>(size), kSizeMagic, kHeaderMagic};
    std::memcpy(raw, &size64, sizeof size64);
    std::memcpy(raw + 8, fields, sizeof fields);
    return raw + kHeaderBytes;
}

// Under the lock: makes a block taken with TakeHeapBlock known; false (block released) when the
// map cannot grow.
bool RegisterHeapBlock(uint8_t* block, size_t size) {
    if (!g_heapBlocks.Insert(block, size)) {
        std::free(block - kHeaderBytes);
        return false;
    }
    CountHeapBytes(static_cast<int64_t>(size), 1);
    return true;
}

// Under the lock.
uint8_t* HeapAlloc(size_t size, bool clear) {
    uint8_t* block = TakeHeapBlock(size, clear);
    return block && RegisterHeapBlock(block, size) ? block : nullptr;
}

// Under the lock: forgets the heap block behind an address handed out and returns the start of its
// C-heap block, for the caller to free after unlocking; null when the address is not one.
void* ForgetHeapBlock(const void* p) {
    uint64_t size;
    const uint8_t* block = static_cast<const uint8_t*>(p);
    if (!g_heapBlocks.Remove(block, &size)) {
        uint64_t holder;
        if (!g_alignedBlocks.Remove(p, &holder)) return nullptr;
        block = reinterpret_cast<const uint8_t*>(holder);
        if (!g_heapBlocks.Remove(block, &size)) return nullptr;
    }
    CountHeapBytes(-static_cast<int64_t>(size), -1);
    return const_cast<uint8_t*>(block) - kHeaderBytes;
}

// The bytes usable at p, for anything the manager handed out; false for anything else.
bool UsableSize(const void* p, size_t* size) {
    if (CBucketBase* bucket = FindBucket(p)) {
        *size = bucket->ElementSize();
        return true;
    }
    HeapEntry entry;
    if (!FindHeapEntry(p, &entry)) return false;
    *size = entry.size;
    return true;
}

CBucketBase* BucketFor(size_t size) {
    if (size <= kLargestSmallRequest) return g_buckets[size <= 8 ? 0 : std::bit_width(size - 1) - 3];
    if (size == kLargeBucketSize) return g_buckets[7];
    return nullptr;
}

inline __attribute__((always_inline)) void* AllocLocked(size_t size, bool clear) {
    g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (g_bucketsEnabled.load(std::memory_order_relaxed)) {
        if (CBucketBase* bucket = BucketFor(size)) {
            if (!g_bucketsInitialised && !InitialiseBuckets()) return nullptr;
            return bucket->TakeElement(clear);
        }
    }
    return HeapAlloc(size, clear);
}

// Called without the lock held: the handler raises a script error and may throw.
void ReportFailure(size_t size) {
    const MemoryFailureHandler handler = g_failureHandler;
    if (!handler) return;
    MemoryManager::DumpMemory(nullptr, nullptr);
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    handler(text, 1);
}

}  // namespace

void CBucketBase::Reset() {
    chunks = nullptr;
    freeList = nullptr;
    inUse = 0;
    freeCount = 0;
}

uint8_t* CBucketBase::ObtainChunk(size_t chunk_bytes, size_t payload, bool routed) {
    ManagerLock lock;
    if (routed && !RegistryReserve()) return nullptr;
    uint8_t* chunk = HeapAlloc(chunk_bytes, true);
    if (!chunk) return nullptr;
    std::memset(chunk + 16, 0x78, chunk_bytes - 16);
    std::memcpy(chunk, &chunks, sizeof chunks);
    CBucketBase* owner = this;
    std::memcpy(chunk + 8, &owner, sizeof owner);
    chunks = chunk;
    if (routed) RegistryInsert(chunk, chunk_bytes);
    MemoryManager_NotePool(payload, m_elementSize);
    return chunk;
}

bool CBucketBase::InOwnChunk(const void* p, size_t chunk_bytes) const {
    const uint8_t* address = static_cast<const uint8_t*>(p);
    for (const uint8_t* chunk = static_cast<const uint8_t*>(chunks); chunk;) {
        if (address >= chunk + 16 && address < chunk + chunk_bytes) return true;
        std::memcpy(&chunk, chunk, sizeof chunk);
    }
    return false;
}

void CBucketBase::CheckFreeList(size_t chunk_bytes) const {
    for (void* element = freeList; element; element = *static_cast<void**>(element)) {
        if (!InOwnChunk(element, chunk_bytes)) {
            DebugConsole().Output("Bucket of %u-byte elements: free element %p lies outside its chunks\n",
                                  m_elementSize, element);
            std::abort();
        }
    }
}

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    void* p = nullptr;
    if (g_bucketsEnabled.load(std::memory_order_relaxed) && BucketFor(size)) {
        ManagerLock lock;
        p = AllocLocked(size, clear);
    } else if (uint8_t* block = TakeHeapBlock(size, clear)) {
        // The C heap has its own lock; only the bookkeeping needs ours.
        ManagerLock lock;
        if (RegisterHeapBlock(block, size)) p = block;
        g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (!p) ReportFailure(size);
    return p;
}

void MemoryManager::Free(void* p) {
    if (!p) return;
    void* release = p;  // memory from plain malloc goes to free unchanged
    {
        ManagerLock lock;
        CBucketBase* bucket = FindBucket(p);
        if (bucket && bucket->FreeElement(p)) return;
        if (void* block = ForgetHeapBlock(p)) release = block;
    }
    std::free(release);
}

void* MemoryManager::ReAlloc(void* p, size_t size, const char* file, int line) {
    if (!p) return Alloc(size, file, line, true);
    {
        ManagerLock lock;
        size_t old_size;
        if (!UsableSize(p, &old_size)) {
            DebugConsole().Output("Why are we reallocing a block that we didn't alloc?!\n");
            std::abort();
        }
        if (size == old_size) return p;
        if (size == 0) {
            Free(p);
            return nullptr;
        }
        if (void* q = AllocLocked(size, true)) {
            std::memcpy(q, p, std::min(old_size, size));
            Free(p);
            return q;
        }
    }
    ReportFailure(size);
    return nullptr;
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    // Aligned requests always take the heap path, so a padded size never lands in a bucket.
    uint8_t* aligned = nullptr;
    if (kPassThrough && std::has_single_bit(alignment)) {
        void* block = nullptr;
        if (posix_memalign(&block, std::max(alignment, sizeof(void*)), size) == 0) {
            ManagerLock lock;
            if (RegisterHeapBlock(static_cast<uint8_t*>(block), size)) aligned = static_cast<uint8_t*>(block);
        }
    } else if (std::has_single_bit(alignment) && size <= SIZE_MAX - (alignment - 1)) {
        ManagerLock lock;
        if (uint8_t* block = HeapAlloc(size + alignment - 1, false)) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(block);
            aligned = reinterpret_cast<uint8_t*>((address + alignment - 1) & ~uintptr_t{alignment - 1});
            if (aligned != block) {
                const uint32_t marker[2] = {kAlignedMagic,
                                            static_cast<uint32_t>(aligned - block) | 0x80000000u};
                std::memcpy(aligned - 8, marker, sizeof marker);
                if (!g_alignedBlocks.Insert(aligned, reinterpret_cast<uintptr_t>(block))) {
                    std::free(ForgetHeapBlock(block));
                    aligned = nullptr;
                }
            }
        }
    }
    if (!aligned) {
        ReportFailure(size);
        return nullptr;
    }
    g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (clear) std::memset(aligned, 0, size);
    return aligned;
}

bool MemoryManager::IsHeapBlock(const void* p) {
    if (!p) return false;
    ManagerLock lock;
    HeapEntry entry;
    return FindHeapEntry(p, &entry);
}

int MemoryManager::GetBlockSize(const void* p) {
    if (!p) return 0;
    ManagerLock lock;
    HeapEntry entry;
    if (!FindHeapEntry(p, &entry)) return 0;
    return static_cast<int>(entry.size & 0x7FFFFFFF);
}

void MemoryManager::DumpMemory(void (*callback)(void* user, const char* name, int64_t value), void* user) {
    ManagerLock lock;
    int64_t used = 0;
    Debug_GetMemoryInfo(&used, nullptr);
    if (callback) callback(user, "totalUsed", used);
    DebugConsole().Output("Total memory used = %lld(0x%08llx) bytes %.2fMB\n", static_cast<long long>(used),
                          static_cast<unsigned long long>(used), static_cast<double>(used) / 1024.0 / 1024.0);
}

void MemoryManager_Init() {
    ManagerLock lock;
    g_bucketsEnabled.store(!kPassThrough, std::memory_order_relaxed);
}

void MemoryManager_SetFailureHandler(MemoryFailureHandler handler) {
    g_failureHandler = handler;
}

MemoryFailureHandler MemoryManager_GetFailureHandler() {
    return g_failureHandler;
}

int64_t MemoryManager_GetBucketBytes() {
    ManagerLock lock;
    int64_t bytes = 0;
    for (const CBucketBase* bucket : g_buckets) bytes += int64_t{bucket->freeCount} * bucket->ElementSize();
    return bytes;
}

void Debug_GetMemoryInfo(int64_t* used, int64_t* free_bytes) {
    // mallinfo2: the int fields of mallinfo overflow past 2 GiB.
    const struct mallinfo2 heap = mallinfo2();
    const int64_t held = MemoryManager_GetBucketBytes() + ValuePool_GetMemoryUsed();
    if (used) *used = static_cast<int64_t>(heap.hblkhd + heap.uordblks) - held;
    if (free_bytes) *free_bytes = static_cast<int64_t>(heap.fordblks) + held;
}

void MemoryManager_ValidateBuckets() {
    ManagerLock lock;
    for (CBucketBase* bucket : g_buckets) bucket->ValidateFreeList();
}

CBucketBase* MemoryManager_GetBucket(int index) {
    return index >= 0 && index < kMemoryManagerBuckets ? g_buckets[index] : nullptr;
}

MemoryManagerStats MemoryManager_GetStats() {
    ManagerLock lock;
    return g_stats;
}

int64_t MemoryManager_GetAllocationCount() {
    return g_allocationCount.load(std::memory_order_relaxed);
}

void MemoryManager_ReportFailure(size_t bytes) {
    ReportFailure(bytes);
}

void MemoryManager_SetHeapFailureForTest(size_t from_bytes) {
    ManagerLock lock;
    g_failHeapFrom.store(from_bytes, std::memory_order_relaxed);
}

void MemoryManager_PushContext(const char*) {}
void MemoryManager_PopContext() {}
void MemoryManager_NotePool(size_t, size_t) {}
void MemoryManager_DumpStats(int, const char*) {}
void MemoryManager_FrameTick() {}

void* hb_calloc(size_t count, size_t size) {
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        ReportFailure(SIZE_MAX);
        return nullptr;
    }
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
}

void* hb_malloc(size_t size) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void hb_free(void* p) {
    MemoryManager::Free(p);
}

char* hb_strdup(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

void* hb_realloc(void* p, size_t size) {
    return MemoryManager::ReAlloc(p, size, __FILE__, 74);
}

// The program's global allocation functions. Blocks read zero. A request of 0 bytes still gets a
// block of its own, and a failure throws once the failure has been reported; only the nothrow
// forms return null. The array forms are left to the standard library, which calls these.
void* operator new(size_t size) {
    void* p = MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
    if (!p) throw std::bad_alloc();
    return p;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
    } catch (...) {
        // The failure handler raised its error; this form promises null instead.
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, size_t) noexcept {
    MemoryManager::Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    MemoryManager::Free(p);
}
