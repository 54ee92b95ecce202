/*
 * Paces frames to 60 a second and keeps the timing figures the built-in variables read. Run_Frame
 * sleeps out what is left of 16666 microseconds since g_lastFrame, then hands the new start time
 * to CountFrame. Run_Start has to set g_lastFrame first, or the first frame would measure from 0.
 */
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
int64_t g_deltaTime = 0;
int32_t g_framesThisSecond = 0;
int32_t g_framesPerSecond = 0;
int64_t g_second = 0;

// Counts frames per whole second of the clock and the time between frame starts.
void CountFrame(int64_t now, int64_t previous) {
    g_deltaTime = now - previous;
    // A frame at 5.01 s after one at 4.98 s publishes the count of second 4 and becomes the first
    // frame of second 5.
    if (now / 1000000 != g_second) {
        g_second = now / 1000000;
        g_framesPerSecond = g_framesThisSecond;
        g_framesThisSecond = 0;
    }
    ++g_framesThisSecond;
}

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
    const int64_t previous = g_lastFrame;
    g_lastFrame = Timing_Time();
    CountFrame(g_lastFrame, previous);
    // The window records a new size without raising the request itself yet.
    if (g_NewWindowWidth != -1 || g_NewWindowHeight != -1) DisplayResetCountdown = 1;
    // From 3, two frames count down to 1 and the third resets the graphics.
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

int32_t Run_CurrentRoomIndex = -1;

int64_t Run_DeltaTime() {
    return g_deltaTime;
}

int32_t Run_FramesPerSecond() {
    return g_framesPerSecond;
}
