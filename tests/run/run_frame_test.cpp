// The frame's graphics duties: the display-reset countdown, the draw colour a layer-mode game starts
// with, and the draw state a run's end restores.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/timing.h"
#include "draw/draw_state.h"
#include "run/room_flow.h"
#include "run/run_frame.h"

namespace {

std::string g_log;

class RunFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_DebuggerConsoleOutput = [](const char* text) { g_log += text; };
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        GameRunning = false;
        GameDataV2 = false;
        DisplayResetCountdown = 0;
        g_DefaultDrawColour = 0xFFFFFFFFu;
        Draw_ResetState();
    }
    static int Resets() {
        int n = 0;
        for (size_t at = g_log.find("GraphicsResetM called"); at != std::string::npos;
             at = g_log.find("GraphicsResetM called", at + 1))
            ++n;
        return n;
    }
    bool consoleWasOn_ = false;
};

TEST_F(RunFrameTest, TheCountdownResetsTheGraphicsOnceItReachesOne) {
    DisplayResetCountdown = 3;
    Run_Frame();
    EXPECT_EQ(DisplayResetCountdown, 2);
    Run_Frame();
    EXPECT_EQ(DisplayResetCountdown, 1);
    EXPECT_EQ(Resets(), 0);
    Run_Frame();
    EXPECT_EQ(DisplayResetCountdown, 0);
    EXPECT_EQ(Resets(), 1);
    Run_Frame();
    EXPECT_EQ(Resets(), 1);
}

TEST_F(RunFrameTest, ALayerModeGameStartsInTheDefaultColour) {
    for (bool layers : {false, true}) {
        GameRunning = false;
        GameDataV2 = layers;
        g_DefaultDrawColour = 0x80112233u;
        g_DrawColour = 0xFF000000u;
        Run_Start();
        EXPECT_TRUE(GameRunning);
        EXPECT_EQ(g_DrawColour, layers ? 0x80112233u : 0xFF000000u) << layers;
    }
}

TEST_F(RunFrameTest, TheRunsEndRestoresTheDrawState) {
    g_DefaultDrawColour = 0x40ABCDEFu;
    Draw_SetAlpha(0.5f);
    Draw_SetColour(0x123456);
    Run_End();
    EXPECT_EQ(g_DrawColour, 0x40ABCDEFu);
    EXPECT_EQ(g_DrawAlpha, 255);
}

// The profiler starts with the run unless the game data turns the debugger support off; only a
// report file turns it on.
TEST_F(RunFrameTest, TheRunStartsTheProfilerUnlessTheGameDataForbidsIt) {
    struct Case {
        bool debuggerDisabled;
        const char* dumpFile;
        bool initialised, enabled;
    } cases[] = {
        {true, "/tmp/never/profile.txt", false, false},
        {false, "", true, false},
        {false, "/tmp/never/profile.txt", true, true},
    };
    const bool wasDisabled = g_GameHeader.debuggerDisabled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dumpFile);
        CProfiler::Shutdown(&g_Profiler);
        g_GameHeader.debuggerDisabled = c.debuggerDisabled;
        RunnerOptions.profileDumpFile = c.dumpFile;
        RunnerOptions.profileDumpFrames = 7;
        GameRunning = false;
        Run_Start();
        EXPECT_EQ(g_Profiler.initialised, c.initialised);
        EXPECT_EQ(g_Profiler.enabled, c.enabled);
        if (c.initialised) {
            EXPECT_EQ(g_Profiler.dumpInterval, c.enabled ? 7 : 0);
        }
    }
    CProfiler::Shutdown(&g_Profiler);
    g_GameHeader.debuggerDisabled = wasDisabled;
    RunnerOptions.profileDumpFile.clear();
    RunnerOptions.profileDumpFrames = 0;
}

// A clock that moves 1 microsecond a read and by every sleep asked of the OS.
int64_t g_now = 0;
int64_t g_slept = 0;
int64_t StepClock() {
    return ++g_now;
}
int SleepOnClock(const timespec* request, timespec*) {
    const int64_t us = request->tv_sec * 1000000 + request->tv_nsec / 1000;
    g_now += us;
    g_slept += us;
    return 0;
}

// The pacer does not count the profiler's own cost of the last frame as the game's: with 4 ms of
// it published, the frame waits 4 ms longer.
TEST_F(RunFrameTest, ThePacerTakesThePublishedOverheadOffTheFrameTime) {
    const auto savedClock = Timing_TimeHook;
    const auto savedSleep = Timing_OsSleepHook;
    Timing_TimeHook = StepClock;
    Timing_OsSleepHook = SleepOnClock;
    auto waited = [](bool profiling, int64_t overhead) {
        CProfiler::Init(&g_Profiler, profiling ? "/tmp/never/profile.txt" : nullptr, 0);
        Run_Frame();  // settles the frame timing
        g_Profiler.overhead = overhead;
        g_slept = 0;
        Run_Frame();
        CProfiler::Shutdown(&g_Profiler);
        return g_slept;
    };
    const int64_t plain = waited(false, 4000);
    const int64_t profiled = waited(true, 0);
    const int64_t charged = waited(true, 4000);
    EXPECT_GT(plain, 10000);
    EXPECT_NEAR(static_cast<double>(profiled), static_cast<double>(plain), 200.0);
    EXPECT_NEAR(static_cast<double>(charged - profiled), 4000.0, 200.0);
    Timing_TimeHook = savedClock;
    Timing_OsSleepHook = savedSleep;
}

}  // namespace
