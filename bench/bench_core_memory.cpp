// The memory manager against the C library's malloc/free in the same run: bucket sizes in LIFO and
// random order, with and without a second thread allocating at the same time, frees with 1000
// registered chunks, heap-path requests, and the clock against a raw clock_gettime.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "core/memory_manager.h"
#include "core/thread.h"
#include "core/timing.h"

namespace {

constexpr int kLive = 10000;
constexpr int kRandomSteps = 1 << 20;

struct Manager {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
    static void Free(void* p) { MemoryManager::Free(p); }
};

struct Libc {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

const std::vector<int>& RandomSlots() {
    static const std::vector<int> slots = [] {
        std::vector<int> v(kRandomSteps);
        std::mt19937 random(12345);
        for (int& slot : v) slot = static_cast<int>(random() % kLive);
        return v;
    }();
    return slots;
}

// 10^4 requests, then their frees in reverse order.
template <typename Heap>
int64_t LifoRound(std::vector<void*>& blocks, size_t size) {
    for (int i = 0; i < kLive; ++i) blocks[i] = Heap::Alloc(size);
    for (int i = kLive - 1; i >= 0; --i) Heap::Free(blocks[i]);
    return 2 * kLive;
}

// Over 10^4 live blocks, free a random one and take a new one in its place.
template <typename Heap>
int64_t RandomRound(std::vector<void*>& blocks, size_t size, size_t& step) {
    const std::vector<int>& slots = RandomSlots();
    for (int i = 0; i < kLive; ++i) {
        const int slot = slots[step++ & (kRandomSteps - 1)];
        Heap::Free(blocks[slot]);
        blocks[slot] = Heap::Alloc(size);
    }
    return 2 * kLive;
}

template <typename Heap>
void BM_Lifo(benchmark::State& state) {
    MemoryManager_Init();
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kLive);
    int64_t operations = 0;
    for (auto _ : state) operations += LifoRound<Heap>(blocks, size);
    state.SetItemsProcessed(operations);
}

template <typename Heap>
void BM_Random(benchmark::State& state) {
    MemoryManager_Init();
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kLive);
    for (void*& p : blocks) p = Heap::Alloc(size);
    size_t step = 0;
    int64_t operations = 0;
    for (auto _ : state) operations += RandomRound<Heap>(blocks, size, step);
    for (void* p : blocks) Heap::Free(p);
    state.SetItemsProcessed(operations);
}

// The same work while a second thread does it too; "lock_wait_ns" is the extra time per operation
// over the same work alone, measured just before: the time spent waiting for the other thread.
template <typename Heap>
struct Competitor {
    size_t size;
    std::atomic<bool> stop{false};

    static void Run(Thread* thread) {
        Competitor* self = static_cast<Competitor*>(thread->argument);
        std::vector<void*> blocks(kLive);
        for (void*& p : blocks) p = Heap::Alloc(self->size);
        size_t step = 777;
        while (!self->stop.load(std::memory_order_relaxed)) RandomRound<Heap>(blocks, self->size, step);
        for (void* p : blocks) Heap::Free(p);
    }
};

template <typename Heap>
void BM_RandomTwoThreads(benchmark::State& state) {
    MemoryManager_Init();
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kLive);
    for (void*& p : blocks) p = Heap::Alloc(size);
    size_t step = 0;

    const auto alone_start = std::chrono::steady_clock::now();
    int64_t alone_operations = 0;
    for (int i = 0; i < 20; ++i) alone_operations += RandomRound<Heap>(blocks, size, step);
    const double alone_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - alone_start).count() /
        static_cast<double>(alone_operations);

    Competitor<Heap> competitor{size};
    Thread thread;
    Thread::Start(&thread, Competitor<Heap>::Run, &competitor, "competitor", 0);
    const auto start = std::chrono::steady_clock::now();
    int64_t operations = 0;
    for (auto _ : state) operations += RandomRound<Heap>(blocks, size, step);
    const double together_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(operations);
    competitor.stop = true;
    Thread::Join(&thread);
    for (void* p : blocks) Heap::Free(p);
    state.SetItemsProcessed(operations);
    state.counters["lock_wait_ns"] = together_ns > alone_ns ? together_ns - alone_ns : 0.0;
}

template <typename Heap>
void BM_HeapPath(benchmark::State& state) {
    MemoryManager_Init();
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kLive);
    for (void*& p : blocks) p = Heap::Alloc(size);
    size_t step = 0;
    int64_t operations = 0;
    for (auto _ : state) operations += RandomRound<Heap>(blocks, size, step);
    for (void* p : blocks) Heap::Free(p);
    state.SetItemsProcessed(operations);
}

// One request and its free at once: the cost of the heap path's own bookkeeping, without the cache
// misses of a large working set.
template <typename Heap>
void BM_HeapPair(benchmark::State& state) {
    MemoryManager_Init();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = Heap::Alloc(size);
        benchmark::DoNotOptimize(p);
        Heap::Free(p);
    }
    state.SetItemsProcessed(2 * state.iterations());
}

// Frees whose address search runs over 1000 registered chunks (8-byte chunks hold 16384 elements).
template <typename Heap>
void BM_RandomWith1000Chunks(benchmark::State& state) {
    MemoryManager_Init();
    static std::vector<void*> ballast = [] {
        std::vector<void*> v;
        v.reserve(1000 * 16384);
        for (int i = 0; i < 1000 * 16384; ++i) v.push_back(Manager::Alloc(8));
        return v;
    }();
    benchmark::DoNotOptimize(ballast.data());
    std::vector<void*> blocks(kLive);
    for (void*& p : blocks) p = Heap::Alloc(8);
    size_t step = 0;
    int64_t operations = 0;
    for (auto _ : state) operations += RandomRound<Heap>(blocks, 8, step);
    for (void* p : blocks) Heap::Free(p);
    state.SetItemsProcessed(operations);
}

void BM_TimingTime(benchmark::State& state) {
    Timing_Init();
    for (auto _ : state) benchmark::DoNotOptimize(Timing_Time());
}

void BM_ClockGettime(benchmark::State& state) {
    for (auto _ : state) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}

void BucketSizes(benchmark::internal::Benchmark* b) {
    for (int size : {8, 16, 64, 256, 512, 16384}) b->Arg(size);
}

void HeapSizes(benchmark::internal::Benchmark* b) {
    for (int size : {600, 4096, 100000}) b->Arg(size);
}

}  // namespace

BENCHMARK(BM_Lifo<Manager>)->Apply(BucketSizes);
BENCHMARK(BM_Lifo<Libc>)->Apply(BucketSizes);
BENCHMARK(BM_Random<Manager>)->Apply(BucketSizes);
BENCHMARK(BM_Random<Libc>)->Apply(BucketSizes);
BENCHMARK(BM_RandomTwoThreads<Manager>)->Apply(BucketSizes)->UseRealTime();
BENCHMARK(BM_RandomTwoThreads<Libc>)->Apply(BucketSizes)->UseRealTime();
BENCHMARK(BM_HeapPath<Manager>)->Apply(HeapSizes);
BENCHMARK(BM_HeapPath<Libc>)->Apply(HeapSizes);
BENCHMARK(BM_HeapPair<Manager>)->Apply(HeapSizes);
BENCHMARK(BM_HeapPair<Libc>)->Apply(HeapSizes);
BENCHMARK(BM_TimingTime);
BENCHMARK(BM_ClockGettime);
// Last: the ballast chunks stay registered for the rest of the run.
BENCHMARK(BM_RandomWith1000Chunks<Manager>);
BENCHMARK(BM_RandomWith1000Chunks<Libc>);
