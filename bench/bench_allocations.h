// Reports the memory manager's blocks handed out per iteration as the counter "allocs".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/memory_manager.h"

// Snapshots the allocation count when built and, when destroyed, stores the growth divided by the
// iteration count. Its scope must therefore enclose the timing loop, with scene setup before it
// and teardown after it.
class Allocations {
public:
    explicit Allocations(benchmark::State& state)
        : state_(state), start_(MemoryManager_GetAllocationCount()) {}
    ~Allocations() {
        state_.counters["allocs"] =
            benchmark::Counter(static_cast<double>(MemoryManager_GetAllocationCount() - start_) /
                               static_cast<double>(state_.iterations()));
    }
    Allocations(const Allocations&) = delete;
    Allocations& operator=(const Allocations&) = delete;

private:
    benchmark::State& state_;
    int64_t start_;
};
