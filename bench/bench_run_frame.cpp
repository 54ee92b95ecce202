// The frame loop against the 16.67 ms budget of 60 Hz: a whole frame (pacing off) on an empty room
// with the GL back end's frame start and end under the X server, the step alone, and steps of 1000
// and 10000 instances whose Step event adds 1 to x, with the Step stage measured beside a plain loop
// that calls the same compiled function over a vector of the instances.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_objects.h"
#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/timing.h"
#include "draw/draw_state.h"
#include "gfx/graphics_core.h"
#include "pack/object_chunk_writer.h"
#include "room/room.h"
#include "run/event_stages.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "run/run_install.h"

namespace {

void AddOne(CInstance* self, CInstance*) {
    self->m_x += 1;
}

void Prepare() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    MemoryManager_Init();
    RefStringLock_Init();
    Timing_Init();
    GC_CreateGlobals(1, 1);
    Run_InstallHooks();
    GC_State().enabled = false;
    static GameCodeScriptEntry table[] = {{"tsk_add_one", reinterpret_cast<void*>(&AddOne), nullptr}};
    GameCode_SetScriptTable(table, 1);
    Code_InitTable(1);
    Code_Add(0, 0);
    pack::ObjectRecord object;
    object.name = "oMover";
    object.events.resize(kEventStep + 1);
    object.events[kEventStep].push_back({0, {0}});
    static std::vector<uint8_t> bytes;
    Bench_LoadObjects({object}, &bytes);
    Object_BuildEventLists();
}

// The GL back end started on an unmapped window of the X server; false without one.
bool StartGraphics() {
    static bool started = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!visual) return false;
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        const Window window = XCreateWindow(display, root, 0, 0, 640, 480, 0, visual->depth, InputOutput,
                                            visual->visual, CWColormap, &wa);
        GLXContext context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (!context || !glXMakeCurrent(display, window, context)) return false;
        return GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return started;
}

struct Room {
    CRoom room;
    std::vector<CInstance*> instances;

    explicit Room(int64_t n) {
        Prepare();
        Run_Room = &room;
        room.m_speed = 60;
        for (int64_t i = 0; i < n; ++i) instances.push_back(room.CreateInstance(0, 0, static_cast<float>(i)));
    }
    ~Room() {
        room.DeleteInstances();
        Run_Room = nullptr;
    }
};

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
