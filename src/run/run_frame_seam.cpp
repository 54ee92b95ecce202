#include "run/run_frame_seam.h"

#include <cstdint>

#include "core/game_state.h"
#include "core/timing.h"
#include "gfx/graphics_core.h"
#include "runner/linux_window.h"

namespace {

int64_t g_lastFrame = 0;

}  // namespace

void Run_Start() {
    GameRunning = true;
    g_lastFrame = Timing_Time();
}

int Run_Frame() {
    constexpr int64_t kBudget = 1000000 / 60;
    int64_t spent = Timing_Time() - g_lastFrame;
    if (spent < kBudget) Timing_Sleep(kBudget - spent, false);
    g_lastFrame = Timing_Time();
    if (g_NewWindowWidth != -1 || g_NewWindowHeight != -1) GraphicsResetM();
    if (Start_Frame()) End_Frame(true);
    return 60;
}

void Run_End() {}
