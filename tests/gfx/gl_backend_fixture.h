// A started back end on a real GL context, with the debug console captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"
#include "support/gl_context.h"
#include "support/test_support.h"

namespace gfx_test {

// A function-local static in an inline function gives one string for the whole program. The
// console hook needs that, because its lambda captures nothing and cannot reach the fixture
// object.
inline std::string& Captured() {
    static std::string text;
    return text;
}

class BackEndTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        gl_ = std::make_unique<tessel_test::GlContext>(kSize, kSize);
        ASSERT_TRUE(gl_->Ok()) << gl_->Error();
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
        // The old flag is saved before it is overwritten, so TearDown can put back whatever the
        // process had.
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
        Graphics_ResetBatch();
        ASSERT_TRUE(Graphics_InitBackEnd(kSize, kSize, 0));
        Graphics_SetYFlipMode(1);
        Graphics_SetTargetSize(kSize, kSize);
        Graphics_SetViewportBackEnd(0, 0, kSize, kSize);
        while (GPUState::StackDepth() > 0) GPUState::Pop();
        GPUState::Reset();
        Graphics_FlushBatch();
        // The second clear drops the lines written during start-up, so a test that checks for an
        // exact or empty log sees its own output alone.
        Captured().clear();
    }

    // The order matters: the batch is dropped first, textures are freed while the back end still
    // runs, and the context goes last because deleting GL objects needs a current one.
    void TearDown() override {
        Graphics_ResetBatch();
        for (GLTexture* t : textures_) FreeTexture(t);
        textures_.clear();
        Graphics_ShutdownBackEnd();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        gl_.reset();
    }

    static bool Logged(const std::string& line) { return Captured().find(line) != std::string::npos; }

    GLTexture* SolidTexture(uint32_t colour) {
        const uint32_t pixels[4] = {colour, colour, colour, colour};
        textures_.push_back(CreateTextureFromRGBA(pixels, 2, 2, nullptr));
        return textures_.back();
    }

    // A quad over the clip-space rectangle in one colour, drawn at once.
    static void DrawQuad(uint32_t colour, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
        // Strip order is bottom left, bottom right, top left, top right, so the two triangles
        // share the middle pair and fill the rectangle.
        auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, 4));
        v[0] = {x0, y0, 0, colour};
        v[1] = {x1, y0, 0, colour};
        v[2] = {x0, y1, 0, colour};
        v[3] = {x1, y1, 0, colour};
        Graphics_FlushBatch();
    }

    std::unique_ptr<tessel_test::GlContext> gl_;
    std::vector<GLTexture*> textures_;
    bool consoleWasOn_ = false;
};

}  // namespace gfx_test
