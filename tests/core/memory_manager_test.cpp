/*
 * Drives the memory manager along its two paths: small requests served from fixed-size buckets,
 * and the rest from the C heap with bookkeeping for size and ownership. The tests share one
 * process-wide manager, so they compare counts before and after instead of expecting absolute
 * figures. Global new and delete use the same manager, which means that containers and the test
 * framework move those counts too. Failures are forced by a size limit on the heap, set and
 * cleared around the call under test, and observed through a replaceable handler.
 */
#include "core/memory_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/bucket.h"
#include "core/thread.h"

namespace {

// Taken during static initialisation, before the buckets are enabled.
void* const g_earlyBlock = MemoryManager::Alloc(16, __FILE__, __LINE__, false);

// Indexed by bucket number, smallest first. The jump from 512 to 16384 is deliberate in the tests:
// sizes in between belong to no bucket.
constexpr uint32_t kElementSizes[kMemoryManagerBuckets] = {8, 16, 32, 64, 128, 256, 512, 16384};

// Returns a fixed array, since a vector would allocate through the manager and disturb the counts
// being read.
std::array<uint32_t, kMemoryManagerBuckets> InUseCounts() {
    std::array<uint32_t, kMemoryManagerBuckets> counts{};
    for (int i = 0; i < kMemoryManagerBuckets; ++i) counts[i] = MemoryManager_GetBucket(i)->inUse;
    return counts;
}

bool AllZero(const void* p, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

void* Alloc(size_t size, bool clear = false) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, clear);
}

class MemoryManagerTest : public ::testing::Test {
protected:
    // Runs before each test, so initialisation is repeated on a manager that is already in use and
    // must leave its live blocks alone.
    void SetUp() override { MemoryManager_Init(); }
};

TEST_F(MemoryManagerTest, BlocksFromBeforeInitAreHeapBlocksAndFreeLater) {
    ASSERT_NE(g_earlyBlock, nullptr);
    EXPECT_TRUE(MemoryManager::IsHeapBlock(g_earlyBlock));
    // After initialisation a 16-byte request would come from a bucket and report size 0, so the 16
    // shows which path served it.
    EXPECT_EQ(MemoryManager::GetBlockSize(g_earlyBlock), 16);
    const MemoryManagerStats before = MemoryManager_GetStats();
    // This releases the block for good; no other test may touch it.
    MemoryManager::Free(g_earlyBlock);
    const MemoryManagerStats after = MemoryManager_GetStats();
    EXPECT_EQ(after.heapBlocks, before.heapBlocks - 1);
    EXPECT_EQ(after.heapBytes, before.heapBytes - 16);
}

TEST_F(MemoryManagerTest, SizesGoToTheSmallestBucketThatFits) {
    struct Case {
        size_t size;
        int bucket;  // -1: the heap path
    };
    // The largest bucket takes its exact size only. 512 still fits the 512-byte bucket, 513 and
    // 16383 go to the heap, 16384 is served by bucket 7, and 16385 is heap again.
    const Case cases[] = {{1, 0},     {8, 0},    {9, 1},      {16, 1},     {17, 2},     {32, 2},  {33, 3},
                          {64, 3},    {65, 4},   {128, 4},    {129, 5},    {256, 5},    {257, 6}, {512, 6},
                          {16384, 7}, {513, -1}, {16383, -1}, {16385, -1}, {100000, -1}};
    for (const Case& c : cases) {
        // Set up before the first count, so whatever the trace allocates is already included in
        // it.
        SCOPED_TRACE(c.size);
        const auto before = InUseCounts();
        void* p = Alloc(c.size, true);
        ASSERT_NE(p, nullptr);
        const auto during = InUseCounts();
        // Looks at each bucket, so a request that also disturbed a second one would be noticed.
        for (int i = 0; i < kMemoryManagerBuckets; ++i)
            EXPECT_EQ(during[i], before[i] + (i == c.bucket ? 1u : 0u)) << i;
        EXPECT_TRUE(AllZero(p, c.size));
        EXPECT_EQ(MemoryManager::IsHeapBlock(p), c.bucket < 0);
        if (c.bucket >= 0) {
            // Elements are aligned to their own size, for example a 17-byte request to 32 bytes.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kElementSizes[c.bucket], 0u);
            // A bucket element has no recorded size, so 0 here means "not a heap block" and not
            // "empty".
            EXPECT_EQ(MemoryManager::GetBlockSize(p), 0);
        } else {
            EXPECT_EQ(MemoryManager::GetBlockSize(p), static_cast<int>(c.size));
            // Only the start of the block is one.
            EXPECT_FALSE(MemoryManager::IsHeapBlock(static_cast<uint8_t*>(p) + 8));
        }
        MemoryManager::Free(p);
        EXPECT_EQ(InUseCounts(), before);
    }
    // Zero bytes gives null without being a failure.
    EXPECT_EQ(Alloc(0), nullptr);
    EXPECT_EQ(Alloc(0, true), nullptr);
}

// Empties the bucket of 16384-byte elements so that the next request must open a chunk, then
// follows the addresses handed out. A chunk is 262144 bytes, room for 16 elements, but its header
// and the alignment cost one, which leaves 15.
TEST_F(MemoryManagerTest, ANewChunkOpensWhenTheBucketIsFullAndHandsOutItsLowestElementLast) {
    CBucketBase* bucket = MemoryManager_GetBucket(7);
    std::vector<void*> taken;
    while (bucket->freeCount > 0) taken.push_back(Alloc(16384));
    // Remembered to tell a newly opened chunk from the one in use so far.
    void* const older_chunk = bucket->chunks;

    void* first = Alloc(16384);
    ASSERT_NE(first, nullptr);
    taken.push_back(first);
    uint8_t* chunk = static_cast<uint8_t*>(bucket->chunks);
    ASSERT_NE(chunk, older_chunk);
    // One of the 15 elements has just been handed out.
    EXPECT_EQ(bucket->freeCount, 14u);
    // Elements are the bucket's, never heap blocks of their own.
    EXPECT_FALSE(MemoryManager::IsHeapBlock(first));
    EXPECT_EQ(MemoryManager::GetBlockSize(first), 0);

    // Skips 16 bytes at the start of the chunk and moves on to the next multiple of 16384. For a
    // chunk at 0x100010 the sum is 0x104020, and clearing the low 14 bits gives 0x104000.
    const uintptr_t lowest = (reinterpret_cast<uintptr_t>(chunk) + 16 + 16384) & ~uintptr_t{16383};

    // The highest element goes first: 14 steps above the lowest makes it the fifteenth.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first), lowest + 14 * 16384);
    void* previous = first;
    // Each further element lies exactly one size below the one before, until the fourteenth
    // reaches the lowest address.
    for (int i = 0; i < 14; ++i) {
        void* next = Alloc(16384);
        EXPECT_EQ(static_cast<uint8_t*>(previous) - static_cast<uint8_t*>(next), 16384);
        taken.push_back(next);
        previous = next;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(previous), lowest);
    EXPECT_EQ(bucket->chunks, chunk);

    // The sixteenth request opens another chunk.
    taken.push_back(Alloc(16384));
    EXPECT_NE(bucket->chunks, chunk);
    EXPECT_EQ(bucket->freeCount, 14u);

    const uint32_t in_use = bucket->inUse;
    for (void* p : taken) MemoryManager::Free(p);
    // Every element in taken belongs to this bucket, so the count must drop by exactly that many.
    EXPECT_EQ(bucket->inUse, in_use - taken.size());
    MemoryManager_ValidateBuckets();
}

// Free elements are reused last in, first out. 24 bytes uses the 32-byte bucket, and the next
// request of that size gets the same address back.
TEST_F(MemoryManagerTest, FreedElementIsTheNextOneHandedOut) {
    void* p = Alloc(24);
    MemoryManager::Free(p);
    EXPECT_EQ(Alloc(24), p);
    MemoryManager::Free(p);
}

TEST_F(MemoryManagerTest, FreeingAHeapBlockLowersTheStatistics) {
    const MemoryManagerStats before = MemoryManager_GetStats();
    // 1000 bytes lies between the two largest buckets and so goes to the heap, where the
    // statistics count the requested size.
    void* p = Alloc(1000);
    const MemoryManagerStats during = MemoryManager_GetStats();
    EXPECT_EQ(during.heapBlocks, before.heapBlocks + 1);
    EXPECT_EQ(during.heapBytes, before.heapBytes + 1000);
    EXPECT_EQ(during.runningBytes, before.runningBytes + 1000);
    EXPECT_EQ(during.heapBytes32, before.heapBytes32 + 1000);
    MemoryManager::Free(p);
    // Only the live figures are expected to return to their start; runningBytes is checked on the
    // way up alone.
    const MemoryManagerStats after = MemoryManager_GetStats();
    EXPECT_EQ(after.heapBlocks, before.heapBlocks);
    EXPECT_EQ(after.heapBytes, before.heapBytes);
}

// An aligned block starts somewhere inside a larger raw block, so the manager must find the raw
// start again when the block is freed or reallocated. The statistics returning to their old values
// show that the raw block really went back.
TEST_F(MemoryManagerTest, AlignedBlocksAreHeapBlocksAndFreeTheirRawBlock) {
    for (size_t alignment : {1, 2, 8, 16, 32, 64, 256, 4096, 65536}) {
        SCOPED_TRACE(alignment);
        // 16 bytes would fit a bucket; aligned requests never take one.
        for (size_t size : {16, 100, 5000}) {
            const MemoryManagerStats before = MemoryManager_GetStats();
            const auto buckets_before = InUseCounts();
            uint8_t* p =
                static_cast<uint8_t*>(MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__, true));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(InUseCounts(), buckets_before);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            EXPECT_TRUE(AllZero(p, size));
            EXPECT_TRUE(MemoryManager::IsHeapBlock(p));
            // The recorded size may include slack from the alignment, so it is a lower bound and
            // not an exact match.
            EXPECT_GE(MemoryManager::GetBlockSize(p), static_cast<int>(size));
            EXPECT_FALSE(MemoryManager::IsHeapBlock(p + 8));
            std::memset(p, 0x5A, size);
            // Reallocating keeps the bytes and reads no further than the block goes.
            uint8_t* q = static_cast<uint8_t*>(MemoryManager::ReAlloc(p, size * 3, __FILE__, __LINE__));
            ASSERT_NE(q, nullptr);
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(q[i], 0x5A);
            MemoryManager::Free(q);
            const MemoryManagerStats after = MemoryManager_GetStats();
            EXPECT_EQ(after.heapBlocks, before.heapBlocks);
            EXPECT_EQ(after.heapBytes, before.heapBytes);
        }
    }

    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__, false), nullptr);
}

TEST_F(MemoryManagerTest, ForeignMemoryIsNeverTakenForABlock) {
    // Comes straight from the C library, so the manager has no record of it.
    void* from_malloc = std::calloc(1, 64);
    EXPECT_FALSE(MemoryManager::IsHeapBlock(from_malloc));
    // Reaches free (the sanitizer build reports a leak otherwise).
    MemoryManager::Free(from_malloc);
    MemoryManager::Free(nullptr);

    int on_stack = 0;
    EXPECT_FALSE(MemoryManager::IsHeapBlock(&on_stack));
    EXPECT_FALSE(MemoryManager::IsHeapBlock(nullptr));
    void* element = Alloc(40);
    EXPECT_FALSE(MemoryManager::IsHeapBlock(element));
    EXPECT_EQ(MemoryManager::GetBlockSize(element), 0);
    MemoryManager::Free(element);

    // An image whose bytes happen to look like a header in front of some offset.
    uint8_t* image = static_cast<uint8_t*>(Alloc(4096, true));
    const uint32_t header[3] = {100, 0xDEADC0DE, 0xBAADB00B};
    // Placed 24 bytes before offset 200, where the test expects a header to be looked for. A check
    // that trusted the bytes in front of a pointer would accept image + 200 as a block.
    std::memcpy(image + 200 - 24, header, sizeof header);
    EXPECT_FALSE(MemoryManager::IsHeapBlock(image + 200));
    EXPECT_EQ(MemoryManager::GetBlockSize(image + 200), 0);
    const uint32_t marker[2] = {0x1234ABCD, 0x80000000u | 168};
    // The same trap for aligned blocks, whose marker takes the 8 bytes in front of the pointer.
    // Only the real start of the image may be recognised.
    std::memcpy(image + 400 - 8, marker, sizeof marker);
    EXPECT_FALSE(MemoryManager::IsHeapBlock(image + 400));
    EXPECT_TRUE(MemoryManager::IsHeapBlock(image));
    MemoryManager::Free(image);
}

// Follows two blocks through their resizes. fresh grows from a bucket to the heap and shrinks back
// into a bucket, while small stays in its element; at the end a size of 0 frees both.
TEST_F(MemoryManagerTest, ReAlloc) {
    uint8_t* fresh = static_cast<uint8_t*>(MemoryManager::ReAlloc(nullptr, 100, __FILE__, __LINE__));
    ASSERT_NE(fresh, nullptr);
    // Reallocating null acts as a cleared allocation.
    EXPECT_TRUE(AllZero(fresh, 100));
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);

    // A 10-byte request got a 16-byte element, so 16 bytes is the same size.
    void* small = Alloc(10);
    EXPECT_EQ(MemoryManager::ReAlloc(small, 16, __FILE__, __LINE__), small);

    std::memset(fresh, 0xAB, 100);
    uint8_t* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(fresh, 2000, __FILE__, __LINE__));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], 0xAB);
    // The old 100-byte request occupied a 128-byte element, and the whole element may be copied.
    // Only the bytes past 128 are certain to be new, and those must be zero.
    EXPECT_TRUE(AllZero(grown + 128, 2000 - 128));
    EXPECT_EQ(MemoryManager::GetBlockSize(grown), 2000);

    uint8_t* shrunk = static_cast<uint8_t*>(MemoryManager::ReAlloc(grown, 50, __FILE__, __LINE__));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(shrunk[i], 0xAB);

    const auto before = InUseCounts();
    // A size of 0 frees the block and returns null. The 50 bytes sat in the 64-byte bucket, number
    // 3, and the 10 bytes in the 16-byte bucket, number 1.
    EXPECT_EQ(MemoryManager::ReAlloc(shrunk, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager::ReAlloc(small, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(InUseCounts()[3], before[3] - 1);
    EXPECT_EQ(InUseCounts()[1], before[1] - 1);

    char* text = nullptr;
    // Resizes through the caller's pointer, so the caller sees the new address, and null once the
    // length is 0.
    MemoryManager::SetLength(&text, 20, __FILE__, __LINE__);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(AllZero(text, 20));
    MemoryManager::SetLength(&text, 0, __FILE__, __LINE__);
    EXPECT_EQ(text, nullptr);
}

TEST_F(MemoryManagerTest, ReAllocOfABlockItDidNotAllocateAborts) {
    // Runs the statement in a freshly started copy of the program and not in a bare fork, which is
    // unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* foreign = std::malloc(32);
    // The redirection inside is needed because a death test matches its pattern against stderr,
    // while the manager's text goes to stdout. The abort happens in the child, so the parent still
    // owns foreign and frees it.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            MemoryManager::ReAlloc(foreign, 64, __FILE__, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc");
    std::free(foreign);
}

TEST_F(MemoryManagerTest, LargeBlocksKeepTheirFullSize) {
    // Cut to 32 bits this size would be 8, so a narrowed size field or counter shows up at once.
    // The block is not cleared, which keeps its pages untouched.
    const size_t size = (size_t{1} << 32) + 8;
    const int64_t before = MemoryManager_GetStats().heapBytes;
    uint8_t* p = static_cast<uint8_t*>(Alloc(size));
    if (!p) GTEST_SKIP() << "the heap cannot hold a 4 GiB block here";
    EXPECT_TRUE(MemoryManager::IsHeapBlock(p));
    const int64_t bytes = MemoryManager_GetStats().heapBytes;
    EXPECT_EQ(bytes, before + static_cast<int64_t>(size));
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager_GetStats().heapBytes, before);
}

TEST_F(MemoryManagerTest, GlobalNewAndDeleteGoThroughTheManager) {
    // A dirty element comes back zero-filled through operator new.
    void* dirty = Alloc(64);
    std::memset(dirty, 0xFF, 64);
    MemoryManager::Free(dirty);
    void* p = ::operator new(64);
    // The element freed last is handed out again, which guarantees that the memory really held
    // 0xFF before operator new cleared it.
    EXPECT_EQ(p, dirty);
    EXPECT_TRUE(AllZero(p, 64));
    const auto before = InUseCounts();
    ::operator delete(p, 64);
    EXPECT_EQ(InUseCounts()[3], before[3] - 1);

    // C++ requires a distinct non-null pointer even for zero bytes, so operator new cannot pass on
    // the null that Alloc(0) gives.
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);

    void* n = ::operator new(3000, std::nothrow);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(MemoryManager::IsHeapBlock(n));
    ::operator delete(n, std::nothrow);

    // Growth carries the vector through several buckets and on to the heap. The inner scope ends
    // before the final count, so the destructors have returned everything by then.
    const auto start = InUseCounts();
    {
        std::vector<int> values;
        for (int i = 0; i < 10000; ++i) values.push_back(i);
        values.resize(10);
        values.shrink_to_fit();
        EXPECT_EQ(values[9], 9);
        std::string text(300, 'x');
        text += text;
        EXPECT_EQ(text.size(), 600u);
    }
    EXPECT_EQ(InUseCounts(), start);
}

TEST_F(MemoryManagerTest, LibraryHooks) {
    EXPECT_EQ(hb_calloc(0, 8), nullptr);
    // The product does not fit size_t, so the request must be refused before a wrapped size
    // reaches the allocator.
    EXPECT_EQ(hb_calloc(SIZE_MAX / 2, 4), nullptr);
    void* zeroed = hb_calloc(4, 8);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(AllZero(zeroed, 32));
    hb_free(zeroed);

    void* plain = hb_malloc(700);
    EXPECT_TRUE(MemoryManager::IsHeapBlock(plain));
    // The library's blocks are ordinary manager blocks: they can be resized, measured and freed
    // like the others.
    char* grown = static_cast<char*>(hb_realloc(plain, 900));
    EXPECT_EQ(MemoryManager::GetBlockSize(grown), 900);
    hb_free(grown);

    char* copy = hb_strdup("h\xC3\xA9llo");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "h\xC3\xA9llo");
    hb_free(copy);
}

// The tracking hooks record nothing: a caller sees no allocation, no output and no change in the
// figures, which is what lets the manager call NotePool while it makes a chunk.
TEST_F(MemoryManagerTest, TrackingHooksChangeNothingACallerCanSee) {
    // Capturing starts before the figures are taken and ends after they are read, as it may
    // allocate memory itself.
    testing::internal::CaptureStdout();
    const MemoryManagerStats before = MemoryManager_GetStats();
    const int64_t allocations = MemoryManager_GetAllocationCount();
    const auto buckets = InUseCounts();
    MemoryManager_PushContext("string copy");
    MemoryManager_PopContext();
    MemoryManager_NotePool(1048576, 16);
    MemoryManager_DumpStats(-1, "Current Memory Stats");
    MemoryManager_FrameTick();
    const MemoryManagerStats after = MemoryManager_GetStats();
    EXPECT_EQ(MemoryManager_GetAllocationCount(), allocations);
    EXPECT_EQ(InUseCounts(), buckets);
    EXPECT_EQ(after.heapBlocks, before.heapBlocks);
    EXPECT_EQ(after.heapBytes, before.heapBytes);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The report printed as "Total memory used = <bytes>(0x<hex>) bytes <MiB>MB": its three figures.
struct Report {
    int64_t bytes = -1;
    unsigned long long hex = 0;
    double mib = -1;
};
// Leaves bytes at -1 unless all three figures parse and the match ends exactly at the end of the
// text. %n stores the position without adding to the count of 3, so extra output after the line is
// caught by the length check.
Report ParseReport(const std::string& line) {
    Report r;
    long long bytes = 0;
    int end = 0;
    if (std::sscanf(line.c_str(), "Total memory used = %lld(0x%llx) bytes %lfMB\n%n", &bytes, &r.hex, &r.mib,
                    &end) == 3 &&
        end == static_cast<int>(line.size()))
        r.bytes = bytes;
    return r;
}

TEST_F(MemoryManagerTest, DumpMemoryReportsTotalUsed) {
    struct Seen {
        int calls = 0;
        std::string name;
        int64_t value = 0;
    };
    // The callback has no captures, so the record it fills travels through the user pointer.
    auto dump = [](Seen* seen) {
        testing::internal::CaptureStdout();
        MemoryManager::DumpMemory(
            [](void* user, const char* name, int64_t value) {
                Seen* s = static_cast<Seen*>(user);
                ++s->calls;
                s->name = name;
                s->value = value;
            },
            seen);
        return testing::internal::GetCapturedStdout();
    };
    Seen warm_up;  // the first capture keeps buffers of its own
    dump(&warm_up);
    Seen seen;
    const Report report = ParseReport(dump(&seen));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.name, "totalUsed");
    // The line says the figure the callback was given, in bytes, hex and MiB.
    EXPECT_EQ(report.bytes, seen.value);
    EXPECT_EQ(report.hex, static_cast<unsigned long long>(seen.value));
    // The line prints two decimals, so rounding may move the figure by up to 0.005.
    EXPECT_NEAR(report.mib, static_cast<double>(seen.value) / 1048576.0, 0.005);
#if !defined(__SANITIZE_ADDRESS__)
    // The manager's heap blocks are part of the total, less the bucket elements not in use, and a
    // new block raises it by its size. (The sanitizer keeps its own heap, which the C library's
    // figures do not see.)
    EXPECT_GE(seen.value, MemoryManager_GetStats().heapBytes - MemoryManager_GetBucketBytes());
    const int64_t heap_before = MemoryManager_GetStats().heapBytes;
    void* block = Alloc(32 << 20);
    ASSERT_NE(block, nullptr);
    const int64_t added = MemoryManager_GetStats().heapBytes - heap_before;
    EXPECT_EQ(added, 32 << 20);
    Seen grown;
    EXPECT_EQ(ParseReport(dump(&grown)).bytes, grown.value);
    // The total must rise by at least the 33554432 bytes of the block, with less than 1 MiB on top
    // for the heap's own overhead.
    EXPECT_GE(grown.value - seen.value, added);
    EXPECT_LT(grown.value - seen.value, added + (1 << 20));
    MemoryManager::Free(block);
#endif
}

// Two threads allocating, reallocating and freeing at once.
void Churn(Thread* thread) {
    const size_t sizes[] = {8, 24, 100, 300, 512, 700, 16384, 20000, 40, 16383};
    const uint8_t stamp = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(thread->argument));
    std::array<uint8_t*, 64> live{};
    std::array<size_t, 64> live_size{};
    bool ok = true;
    // The seed depends on the stamp, so the threads follow different sequences, and both repeat
    // from run to run.
    uint32_t state = stamp * 2654435761u + 1;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Slot and size are taken from different bits of one state, so a step needs a single
        // random number.
        const size_t slot = (state >> 8) % live.size();
        const size_t size = sizes[(state >> 20) % std::size(sizes)];
        if (!live[slot]) {
            live[slot] = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            live_size[slot] = size;
            std::memset(live[slot], stamp, size);
            // An empty slot is only filled in this step; checking starts when the slot comes up
            // again.
            continue;
        }
        const size_t old = live_size[slot];
        if (live[slot][0] != stamp || live[slot][old - 1] != stamp) ok = false;
        if (state & 1) {
            MemoryManager::Free(live[slot]);
            live[slot] = nullptr;
        } else {
            live[slot] = static_cast<uint8_t*>(MemoryManager::ReAlloc(live[slot], size, __FILE__, __LINE__));
            // Only the shorter of the two lengths is preserved. Going from 700 to 24 or from 24 to
            // 700, the last byte to check is number 23.
            if (live[slot][0] != stamp || live[slot][std::min(old, size) - 1] != stamp) ok = false;
            // Stamps the grown part too, because the next visit checks the last byte of the new
            // size.
            std::memset(live[slot], stamp, size);
            live_size[slot] = size;
        }
    }
    // Some slots may be empty; freeing null is allowed.
    for (uint8_t* p : live) MemoryManager::Free(p);
    if (!ok) thread->stop = true;  // reports a corrupted block to the test
}

TEST_F(MemoryManagerTest, TwoThreadsAtOnceLeaveTheBucketsBalanced) {
    const auto before = InUseCounts();
    Thread first, second;
    ASSERT_TRUE(Thread::Start(&first, Churn, reinterpret_cast<void*>(0x11), "churn", 0));
    ASSERT_TRUE(Thread::Start(&second, Churn, reinterpret_cast<void*>(0x22), "churn", 0));
    Thread::Join(&first);
    Thread::Join(&second);
    // Read after the joins, so the threads have finished writing their flags.
    EXPECT_FALSE(first.stop) << "a block lost its contents";
    EXPECT_FALSE(second.stop) << "a block lost its contents";
    EXPECT_EQ(InUseCounts(), before);
    MemoryManager_ValidateBuckets();
}

// Failures: forced through the failing-heap seam, so nothing depends on the kernel's overcommit.
// The seam fails only large requests, so the test harness itself keeps working meanwhile.
class MemoryFailureTest : public MemoryManagerTest {
protected:
    // Static because the handler is a plain function without access to the fixture. The values
    // therefore outlast a test, and SetUp has to reset them.
    static inline int calls = 0;
    static inline std::string text;
    static inline int flag = 0;

    static void Record(const char* message, int f) {
        ++calls;
        text = message;
        flag = f;
    }

    void SetUp() override {
        MemoryManagerTest::SetUp();
        // Every bucket gets its first chunk now, not while the heap is failing.
        for (uint32_t size : kElementSizes) MemoryManager::Free(Alloc(size));
        calls = 0;
        text.clear();
        flag = 0;
        MemoryManager_SetFailureHandler(Record);
    }
    // Lifts the heap limit even when a check has ended the test early; otherwise later tests would
    // fail for want of memory.
    void TearDown() override {
        MemoryManager_SetHeapFailureForTest(0);
        MemoryManager_SetFailureHandler(nullptr);
    }
};

TEST_F(MemoryFailureTest, ReportsTheRequestedSizeOnceAndYieldsNull) {
    // The limit is half the request, 2^39 against 2^40, so ordinary allocations by the test
    // framework still succeed.
    MemoryManager_SetHeapFailureForTest(size_t{1} << 39);
    testing::internal::CaptureStdout();
    void* p = Alloc(size_t{1} << 40);
    const std::string out = testing::internal::GetCapturedStdout();
    // Lifted before the checks, which may allocate while building their messages.
    MemoryManager_SetHeapFailureForTest(0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "Memory allocation failed: Attempting to allocate 1099511627776 bytes\n");
    EXPECT_EQ(flag, 1);
    // Apart from calling the handler, the failure prints one memory report and nothing else.
    EXPECT_TRUE(testing::internal::RE::PartialMatch(
        out, "^Total memory used = -?[0-9]+\\(0x[0-9a-f]+\\) bytes -?[0-9]+\\.[0-9][0-9]MB\n$"))
        << out;
}

TEST_F(MemoryFailureTest, WithoutAHandlerNullComesBackSilently) {
    MemoryManager_SetFailureHandler(nullptr);
    // The limit equals the request, so a request of exactly the limit must fail as well.
    MemoryManager_SetHeapFailureForTest(size_t{1} << 20);
    testing::internal::CaptureStdout();
    void* p = Alloc(size_t{1} << 20);
    const std::string out = testing::internal::GetCapturedStdout();
    MemoryManager_SetHeapFailureForTest(0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(out, "");
}

TEST_F(MemoryFailureTest, SizesThatWouldWrapNeverReachTheHeap) {
    // The sanitizer build would stop the program if one of these reached malloc.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 32}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Alloc(size), nullptr);
        testing::internal::GetCapturedStdout();
    }
    // One report for each size. Adding room for a header to either would wrap to a small number,
    // and a tiny block would be returned for a huge request.
    EXPECT_EQ(calls, 2);
    testing::internal::CaptureStdout();
    // 48 is not a power of two. It is refused and reported like an exhausted heap, and so is the
    // next request, where adding the alignment would pass SIZE_MAX.
    EXPECT_EQ(MemoryManager::AllocAligned(100, 48, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(SIZE_MAX - 100, 4096, __FILE__, __LINE__, false), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 4);
}

TEST_F(MemoryFailureTest, AChunkThatCannotBeObtainedIsReported) {
    CBucketBase* bucket = MemoryManager_GetBucket(7);
    std::vector<void*> taken;
    while (bucket->freeCount > 0) taken.push_back(Alloc(16384));
    // Only a request as large as a whole chunk fails, so the error can come from nothing but the
    // opening of a new one.
    MemoryManager_SetHeapFailureForTest(CBucket<16384, 262144, true>::kChunkBytes);
    testing::internal::CaptureStdout();
    void* p = Alloc(16384);
    testing::internal::GetCapturedStdout();
    MemoryManager_SetHeapFailureForTest(0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(calls, 1);
    // Names the 16384 bytes the caller asked for, not the chunk the manager tried to get.
    EXPECT_EQ(text, "Memory allocation failed: Attempting to allocate 16384 bytes\n");
    for (void* q : taken) MemoryManager::Free(q);
}

// As with the C realloc, a failure returns null while the old block stays valid and still belongs
// to the caller. A caller that overwrites its pointer with the result would lose the block.
TEST_F(MemoryFailureTest, ReAllocFailureKeepsTheOldBlock) {
    uint8_t* p = static_cast<uint8_t*>(Alloc(1000));
    std::memset(p, 0x42, 1000);
    MemoryManager_SetHeapFailureForTest(300000);
    testing::internal::CaptureStdout();
    void* q = MemoryManager::ReAlloc(p, 300000, __FILE__, __LINE__);
    testing::internal::GetCapturedStdout();
    MemoryManager_SetHeapFailureForTest(0);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(MemoryManager::IsHeapBlock(p));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0x42);
    MemoryManager::Free(p);
}

struct ScriptError {};

// Goes through the manager once and then reports back. If an earlier failure had left the
// manager's lock taken, this would block and the join would not return.
void OtherThreadAllocates(Thread* thread) {
    MemoryManager::Free(MemoryManager::Alloc(100, __FILE__, __LINE__, false));
    static_cast<std::atomic<bool>*>(thread->argument)->store(true);
}

TEST_F(MemoryFailureTest, OperatorNewThrowsAfterTheReportAndNeverLeavesTheLockTaken) {
    // The compiler may drop an allocation whose result goes unused; the sink keeps every call.
    static void* volatile sink = nullptr;
    // The limit equals the size used below, so each of these requests fails inside the manager.
    MemoryManager_SetHeapFailureForTest(100000);
    testing::internal::CaptureStdout();
    // The handler is called first, and only then does the plain form throw. The nothrow form
    // reports too but returns null, which makes two calls.
    EXPECT_THROW(sink = ::operator new(100000), std::bad_alloc);
    sink = ::operator new(100000, std::nothrow);
    EXPECT_EQ(sink, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 2);

    // The handler raises a script error, as the runtime's does.
    MemoryManager_SetFailureHandler([](const char*, int) { throw ScriptError{}; });
    testing::internal::CaptureStdout();
    // The handler's own exception replaces bad_alloc, both through operator new and through a
    // direct Alloc.
    EXPECT_THROW(sink = ::operator new(100000), ScriptError);
    EXPECT_THROW(Alloc(100000), ScriptError);
    // This form may not let an exception out, so the handler's error has to be caught inside and
    // turned into null.
    sink = ::operator new(100000, std::nothrow);
    EXPECT_EQ(sink, nullptr);
    testing::internal::GetCapturedStdout();
    MemoryManager_SetHeapFailureForTest(0);

    std::atomic<bool> done{false};
    Thread other;
    // A second thread is needed: a lock that its holder may take again would let this thread
    // through even if it had not been released.
    ASSERT_TRUE(Thread::Start(&other, OtherThreadAllocates, &done, "other", 0));
    Thread::Join(&other);
    EXPECT_TRUE(done.load());
}

// A request the real heap cannot give, in a child process whose sanitizer lets malloc return null.
TEST(MemoryFailureRealHeap, AnImpossibleRequestIsReportedAndYieldsNull) {
    // The child is a new run of the program, so its sanitizer reads the environment set below at
    // start-up; a bare fork would keep the options already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* old = std::getenv("ASAN_OPTIONS");
    // Copied, because the pointer from getenv may become invalid when setenv changes the variable.
    const std::string saved = old ? old : "";
    // Appended after a colon, so options that were already set stay in force.
    setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
    // Repeats the set-up inside the statement because the child starts afresh. The counter and
    // text are static so that the handler, which captures nothing, can reach them. The request is
    // 2^62 bytes, 4611686018427387904 in the expected message.
    EXPECT_EXIT(
        {
            static int calls = 0;
            static char text[256];
            MemoryManager_Init();
            MemoryManager_SetFailureHandler([](const char* message, int) {
                ++calls;
                std::snprintf(text, sizeof text, "%s", message);
            });
            void* p = MemoryManager::Alloc(size_t{1} << 62, __FILE__, __LINE__, false);
            const bool ok =
                p == nullptr && calls == 1 &&
                std::strcmp(text,
                            "Memory allocation failed: Attempting to allocate 4611686018427387904 bytes\n") ==
                    0;
            if (ok)
                std::fprintf(stderr, "reported once\n");
            else
                std::fprintf(stderr, "wrong report: %d calls, %s\n", calls, text);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "reported once");
    // An unset variable is removed again and not left empty, so later tests see the environment as
    // it was.
    if (old)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

TEST(DebugMemoryInfoTest, FiguresDiscountTheFreeBucketBytes) {
    MemoryManager_Init();
    void* p = MemoryManager::Alloc(24, __FILE__, __LINE__, false);
    MemoryManager::Free(p);  // the bucket now holds free elements
    const int64_t held = MemoryManager_GetBucketBytes();
    EXPECT_GT(held, 0);
    int64_t used = 0;
    int64_t free_bytes = 0;
    Debug_GetMemoryInfo(&used, &free_bytes);
    // Free bucket elements count as free memory, although the C library regards their chunks as in
    // use.
    EXPECT_GE(free_bytes, held);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own heap, which the C library's figures do not see.
    void* big = std::malloc(64 << 20);
    asm volatile("" : : "r"(big) : "memory");  // keep the block
    int64_t used_after = 0;
    // Either output may be left out by passing null; here only the used figure is wanted.
    Debug_GetMemoryInfo(&used_after, nullptr);
    // The block came from malloc directly, so the figure covers the whole process and not just the
    // manager's blocks.
    EXPECT_GE(used_after - used, int64_t{64} << 20);
    std::free(big);
#endif
}

}  // namespace
