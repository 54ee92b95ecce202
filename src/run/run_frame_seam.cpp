#include "run/run_frame_seam.h"

#include "core/game_state.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "draw/draw_state.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "runner/linux_window.h"

int32_t DisplayResetCountdown = 0;

namespace {

int64_t g_lastFrame = 0;

}  // namespace

void Run_Start() {
    if (!GameRunning) {
        GameRunning = true;
        if (GameDataV2) g_DrawColour = g_DefaultDrawColour;
    }
    g_lastFrame = Timing_Time();
}

int Run_Frame() {
    constexpr int64_t kBudget = 1000000 / 60;
    int64_t spent = Timing_Time() - g_lastFrame;
    if (spent < kBudget) Timing_Sleep(kBudget - spent, false);
    g_lastFrame = Timing_Time();
    // The window records a new size without raising the request itself yet.
    if (g_NewWindowWidth != -1 || g_NewWindowHeight != -1) DisplayResetCountdown = 1;
    if (DisplayResetCountdown > 1) {
        --DisplayResetCountdown;
    } else if (DisplayResetCountdown == 1) {
        Graphics_Reset();
        DisplayResetCountdown = 0;
    }
    if (Start_Frame()) End_Frame(RequestedRoom < 0);
    return 60;
}

void Run_End() {
    Draw_ResetState();
    GPUState::Reset();
}
