// Gesture recognition in the steps Vespertune runs most: recognition on (an object has Gesture
// 64) and no button held, against a plain loop of the work that step still has to do (one time
// reading and the ten button reads; goal: within 1.5x); and a whole tap cycle (press, five held
// steps, release over three instances under the point) against building its 21-key map and
// walking the same three instances by hand (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "data/data_install.h"
#include "data/ds_map.h"
#include "input/gesture.h"
#include "input/hooks.h"
#include "input/io_state.h"

namespace {

struct Region {
    int32_t id, left, top, right, bottom;
};
// Three instances under the click point and one away from it.
const Region kRegions[] = {{100001, 0, 0, 200, 200},
                           {100002, 50, 50, 150, 150},
                           {100003, 90, 90, 110, 110},
                           {100004, 300, 300, 400, 400}};

void GatherRegions(int, int32_t x, int32_t y, std::vector<int32_t>* ids) {
    for (const Region& r : kRegions)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ids->push_back(r.id);
}

int g_Dispatched = 0;
void CountDispatch(const GestureDispatch*, int count) {
    g_Dispatched += count;
}

int64_t g_Now = 0;

void Setup(bool stepped_clock) {
    static bool ready = false;
    if (!ready) {
        MemoryManager_Init();
        Data_InstallHooks();
        ready = true;
    }
    GameDataV2 = true;
    Input_GestureObjectCount = [] { return 1; };
    Input_GatherGestureInstances = GatherRegions;
    Input_DispatchGestureEvents = CountDispatch;
    Gesture_Clock = stepped_clock ? +[] { return g_Now; } : +[] { return Timing_Time(); };
    Gestures_Free();
    IO_Init();
    g_Dispatched = 0;
}

void BM_IdleStepPlainLoop(benchmark::State& state) {
    Setup(false);
    for (auto _ : state) {
        int64_t now = Timing_Time();
        benchmark::DoNotOptimize(now);
        for (int device = 0; device < kMouseDeviceCount; ++device) {
            bool down = IO_ButtonDown(1, device);
            benchmark::DoNotOptimize(down);
        }
    }
}
BENCHMARK(BM_IdleStepPlainLoop);

void BM_IdleStepGestureUpdate(benchmark::State& state) {
    Setup(false);
    for (auto _ : state) Gesture_Update();
    Gestures_Free();
}
BENCHMARK(BM_IdleStepGestureUpdate);

// The map a tap builds (20 keys and "tapcount") and one walk over the instances under the point.
void BM_TapCycleByHand(benchmark::State& state) {
    Setup(true);
    std::vector<int32_t> ids;
    for (auto _ : state) {
        ids.clear();
        GatherRegions(0, 100, 100, &ids);
        const double v = 100;
        const int map = DsMap_CreateWithPairs(
            21, "gesture", v, nullptr, "touch", v, nullptr, "posX", v, nullptr, "posY", v, nullptr, "rawposX",
            v, nullptr, "rawposY", v, nullptr, "guiposX", v, nullptr, "guiposY", v, nullptr, "diffX", v,
            nullptr, "diffY", v, nullptr, "rawdiffX", v, nullptr, "rawdiffY", v, nullptr, "guidiffX", v,
            nullptr, "guidiffY", v, nullptr, "rawstartposX", v, nullptr, "rawstartposY", v, nullptr,
            "guistartposX", v, nullptr, "guistartposY", v, nullptr, "viewstartposX", v, nullptr,
            "viewstartposY", v, nullptr, "tapcount", v, nullptr);
        benchmark::DoNotOptimize(ids.data());
        DsMap_Destroy(map);
    }
}
BENCHMARK(BM_TapCycleByHand);

// Press, five held steps, release (the tap is emitted), and the step that destroys its map; with
// no double tap time the tap is finished in that step too.
void BM_TapCycleGestureUpdate(benchmark::State& state) {
    Setup(true);
    Gesture_Settings().doubleTapTime = 0;
    IO_SetRawMouse(0, 100, 100);
    for (auto _ : state) {
        IO_SetStepButtonDown(1, 0, true);
        for (int i = 0; i < 6; ++i) {
            g_Now += 16000;
            Gesture_Update();
        }
        IO_SetStepButtonDown(1, 0, false);
        g_Now += 16000;
        Gesture_Update();
        g_Now += 16000;
        Gesture_Update();
    }
    if (g_Dispatched != static_cast<int>(state.iterations())) state.SkipWithError("not one tap a cycle");
    Gestures_Free();
    Gesture_Settings() = GestureSettings{};
}
BENCHMARK(BM_TapCycleGestureUpdate);

}  // namespace
