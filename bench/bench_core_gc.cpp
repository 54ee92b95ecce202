// The collector under a frame loop: 600 frames over a live set of 10^4 or 10^5 structs (4 members:
// two numbers, a string and a 3-element array), with 10^3 or 10^4 new structs per frame of which
// 99 % die within the frame; each frame allocates, drops and runs GC_Collect(-1). Reported: the
// per-frame step p50, p99 and max (µs), the GC_Collect(4) pause, the peak live objects, and the
// steps' total with "GC Thread" on and off; the runs with the thread sleep out each 16,667 µs
// frame. The same workload runs in Lua 5.4 (tables, incremental mode, one LUA_GCSTEP per frame);
// each side's collector cost is its frame time minus the same loop with collection stopped
// (collected untimed every 50 frames so memory stays bounded).
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/gc_thread.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/random.h"
#include "core/ref_array.h"
#include "core/timing.h"

namespace {

constexpr int kFrames = 600;
constexpr int kUntimedCollectEvery = 50;
constexpr int64_t kFramePeriod = 16667;  // µs

struct FrameTimes {
    std::vector<int64_t> step;
    std::vector<int64_t> frame;
    int64_t Percentile(const std::vector<int64_t>& v, double p) const {
        std::vector<int64_t> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0
                         : s[std::min(s.size() - 1, static_cast<size_t>(p * static_cast<double>(s.size())))];
    }
    int64_t Sum(const std::vector<int64_t>& v) const {
        int64_t total = 0;
        for (int64_t x : v) total += x;
        return total;
    }
};

HbObjectBase* NewMember(RValue* text, int32_t i) {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    HbObjectBase* obj = v.obj;
    obj->DefineReal("a", i, 0);
    obj->DefineValue("s", *text, 0);
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    array.arr->Resize(3);
    obj->DefineValue("arr", array, 0);
    RValue_Free(&array);
    obj->DefineReal("b", 2.0, 0);
    return obj;
}

enum class Mode { kThreadOn, kThreadOff, kStopped };

// The engine's side; true when the budgets could be measured.
void RunEngine(benchmark::State& state, Mode mode) {
    const int live = static_cast<int>(state.range(0));
    const int fresh = static_cast<int>(state.range(1));
    MemoryManager_Init();
    RefStringLock_Init();
    GC_CreateGlobals(1, 1);
    GC_StartThread();
    GC_SetCurrentGeneration(0);
    GameTimer.SetFPS(60);
    GCState& gc = GC_State();
    gc.enabled = mode != Mode::kStopped;
    gc.threadOn = gc.threadRequested = mode == Mode::kThreadOn;

    RValue text;
    RValue_InitString(&text, "a member string");
    RValue set;
    set.arr = RefDynamicArrayOfRValue::New();
    set.flags = 0;
    set.kind = kValueArray;
    set.arr->Resize(live);
    g_pGlobalObject->DefineValue("live", set, 0);
    RValue_Free(&set);
    RefDynamicArrayOfRValue* live_set = g_pGlobalObject->GetVarByName("live")->arr;
    auto store = [&](int32_t index, HbObjectBase* obj) {
        RValue v;
        v.obj = obj;
        v.flags = 0;
        v.kind = kValueStruct;
        GCRoot_Push(live_set);
        *live_set->ElementAt(index) = v;
        GCRoot_Pop(1);
    };
    for (int i = 0; i < live; ++i) store(i, NewMember(&text, i));
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();

    FrameTimes times;
    int64_t pause = 0;
    int32_t peak = 0;
    uint32_t seed = 12345;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const int64_t t0 = Timing_Time();
            for (int i = 0; i < fresh; ++i) {
                HbObjectBase* obj = NewMember(&text, i);
                if (i % 100 == 0) {
                    seed = seed * 1664525u + 1013904223u;
                    store(static_cast<int32_t>(seed % static_cast<uint32_t>(live)), obj);
                }
            }
            const int64_t t1 = Timing_Time();
            GC_Collect(-1);
            const int64_t t2 = Timing_Time();
            times.step.push_back(t2 - t1);
            times.frame.push_back(t2 - t0);
            peak = std::max(peak, GC_SlotTable().count);
            // "GC Thread" paces itself to the frame rate, so its runs sleep out the frame as a game
            // would; without that a sweep would wait on a thread that wakes once per 60th.
            if (mode == Mode::kThreadOn) {
                const int64_t rest = kFramePeriod - (Timing_Time() - t0);
                if (rest > 0) Timing_Sleep(rest, false);
            }
            if (mode == Mode::kStopped && f % kUntimedCollectEvery == kUntimedCollectEvery - 1)
                GC_CollectAll();
        }
        const int64_t t = Timing_Time();
        gc.enabled = true;
        GC_Collect(4);
        pause = Timing_Time() - t;
    }
    state.counters["step_p50_us"] = static_cast<double>(times.Percentile(times.step, 0.50));
    state.counters["step_p99_us"] = static_cast<double>(times.Percentile(times.step, 0.99));
    state.counters["step_max_us"] = static_cast<double>(times.Percentile(times.step, 1.0));
    state.counters["steps_total_us"] = static_cast<double>(times.Sum(times.step));
    state.counters["frame_p99_us"] = static_cast<double>(times.Percentile(times.frame, 0.99));
    state.counters["frame_max_us"] = static_cast<double>(times.Percentile(times.frame, 1.0));
    state.counters["frames_total_us"] = static_cast<double>(times.Sum(times.frame));
    state.counters["full_pause_us"] = static_cast<double>(pause);
    state.counters["peak_live"] = peak;
    // In objects, as peak_live counts them: each struct comes with its array.
    state.counters["live_limit"] = 2.0 * (2.0 * live + 2.0 * fresh);

    GC_ReleaseGlobals();
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    GC_Reset();
    RValue_Free(&text);
}

void BM_GC_ThreadOn(benchmark::State& state) {
    RunEngine(state, Mode::kThreadOn);
}
void BM_GC_ThreadOff(benchmark::State& state) {
    RunEngine(state, Mode::kThreadOff);
}
void BM_GC_Stopped(benchmark::State& state) {
    RunEngine(state, Mode::kStopped);
}

const char* kLuaWorkload = R"(
local live = {}
local seed = 12345
function setup(n)
  for i = 1, n do live[i] = { a = i, s = "a member string", arr = {0, 0, 0}, b = 2.0 } end
end
function frame(n, fresh)
  for i = 0, fresh - 1 do
    local t = { a = i, s = "a member string", arr = {0, 0, 0}, b = 2.0 }
    if i % 100 == 0 then
      seed = (seed * 1664525 + 1013904223) % 4294967296
      live[seed % n + 1] = t
    end
  end
end
)";

void RunLua(benchmark::State& state, bool collect) {
    const int live = static_cast<int>(state.range(0));
    const int fresh = static_cast<int>(state.range(1));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kLuaWorkload);
    lua_gc(L, LUA_GCINC, 0, 0, 0);
    lua_getglobal(L, "setup");
    lua_pushinteger(L, live);
    lua_call(L, 1, 0);
    lua_gc(L, LUA_GCCOLLECT);
    if (!collect) lua_gc(L, LUA_GCSTOP);
    FrameTimes times;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const int64_t t0 = Timing_Time();
            lua_getglobal(L, "frame");
            lua_pushinteger(L, live);
            lua_pushinteger(L, fresh);
            lua_call(L, 2, 0);
            if (collect) lua_gc(L, LUA_GCSTEP, 0);
            times.frame.push_back(Timing_Time() - t0);
            if (!collect && f % kUntimedCollectEvery == kUntimedCollectEvery - 1) {
                lua_gc(L, LUA_GCRESTART);
                lua_gc(L, LUA_GCCOLLECT);
                lua_gc(L, LUA_GCSTOP);
            }
        }
    }
    state.counters["frame_p99_us"] = static_cast<double>(times.Percentile(times.frame, 0.99));
    state.counters["frame_max_us"] = static_cast<double>(times.Percentile(times.frame, 1.0));
    state.counters["frames_total_us"] = static_cast<double>(times.Sum(times.frame));
    lua_close(L);
}

void BM_Lua_Collecting(benchmark::State& state) {
    RunLua(state, true);
}
void BM_Lua_Stopped(benchmark::State& state) {
    RunLua(state, false);
}

void Workloads(benchmark::internal::Benchmark* b) {
    b->Args({10000, 1000})->Args({100000, 1000})->Args({10000, 10000})->Args({100000, 10000});
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_GC_ThreadOn)->Apply(Workloads);
BENCHMARK(BM_GC_ThreadOff)->Apply(Workloads);
BENCHMARK(BM_GC_Stopped)->Apply(Workloads);
BENCHMARK(BM_Lua_Collecting)->Apply(Workloads);
BENCHMARK(BM_Lua_Stopped)->Apply(Workloads);
