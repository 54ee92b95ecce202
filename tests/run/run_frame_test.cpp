// The frame's graphics duties: the display-reset countdown, the draw colour a layer-mode game starts
// with, and the draw state a run's end restores.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/path_text.h"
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

}  // namespace
