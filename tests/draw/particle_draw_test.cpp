// Particle systems drawn on a real GL context: the built-in shape quads as the batch holds them
// and as the window shows them, additive against normal blending, the draw order, sprite frames,
// the game data's shape images and the depth-ordered entry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "core/path_text.h"
#include "draw/particle.h"
#include "draw/particle_detail.h"
#include "draw/sprite.h"
#include "gfx/embedded_image.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/texture_group_writers.h"
#include "support/test_support.h"

namespace {

using gfx_test::GraphicsWindowTest;

// Colours keep red in the low byte and blue in the third, both in particle types and in what Pixel
// returns. Yellow is therefore red and green together, 0x00FFFF.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// Starts each test with no particles, the built-in shape textures loaded, a black window and an
// empty batch. Quads gather in the batch until a flush, so a test can either inspect the pending
// vertices or flush and read pixels.
class ParticleDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // The base SetUp can skip or fail, and returning from it does not stop this one. The calls
        // below need the window, so they must not run then.
        if (IsSkipped() || HasFatalFailure()) return;
        Particle_FreeAll();
        GameDataV2 = false;
        Particle_InitTextures();
        GPU_SetBlendMode(0);
        // Read right after normal blending is set, so this is the value render state 7 has under
        // it. Tests compare with it to see that a drawing with additive particles has put the
        // blending back.
        normalDest_ = GPUState::GetRenderState(7);
        Graphics_SetDepth(0);
        Graphics_Clear(0, 0, 1, 1.0f);
        Graphics_FlushBatch();
    }
    // GoogleTest runs TearDown even when SetUp skipped or failed, so these calls can come without
    // the particle textures ever having been made.
    void TearDown() override {
        Particle_Shutdown();
        EmbeddedImage_FreeAll();
        // The sprite table refers to sprites that belong to a derived fixture, so it is emptied
        // before that fixture goes away.
        Sprite_Init();
        GraphicsWindowTest::TearDown();
    }

    // A square-shape type of the given colour, size 1 and scale `scale` (a 64 × scale quad).
    static int32_t Square(uint32_t colour, float scale, bool additive = false) {
        // A new type for each call: particles from two calls differ in type even when their
        // settings are equal.
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, kParticleShapeSquare);
        ParticleType_Scale(type, scale, scale);
        ParticleType_Colour1(type, static_cast<int32_t>(colour));
        ParticleType_Blend(type, additive);
        return type;
    }
    // Draws a system now and shows it.
    static void Show(int32_t system) {
        // Clearing first means that a pixel can only come from this drawing, which matters to
        // tests that show the same system twice.
        Graphics_Clear(0, 0, 1, 1.0f);
        ParticleSystem_DrawIt(system);
        Graphics_FlushBatch();
    }

    uint32_t normalDest_ = 0;
};

TEST_F(ParticleDrawTest, ABuiltInShapeIsOneQuadOfSixVerticesInTheBatch) {
    // alphaByte is the opacity clamped to 0..1, times 255, with the fraction dropped: 0.5 gives
    // 127.5 and so 127, 0.999 gives 254.7 and so 254, 1.5 gives 255 and -0.25 gives 0.
    struct Case {
        const char* name;
        float orientation, alpha;
        uint32_t alphaByte;
    };
    const Case cases[] = {
        {"axis-aligned", 0, 0.5f, 127},
        {"below the rotation threshold", 0.00005f, 1.5f, 255},
        {"rotated", 30, -0.25f, 0},
        {"nearly opaque", -120, 0.999f, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t type = Square(0x123456, 0.5f);
        ParticleType_Size(type, 2, 2, 0, 0);
        // Replaces the scale that Square set, so that width and height differ and an exchange of
        // the two would show.
        ParticleType_Scale(type, 0.5f, 0.25f);
        ParticleType_Orientation(type, c.orientation, c.orientation, 0, 0, false);
        ParticleType_Alpha1(type, c.alpha);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_Position(system, 5, 5);
        // The fractions do not reach the quad: 10.7 with the system's offset of 5 is centred on
        // 15, and 20.2 on 25.
        ParticleSystem_CreateParticles(system, 10.7f, 20.2f, type, 1);
        // The depth set here must come back as z in each vertex. The flush that follows empties
        // the batch, so the six vertices counted below belong to this quad alone.
        Graphics_SetDepth(7);
        Graphics_FlushBatch();
        ParticleSystem_DrawIt(system);
        ASSERT_EQ(PendingCount(), 6);
        EXPECT_EQ(g_VertexBatch.texture, Particle_ShapeTexture(kParticleShapeSquare));
        EXPECT_EQ(g_VertexBatch.primitive, kPrimTriangleList);
        // Centre (15, 25), half size 32 × scale × size: 32 by 16.
        const float lx[6] = {-32, 32, 32, 32, -32, -32}, ly[6] = {-16, -16, 16, 16, 16, -16};
        const float u[6] = {0, 1, 1, 1, 0, 0}, v[6] = {0, 0, 1, 1, 1, 0};
        // Degrees become radians, and angles under 0.0001 count as none. A positive angle takes
        // the right-hand side towards smaller y: at 30 the point 32 to the right of the centre
        // moves to y = 25 - 32 × 0.5 = 9.
        const float a = std::fabs(c.orientation) < 0.0001f ? 0 : c.orientation * 0.017453292f;
        for (int i = 0; i < 6; ++i) {
            const TexturedVertex& vertex = Pending()[i];
            EXPECT_NEAR(vertex.x, 15 + lx[i] * std::cos(a) + ly[i] * std::sin(a), 1e-3) << i;
            EXPECT_NEAR(vertex.y, 25 - lx[i] * std::sin(a) + ly[i] * std::cos(a), 1e-3) << i;
            EXPECT_EQ(vertex.z, 7);
            EXPECT_EQ(vertex.u, u[i]);
            EXPECT_EQ(vertex.v, v[i]);
            // The shift binds tighter than the or, so opacity fills the top byte above the type's
            // colour: 127 gives 0x7F123456.
            EXPECT_EQ(vertex.colour, 0x123456u | c.alphaByte << 24);
        }
        // Drops the quad without drawing it, so the next case starts from an empty batch.
        Graphics_ResetBatch();
        ParticleSystem_Destroy(system);
        ParticleType_Destroy(type);
    }
}

// Quads go into the batch a run of same-type particles at a time; every particle must still get
// exactly the quad it gets when drawn alone, across type changes, skipped particles, wiggles and
// both draw orders.
TEST_F(ParticleDrawTest, ARunOfQuadsGivesEachParticleItsOwnQuad) {
    const int32_t plain = Square(kRed, 0.5f);
    ParticleType_Orientation(plain, 30, 30, 0, 0, false);
    const int32_t turning = Square(kGreen, 0.25f);
    // Size, angle, direction and wiggles vary between particles of this type, and the opacity
    // changes with age. A quad that reused values from its neighbour in the run would differ from
    // the one drawn alone.
    ParticleType_Size(turning, 1, 2, 0, 0.3f);
    ParticleType_Orientation(turning, 10, 80, 0, 7, true);
    ParticleType_Direction(turning, 0, 360, 0, 0);
    ParticleType_Alpha2(turning, 1, 0.2f);
    const size_t dead = 3;  // a plain particle in the middle of its run, without a lifetime
    for (const bool oldToNew : {true, false}) {
        SCOPED_TRACE(oldToNew ? "old to new" : "new to old");
        // Made anew in each round because it is destroyed before the drawing.
        const int32_t gone = Square(kBlue, 0.5f);
        // The runs have different lengths: five plain, two turning, then a destroyed type that
        // splits the turning ones, a single plain, two turning and two plain.
        const int32_t order[] = {plain, plain,   plain, plain,   plain,   turning, turning,
                                 gone,  turning, plain, turning, turning, plain,   plain};
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_Position(system, 3.5f, -2.25f);
        ParticleSystem_DrawOrder(system, oldToNew);
        for (size_t i = 0; i < std::size(order); ++i)
            ParticleSystem_CreateParticles(system, 20.3f + 37.1f * static_cast<float>(i), 40.6f, order[i], 1);
        // Three steps give the particles an age, so that wiggle and fading have something to act
        // on.
        for (int step = 0; step < 3; ++step) ParticleSystem_Update(system);
        const CParticleSystem& s = *ParticleSystem_Get(system);
        // Set by hand after the steps, so index 3 still names the fourth particle created. The
        // particle stays in the list, and the drawing has to pass over it.
        s.particles[dead]->lifetime = 0;
        ParticleType_Destroy(gone);

        // A batch roomy enough for the whole system, so nothing is drawn and dropped meanwhile.
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, 24, 4096);
        Graphics_ResetBatch();
        ParticleSystem_DrawIt(system);
        // A copy, because the single draws below reset and refill the same batch.
        const std::vector<TexturedVertex> all(Pending(), Pending() + PendingCount());
        // The indices that should be drawn, in drawing order. Without the dead particle at 3 and
        // the destroyed type at 7, 12 of the 14 remain, which makes 72 vertices. The list is
        // reversed for new to old, so vertices 6k to 6k + 5 belong to drawn[k].
        std::vector<int32_t> drawn;
        for (int32_t i = 0; i < s.count; ++i)
            if (i != static_cast<int32_t>(dead) && s.particles[i]->type != gone) drawn.push_back(i);
        if (!oldToNew) std::reverse(drawn.begin(), drawn.end());
        ASSERT_EQ(all.size(), 6 * drawn.size());

        const int32_t solo = ParticleSystem_Create(-1, true);
        // The offset belongs to the system and is not copied with a particle, so it has to match
        // the first system's.
        ParticleSystem_Position(solo, 3.5f, -2.25f);
        // Only provides a slot. The loop overwrites this particle, type included, with each one to
        // be compared.
        ParticleSystem_CreateParticles(solo, 0, 0, plain, 1);
        for (size_t k = 0; k < drawn.size(); ++k) {
            SCOPED_TRACE(drawn[k]);
            *ParticleSystem_Get(solo)->particles[0] = *s.particles[drawn[k]];
            Graphics_ResetBatch();
            ParticleSystem_DrawIt(solo);
            ASSERT_EQ(PendingCount(), 6);
            // Compared bit for bit, without a tolerance: a particle within a run must go through
            // the same arithmetic as one drawn alone. No step runs between the two drawings, so
            // age and wiggle are equal.
            EXPECT_EQ(std::memcmp(Pending(), &all[6 * k], 6 * sizeof(TexturedVertex)), 0);
        }
        Graphics_ResetBatch();
        ParticleSystem_Destroy(solo);
        ParticleSystem_Destroy(system);
    }
}

TEST_F(ParticleDrawTest, ShapeQuadsLandOnTheirPixels) {
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_Position(system, 10, 0);
    // A 16 × 16 quad around (70, 50); the square's picture fills 60 of its 64 texels.
    ParticleSystem_CreateParticles(system, 60, 50, Square(kRed, 0.25f), 1);
    Show(system);
    // The quad spans 62 to 78 across and 42 to 58 down. (64, 44) and (75, 55) lie near opposite
    // corners, and (79, 50) and (70, 60) just outside. (58, 50) would be red if the system's
    // offset of 10 were ignored.
    EXPECT_EQ(Pixel(70, 50), kRed);
    EXPECT_EQ(Pixel(64, 44), kRed);
    EXPECT_EQ(Pixel(75, 55), kRed);
    EXPECT_EQ(Pixel(79, 50), 0u);
    EXPECT_EQ(Pixel(70, 60), 0u);
    EXPECT_EQ(Pixel(58, 50), 0u);
}

TEST_F(ParticleDrawTest, AdditiveParticlesAddUpAndNormalOnesCover) {
    // Over black, red and green add up to yellow. With normal blending the opaque green, drawn
    // second, hides the red.
    const struct {
        bool additive;
        uint32_t seen;
    } cases[] = {{true, kYellow}, {false, kGreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.additive);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, 50, 50, Square(kRed, 0.25f, c.additive), 1);
        ParticleSystem_CreateParticles(system, 50, 50, Square(kGreen, 0.25f, c.additive), 1);
        Show(system);
        EXPECT_EQ(Pixel(50, 50), c.seen);
        EXPECT_EQ(GPUState::GetRenderState(7), normalDest_) << "normal blending once the drawing ends";
        ParticleSystem_Destroy(system);
    }
}

TEST_F(ParticleDrawTest, OldToNewDrawsTheNewestOnTop) {
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 50, 50, Square(kRed, 0.25f), 1);
    ParticleSystem_CreateParticles(system, 50, 50, Square(kBlue, 0.25f), 1);
    Show(system);
    EXPECT_EQ(Pixel(50, 50), kBlue);
    // Nothing else changes between the two drawings, so red can only appear because the first
    // particle is now drawn last.
    ParticleSystem_DrawOrder(system, false);
    Show(system);
    EXPECT_EQ(Pixel(50, 50), kRed);
}

// Every blend switch makes the batch draw what it holds: draw calls count the switches.
TEST_F(ParticleDrawTest, BlendingSwitchesOnlyBetweenParticlesThatDiffer) {
    const int32_t normal = Square(kRed, 0.1f), additive = Square(kGreen, 0.1f, true);
    // batches is the number of runs with equal blending: additive, additive, normal, normal has
    // two, and strict alternation of four particles has four.
    const struct {
        const char* name;
        std::vector<int32_t> types;
        int batches;
    } cases[] = {
        {"all normal", {normal, normal, normal}, 1},
        {"grouped", {additive, additive, normal, normal}, 2},
        {"alternating", {additive, normal, additive, normal}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t system = ParticleSystem_Create(-1, true);
        for (int32_t type : c.types) ParticleSystem_CreateParticles(system, 30, 30, type, 1);
        // Once beforehand: a texture's first use costs a batch of its own.
        ParticleSystem_DrawIt(system);
        Graphics_FlushBatch();
        // The counter keeps running across drawings, so only the difference says what this one
        // cost.
        const int before = g_VertexBatch.batchCount;
        ParticleSystem_DrawIt(system);
        // The last run stays in the batch until this flush, which has to come before the count is
        // read.
        Graphics_FlushBatch();
        EXPECT_EQ(g_VertexBatch.batchCount - before, c.batches);
        EXPECT_EQ(GPUState::GetRenderState(7), normalDest_);
        ParticleSystem_Destroy(system);
    }
}

// A particle whose lifetime is below 1 used to end the whole system's drawing; now it alone is
// left out and the particles after it still show.
TEST_F(ParticleDrawTest, AParticleWithoutALifetimeIsSkippedAlone) {
    const int32_t stillborn = Square(kGreen, 0.25f, true);
    // Equal bounds of 0 give a lifetime of 0. No update runs in this test, so the particle is
    // still in the system when it is drawn.
    ParticleType_Life(stillborn, 0, 0);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 30, 30, Square(kRed, 0.25f), 1);
    ParticleSystem_CreateParticles(system, 80, 30, stillborn, 1);
    // Additive like the stillborn one before it, so the blending has to be right after the skip,
    // and back to normal at the end. Over black it shows as plain blue.
    ParticleSystem_CreateParticles(system, 130, 30, Square(kBlue, 0.25f, true), 1);
    Show(system);
    EXPECT_EQ(Pixel(30, 30), kRed);
    EXPECT_EQ(Pixel(80, 30), 0u);
    EXPECT_EQ(Pixel(130, 30), kBlue);
    EXPECT_EQ(GPUState::GetRenderState(7), normalDest_);
}

TEST_F(ParticleDrawTest, ShapesOutsideTheTableAndMissingTypesEndOrSkip) {
    const int32_t bad = Square(kGreen, 0.25f);
    const int32_t gone = Square(kGreen, 0.25f);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 30, 30, Square(kRed, 0.25f), 1);
    ParticleSystem_CreateParticles(system, 80, 30, gone, 1);
    ParticleSystem_CreateParticles(system, 130, 30, Square(kBlue, 0.25f), 1);
    ParticleSystem_CreateParticles(system, 180, 30, bad, 1);
    ParticleSystem_CreateParticles(system, 230, 30, Square(kRed, 0.25f), 1);
    // Both types change only after their particles exist, so the drawing meets a type that is gone
    // and one whose shape is the first value past the table. Skipping shows in the blue at 130
    // still being drawn, ending in the red at 230 missing.
    ParticleType_Destroy(gone);
    ParticleType_Shape(bad, kParticleShapeCount);
    Show(system);
    EXPECT_EQ(Pixel(30, 30), kRed);
    EXPECT_EQ(Pixel(80, 30), 0u) << "a particle of a destroyed type is skipped";
    EXPECT_EQ(Pixel(130, 30), kBlue);
    EXPECT_EQ(Pixel(230, 30), 0u) << "an unknown shape ends the system's drawing";
}

TEST_F(ParticleDrawTest, AutomaticDrawAndTheDepthEntryChooseTheSystems) {
    const int32_t type = Square(kRed, 0.1f);
    // 100.005 counts as depth 100 and 100.02 does not, so the match allows a small difference. The
    // fourth system has the exact depth but gets its automatic drawing turned off.
    const float depths[] = {100, 100.005f, 100.02f, 100};
    int32_t systems[4];
    for (int i = 0; i < 4; ++i) {
        systems[i] = ParticleSystem_Create(-1, true);
        // Written straight into the system, so no depth change waits on the pending list.
        ParticleSystem_Get(systems[i])->depth = depths[i];
        ParticleSystem_CreateParticles(systems[i], 20.0f + 40 * i, 20, type, 1);
    }
    ParticleSystem_AutomaticDraw(systems[3], false);
    Graphics_Clear(0, 0, 1, 1.0f);
    ParticleSystem_DrawAtDepth(100);
    Graphics_FlushBatch();
    const uint32_t seen[4] = {kRed, kRed, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(20 + 40 * i, 20), seen[i]) << i;
    Graphics_Clear(0, 0, 1, 1.0f);
    // This call respects the automatic flag but does not look at the depth: system 3 stays hidden,
    // while system 2 at 100.02, left out above, now shows at x = 100.
    ParticleSystem_Draw(systems[3]);
    ParticleSystem_Draw(systems[2]);
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(140, 20), 0u) << "automatic draw off";
    EXPECT_EQ(Pixel(100, 20), kRed);
}

// Frames of a four-frame sprite side by side on one page, one colour each.
class ParticleSpriteTest : public ParticleDrawTest {
protected:
    void SetUp() override {
        ParticleDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Texels carry the opacity in the top byte and red in the lowest: opaque red, green, blue
        // and yellow, the order in which the test lists its expected colours.
        const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
        // x / 8 picks the colour, so columns 0 to 7 are red, 8 to 15 green and so on. Entry i
        // below starts at 8 × i and covers exactly one colour.
        page_ = MakeTexture(32, 8, [&texels](int x, int) { return texels[x / 8]; });
        for (int16_t i = 0; i < 4; ++i)
            entries_[i] = TPageEntry{static_cast<int16_t>(8 * i), 0, 8, 8, 0, 0, 8, 8, 8, 8,
                                     static_cast<int16_t>(page_)};
        Sprite_Init();
        sprite_.m_width = sprite_.m_height = 8;
        sprite_.m_frameCount = 4;
        sprite_.m_frames = {&entries_[0], &entries_[1], &entries_[2], &entries_[3]};
        sprite_.m_boundingRadius = CSprite::BoundingRadius(8, 8, 0, 0);
        Sprite_AddForTest(&sprite_, "spr_spark");
        Graphics_InvalidateViewBounds();
    }
    void TearDown() override {
        // The frames point into entries_, which the fixture owns, so they are taken out before the
        // sprite table is reset.
        sprite_.m_frames.clear();
        ParticleDrawTest::TearDown();
    }
    int page_ = -1;
    // Declared before sprite_ and so destroyed after it: the frame pointers do not outlive their
    // entries.
    TPageEntry entries_[4] = {};
    CSprite sprite_;
};

TEST_F(ParticleSpriteTest, SpriteFramesFollowTheAgeOrStretchOverTheLifetime) {
    const uint32_t kFrame[4] = {kRed, kGreen, kBlue, kYellow};
    // Animation moves one frame per step and wraps: after 5 steps, 5 mod 4 is frame 1. Stretching
    // spreads the four frames over the lifetime and drops the fraction: 4 × 3 ÷ 8 = 1.5 gives
    // frame 1. The lifetimes exceed the steps, so the particle is still alive when drawn.
    const struct {
        const char* name;
        bool animate, stretch;
        int32_t life, steps;
        int frame;
    } cases[] = {
        {"still", false, false, 20, 3, 0},
        {"animated", true, false, 20, 2, 2},
        {"animated past the end", true, false, 20, 5, 1},
        {"stretched", true, true, 8, 6, 3},  // 4 × 6 ÷ 8
        {"stretched early", true, true, 8, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t type = ParticleType_Create();
        ParticleType_Sprite(type, sprite_.m_index, c.animate, c.stretch, false);
        ParticleType_Life(type, c.life, c.life);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, 40, 40, type, 1);
        for (int i = 0; i < c.steps; ++i) ParticleSystem_Update(system);
        Show(system);
        EXPECT_EQ(Pixel(43, 43), kFrame[c.frame]);
        ParticleSystem_Destroy(system);
    }
    // A sprite that lost its frames ends the drawing.
    sprite_.m_frameCount = 0;
    const int32_t type = ParticleType_Create();
    ParticleType_Sprite(type, sprite_.m_index, false, false, false);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 40, 40, type, 1);
    ParticleSystem_CreateParticles(system, 100, 40, Square(kRed, 0.1f), 1);
    Show(system);
    EXPECT_EQ(Pixel(100, 40), 0u);
    // Matches the four entries in m_frames again before the teardown.
    sprite_.m_frameCount = 4;
}

// The game data's "pt_shape_disk" image (a blue 64 × 64 page entry) takes the disk's place and is
// drawn with its origin at (32, 32).
TEST_F(ParticleDrawTest, AGameDataShapeImageReplacesTheBuiltInShape) {
    const int page = SolidTexture(64, 64, 0xFFFF0000u);
    ASSERT_GE(page, 0);
    pack::GameDataWriter w;
    std::vector<pack::TexturePageEntry> entries(1);
    // The last field names the texture page just made, which ties the image to the blue texture.
    const uint16_t fields[11] = {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<uint16_t>(page)};
    std::copy(fields, fields + 11, entries[0].fields);
    pack::WriteTexturePageChunk(w, entries);
    pack::WriteEmbeddedImageChunk(w, 1, {{"pt_shape_disk", 0}});
    // Has to stay in scope: the GameDataImage built below is given a pointer into these bytes.
    std::vector<uint8_t> bytes = w.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "EMBI", &chunk));
    std::string error;
    ASSERT_TRUE(EmbeddedImage_Load(GameDataImage(bytes.data(), bytes.size()), chunk, &error)) << error;
    // Must follow the loading, since the images are looked up by name among those loaded. Only the
    // disk has one here, so the square keeps its built-in texture.
    Particle_LoadShapeSprites();
    ASSERT_NE(Particle_ShapeImage(kParticleShapeDisk), nullptr);
    EXPECT_EQ(Particle_ShapeImage(kParticleShapeSquare), nullptr);

    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, kParticleShapeDisk);
    ParticleType_Scale(type, 0.25f, 0.5f);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 100, 100, type, 1);
    Graphics_FlushBatch();
    ParticleSystem_DrawIt(system);
    ASSERT_EQ(PendingCount(), 6);
    EXPECT_EQ(g_VertexBatch.texture, Texture_GetGLTexture(page));
    // The image is 64 × 0.25 = 16 wide and 64 × 0.5 = 32 high. From the origin at its middle the
    // first corner is at 100 - 8 = 92 and 100 - 16 = 84, and the opposite one at 108 and 116.
    EXPECT_FLOAT_EQ(Pending()[0].x, 92);
    EXPECT_FLOAT_EQ(Pending()[0].y, 84);
    EXPECT_FLOAT_EQ(Pending()[2].x, 108);
    EXPECT_FLOAT_EQ(Pending()[2].y, 116);
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(100, 100), kBlue);
    // This and the next pixel tell the two scales apart: if they were exchanged, (100, 114) would
    // be black and (110, 100) blue.
    EXPECT_EQ(Pixel(100, 114), kBlue);
    EXPECT_EQ(Pixel(110, 100), 0u);
    EmbeddedImage_FreeAll();
    // The shapes still refer to the freed images until they are looked up again. The second lookup
    // finds nothing, and the disk goes back to having no image.
    Particle_LoadShapeSprites();
    EXPECT_EQ(Particle_ShapeImage(kParticleShapeDisk), nullptr);
}

}  // namespace
