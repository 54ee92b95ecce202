// The 2D primitives on a real game window under Xvfb: the vertices each shape leaves in the batch,
// and the pixels that llvmpipe covers with them.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <dlfcn.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/primitives.h"
#include "gfx/colour.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/render_target.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// Colours hold red in the lowest byte, then green, then blue, with alpha in the top byte.
constexpr uint32_t kRed = 0x0000FFu;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0xFF0000u;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kSize = 64;

struct XY {
    float x, y;
};

// Each test gets its own window, graphics device and open frame, with an empty batch and red as
// the drawing colour. Tests look at the waiting vertices first and read pixels afterwards, because
// reading a pixel flushes the batch.
class PrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(kSize, kSize);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, kSize, kSize, 0));
        ASSERT_TRUE(Start_Frame());
        Draw_InitPrimitives();
        Draw_ResetState();
        Draw_SetColour(kRed);
        // Whatever the setup has queued goes out here, so a test sees just its own vertices.
        Graphics_FlushBatch();
    }

    void TearDown() override {
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        // Tests register page entries that are locals of their bodies, so the registrations are
        // dropped before the next test.
        TPageEntry_ClearRegistered();
        // GoogleTest calls TearDown even when SetUp has skipped or failed. Without a display there
        // is no graphics state to take down.
        if (!Window_GetDisplay()) return;
        Graphics_ResetBatch();
        Graphics_SetDepth(0);
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        // The window goes last, since the graphics shut down above were started on it.
        Window_Destroy();
    }

    // The vertices still waiting in the batch.
    template <typename Vertex>
    static std::vector<Vertex> Pending() {
        // The caller picks the vertex type, and it must match the batch's layout: TexturedVertex
        // for 24, ColourVertex for 16. The count in the batch is in vertices, not bytes.
        const auto* v = reinterpret_cast<const Vertex*>(g_VertexBatch.storage);
        return std::vector<Vertex>(v, v + g_VertexBatch.used);
    }

    template <typename Vertex>
    static void ExpectPositions(const std::vector<Vertex>& v, const std::vector<XY>& expected) {
        // A wrong size ends this helper before the loop can index past the shorter list. It does
        // not end the calling test.
        ASSERT_EQ(v.size(), expected.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << "vertex " << i;
        }
    }

    // Shapes without a texture of their own are expected with the white texture; tests of the
    // builder pass nullptr where no texture was given.
    static void ExpectBatch(int prim, int layout, GLTexture* texture = WhiteTexture()) {
        EXPECT_EQ(g_VertexBatch.primitive, prim);
        EXPECT_EQ(g_VertexBatch.layout, layout);
        EXPECT_EQ(g_VertexBatch.texture, texture);
    }

    // Colours only: the window's back buffer may hold no alpha.
    static uint32_t Pixel(int x, int y) {
        // Waiting shapes must reach the target before it is read. After this call Pending() finds
        // an empty batch.
        Graphics_FlushBatch();
        return Graphics_GetPixel(x, y) & 0xFFFFFFu;
    }
};

TEST_F(PrimitivesTest, FilledRectangleTakesTheWholePixelOfItsSecondCorner) {
    Graphics_SetDepth(5);
    Draw_Rectangle(false, 10, 10, 20, 20);
    ExpectBatch(kPrimTriangleFan, 24);
    const auto v = Pending<TexturedVertex>();
    // The second corner becomes 20 + 1 + 0.01 = 21.01 while the first stays at 10. The fan repeats
    // its first vertex to close.
    ExpectPositions(v, {{10, 10}, {21.01f, 10}, {21.01f, 21.01f}, {10, 21.01f}, {10, 10}});
    for (const TexturedVertex& t : v) {
        EXPECT_EQ(t.colour, kOpaque | kRed);
        EXPECT_EQ(t.z, 5);
        EXPECT_EQ(t.u, 0);
    }
    for (int i = 10; i <= 20; ++i) {
        EXPECT_EQ(Pixel(i, 10), kRed) << i;
        EXPECT_EQ(Pixel(20, i), kRed) << i;
        EXPECT_EQ(Pixel(i, 20), kRed) << i;
    }
    EXPECT_EQ(Pixel(9, 15), 0u);
    // A pixel is covered when its centre is inside. The centre of pixel 21 is at 21.5, beyond the
    // edge at 21.01.
    EXPECT_EQ(Pixel(21, 15), 0u);
    EXPECT_EQ(Pixel(15, 9), 0u);
    EXPECT_EQ(Pixel(15, 21), 0u);
}

TEST_F(PrimitivesTest, OutlineRectangleSetsOnlyItsBorderRing) {
    Draw_Rectangle(true, 10, 10, 20, 20);
    // The strip has four corners and a closing vertex. Switching from a strip to points forces it
    // out, so only the corner points are still waiting.
    EXPECT_EQ(Graphics_GetLastDrawVertexCount(), 5) << "the strip went out when the corners came";
    ExpectBatch(kPrimPointList, 24);
    ExpectPositions(Pending<TexturedVertex>(),
                    {{10.01f, 10.01f}, {20.01f, 10.01f}, {20.01f, 20.01f}, {10.01f, 20.01f}});
    for (int i = 10; i <= 20; ++i) {
        EXPECT_EQ(Pixel(i, 10), kRed) << i;
        EXPECT_EQ(Pixel(i, 20), kRed) << i;
        EXPECT_EQ(Pixel(10, i), kRed) << i;
        EXPECT_EQ(Pixel(20, i), kRed) << i;
    }
    for (int i = 11; i <= 19; ++i) EXPECT_EQ(Pixel(i, 15), 0u) << i;
    EXPECT_EQ(Pixel(9, 10), 0u);
    EXPECT_EQ(Pixel(21, 20), 0u);
    EXPECT_EQ(Pixel(10, 21), 0u);
}

TEST_F(PrimitivesTest, RectangleColoursFollowTheSortedCorners) {
    // Half alpha is truncated: 0.5 × 255 = 127.5 gives 0x7F.
    Draw_SetAlpha(0.5f);
    // The corners come right to left and bottom to top, so the box must be sorted before the
    // colours are assigned.
    Draw_RectangleColour(1, 2, 3, 4, false, 20, 20, 10.5f, 10);
    const auto v = Pending<TexturedVertex>();
    // The second corner takes its pixel: (11.5, 11); the whole right and bottom edges (20) move
    // into their pixels, 11.5 does not.
    ExpectPositions(v, {{11.5f, 11}, {20.01f, 11}, {20.01f, 20.01f}, {11.5f, 20.01f}, {11.5f, 11}});
    // The four colours go clockwise from the top left of the sorted box, and the closing vertex
    // takes the first one again.
    const uint32_t expected[5] = {1, 2, 3, 4, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i].colour, 0x7F000000u | expected[i]) << i;

    // Edges beyond the int range are not whole pixels: they stay where they are.
    Draw_Rectangle(false, 0, 0, 1e10f, -1e10f);
    // Near 1e10 neighbouring floats are 1024 apart, so the extra pixel on the second corner
    // vanishes. Only the bottom edge, 0 after sorting, is a whole pixel in range and moves to
    // 0.01.
    ExpectPositions(Pending<TexturedVertex>(),
                    {{0, -1e10f}, {1e10f, -1e10f}, {1e10f, 0.01f}, {0, 0.01f}, {0, -1e10f}});
}

TEST_F(PrimitivesTest, PointsLinesAndTrianglesAreNudged) {
    Draw_SetAlpha(0.5f);
    // The top byte 0xAB of the given colour is dropped and replaced by the current alpha, 0x7F.
    Draw_PointColour(0xAB00FF00u, 3, 4);
    ExpectBatch(kPrimPointList, 16);
    auto p = Pending<ColourVertex>();
    ExpectPositions(p, {{3.01f, 4.01f}});
    EXPECT_EQ(p[0].colour, 0x7F00FF00u);

    Graphics_FlushBatch();
    Draw_LineColour(1, 2, 0, 0, 5, 6);
    ExpectBatch(kPrimLineList, 16);
    p = Pending<ColourVertex>();
    ExpectPositions(p, {{0.01f, 0.01f}, {5.01f, 6.01f}});
    EXPECT_EQ(p[1].colour, 0x7F000002u);

    Draw_TriangleColour(1, 2, 3, true, 0, 0, 10, 0, 0, 10);
    ExpectBatch(kPrimLineStrip, 24);
    auto t = Pending<TexturedVertex>();
    // The outline needs a fourth vertex equal to the first, while the filled triangle further down
    // needs just three.
    ExpectPositions(t, {{0.01f, 0.01f}, {10.01f, 0.01f}, {0.01f, 10.01f}, {0.01f, 0.01f}});
    EXPECT_EQ(t[3].colour, 0x7F000001u) << "the closing vertex in c1";

    Draw_Triangle(false, 0, 0, 10, 0, 0, 10);
    ExpectBatch(kPrimTriangleList, 24);
    t = Pending<TexturedVertex>();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].colour, g_DrawColour);
}

TEST_F(PrimitivesTest, WideLinesAndArrowsOfLengthZeroDrawNothing) {
    Draw_LineWidthColour(1, 2, 10, 10, 20, 10, 4);
    ExpectBatch(kPrimTriangleFan, 16);
    const auto v = Pending<ColourVertex>();
    // The width of 4 is split into 2 on either side of the line at y = 10, which gives 12 and 8
    // before the nudge. The colours run 1, 2, 2, 1 because the two middle vertices sit at the far
    // end.
    ExpectPositions(v, {{10.01f, 12.01f}, {20.01f, 12.01f}, {20.01f, 8.01f}, {10.01f, 8.01f}});
    const uint32_t colours[4] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, kOpaque | colours[i]) << i;

    Graphics_FlushBatch();
    // The count is taken after the flush. A length of zero gives no direction to widen along, so
    // the three calls below must neither start a batch nor send one.
    const int batches = g_VertexBatch.batchCount;
    Draw_LineWidthColour(1, 2, 5, 5, 5, 5, 4);
    Draw_LineWidth(5, 5, 5, 5, 4);
    Draw_Arrow(5, 5, 5, 5, 10);
    EXPECT_EQ(g_VertexBatch.primitive, -1);
    EXPECT_EQ(g_VertexBatch.batchCount, batches);
}

TEST_F(PrimitivesTest, ArrowHeadIsNoLongerThanTheShaft) {
    Draw_Arrow(0, 10, 100, 10, 12);
    EXPECT_EQ(Graphics_GetLastDrawVertexCount(), 2) << "the shaft went out when the head came";
    ExpectBatch(kPrimTriangleList, 24);
    // The head reaches back 12 from the tip, to x = 88, and is a third of that, 4, wide on either
    // side.
    ExpectPositions(Pending<TexturedVertex>(), {{88.01f, 14.01f}, {100.01f, 10.01f}, {88.01f, 6.01f}});

    Graphics_FlushBatch();
    Draw_Arrow(0, 10, 6, 10, 12);
    // The shaft is 6 long, so the head shrinks from 12 to 6. Its base lands on the start of the
    // line and its half width becomes 2.
    ExpectPositions(Pending<TexturedVertex>(), {{0.01f, 12.01f}, {6.01f, 10.01f}, {0.01f, 8.01f}});
}

TEST_F(PrimitivesTest, CirclePrecisionIsAMultipleOfFourWithin4To64) {
    struct Case {
        // The number is rounded down to a multiple of four and held within the limits: 30 gives
        // 28, 7 gives 4, and -5 is raised to 4.
        int given, stored;
    } cases[] = {{2, 4}, {30, 28}, {100, 64}, {24, 24}, {7, 4}, {-5, 4}, {64, 64}, {65, 64}};
    for (const Case& c : cases) {
        Draw_SetCirclePrecision(c.given);
        EXPECT_EQ(Draw_GetCirclePrecision(), c.stored) << c.given;
        EXPECT_FLOAT_EQ(g_CircleCos[0], 1.0f);
        // The tables have one entry more than the precision, and the last repeats the first to
        // close the circle. Being a multiple of four puts the quarter and half turns exactly on
        // entries.
        EXPECT_NEAR(g_CircleCos[c.stored], 1.0f, 1e-6);
        EXPECT_NEAR(g_CircleSin[c.stored / 4], 1.0f, 1e-6);
        EXPECT_NEAR(g_CircleCos[c.stored / 2], -1.0f, 1e-6);
    }
    Draw_SetCirclePrecision(4);
    // The comparison is exact, so computing the table in double precision could already fail it.
    EXPECT_EQ(g_CircleSin[1], std::sin(2.0f * 3.1415927f / 4.0f)) << "single precision, pi = 3.1415927";
}

TEST_F(PrimitivesTest, CirclesAndEllipsesAtPrecision24) {
    Draw_SetAlpha(0.5f);
    Draw_CircleColour(1, 2, false, 30, 30, 10);
    ExpectBatch(kPrimTriangleList, 16);
    auto v = Pending<ColourVertex>();
    // 24 triangles of three vertices each, with the centre first in its own colour.
    ASSERT_EQ(v.size(), 72u);
    EXPECT_EQ(v[0].colour, 0x7F000001u);
    EXPECT_EQ(v[1].colour, 0x7F000002u);
    EXPECT_FLOAT_EQ(v[0].x, 30);
    EXPECT_FLOAT_EQ(v[1].x, 40);
    EXPECT_FLOAT_EQ(v[71].x, 40) << "the last triangle closes the circle";

    Draw_EllipseColour(1, 2, true, 10, 20, 50, 30);
    ExpectBatch(kPrimLineStrip, 16);
    v = Pending<ColourVertex>();
    ASSERT_EQ(v.size(), 25u);
    for (const ColourVertex& c : v) EXPECT_EQ(c.colour, 0x7F000002u) << "an outline has only the edge colour";
    // The box gives the centre (30, 25) and the radii 20 and 5, so the outline starts at x = 50.
    // Six of the 24 steps later, a quarter turn, it reaches the bottom at y = 30.
    EXPECT_FLOAT_EQ(v[0].x, 50);
    EXPECT_FLOAT_EQ(v[0].y, 25);
    EXPECT_NEAR(v[6].y, 30, 1e-4);

    // Full alpha is restored so that the pixels below show the pure colour and not a blend with
    // the background.
    Draw_SetAlpha(1);
    Draw_SetColour(kGreen);
    Draw_Circle(false, 32, 32, 10);
    EXPECT_EQ(Pixel(32, 32), kGreen);
    EXPECT_EQ(Pixel(40, 32), kGreen);
    EXPECT_EQ(Pixel(32, 44), 0u);
    // The pixel's centre is 8.5 away on both axes, about 12 in all, which is more than the radius
    // of 10.
    EXPECT_EQ(Pixel(40, 40), 0u) << "outside the circle, inside its box";
}

TEST_F(PrimitivesTest, RoundRectanglesClampTheirCornersToTheBox) {
    Draw_RoundRectColour(1, 2, false, 0, 0, 19.5f, 9.5f, 4, 2);
    ExpectBatch(kPrimTriangleFan, 24);
    auto v = Pending<TexturedVertex>();
    // One centre, four arcs of 24 / 4 + 1 = 7 points, and one closing vertex: 1 + 28 + 1 = 30.
    ASSERT_EQ(v.size(), 30u);
    EXPECT_EQ(v[0].colour, kOpaque | 1);
    EXPECT_FLOAT_EQ(v[0].x, 9.75f);
    EXPECT_FLOAT_EQ(v[1].x, 19.5f) << "the first arc starts at the right edge";
    // The corner sizes are full widths and heights, so a height of 2 is a radius of 1 and the
    // centre lies at 9.5 - 1 = 8.5.
    EXPECT_FLOAT_EQ(v[1].y, 8.5f) << "the bottom-right corner's centre";
    EXPECT_FLOAT_EQ(v[29].x, v[1].x);
    EXPECT_FLOAT_EQ(v[29].y, v[1].y);
    for (const TexturedVertex& t : v) {
        EXPECT_EQ(t.u, 0);
        EXPECT_EQ(t.v, 0);
    }
    for (int i = 1; i < 30; ++i) EXPECT_EQ(v[i].colour, kOpaque | 2) << i;

    // A corner wider than the box: half-ellipses across the whole width.
    Draw_RoundRect(true, 0, 0, 19.5f, 9.5f, 40, 2);
    ExpectBatch(kPrimLineStrip, 24);
    v = Pending<TexturedVertex>();
    ASSERT_EQ(v.size(), 30u);
    EXPECT_FLOAT_EQ(v[0].x, v[1].x) << "an outline starts on the outline";
    EXPECT_FLOAT_EQ(v[0].y, v[1].y);
    // The corner width of 40 is cut to the box's 19.5, a radius of 9.75. The right and left arcs
    // then share the centre x = 9.75, so the first arc ends where the second begins.
    EXPECT_FLOAT_EQ(v[7].x, 9.75f) << "the bottom of the right half-ellipse meets the left one";
    EXPECT_FLOAT_EQ(v[8].x, 9.75f);
}

TEST_F(PrimitivesTest, ButtonIsBevelledAroundItsFace) {
    Draw_SetColour(kBlue);
    Draw_Button(true, 10, 10, 40, 40);
    ExpectBatch(kPrimTriangleFan, 24);
    // The face covers pixels 12 to 38 and leaves the bevel visible: 10 and 11 on the left and top,
    // 39 and beyond on the right and bottom.
    ExpectPositions(Pending<TexturedVertex>(),
                    {{12, 12}, {39.01f, 12}, {39.01f, 39.01f}, {12, 39.01f}, {12, 12}});
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(39, 39), 0x808080u);
    EXPECT_EQ(Pixel(25, 25), kBlue);
    Draw_Button(false, 10, 10, 40, 40);
    // Passing false swaps the light and dark edges, which makes the button look pressed.
    EXPECT_EQ(Pixel(10, 10), 0x808080u);
    EXPECT_EQ(Pixel(39, 39), 0xFFFFFFu);
}

TEST_F(PrimitivesTest, HealthBarShortensByDirectionAndMergesItsColours) {
    constexpr uint32_t kBack = 0x404040u;
    constexpr uint32_t kMin = kRed, kMid = 0x00FFFFu, kMax = kGreen;
    // The bar spans x from 10 to 50, so an amount of 50 fills 10 to 30, or 30 to 50 from the
    // right. An amount of 25 is halfway from the minimum to the middle colour, hence the merge by
    // 0.5. A backX of -1 means that no back shows.
    struct Case {
        const char* name;
        float amount;
        int direction;
        int barX, backX;  // a pixel of the bar and one of the back only
        uint32_t bar;
    } cases[] = {
        {"half", 50, 0, 15, 40, kMid},
        {"direction 7 acts as 0", 50, 7, 15, 40, kMid},
        {"from the right", 50, 1, 40, 15, kMid},
        {"clamped to full", 150, 0, 48, -1, kMax},
        {"a quarter", 25, 0, 12, 30, Colour_Merge(kMin, kMid, 0.5f)},
    };
    for (const Case& c : cases) {
        // Without a clear, pixels of the previous case could pass for this one's.
        Draw_Clear(0);
        Draw_HealthBar(kBack, kMin, kMid, kMax, c.direction, true, 10, 10, 50, 20, c.amount, false);
        EXPECT_EQ(Pixel(c.barX, 15), c.bar) << c.name;
        if (c.backX >= 0) {
            EXPECT_EQ(Pixel(c.backX, 15), kBack) << c.name;
        }
    }

    Draw_Clear(0);
    Draw_HealthBar(kBack, kMin, kMid, kMax, 0, true, 10, 10, 50, 20, 0, true);
    EXPECT_EQ(Graphics_GetLastDrawVertexCount(), 5) << "the border's strip";
    ExpectBatch(kPrimPointList, 24);
    EXPECT_EQ(Pixel(30, 15), kBack) << "amount 0 draws only the back";
    EXPECT_EQ(Pixel(10, 15), 0u) << "and its black border";

    // Two borders: around the whole area, and around the filled part.
    Draw_Clear(0);
    // Direction 2 fills from the top: half of y 10 to 30 is 10 to 20. The bar's own border
    // therefore falls on row 20, with the back below it.
    Draw_HealthBar(kBack, kMin, kMid, kMax, 2, true, 10, 10, 50, 30, 50, true);
    EXPECT_EQ(Pixel(30, 10), 0u);
    EXPECT_EQ(Pixel(30, 15), kMid);
    EXPECT_EQ(Pixel(30, 20), 0u) << "the bar's own border";
    EXPECT_EQ(Pixel(30, 25), kBack);
}

TEST_F(PrimitivesTest, ClearFlushesAndFillsTheTarget) {
    Draw_Rectangle(false, 0, 0, 10, 10);
    Draw_ClearAlpha(kGreen, 1.0f);
    // The waiting rectangle must go out before the clear. Drawn afterwards, it would leave red at
    // (5, 5).
    EXPECT_EQ(g_VertexBatch.used, 0) << "flushed before the clear";
    EXPECT_EQ(Pixel(5, 5), kGreen);
    EXPECT_EQ(Pixel(60, 60), kGreen);
    Draw_Clear(kOpaque | kBlue);
    EXPECT_EQ(Pixel(5, 5), kBlue);
}

// This is plain arithmetic on sizes, so it runs without the window fixture.
TEST(SurfaceClearViewport, OnlyAnExactViewportOfAPaddedTextureWidens) {
    // Each padded side grows by one: width 100 in a 128 texture gives 101, while height 64 in 64
    // stays. The last three rows refuse a texture without padding, a viewport smaller than the
    // surface, and one that does not start at the origin.
    struct Case {
        int viewport[4];
        int surfaceW, surfaceH, textureW, textureH;
        bool widens;
        int w, h;
    } cases[] = {
        {{0, 0, 100, 50}, 100, 50, 128, 64, true, 101, 51},
        {{0, 0, 100, 64}, 100, 64, 128, 64, true, 101, 64},
        {{0, 0, 128, 64}, 128, 64, 128, 64, false, 0, 0},
        {{0, 0, 50, 50}, 100, 50, 128, 64, false, 0, 0},
        {{1, 0, 100, 50}, 100, 50, 128, 64, false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(
            Draw_SurfaceClearViewport(c.viewport, c.surfaceW, c.surfaceH, c.textureW, c.textureH, &w, &h),
            c.widens);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(PrimitivesTest, BuilderDrawsWholePrimitivesOnly) {
    // Leftover vertices are cut off: five for a line list draw four, and a strip or list too short
    // for one primitive draws none. The builder holds at most 1001 vertices, and the unknown kind
    // 7 draws nothing.
    struct Case {
        int kind, added, drawn;
    } cases[] = {
        {kPrimPointList, 3, 3},       {kPrimLineList, 5, 4},
        {kPrimLineStrip, 1, 0},       {kPrimLineStrip, 2, 2},
        {kPrimTriangleList, 4, 3},    {kPrimTriangleList, 2, 0},
        {kPrimTriangleStrip, 2, 0},   {kPrimTriangleFan, 4, 4},
        {kPrimPointList, 1002, 1001}, {7, 6, 0},
    };
    for (const Case& c : cases) {
        // The batch is emptied first, since the test reads the batch's total as the count drawn by
        // this case.
        Graphics_FlushBatch();
        Draw_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.added; ++i) Draw_Vertex(static_cast<float>(i), 1);
        Draw_PrimitiveEnd();
        EXPECT_EQ(g_VertexBatch.used, c.drawn) << c.kind << " with " << c.added;
        if (c.drawn) {
            ExpectBatch(c.kind, 24, nullptr);
            EXPECT_FLOAT_EQ(Pending<TexturedVertex>()[0].x, 0) << "positions are not nudged";
        }
    }
}

TEST_F(PrimitivesTest, BuilderKeepsItsVerticesForAnotherEnd) {
    Draw_SetAlpha(0.5f);
    Draw_PrimitiveBegin(kPrimTriangleList, Graphics_WhiteTexture.id);
    // An alpha given with the vertex wins over the current 0.5, so 1.0 yields 0xFF here and 0.0
    // yields 0x00 below. Vertices without their own colour take the current colour and alpha.
    Draw_VertexColour(0x123456, 1, 2, 1.0f);
    Draw_VertexTexture(3, 4, 0.5f, 0.25f);
    Draw_VertexTextureColour(0xABCDEF, 5, 6, 0.75f, 1.0f, 0.0f);
    Draw_PrimitiveEnd();
    ExpectBatch(kPrimTriangleList, 24, WhiteTexture());
    auto v = Pending<TexturedVertex>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].colour, 0xFF123456u);
    EXPECT_EQ(v[1].colour, g_DrawColour);
    EXPECT_EQ(v[1].u, 0.5f);
    EXPECT_EQ(v[2].colour, 0x00ABCDEFu);
    Graphics_FlushBatch();
    // Ending does not empty the builder; a new begin does. The flush before this call keeps the
    // first three vertices from being counted with the repeated ones.
    Draw_PrimitiveEnd();
    const auto again = Pending<TexturedVertex>();
    ASSERT_EQ(again.size(), 3u) << "the same vertices again";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].colour, v[i].colour);
        EXPECT_EQ(again[i].x, v[i].x);
    }
}

TEST_F(PrimitivesTest, BuilderMapsUVsThroughAKnownPageEntryOnly) {
    TPageEntry entry{};
    entry.x = 2;
    entry.y = 4;
    entry.w = 8;
    entry.h = 16;
    entry.tp = static_cast<int16_t>(Graphics_WhiteTexture.id);
    TPageEntry_Register(&entry);
    const float pageW = static_cast<float>(WhiteTexture()->width);
    const float pageH = static_cast<float>(WhiteTexture()->height);
    Draw_PrimitiveBegin(kPrimPointList, TPageEntry_Handle(&entry));
    Draw_VertexTexture(0, 0, 0.5f, 0.25f);
    Draw_PrimitiveEnd();
    ExpectBatch(kPrimPointList, 24, WhiteTexture());
    auto v = Pending<TexturedVertex>();
    ASSERT_EQ(v.size(), 1u);
    // The coordinates are taken within the entry and then divided by the page size: 2 + 0.5 × 8 =
    // 6 across and 4 + 0.25 × 16 = 8 down.
    EXPECT_FLOAT_EQ(v[0].u, (2 + 4) / pageW);
    EXPECT_FLOAT_EQ(v[0].v, (4 + 4) / pageH);

    // A page without a texture counts as one pixel wide and high.
    TPageEntry orphan = entry;
    orphan.tp = 99;
    TPageEntry_Register(&orphan);
    Graphics_FlushBatch();
    Draw_PrimitiveBegin(kPrimPointList, TPageEntry_Handle(&orphan));
    Draw_VertexTexture(0, 0, 0.5f, 0.25f);
    Draw_PrimitiveEnd();
    ExpectBatch(kPrimPointList, 24, nullptr);
    v = Pending<TexturedVertex>();
    EXPECT_FLOAT_EQ(v[0].u, 6);
    EXPECT_FLOAT_EQ(v[0].v, 8);
}

TEST_F(PrimitivesTest, BuilderRefusesTexturesItDoesNotKnow) {
    g_RuntimeErrorsSuppressed = true;
    TPageEntry entry{};
    // Neither number belongs to a known texture, the handle is of an entry that was not
    // registered, and -2 is refused because just -1 stands for no texture.
    for (int64_t bad : {int64_t{5}, int64_t{0x5000}, TPageEntry_Handle(&entry), int64_t{-2}}) {
        g_RuntimeErrorFlag = false;
        Graphics_FlushBatch();
        // One vertex is added under a valid begin first, so that the count of 1 below proves that
        // a refused begin still restarts the builder.
        Draw_PrimitiveBegin(kPrimTriangleList, Graphics_WhiteTexture.id);
        Draw_Vertex(0, 0);
        Draw_PrimitiveBegin(kPrimPointList, bad);
        EXPECT_TRUE(g_RuntimeErrorFlag) << bad;
        Draw_VertexTexture(1, 1, 0.5f, 0.5f);
        Draw_PrimitiveEnd();
        EXPECT_EQ(g_VertexBatch.used, 1) << "the count started again";
        ExpectBatch(kPrimPointList, 24, nullptr);
        // With the texture refused there is no page entry to map through, so the coordinate
        // arrives as given.
        EXPECT_EQ(Pending<TexturedVertex>()[0].u, 0.5f);
    }
    // With suppression off, the same mistake raises an exception that carries the message, instead
    // of just setting the flag.
    g_RuntimeErrorsSuppressed = false;
    try {
        Draw_PrimitiveBegin(kPrimPointList, 5);
        ADD_FAILURE() << "no error raised";
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message()).find("Illegal texture supplied."), std::string::npos)
            << e.Message();
    }
}

}  // namespace
