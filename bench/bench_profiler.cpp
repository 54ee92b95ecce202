// The profiler's costs. A Push/Pop pair that finds its node at the end of a 30-node sibling chain,
// beside a peer doing the work a push and pop cannot avoid: three clock reads and a walk along a
// chain of 30 plain records. A whole frame of the benchmark room with profiling on and off: the
// profiled run reports the markers it records per frame, so the difference per marker can be read
// off (the goal is 150 ns at most).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/hooks.h"
#include "core/timing.h"
#include "frame_room.h"
#include "run/run_frame.h"

namespace {

constexpr int kChain = 30;

void BM_ProfilerPushPop(benchmark::State& state) {
    CProfiler p;
    CProfiler::Init(&p, "/nonexistent/bench-profile.txt", 0);
    CProfiler::BeginFrame(&p);
    for (int id = 0; id < kChain; ++id) CProfiler::AddTime(&p, kProfilerEngineSection, id, 1);
    for (auto _ : state) {
        CProfiler::Push(&p, kProfilerEngineSection, kChain - 1);
        CProfiler::Pop(&p);
    }
    benchmark::DoNotOptimize(p.nodes.entries[kChain].calls);
    CProfiler::Shutdown(&p);
}
BENCHMARK(BM_ProfilerPushPop);

struct PlainRecord {
    uint32_t key;
    int32_t next;
    uint64_t calls;
};

// The peer: the same chain walk and the three clock reads, with a count and a time kept.
void BM_ClockReadsAndChainWalk(benchmark::State& state) {
    std::vector<PlainRecord> records(kChain);
    for (int i = 0; i < kChain; ++i)
        records[i] = {CProfiler::MarkerKey(kProfilerEngineSection, i), i + 1 < kChain ? i + 1 : -1, 0};
    const uint32_t wanted = CProfiler::MarkerKey(kProfilerEngineSection, kChain - 1);
    uint64_t total = 0;
    for (auto _ : state) {
        const int64_t t0 = Timing_Time();
        int32_t found = 0;
        for (int32_t i = 0; i >= 0; i = records[i].next) {
            benchmark::DoNotOptimize(records[i].key);
            if (records[i].key == wanted) {
                found = i;
                break;
            }
        }
        const int64_t t1 = Timing_Time();
        const int64_t t2 = Timing_Time();
        ++records[found].calls;
        total += static_cast<uint64_t>(t2 - t1 + (t1 - t0));
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_ClockReadsAndChainWalk);

// Arg 0: profiling off; 1: on, as with "-profiledump".
void BM_FrameRoom(benchmark::State& state) {
    if (!bench_frame::StartGraphics()) {
        state.SkipWithError("no X server for the GL back end");
        return;
    }
    bench_frame::Room room(100);
    const bool profiling = state.range(0) != 0;
    if (profiling) CProfiler::Init(&g_Profiler, "/nonexistent/bench-profile.txt", 0);
    Run_FramePacing = false;
    for (auto _ : state) benchmark::DoNotOptimize(Run_Frame());
    Run_FramePacing = true;
    if (profiling) {
        uint64_t markers = 0;
        for (int32_t n = 1; n < g_Profiler.nodes.count; ++n) markers += g_Profiler.nodes.entries[n].calls;
        const int32_t frames = g_Profiler.frameCount > 0 ? g_Profiler.frameCount : 1;
        state.counters["markers/frame"] = static_cast<double>(markers) / frames;
        CProfiler::Shutdown(&g_Profiler);
    }
}
BENCHMARK(BM_FrameRoom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
