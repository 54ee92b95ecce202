// Rooms without layers drawn by depth: backgrounds, then instances, legacy tiles and particle
// systems merged from the deepest, then foregrounds. Each instance's Draw event looks at the
// window to see what was drawn before it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "draw/background.h"
#include "draw/particle.h"
#include "gfx/bitmap.h"
#include "room/room_draw_legacy.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

// Solid-colour items are placed over the probe pixel (50, 50) by default or by the tests, so its
// colour tells what was drawn last. "blue" in a log entry means that a blue item was drawn before
// that instance.
class LegacyDrawTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        // The base SetUp can skip or fail before the window is open, and its return leaves just
        // that function. Without this check the texture calls below would run with no GL context.
        if (IsSkipped() || HasFatalFailure()) return;
        GameDataV2 = false;
        Particle_FreeAll();
        Particle_InitTextures();
        Background_ClearForTest();
        // Draw events log their instance's depth, the drawing depth and the colour at the probe.
        EventAction() = [](CInstance* self, int) {
            // Vertices still queued in the batch have not reached the window. Without the flush
            // the probe would miss items drawn just before this instance.
            Graphics_FlushBatch();
            Log().push_back("@" + std::to_string(static_cast<int>(self->m_depth)) + "/" +
                            std::to_string(static_cast<int>(g_GraphicsDepth)) + "/" + Name(Pixel(50, 50)));
        };
        Graphics_Clear(0, 0, 3, 1.0f);
    }
    // GoogleTest runs this even when SetUp skipped or failed. Tiles, background slots, particles
    // and backgrounds go before the base TearDown, which destroys the window and the GL context
    // that their textures belong to.
    void TearDown() override {
        room_.ClearTiles();
        for (RoomBackground* slot : room_.m_backgrounds) *slot = RoomBackground{};
        Particle_Shutdown();
        Background_ClearForTest();
        RoomDrawTest::TearDown();
    }

    static std::string Name(uint32_t pixel) {
        switch (pixel) {
            case 0:
                return "none";
            case kRed:
                return "red";
            case kGreen:
                return "green";
            case kBlue:
                return "blue";
            case 0xFFFFFF:
                return "white";
            default:
                return std::to_string(pixel);
        }
    }
    // A background of one colour (0xBBGGRR).
    static int32_t Solid(uint32_t colour, int size) {
        const int32_t index = Background_AddForTest(size, size);
        CBackground* b = Background_Data(index);
        b->m_bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(size, size, 0));
        const std::vector<uint32_t> texels(static_cast<size_t>(size) * size, 0xFF000000u | colour);
        std::memcpy(b->m_bitmap->GetData(nullptr), texels.data(), texels.size() * 4);
        b->CreateTexture();
        return index;
    }
    // A 16 x 16 tile of a solid background with its top left at (x, y).
    void Tile(int32_t background, float x, float y, float depth) {
        room_.AddTile(RoomTileRecord{x, y, background, 0, 0, 16, 16, depth, 0, 1, 1, 0xFFFFFF, 1, true});
    }
    // A system with one 16 x 16 square centred on (x, y).
    static int32_t Particles(uint32_t colour, float depth, float x = 50, float y = 50) {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, kParticleShapeSquare);
        // A quarter of the shape's size gives 16 pixels; centred on 50 the square spans 42 to 58,
        // so it covers the probe.
        ParticleType_Scale(type, 0.25f, 0.25f);
        ParticleType_Colour1(type, static_cast<int32_t>(colour));
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_Get(system)->depth = depth;
        ParticleSystem_CreateParticles(system, x, y, type, 1);
        return system;
    }
    CInstance* At(float depth) { return room_.CreateInstanceDepth(static_cast<int32_t>(depth), 0, 0, 0); }

    static const ViewBounds kRect;
};
const ViewBounds LegacyDrawTest::kRect = {0, 0, 320, 240};

TEST_F(LegacyDrawTest, AtEqualDepthTheInstanceComesFirstThenParticlesThenTheTile) {
    LoadObjects({{0}});
    // The three items are made in the reverse of the expected drawing order, so creation order
    // cannot pass for the tie rule.
    Tile(Solid(kGreen, 16), 42, 42, 0);
    Particles(kBlue, 0);
    At(0);
    Room_DrawLegacyDepthOrdered(kRect);
    EXPECT_EQ(Joined(), "a0 @0/0/none");
    EXPECT_EQ(Name(Pixel(50, 50)), "green") << "the tile over the particles";
    EXPECT_EQ(g_VertexBatch.used, 0) << "flushed";
}

TEST_F(LegacyDrawTest, TheBranchDrawsBackgroundsThenTheMergeThenForegroundsAtTheirDepths) {
    LoadObjects({{0}});
    // The foreground comes first among the slots.
    *room_.m_backgrounds[0] = RoomBackground{true, true, Solid(kRed, 8), 300, 200, false, false};
    *room_.m_backgrounds[1] = RoomBackground{true, false, Solid(0xFFFFFF, 8), 0, 0, true, true};
    const int32_t green = Solid(kGreen, 16);
    Tile(green, 1000, 42, 15000);  // outside the view: skipped, the merge goes on
    Tile(green, 42, 42, 5);
    // At 20000 this is deeper than both tiles, so it comes first in the merge and sees the tiled
    // white background, not the green tile. Its drawing depth is capped: 20000 becomes 11000.
    At(20000);
    Room_DrawLegacy(kRect);
    Graphics_FlushBatch();
    EXPECT_EQ(Joined(), "a0 @20000/11000/white") << "after the backgrounds, at most at 11000";
    EXPECT_EQ(Name(Pixel(50, 50)), "green");
    // (302, 202) lies in the 8 x 8 square at (300, 200). Drawn in slot order, the red of slot 0
    // would be hidden by the tiled white of slot 1.
    EXPECT_EQ(Name(Pixel(302, 202)), "red") << "the foreground last";
    EXPECT_EQ(Name(Pixel(290, 202)), "white") << "an untiled foreground";
    EXPECT_EQ(g_GraphicsDepth, -13000.0f);
}

TEST_F(LegacyDrawTest, WithoutTilesInstancesAndParticlesInterleaveByDepth) {
    LoadObjects({{0}});
    // Depth 7 lies between the two instances: the one at 10 runs first and sees nothing, then the
    // particles are drawn, and the one at 5 sees blue.
    Particles(kBlue, 7);
    At(5);
    At(10);
    Room_DrawLegacy(kRect);
    // The items keep the backgrounds' depth.
    EXPECT_EQ(Joined(), "a0 @10/12000/none a0 @5/12000/blue");
}

TEST_F(LegacyDrawTest, ParticleSystemsAloneDrawFromTheDeepest) {
    struct Case {
        float greenDepth, blueDepth;
        const char* seen;
    };
    // Green is created first in both cases. The second, where blue is deeper and green ends on
    // top, shows that depth decides and not creation order.
    for (const Case& c : {Case{10, 5, "blue"}, Case{5, 10, "green"}}) {
        SCOPED_TRACE(c.seen);
        Particle_FreeAll();
        Particles(kGreen, c.greenDepth);
        Particles(kBlue, c.blueDepth);
        Graphics_Clear(0, 0, 3, 1.0f);
        Room_DrawLegacy(kRect);
        Graphics_FlushBatch();
        EXPECT_EQ(Name(Pixel(50, 50)), c.seen);
    }
}

TEST_F(LegacyDrawTest, InvisibleAndDeactivatedInstancesArePassedOverByEveryMerge) {
    LoadObjects({{0}});
    At(3);
    CInstance* invisible = At(2);
    CInstance* deactivated = At(1);
    At(0);
    // Both instances keep their place in the room and differ by a flag; a merge that did not test
    // it would log 2 and 1 as well.
    invisible->m_instanceFlags &= ~kInstanceVisible;
    deactivated->m_instanceFlags |= kInstanceFlagDeactivated;
    EventAction() = [](CInstance* self, int) {
        Log().push_back(std::to_string(static_cast<int>(self->m_depth)));
    };
    struct Variant {
        const char* name;
        bool tiles, particles;
    };
    for (const Variant& v : {Variant{"general", true, false}, Variant{"with particles", false, true},
                             Variant{"instances only", false, false}}) {
        SCOPED_TRACE(v.name);
        Log().clear();
        // The tiles and particle systems present decide which merge runs, so leftovers from the
        // previous variant would send this one down the wrong path.
        room_.ClearTiles();
        Particle_FreeAll();
        if (v.tiles) Tile(Solid(kGreen, 16), 200, 200, -50);
        if (v.particles) Particles(kBlue, -50);
        Room_DrawLegacy(kRect);
        EXPECT_EQ(Joined(), "a0 3 a0 0");
    }
}

}  // namespace
