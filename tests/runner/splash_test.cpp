// The splash frames inside the test program on a real window under Xvfb: "splash.png" from the
// bundle stretched over the whole window, read back from the last frame.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/game_state.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_core.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "runner/main_loop.h"
#include "support/game_process.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        std::filesystem::create_directories("assets");
        CreateDesktopWindow(320, 200);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 320, 200, 0));
    }

    void TearDown() override {
        if (Window_GetDisplay()) {
            Graphics_ResetBatch();
            Graphics_Shutdown();
            Graphics_ShutdownBackEnd();
            Window_Destroy();
        }
        if (!previous_.empty()) std::filesystem::current_path(previous_);
    }

    // The last frame as colour words without alpha; y from the top. Other suites' windows may cover
    // this one on the shared display, so the frame is read from the GL back buffer, which the
    // software driver keeps after the swap, rather than from the screen.
    static uint32_t Drawn(int x, int y) {
        uint32_t pixel = 0;
        glReadPixels(x, 200 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel & 0xFFFFFFu;
    }

    tessel_test::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(SplashTest, TheImageCoversTheWholeWindow) {
    const std::vector<uint8_t> png = tessel_test::MakePng(4, 4, 0xFF2080C0u);
    std::ofstream("assets/splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    HeadlessMode = false;
    RequestedRoom = kRoomNone;
    Runner_ShowSplash();
    EXPECT_FALSE(SplashActive);
    const uint32_t colour = 0xC08020u;  // red 0x20, green 0x80, blue 0xC0
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {160, 100}})
        EXPECT_EQ(Drawn(x, y), colour) << x << "," << y;
}

}  // namespace
