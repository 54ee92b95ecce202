// Particle-system elements drawn with their layers: each system where its layer lies in the
// room's depth order, and only while its automatic draw is on.
#include <gtest/gtest.h>

#include "draw/particle.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

class ParticleLayerDrawTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Particle_FreeAll();
        Particle_InitTextures();
    }
    void TearDown() override {
        Particle_Shutdown();
        RoomDrawTest::TearDown();
    }
    // A system on `layer` with one 16 × 16 square of `colour` at (x, y).
    static int32_t SquareOn(CLayer* layer, uint32_t colour, float x, float y) {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, kParticleShapeSquare);
        ParticleType_Scale(type, 0.25f, 0.25f);
        ParticleType_Colour1(type, static_cast<int32_t>(colour));
        const int32_t system = ParticleSystem_Create(layer->m_id, true);
        ParticleSystem_CreateParticles(system, x, y, type, 1);
        return system;
    }
};

TEST_F(ParticleLayerDrawTest, SystemsDrawWithTheirLayersInDepthOrder) {
    CLayer* back = CLayerManager::AddLayer(&room_, 100, "back");
    CLayer* front = CLayerManager::AddLayer(&room_, -100, "front");
    SquareOn(front, 0xFF0000, 50, 50);  // blue, in front
    SquareOn(back, 0x00FF00, 50, 50);   // green, behind it
    const int32_t hidden = SquareOn(back, 0x00FF00, 120, 50);
    ParticleSystem_AutomaticDraw(hidden, false);
    SquareOn(back, 0x00FF00, 200, 50);
    const ViewBounds rect = {0, 0, 320, 240};
    Graphics_Clear(0, 0, 1, 1.0f);
    Room_DrawLayers(rect);
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(50, 50), 0xFF0000u);
    EXPECT_EQ(Pixel(120, 50), 0u);
    EXPECT_EQ(Pixel(200, 50), 0x00FF00u);
}

}  // namespace
