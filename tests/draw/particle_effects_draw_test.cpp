// The built-in effects as the window shows them: an explosion's coloured fragments around a dark
// core, and a flare drawn over what lies below it. No room: the time factor is 1.
#include <cmath>

#include "core/builtin_table.h"
#include "core/path_text.h"
#include "core/random.h"
#include "draw/particle.h"
#include "draw/particle_builtins.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/vertex_batch.h"
#include "support/builtin_call.h"

namespace {

using gfx_test::GraphicsWindowTest;

uint8_t Red(uint32_t pixel) {
    return pixel & 0xFF;
}
uint8_t Green(uint32_t pixel) {
    return (pixel >> 8) & 0xFF;
}
uint8_t Blue(uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}

class ParticleEffectsDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Particle_FreeAll();
        GameDataV2 = false;
        Particle_InitTextures();
        Random_Seed(98);
        GPU_SetBlendMode(0);
        Graphics_SetDepth(0);
        Builtin_ClearTable();
        InitParticleFunctions();
        result_ = RValue_Undefined();
    }
    void TearDown() override {
        RValue_Free(&result_);
        Builtin_ClearTable();
        Particle_Shutdown();
        Random_Seed(0);
        GraphicsWindowTest::TearDown();
    }
    // The effect system drawn at once by part_system_drawit.
    void Show(uint32_t background, bool above) {
        Graphics_Clear(background, 0, 1, 1.0f);
        tessel_test::CallBuiltin(nullptr, result_, "part_system_drawit", {RValue_Real(Effect_System(above))});
        Graphics_FlushBatch();
    }

    RValue result_;
};

TEST_F(ParticleEffectsDrawTest, AnExplosionShowsColouredFragmentsAroundADarkCore) {
    ASSERT_EQ(Effect_TimeFactor(), 1);
    Effect_Create(false, kEffectExplosion, 128, 96, 2, 0x0000FF);
    Show(0, false);
    // 20 fragments at alpha 0.6 make the burst red; the core, black at 0.8, darkens its middle.
    const uint32_t centre = Pixel(128, 96);
    EXPECT_LT(Red(centre), 160) << std::hex << centre;
    EXPECT_GT(Red(centre), 20) << "the fragments show through the core";
    int red = 0, lit = 0, outside = 0, other = 0;
    for (int y = 96 - 20; y <= 96 + 20; ++y)
        for (int x = 128 - 20; x <= 128 + 20; ++x) {
            const uint32_t p = Pixel(x, y);
            const double r = std::hypot(x - 128, y - 96);
            if (p != 0 && r > 14) ++outside;
            if (p != 0) ++lit;
            other += Green(p) + Blue(p) != 0;
            red += Red(p) > 220;
        }
    EXPECT_EQ(other, 0) << "only the effect colour and black";
    EXPECT_GT(red, 20) << "fragment pixels in the effect colour";
    EXPECT_GT(lit, 200);
    EXPECT_EQ(outside, 0) << "a large burst starts 25.6 pixels across";
}

// The flare is drawn with normal blending: its bright middle covers the background.
TEST_F(ParticleEffectsDrawTest, AFlareCoversWhatLiesBelowIt) {
    Effect_Create(true, kEffectFlare, 60, 60, 2, 0x00FF00);
    Show(0xFF0000, true);
    const uint32_t centre = Pixel(60, 60);
    EXPECT_GT(Green(centre), 230) << std::hex << centre;
    EXPECT_LT(Blue(centre), 30) << std::hex << centre;
    EXPECT_EQ(Red(centre), 0);
    EXPECT_EQ(Pixel(60 + 45, 60), 0xFF0000u) << "a large flare's quad is 76.8 pixels across";
}

}  // namespace
