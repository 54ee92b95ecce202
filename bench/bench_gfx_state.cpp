// Render-state setters with unchanged values: gpu_set_blendmode and gpu_set_tex_filter_ext through
// Builtin_Call against a handler of the same count that reads the same arguments and makes the
// same number of compare-and-store steps on a plain array (goal: at most 1.3x), and
// GPUState::SetRenderState directly against a plain compare-and-store loop (goal: within 2x).
// No window: unchanged values never reach the back end.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "gfx/gpu_state.h"
#include "gfx/matrix_light_builtins.h"

namespace {

// Starts as zeros. The highest slot used is 71, for stage 7 in F_PlainTwo, so 128 entries are
// enough.
uint32_t g_Plain[128];

inline void CompareAndStore(int index, uint32_t value) {
    if (g_Plain[index] != value) g_Plain[index] = value;
}

// gpu_set_blendmode writes five states.
void F_PlainOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 1) return;
    const uint32_t mode = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    for (int i = 0; i < 5; ++i) CompareAndStore(i, mode);
}

// gpu_set_tex_filter_ext writes two states of one stage.
void F_PlainTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 2) return;
    const uint32_t stage = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    const uint32_t value = Arg_GetBool(args, 1) ? 1 : 0;
    // A negative stage has become a huge unsigned number by now, so this one test rejects both
    // ends. Ten slots per stage keep stages apart: stage 3 uses 30 and 31.
    if (stage >= 8) return;
    CompareAndStore(static_cast<int>(stage * 10), value);
    CompareAndStore(static_cast<int>(stage * 10 + 1), value);
}

// The table is cleared first, then filled with the real setters and the two plain handlers, and
// the ids are looked up last, once the names are registered.
struct Table {
    int32_t blendmode = -1, texFilterExt = -1, plainOne = -1, plainTwo = -1;
    Table() {
        Builtin_ClearTable();
        Init3DFunctions();
        Builtin_Register("bench_plain_one", F_PlainOne, 1);
        Builtin_Register("bench_plain_two", F_PlainTwo, 2);
        Builtin_FindId("gpu_set_blendmode", &blendmode);
        Builtin_FindId("gpu_set_tex_filter_ext", &texFilterExt);
        Builtin_FindId("bench_plain_one", &plainOne);
        Builtin_FindId("bench_plain_two", &plainTwo);
        GPUState::Reset();
    }
};

Table& TheTable() {
    static Table table;
    return table;
}

// The pointer to member lets a setter and its plain peer run through the same loop. The id is
// fetched before timing, so no lookup by name is measured.
void CallOne(benchmark::State& state, int32_t Table::*which) {
    const int32_t index = TheTable().*which;
    RValue argument = RValue_Real(0);
    RValue* args[1] = {&argument};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, result, 1, index, args);
        benchmark::DoNotOptimize(result);
    }
}

void CallTwo(benchmark::State& state, int32_t Table::*which) {
    const int32_t index = TheTable().*which;
    // On the plain side the first call stores 1 in slots 30 and 31; later calls just compare.
    RValue stage = RValue_Real(3), linear = RValue_Real(1);
    RValue* args[2] = {&stage, &linear};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, result, 2, index, args);
        benchmark::DoNotOptimize(result);
    }
}

void BM_SetBlendMode(benchmark::State& state) {
    CallOne(state, &Table::blendmode);
}
void BM_PlainHandlerOne(benchmark::State& state) {
    CallOne(state, &Table::plainOne);
}
void BM_SetTexFilterExt(benchmark::State& state) {
    CallTwo(state, &Table::texFilterExt);
}
void BM_PlainHandlerTwo(benchmark::State& state) {
    CallTwo(state, &Table::plainTwo);
}

void BM_SetRenderStateUnchanged(benchmark::State& state) {
    GPUState::Reset();
    // Writing back the value just read guarantees that it is unchanged, whatever the default is.
    const uint32_t value = GPUState::GetRenderState(kRenderBlendEnable);
    for (auto _ : state) {
        GPUState::SetRenderState(kRenderBlendEnable, value);
        benchmark::ClobberMemory();
    }
}

void BM_PlainCompareAndStore(benchmark::State& state) {
    // Makes the comparison in the loop equal from the first pass. ClobberMemory then forces the
    // slot to be read again each time.
    g_Plain[12] = 1;
    for (auto _ : state) {
        CompareAndStore(12, 1);
        benchmark::ClobberMemory();
    }
}

// A fixed count gives setter and peer the same number of calls, so a first call that does change a
// value weighs one in a million on either side.
BENCHMARK(BM_SetBlendMode)->Iterations(1000000);
BENCHMARK(BM_PlainHandlerOne)->Iterations(1000000);
BENCHMARK(BM_SetTexFilterExt)->Iterations(1000000);
BENCHMARK(BM_PlainHandlerTwo)->Iterations(1000000);
BENCHMARK(BM_SetRenderStateUnchanged);
BENCHMARK(BM_PlainCompareAndStore);

}  // namespace
