// A started graphics core on a real game window under Xvfb, with the debug console captured and
// helpers to look at the batch and the window's pixels.
#pragma once

#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_core.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace gfx_test {

inline std::string& WindowLog() {
    static std::string text;
    return text;
}

class GraphicsWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 192;

    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(kWidth, kHeight);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        WindowLog().clear();
        g_DebuggerConsoleOutput = [](const char* text) { WindowLog() += text; };
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }

    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        if (!Window_GetDisplay()) return;
        Graphics_ResetBatch();
        Surface_FreeAll();
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        Texture_FreeAll();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
    }

    static bool Logged(const std::string& line) { return WindowLog().find(line) != std::string::npos; }

    // The vertices waiting in the batch.
    static const TexturedVertex* Pending() {
        return reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage);
    }
    static int PendingCount() { return g_VertexBatch.used; }

    // A texture of width x height in one colour, or with each pixel from `colour(x, y)`.
    template <typename Colour>
    static int MakeTexture(int width, int height, Colour colour) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = colour(x, y);
        return Texture_CreateFromData(width, height, pixels.data(), pixels.size() * 4);
    }
    static int SolidTexture(int width, int height, uint32_t colour) {
        return MakeTexture(width, height, [colour](int, int) { return colour; });
    }

    // The window's back buffer may hold no alpha: colours only.
    static uint32_t Pixel(int x, int y) { return Graphics_GetPixel(x, y) & 0xFFFFFFu; }

    bool consoleWasOn_ = false;
};

}  // namespace gfx_test
