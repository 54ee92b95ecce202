// One consumer pass of the asynchronous request list with 1, 100 and 10 000 posted events (each
// with a one-entry map), with no pending records and with 100 running records at the head, against
// a plain loop that drains the same records from a std::vector and destroys their maps.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory_manager.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hooks.h"

namespace {

int g_delivered = 0;

void Count(int32_t) {
    ++g_delivered;
}

void AddPending(int count) {
    for (int i = 0; i < count; ++i) new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
}

void Pass(benchmark::State& state) {
    MemoryManager_Init();  // small blocks come from the buckets, as in the game
    const int events = static_cast<int>(state.range(0));
    const int pending = static_cast<int>(state.range(1));
    PerformAsyncEvent = Count;
    AddPending(pending);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < events; ++i) Async_PostMapEvent(DsMap_CreateWithPairs(1, "id", 1.0, nullptr), 70);
        state.ResumeTiming();
        HandleAsyncEvents();
    }
    benchmark::DoNotOptimize(g_delivered);
    Async_ClearRequests();
    PerformAsyncEvent = [](int32_t) {};
    state.SetItemsProcessed(state.iterations() * events);
}

struct Plain {
    int mapId;
    int kind;
};

void VectorDrain(benchmark::State& state) {
    MemoryManager_Init();
    const int events = static_cast<int>(state.range(0));
    std::vector<Plain> records;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < events; ++i)
            records.push_back({DsMap_CreateWithPairs(1, "id", 1.0, nullptr), 70});
        state.ResumeTiming();
        for (const Plain& record : records) {
            Count(record.kind);
            DsMap_Destroy(record.mapId);
        }
        records.clear();
    }
    benchmark::DoNotOptimize(g_delivered);
    state.SetItemsProcessed(state.iterations() * events);
}

BENCHMARK(Pass)
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({1, 100})
    ->Args({100, 100})
    ->Args({10000, 100});
BENCHMARK(VectorDrain)->Arg(1)->Arg(100)->Arg(10000);

}  // namespace
