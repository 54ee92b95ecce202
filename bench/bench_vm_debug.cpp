// The debugging aids on the frame's and the interpreter's paths, each against its baseline in the
// same run:
// - a DebugOverlay_BeginMarker/EndMarker pair against a loop doing the same work by hand (two
//   Timing_Time reads and a record written into a fixed array with a depth stack). Goal: 1.3x.
// - the debug loop (VM_ExecLoopDebug, step mode -1, empty breakpoint table) against VM_ExecLoop on
//   the same code, and the same with a step-over request pending in code without source text:
//   fib(20) by recursion, assembled and packed by tessel-pack and read by the real loader, and a
//   straight run of 3000 instructions for the per-instruction cost. Goal: 1.5x.
// - DebugOverlay_EndFrame with 64 markers, the frame-rate text and the header, on a window under
//   Xvfb: no allocation per frame, under 0.1 ms.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "bench_vm_code.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/timing.h"
#include "gfx/graphics_core.h"
#include "gfx/overlay_flags.h"
#include "gfx/vertex_batch.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "platform/linux_window.h"
#include "run/run_install.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "vm/breakpoints.h"
#include "vm/debug_overlay.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"

namespace {

void BM_OverlayMarkerPair(benchmark::State& state) {
    VMOverlay_BeginFrame();
    for (auto _ : state) {
        VMOverlay_BeginMarker(0x00ffff00u, "Text");
        VMOverlay_EndMarker();
        // A frame holds 1024 records: start a new one before they run out.
        if (DebugOverlay_MarkerCount() == kOverlayMarkerCount) {
            state.PauseTiming();
            VMOverlay_BeginFrame();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OverlayMarkerPair);

struct HandRecord {
    int64_t start, end;
    uint32_t colour;
    const char* label;
};
HandRecord g_records[kOverlayMarkerCount];
HandRecord* g_stack[kOverlayMarkerCount];

void BM_HandMarkerPair(benchmark::State& state) {
    int count = 0, depth = 0;
    for (auto _ : state) {
        HandRecord* r = &g_records[count++];
        *r = {Timing_Time(), 0, 0x00ffff00u, "Text"};
        g_stack[depth++] = r;
        g_stack[--depth]->end = Timing_Time();
        benchmark::DoNotOptimize(r);
        if (count == kOverlayMarkerCount) count = 0;
    }
}
BENCHMARK(BM_HandMarkerPair);

// 1000 rounds of push.i.e 1, conv.i.v, popz.v: the loop's per-instruction cost.
CCode* StraightCode() {
    static CCode* code = [] {
        VM_InstallHooks();
        std::vector<uint32_t> words;
        for (int i = 0; i < 1000; ++i) {
            words.push_back(0x840F0001u);
            words.push_back(0x07520000u);
            words.push_back(0x9E050000u);
        }
        words.push_back(0x9D000000u);
        return BenchVM_MakeCode("straight", words, 0, 4);
    }();
    return code;
}

void RunLoop(benchmark::State& state, bool debug, int32_t step_mode) {
    CCode* code = StraightCode();
    g_VMDebugServer = debug;
    g_VMStep = VMStepState{};
    g_VMStep.mode = step_mode;
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    g_VMDebugServer = false;
    g_VMStep = VMStepState{};
    state.SetItemsProcessed(state.iterations() * 3001);
}

void BM_ExecLoop(benchmark::State& state) {
    RunLoop(state, false, -1);
}
BENCHMARK(BM_ExecLoop);

void BM_ExecLoopDebug(benchmark::State& state) {
    RunLoop(state, true, -1);
}
BENCHMARK(BM_ExecLoopDebug);

void BM_ExecLoopDebugStepOverPending(benchmark::State& state) {
    RunLoop(state, true, 1);
}
BENCHMARK(BM_ExecLoopDebugStepOverPending);

// if (n < 2) return n; return fib(n - 1) + fib(n - 2);
constexpr const char* kFibProgram = R"(.code main
    exit.i
.code fib args=1 flags=4
    push.v arg.argument0
    push.i.e 2
    set.i.v 1
    bf recurse
    push.v arg.argument0
    ret.v
recurse:
    push.v arg.argument0
    push.i.e 1
    sub.i.v
    call.i scr_fib 1
    push.v arg.argument0
    push.i.e 2
    sub.i.v
    call.i scr_fib 1
    add.v.v
    ret.v
)";
constexpr int kFibArgument = 20;
constexpr double kFibResult = 6765;

void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_vm_debug: %s\n", why.c_str());
    std::exit(1);
}

// The fib script packed into a game file in a folder of its own and loaded as the runner loads it.
CCode* FibCode() {
    static CCode* code = [] {
        char folder[] = "/tmp/bench_vm_debug.XXXXXX";
        if (!mkdtemp(folder)) Fail("no folder");
        if (chdir(folder) != 0 || mkdir("assets", 0755) != 0) Fail("no assets folder");
        pack::AssembledProgram program;
        std::string error;
        if (!pack::AssembleBytecode(kFibProgram, &program, &error)) Fail(error);
        pack::GameDataWriter writer;
        pack::HeaderInfo header;
        header.bytecode_version = 17;
        pack::WriteHeaderChunk(writer, header);
        pack::WriteScriptChunk(writer,
                               {{false, "scr_fib", static_cast<uint32_t>(program.CodeIndex("fib")), false}});
        pack::WriteAssembledProgram(writer, program);
        const std::vector<uint8_t> bytes = writer.Build();
        FILE* file = std::fopen("assets/game.unx", "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) Fail("no game file");
        std::fclose(file);

        VMBuffer_FreeDecodedHook = VM_FreeDecoded;
        Run_InstallHooks();  // variable access, the argument variables among them
        BuiltinVar_Init();
        Options_SetDefaults();
        RunnerOptions.gameFile = "game.unx";
        if (!RunnerLoadGame() || !Runner_HeaderPrePass(Runner_GameData().image, Runner_GameData().size) ||
            !LoadGameData() || !Script_Prepare())
            Fail("the game does not load");
        VM_InstallHooks();
        CCode* fib = Script_Data(Script_FindIndex("scr_fib"))->GetCode();
        if (!fib) Fail("scr_fib has no code");
        return fib;
    }();
    return code;
}

double RunFib() {
    RValue result = RValue_Undefined();
    RValue argument = RValue_Real(kFibArgument);
    VM_Execute(FibCode(), nullptr, nullptr, &result, nullptr, 1, &argument, 0, nullptr);
    return result.real;
}

void RunFibLoop(benchmark::State& state, bool debug, int32_t step_mode) {
    g_VMDebugServer = debug;
    g_VMStep = VMStepState{};
    g_VMStep.mode = step_mode;
    // Checked once on the loop being measured: the debug loop gives the same result.
    try {
        if (RunFib() != kFibResult) Fail("fib(20) is not 6765");
    } catch (const HbTSKException& e) {
        Fail(std::string("fib raised ") + e.Message());
    }
    for (auto _ : state) benchmark::DoNotOptimize(RunFib());
    g_VMDebugServer = false;
    g_VMStep = VMStepState{};
}

void BM_Fib20ExecLoop(benchmark::State& state) {
    RunFibLoop(state, false, -1);
}
BENCHMARK(BM_Fib20ExecLoop)->Unit(benchmark::kMicrosecond);

void BM_Fib20ExecLoopDebug(benchmark::State& state) {
    RunFibLoop(state, true, -1);
}
BENCHMARK(BM_Fib20ExecLoopDebug)->Unit(benchmark::kMicrosecond);

void BM_Fib20ExecLoopDebugStepOverPending(benchmark::State& state) {
    RunFibLoop(state, true, 1);
}
BENCHMARK(BM_Fib20ExecLoopDebugStepOverPending)->Unit(benchmark::kMicrosecond);

bool StartWindow() {
    static const bool ok = [] {
        CreateDesktopWindow(640, 480);
        return Window_GetDisplay() && GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return ok;
}

void BM_OverlayEndFrame64Markers(benchmark::State& state) {
    if (!StartWindow()) {
        state.SkipWithError("no display");
        return;
    }
    const uint32_t saved = overlayFlags;
    overlayFlags = kDebugOverlayFrameRate | kDebugOverlayHeader;
    const Allocations allocations(state);
    for (auto _ : state) {
        VMOverlay_BeginFrame();
        for (int i = 0; i < 63; ++i) {
            VMOverlay_BeginMarker(0xff00ff00u, "Update");
            VMOverlay_EndMarker();
        }
        VMOverlay_EndFrame();
    }
    // The batch flushes of the last frame: each one is a draw call into the driver.
    state.counters["flushes"] = static_cast<double>(g_VertexBatch.batchCount);
    overlayFlags = saved;
}
BENCHMARK(BM_OverlayEndFrame64Markers)->Unit(benchmark::kMicrosecond);

}  // namespace
