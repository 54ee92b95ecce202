// Sprites drawn on a real GL context: a 4-frame 8 x 8 sprite whose frames sit side by side on one
// page, drawn with origin, scale, angle and colour and read back from the window; frame selection,
// culling, the type and nine-slice paths, console reports and draw-call counts.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_batch.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "seq/seq_install.h"
#include "seq/sequence_manager.h"
#include "support/skeleton_fixture.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

// Frame colours as texels (colour words) and as the window reads them (0xBBGGRR).
constexpr uint32_t kTexel[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
// Each value is the texel word without its top alpha byte: 0xFF00FFFF, yellow, is read back as
// 0x00FFFF. Red is the lowest byte in both.
constexpr uint32_t kSeen[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
constexpr uint32_t kWhite = 0xFFFFFF;

class SpriteDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Texel column x belongs to frame x / 8, so columns 0 to 7 are red, 8 to 15 green, 16 to
        // 23 blue and 24 to 31 yellow.
        page_ = MakeTexture(32, 8, [](int x, int) { return kTexel[x / 8]; });
        ASSERT_GE(page_, 0);
        for (int16_t i = 0; i < 4; ++i)
            entries_[i] = TPageEntry{static_cast<int16_t>(8 * i), 0, 8, 8, 0, 0, 8, 8, 8, 8,
                                     static_cast<int16_t>(page_)};
        Sprite_Init();
        sprite_.m_width = sprite_.m_height = 8;
        sprite_.m_frameCount = 4;
        // The sprite only points at the fixture's entries, so they must stay in place for as long
        // as m_frames holds them.
        sprite_.m_frames = {&entries_[0], &entries_[1], &entries_[2], &entries_[3]};
        sprite_.m_boundingRadius = CSprite::BoundingRadius(8, 8, 0, 0);
        // Registers the fixture's own object. The name is the one that console reports print, and
        // m_index is what the instances below refer to.
        Sprite_AddForTest(&sprite_, "spr_test");
        Graphics_CullingOff = 0;
        // Makes culling work out the bounds anew rather than use those left by an earlier test's
        // view.
        Graphics_InvalidateViewBounds();
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    void TearDown() override {
        // The entries belong to the fixture, so the sprite lets go of them before the table is
        // reset.
        sprite_.m_frames.clear();
        Sprite_Init();
        Graphics_CullingOff = 0;
        // TypeAndNineSlicePaths turns these on; a later test would otherwise start with its
        // runtime errors suppressed.
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        GraphicsWindowTest::TearDown();
    }
    void SetOrigin(int32_t x, int32_t y) {
        sprite_.m_xOrigin = x;
        sprite_.m_yOrigin = y;
        // The radius depends on the origin, and culling uses it. Changing the origin alone would
        // leave culling with the old reach.
        sprite_.m_boundingRadius = CSprite::BoundingRadius(8, 8, x, y);
    }
    // The frame seen at a pixel, -1 for none of them.
    static int FrameAt(int x, int y) {
        // Matches the exact colour, so the black background and blended pixels both give -1.
        const uint32_t p = Pixel(x, y);
        for (int i = 0; i < 4; ++i)
            if (p == kSeen[i]) return i;
        return -1;
    }
    // The 8 x 8 frame covers 20 to 27 on both axes when the origin is 0, so (24, 24) lies well
    // inside it. Returns -1 when nothing was drawn.
    int DrawnFrame(float frame) {
        Graphics_Clear(0, 0, 1, 1.0f);
        sprite_.Draw(kWhite, frame, 20, 20, 1, 1, 0, 1);
        Graphics_FlushBatch();
        return FrameAt(24, 24);
    }

    int page_ = -1;
    TPageEntry entries_[4] = {};
    CSprite sprite_;
};

TEST_F(SpriteDrawTest, OriginScaleAndAngleLandOnTheirPixels) {
    struct Case {
        const char* name;
        int32_t ox, oy;
        float xs, ys, angle;
        int inX, inY;    // a pixel inside the drawn frame
        int outX, outY;  // a pixel just outside it
    };
    // The frame is 8 x 8 and drawn at (100, 100). Scaled by 2 and 3 it covers x 100 to 115 and y
    // 100 to 123, so (115, 123) is its last pixel and (116, 124) the first outside. Mirrored, it
    // covers x 92 to 99, which leaves pixel 100 empty.
    const Case cases[] = {
        {"plain", 0, 0, 1, 1, 0, 100, 100, 99, 99},
        {"origin", 4, 4, 1, 1, 0, 96, 96, 95, 95},
        {"scaled", 0, 0, 2, 3, 0, 115, 123, 116, 124},
        {"mirrored", 0, 0, -1, 1, 0, 93, 100, 100, 100},
        {"flipped", 0, 0, 1, -2, 0, 100, 85, 100, 100},
        // 90 degrees turns counter-clockwise on screen: the frame lies above the origin.
        {"turned", 0, 0, 1, 1, 90, 104, 93, 104, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_Clear(0, 0, 1, 1.0f);
        // Set for each case, otherwise the origin of 4 from the second case would shift those
        // after it.
        SetOrigin(c.ox, c.oy);
        sprite_.Draw(kWhite, 1, 100, 100, c.xs, c.ys, c.angle, 1);
        Graphics_FlushBatch();
        EXPECT_EQ(FrameAt(c.inX, c.inY), 1);
        EXPECT_EQ(Pixel(c.outX, c.outY), 0u);
    }
}

TEST_F(SpriteDrawTest, ColourTintsTheFrame) {
    sprite_.Draw(0x00FF00, 3, 10, 10, 1, 1, 0, 1);  // yellow texels under a green tint
    Graphics_FlushBatch();
    // Yellow is red plus green, and the tint multiplies red by zero, so pure green is left.
    EXPECT_EQ(Pixel(12, 12), 0x00FF00u);
}

TEST_F(SpriteDrawTest, FrameSelection) {
    EXPECT_EQ(DrawnFrame(2.7f), 2);
    // Negative frames wrap from the end: with 4 frames -1 becomes 3, and -0.5 is floored to -1
    // first, so it gives 3 as well.
    EXPECT_EQ(DrawnFrame(-1), 3);
    EXPECT_EQ(DrawnFrame(-0.5f), 3) << "the float frame is floored";
    EXPECT_EQ(DrawnFrame(9), 1);
    // 3e12 does not fit a 32-bit int, so converting before taking the remainder would lose the
    // frame. It is a multiple of 4, so frame 0 is expected.
    EXPECT_EQ(DrawnFrame(3e12f), static_cast<int>(std::fmod(3e12, 4))) << "reduced before converting";
    sprite_.m_frameCount = 3;  // not a power of two: a true remainder, not a mask
    EXPECT_EQ(DrawnFrame(7), 1);
    EXPECT_EQ(DrawnFrame(-1), 2);
    // Floored to -5, and -5 plus two rounds of 3 is 1.
    EXPECT_EQ(DrawnFrame(-4.5f), 1);
    sprite_.m_frameCount = 4;
    Seq_InstallHooks();  // the sprite frees its sequence through the sequences, as start-up wires it
    sprite_.m_sequence = new CSequence();
    EXPECT_EQ(DrawnFrame(-1), -1) << "a negative frame of a sprite with a sequence draws nothing";
    EXPECT_EQ(DrawnFrame(1), 1);

    // Placed at (20, 20) like the draws of DrawnFrame, so the same pixel can be read.
    CInstance instance(20, 20, 1, 0, false);
    instance.m_spriteIndex = sprite_.m_index;
    // The same -0.5 that Draw turns into frame 3. Here it is cut to 0, so the two ways of drawing
    // differ for fractions below zero.
    instance.m_imageIndex = -0.5f;
    Graphics_Clear(0, 0, 1, 1.0f);
    sprite_.DrawInstance(Instance_SpritePose(&instance, &sprite_));
    Graphics_FlushBatch();
    EXPECT_EQ(FrameAt(24, 24), 0) << "the instance's image index is truncated toward zero";
    // 6.9 is cut to 6, and 6 wraps to frame 2 of 4.
    instance.m_imageIndex = 6.9f;
    Graphics_Clear(0, 0, 1, 1.0f);
    sprite_.DrawInstanceSimple(Instance_SpritePose(&instance, &sprite_));
    Graphics_FlushBatch();
    EXPECT_EQ(FrameAt(24, 24), 2);

    sprite_.m_frameCount = 0;
    EXPECT_EQ(DrawnFrame(0), -1) << "no frames, nothing drawn";
}

TEST_F(SpriteDrawTest, CullingAgainstTheView) {
    // With the origin in the middle, the farthest corner is about 5.7 pixels away, which gives the
    // radius of 6 used below.
    SetOrigin(4, 4);
    // Counts the vertices a draw leaves in the batch: 6 for one quad, 0 when it was culled.
    // Resetting on both sides keeps one draw's vertices out of the next count and off the window.
    const auto pending = [this](float x, float y, float xs) {
        Graphics_ResetBatch();
        sprite_.Draw(kWhite, 0, x, y, xs, xs, 0, 1);
        const int n = PendingCount();
        Graphics_ResetBatch();
        return n;
    };
    EXPECT_EQ(pending(-10, 50, 1), 0) << "radius 6 does not reach the view";
    EXPECT_EQ(pending(-5, 50, 1), 6);
    // At scale -2 the reach is 12, so a sprite at x -10 extends to 2 and is seen. A signed radius
    // would have culled it.
    EXPECT_EQ(pending(-10, 50, -2), 6) << "the larger absolute scaled radius";
    EXPECT_EQ(pending(kWidth + 20, 50, 1), 0);
    Graphics_CullingOff = 1;
    EXPECT_EQ(pending(-1000, -1000, 1), 6) << "culling switched off";
    Graphics_CullingOff = 0;

    // A part mirrored on both axes lies up and left of (x, y): still seen from inside the view.
    Graphics_ResetBatch();
    // Mirrored on both axes, the 8 x 8 part at (6, 6) covers -2 to 6, so most of it is in view.
    // The unmirrored part at (-20, -20) ends at -12 and is culled.
    sprite_.DrawGeneral(0, kWhite, kWhite, kWhite, kWhite, 0, 0, 8, 8, 6, 6, -1, -1, 0, 1);
    EXPECT_EQ(PendingCount(), 6);
    Graphics_ResetBatch();
    sprite_.DrawGeneral(0, kWhite, kWhite, kWhite, kWhite, 0, 0, 8, 8, -20, -20, 1, 1, 0, 1);
    EXPECT_EQ(PendingCount(), 0);
    Graphics_ResetBatch();
}

TEST_F(SpriteDrawTest, SimpleStretchedAndPartForms) {
    SetOrigin(2, 2);
    // DrawSimple takes no alpha argument, so the global draw alpha is set to opaque before it is
    // used.
    g_DrawAlpha = 255;
    sprite_.DrawSimple(1, 52, 52);
    // 16 x 32 from (100, 100) ends at pixel (115, 131). With the origin of 2 applied at these
    // scales, that corner would be empty.
    sprite_.DrawStretched(2, kWhite, 100, 100, 16, 32, 1);
    sprite_.DrawPart(3, kWhite, 4, 4, 4, 4, 150, 150, 2, 2, 1);
    Graphics_FlushBatch();
    EXPECT_EQ(FrameAt(50, 50), 1) << "at x - origin";
    EXPECT_EQ(Pixel(49, 49), 0u);
    EXPECT_EQ(FrameAt(115, 131), 2) << "stretched without the origin";
    EXPECT_EQ(Pixel(116, 100), 0u);
    EXPECT_EQ(FrameAt(157, 157), 3);
    EXPECT_EQ(Pixel(158, 150), 0u) << "only the 4 x 4 part, doubled";

    // 32 x 16 stretched to 64 x 64: scales 2 and 4, origin ignored.
    sprite_.m_width = 32;
    // Only the sprite's size changes; the page entries stay 8 x 8. The scales come from the
    // sprite, 64 / 32 = 2 and 64 / 16 = 4, but the quad is the entry times the scale: 16 x 32,
    // from (10, 10) to (26, 42).
    sprite_.m_height = 16;
    Graphics_ResetBatch();
    sprite_.DrawStretched(0, kWhite, 10, 10, 64, 64, 1);
    ASSERT_EQ(PendingCount(), 6);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 6; ++i) {
        minX = std::min(minX, Pending()[i].x);
        maxX = std::max(maxX, Pending()[i].x);
        minY = std::min(minY, Pending()[i].y);
        maxY = std::max(maxY, Pending()[i].y);
    }
    EXPECT_FLOAT_EQ(minX, 10);
    EXPECT_FLOAT_EQ(maxX, 26) << "the 8-pixel entry times 2";
    EXPECT_FLOAT_EQ(minY, 10);
    EXPECT_FLOAT_EQ(maxY, 42) << "the 8-pixel entry times 4";
    Graphics_ResetBatch();
    // A target of zero width adds no vertices, not even a flat quad.
    sprite_.DrawStretched(0, kWhite, 10, 10, 0, 64, 1);
    EXPECT_EQ(PendingCount(), 0);
    // -3 wraps to frame 1 of 4, as it does when drawing.
    EXPECT_EQ(sprite_.GetTexture(-3), TPageEntry_Handle(&entries_[1]));
}

TEST_F(SpriteDrawTest, ConsecutiveFramesOfOnePageAreOneDrawCall) {
    // The first frames teach the batch its size (it grows by what overflowed); then the run is one call.
    constexpr int kPasses = 12;
    for (int pass = 0; pass < kPasses; ++pass) {
        // Sends off whatever is still waiting, so the difference in batchCount belongs to these 40
        // draws alone.
        Graphics_FlushBatch();
        const int before = g_VertexBatch.batchCount;
        // The frame number runs to 39 and wraps, so the texture coordinates change at each step
        // while the page stays the same. A break in the batch would therefore come from something
        // other than a texture change.
        for (int i = 0; i < 40; ++i) sprite_.Draw(kWhite, static_cast<float>(i), 5.0f * i, 30, 1, 1, 15, 1);
        Graphics_FlushBatch();
        // Only the last pass is judged, once the batch has grown to hold the whole run.
        if (pass == kPasses - 1) {
            EXPECT_EQ(g_VertexBatch.batchCount - before, 1);
        }
    }
}

TEST_F(SpriteDrawTest, FailedDrawsAreReportedAndDrawingGoesOn) {
    struct Case {
        const char* message;
        // The lambdas capture nothing, which lets them be stored as plain function pointers.
        void (*draw)(CSprite*);
    };
    const Case cases[] = {
        {"Error attempting to draw sprite spr_test\n",
         [](CSprite* s) { s->Draw(kWhite, 1, 10, 10, 1, 1, 0, 1); }},
        {"Error attempting to draw sprite (7) spr_test\n", [](CSprite* s) { s->DrawSimple(1, 10, 10); }},
        {"Error attempting to draw sprite (10) spr_test\n",
         [](CSprite* s) { s->DrawStretched(1, kWhite, 10, 10, 4, 4, 1); }},
        {"Error attempting to draw sprite (12) spr_test\n",
         [](CSprite* s) { s->DrawPart(1, kWhite, 0, 0, 4, 4, 10, 10, 1, 1, 1); }},
        {"Error attempting to draw sprite (14) spr_test\n",
         [](CSprite* s) { s->DrawGeneral(1, 0, 0, 0, 0, 0, 0, 4, 4, 10, 10, 1, 1, 0, 1); }},
        {"Error attempting to draw sprite (5) spr_test\n",
         [](CSprite* s) { s->DrawPos(1, kWhite, 0, 0, 4, 0, 4, 4, 0, 4, 1); }},
    };
    // Each case draws frame 1, the one without an entry, so each form meets the same fault and is
    // told apart by the number it prints.
    sprite_.m_frames[1] = nullptr;
    for (const Case& c : cases) {
        WindowLog().clear();
        c.draw(&sprite_);
        // Compares the whole log, so a second report or any other output fails the case too.
        EXPECT_EQ(WindowLog(), c.message);
    }
    // Without page entries the run-time texture path reports its own number.
    sprite_.m_frames.clear();
    // With m_frames empty these texture numbers are used. Frame 1 has none, which makes DrawSimple
    // report 6 where it reported 7 above.
    sprite_.m_textures = {page_, -1, page_, page_};
    WindowLog().clear();
    sprite_.DrawSimple(1, 10, 10);
    EXPECT_EQ(WindowLog(), "Error attempting to draw sprite (6) spr_test\n");
    WindowLog().clear();
    // The whole 32 x 8 page is drawn at its own size, so 4 pixels in is still its red first
    // quarter, although frame 2 was asked for.
    sprite_.Draw(kWhite, 2, 40, 40, 1, 1, 0, 1);
    Graphics_FlushBatch();
    EXPECT_EQ(WindowLog(), "");
    EXPECT_EQ(Pixel(44, 44), kSeen[0]) << "the frame's texture, the whole page here";
    sprite_.m_textures.clear();
}

TEST_F(SpriteDrawTest, TypeAndNineSlicePaths) {
    auto* nine = new CNineSliceData();
    nine->m_enabled = true;
    // From here until SetNineSlice(nullptr) the sprite takes the nine-slice path in each of its
    // draws.
    sprite_.SetNineSlice(nine);
    // The nine cells land in the batch: their extent is the target, their texture the frame's.
    const auto extent = [] {
        // The batch storage is raw memory, read here as vertices. It holds the last draw only
        // until the next reset or flush.
        const auto* v = reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage);
        float e[6] = {1e9f, 1e9f, -1e9f, -1e9f, 1e9f, -1e9f};  // x, y min, x, y max, u min, max
        for (int i = 0; i < g_VertexBatch.used; ++i) {
            e[0] = std::min(e[0], v[i].x);
            e[1] = std::min(e[1], v[i].y);
            e[2] = std::max(e[2], v[i].x);
            e[3] = std::max(e[3], v[i].y);
            e[4] = std::min(e[4], v[i].u);
            e[5] = std::max(e[5], v[i].u);
        }
        return std::vector<float>(e, e + 6);
    };
    Graphics_ResetBatch();
    // Frame 6 wraps to 2. Scaled by 2 and 3 it is 16 x 24, from (30, 40) to (46, 64). Its texels
    // 16 to 24 of 32 give u from 0.5 to 0.75, and nine cells of six vertices make 54.
    sprite_.Draw(kWhite, 6, 30, 40, 2, 3, 0, 1);
    EXPECT_EQ(g_VertexBatch.used, 54);
    EXPECT_EQ(extent(), (std::vector<float>{30, 40, 46, 64, 0.5f, 0.75f})) << "frame 2 at 16 x 24";
    Graphics_ResetBatch();
    sprite_.m_xOrigin = sprite_.m_yOrigin = 4;
    // The origin of 4 must not move the result: 5 + 50 and 6 + 60 give the far corner (55, 66).
    // Frame 1 is the second quarter of the page, u from 0.25 to 0.5.
    sprite_.DrawStretched(1, kWhite, 5, 6, 50, 60, 1);
    EXPECT_EQ(extent(), (std::vector<float>{5, 6, 55, 66, 0.25f, 0.5f})) << "from the top-left corner";
    sprite_.m_xOrigin = sprite_.m_yOrigin = 0;

    g_RuntimeErrorsSuppressed = true;
    // These four forms cannot draw a nine-slice sprite: each must raise the runtime error flag and
    // add no vertices. The flag is cleared in each round so that one form cannot pass on another's
    // error.
    for (int form = 0; form < 4; ++form) {
        g_RuntimeErrorFlag = false;
        Graphics_ResetBatch();
        if (form == 0) sprite_.DrawPart(0, kWhite, 0, 0, 4, 4, 10, 10, 1, 1, 1);
        if (form == 1) sprite_.DrawGeneral(0, 0, 0, 0, 0, 0, 0, 4, 4, 10, 10, 1, 1, 0, 1);
        if (form == 2) sprite_.DrawPos(0, kWhite, 0, 0, 4, 0, 4, 4, 0, 4, 1);
        if (form == 3) sprite_.DrawTiled(0, true, true, kWhite, 0, 0, 1, 1, 0, 0, 64, 64, 1);
        EXPECT_TRUE(g_RuntimeErrorFlag) << form;
        EXPECT_EQ(PendingCount(), 0) << form;
    }
    sprite_.SetNineSlice(nullptr);

    // A skeleton sprite is never culled and is posed at the frame position: its regions (body,
    // then the fist on the turning arm) reach the batch far outside the view.
    sprite_.m_type = kSpriteSkeleton;
    // A remainder by a count this large leaves the small frame numbers used below unchanged.
    sprite_.m_frameCount = 0x7FFFFFFF;
    const tessel_test::SkeletonBody body = tessel_test::TexturedSmallSkeletonBody();
    sprite_.m_skeleton = std::make_unique<CSkeletonSprite>();
    body.LoadInto(*sprite_.m_skeleton);
    ASSERT_TRUE(sprite_.m_skeleton->IsValid());
    const auto fist = [] {
        const auto* v = reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage);
        std::vector<float> at;
        // The body's quad takes vertices 0 to 5, so the fist is 6 to 11. Only positions are kept,
        // as they alone show how the arm is posed.
        for (int i = 6; i < 12; ++i) at.insert(at.end(), {v[i].x, v[i].y});
        return at;
    };
    Graphics_ResetBatch();
    // Far outside the view, where a bitmap sprite would be culled; the 12 vertices show that this
    // one is not. The colour's low byte 0x56 becomes red, and alpha 0.5 becomes about 127.
    sprite_.Draw(0x123456, 7.5f, -5000, -5000, 1, 1, 30, 0.5f);
    ASSERT_EQ(g_VertexBatch.used, 12);
    const auto* first = reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage);
    EXPECT_LT(first->x, -4900);
    EXPECT_NEAR(static_cast<double>(first->colour >> 24), 127, 1) << "alpha 0.5";
    EXPECT_NEAR(static_cast<double>(first->colour & 0xFF), 0x56, 1) << "red from the low byte";
    const std::vector<float> at_7_5 = fist();
    Graphics_ResetBatch();
    sprite_.Draw(0x123456, 0, -5000, -5000, 1, 1, 30, 0.5f);
    EXPECT_NE(fist(), at_7_5) << "the arm turns between frames 0 and 7.5";
    // Inside an instance's draw event the frame wraps into that instance's animation: 1 s at the
    // sprite's playback speed of 4 in layer mode, so 9.5 poses as 1.5 does.
    GameDataV2 = true;
    sprite_.m_playbackSpeed = 4;
    {
        CInstance drawing(0, 0, 2, 0, false);
        drawing.m_spriteIndex = sprite_.m_index;
        // A second instance supplies the expected pose, so the two poses compared come from
        // separate skeleton states.
        CInstance reference(0, 0, 3, 0, false);
        reference.m_spriteIndex = sprite_.m_index;
        Run_InstallHooks();  // the skeleton state of the running instance, as start-up does
        Graphics_ResetBatch();
        g_SkeletonCurrentInstance = &reference;
        sprite_.Draw(kWhite, 1.5f, 0, 0, 1, 1, 0, 1);
        const std::vector<float> at_1_5 = fist();
        Graphics_ResetBatch();
        g_SkeletonCurrentInstance = &drawing;
        // One second at speed 4 is 4 frames, and 9.5 less two rounds of 4 is 1.5, the frame the
        // reference was drawn at.
        sprite_.Draw(kWhite, 9.5f, 0, 0, 1, 1, 0, 1);
        g_SkeletonCurrentInstance = nullptr;
        EXPECT_EQ(fist(), at_1_5);
        EXPECT_FLOAT_EQ(drawing.GetSkeletonInstance()->m_frame, 1.5f);
        // Wrapped upwards this time: -2.5 + 4 = 1.5. The fraction is kept, unlike the image index
        // of a bitmap sprite, which is cut to a whole frame.
        drawing.m_imageIndex = -2.5f;
        Graphics_ResetBatch();
        // The running instance is null at this point, so DrawInstance has to set it for the draw
        // and restore null afterwards.
        sprite_.DrawInstance(Instance_SpritePose(&drawing, &sprite_));
        EXPECT_FLOAT_EQ(drawing.GetSkeletonInstance()->m_frame, 1.5f) << "the image index wrapped likewise";
        EXPECT_EQ(fist(), at_1_5);
        EXPECT_EQ(g_SkeletonCurrentInstance, nullptr) << "the running instance is put back";
    }
    // This fixture's TearDown does not touch GameDataV2, so the test puts it back itself.
    GameDataV2 = false;
    // Free comes before the reset because destroying a skeleton sprite does not release its page
    // textures.
    sprite_.m_skeleton->Free();
    sprite_.m_skeleton.reset();
    Graphics_ResetBatch();
    // The type is still skeleton although the data is gone, so the part must be turned away by
    // type.
    sprite_.DrawPart(0, kWhite, 0, 0, 4, 4, 10, 10, 1, 1, 1);
    EXPECT_EQ(PendingCount(), 0) << "parts of bitmap sprites only";
    sprite_.m_type = kSpriteVector;
    EXPECT_EQ(sprite_.GetTexture(0), -1);
    // Back to the type the fixture started with before TearDown resets the table.
    sprite_.m_type = kSpriteBitmap;
}

}  // namespace
