// The frame loop against the 16.67 ms budget of 60 Hz: a whole frame (pacing off) on an empty room
// with the GL back end's frame start and end under the X server, the step alone, and steps of 1000
// and 10000 instances whose Step event adds 1 to x, with the Step stage measured beside a plain loop
// that calls the same compiled function over a vector of the instances.
#include <benchmark/benchmark.h>

#include "draw/draw_state.h"
#include "frame_room.h"
#include "run/event_stages.h"
#include "run/run_frame.h"

namespace {

using bench_frame::AddOne;
using bench_frame::Room;
using bench_frame::StartGraphics;

void BM_FrameEmptyRoom(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no X server for the GL back end");
        return;
    }
    Room room(0);
    Run_FramePacing = false;
    for (auto _ : state) benchmark::DoNotOptimize(Run_Frame());
    Run_FramePacing = true;
}
BENCHMARK(BM_FrameEmptyRoom)->Unit(benchmark::kMicrosecond);

void BM_StepEmptyRoom(benchmark::State& state) {
    Room room(0);
    Run_DrawEnabled = false;
    for (auto _ : state) Run_Step();
    Run_DrawEnabled = true;
}
BENCHMARK(BM_StepEmptyRoom)->Unit(benchmark::kMicrosecond);

void BM_Step(benchmark::State& state) {
    Room room(state.range(0));
    Run_DrawEnabled = false;
    for (auto _ : state) Run_Step();
    Run_DrawEnabled = true;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Step)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StepStage(benchmark::State& state) {
    Room room(state.range(0));
    for (auto _ : state) HandleStep(0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepStage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor the Step stage is held against: the same compiled function, called directly.
void BM_PlainLoop(benchmark::State& state) {
    Room room(state.range(0));
    // Through a pointer, as the code table calls it, so the call is not inlined away.
    void (*volatile function)(CInstance*, CInstance*) = &AddOne;
    for (auto _ : state)
        for (CInstance* instance : room.instances) function(instance, instance);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
