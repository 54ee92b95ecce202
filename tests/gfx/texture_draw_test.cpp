// The textured-quad drawers: what they write into the batch (corners, vertex order, texture
// coordinates, colours), their refusals, the tiling drawers' counts and runs, and real pixels.
#include "gfx/texture_draw.h"
#include "gfx/hooks.h"

#include <cmath>
#include <vector>

#include "core/path_text.h"
#include "gfx/colour.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"

namespace {

using gfx_test::GraphicsWindowTest;

constexpr float kPi = 3.14159265f;

// A vertex position, for the tables that list a quad's expected corners in batch order.
struct Corner {
    float x, y;
};

// The tests read the pending batch directly, so a flush between draws makes vertex 0 the first one
// of the next draw.
class TextureDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or a fatal failure in the base setup returns from that call alone, so without
        // this check the texture would be made without a started core.
        if (IsSkipped() || HasFatalFailure()) return;
        // At 64 x 32, a texture coordinate is a source position over 64 or over 32.
        page_ = SolidTexture(64, 32, 0xFFFFFFFFu);
        Graphics_FlushBatch();
    }
    // Puts back the globals that tests change, also after a failed ASSERT has cut a test short.
    // The camera hook returning false stands for no active camera.
    void TearDown() override {
        g_CornerIdMode = false;
        TiledDraw_ActiveCamera = [](bool*) { return false; };
        GameDataV2 = false;
        GraphicsWindowTest::TearDown();
    }

    // An entry on the 64 x 32 page: source (8, 4, 16, 8) at target offset (3, 4), size 16 x 8 in
    // an untrimmed 24 x 16 image.
    TPageEntry Entry() const {
        // Returned by value, so each test has its own copy to alter. That matters because a drawer
        // may write corrected sizes back into the entry it is given.
        return TPageEntry{8, 4, 16, 8, 3, 4, 16, 8, 24, 16, static_cast<int16_t>(page_)};
    }

    // The index is not checked, so the draw must have left at least that many vertices pending.
    static void ExpectAt(int vertex, float x, float y) {
        EXPECT_NEAR(Pending()[vertex].x, x, 1e-3f) << "vertex " << vertex;
        EXPECT_NEAR(Pending()[vertex].y, y, 1e-3f) << "vertex " << vertex;
    }
    static void ExpectUV(int vertex, float u, float v) {
        EXPECT_NEAR(Pending()[vertex].u, u, 1e-5f) << "vertex " << vertex;
        EXPECT_NEAR(Pending()[vertex].v, v, 1e-5f) << "vertex " << vertex;
    }

    // Set by the setup; until then the value is one that the drawers refuse as a texture id.
    int page_ = -1;
};

TEST_F(TextureDrawTest, DrawersRefuseInvalidTexturesPagesAndEntries) {
    TPageEntry badPage = Entry();
    // The entry itself is well formed and just names a page with no texture behind it, which
    // separates this refusal from the null one.
    badPage.tp = 999;
    // Compared again at the end: a refused draw must return false and also leave no vertices
    // behind.
    const int before = PendingCount();
    EXPECT_FALSE(Texture_Draw(-1, 0, 0, 1));
    EXPECT_FALSE(Texture_DrawExt(999, 0, 0, 0, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(Texture_DrawPart(-1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(Texture_DrawGeneral(-1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
    EXPECT_FALSE(Texture_DrawTiled(-1, true, true, 0, 0, 0, 0, 0, 1, 1, 0, 0, 10, 10, 1));
    EXPECT_FALSE(GLTexture_DrawQuad(nullptr, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1));
    // The cast gives both list elements the same type, which a braced list in a range loop needs.
    for (TPageEntry* e : {static_cast<TPageEntry*>(nullptr), &badPage}) {
        EXPECT_FALSE(TPageEntry_Draw(e, 0, 0, 1));
        EXPECT_FALSE(TPageEntry_DrawExt(e, 0, 0, 0, 0, 0, 1, 1, 0, 1));
        EXPECT_FALSE(TPageEntry_DrawPart(e, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
        EXPECT_FALSE(TPageEntry_DrawGeneral(e, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
        EXPECT_FALSE(TPageEntry_DrawQuad(e, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1));
        EXPECT_FALSE(TPageEntry_DrawTiled(e, true, true, 0, 0, 0, 0, 0, 1, 1, 1));
    }
    EXPECT_EQ(PendingCount(), before);
}

TEST_F(TextureDrawTest, PageDrawCoversTheTargetRectangleInTheStandardOrder) {
    TPageEntry e = Entry();
    ASSERT_TRUE(TPageEntry_Draw(&e, 10, 20, 128 / 255.0f));
    ASSERT_EQ(PendingCount(), 6);
    // top-left, top-right, bottom-right, bottom-right, bottom-left, top-left
    const Corner expected[6] = {{13, 24}, {29, 24}, {29, 32}, {29, 32}, {13, 32}, {13, 24}};
    // The entry's target offset (3, 4) moves the anchor (10, 20) to (13, 24), and its size of 16 x
    // 8 ends the quad at (29, 32).
    for (int i = 0; i < 6; ++i) ExpectAt(i, expected[i].x, expected[i].y);
    ExpectUV(0, 8.0f / 64, 4.0f / 32);
    // The source runs from (8, 4) to (8 + 16, 4 + 8), so the bottom-right corner reads (24, 12).
    ExpectUV(2, 24.0f / 64, 12.0f / 32);
    EXPECT_EQ(Pending()[0].colour, 0x80FFFFFFu) << "white with the given alpha";
    EXPECT_EQ(Pending()[0].z, g_GraphicsDepth);

    TPageEntry zero = Entry();
    zero.cropWidth = 0;
    zero.cropHeight = 0;
    Graphics_FlushBatch();
    ASSERT_TRUE(TPageEntry_Draw(&zero, 0, 0, 1));
    EXPECT_EQ(zero.cropWidth, 1) << "a target size of 0 is read as 1 and written back";
    EXPECT_EQ(zero.cropHeight, 1);
    // With the size read as 1, the far corner is the target offset plus one: (3 + 1, 4 + 1).
    ExpectAt(2, 4, 5);
}

TEST_F(TextureDrawTest, ExtDrawersApplyOriginScaleAndRotation) {
    TPageEntry e = Entry();
    // The origin is subtracted from the entry's target offset before scaling, so scaling leaves
    // the origin itself at (100, 50).
    ASSERT_TRUE(TPageEntry_DrawExt(&e, 0x0000FF, 1, 2, 100, 50, 2, 3, 0, 1));
    // lx from (3 - 1) * 2 = 4 to 4 + 32; ly from (4 - 2) * 3 = 6 to 6 + 24.
    ExpectAt(0, 104, 56);
    ExpectAt(2, 136, 80);
    EXPECT_EQ(Pending()[0].colour, 0xFF0000FFu);
    Graphics_FlushBatch();

    // A quarter turn: X = x + ly, Y = y - lx.
    ASSERT_TRUE(TPageEntry_DrawExt(&e, 0xFFFFFF, 0, 0, 100, 50, 1, 1, kPi / 2, 1));
    // Vertex 0 has local position (3, 4) and vertex 2 has (19, 12), which the formula turns into
    // (104, 47) and (112, 31).
    ExpectAt(0, 100 + 4, 50 - 3);
    ExpectAt(2, 100 + 12, 50 - 19);
    Graphics_FlushBatch();

    // Below the threshold nothing is rotated.
    ASSERT_TRUE(TPageEntry_DrawExt(&e, 0xFFFFFF, 0, 0, 100, 50, 1, 1, 0.0009f, 1));
    // Turning by 0.0009 would put x at about 103.0036 and y at about 53.9973. Both are outside the
    // tolerance of 0.001, so a rotation could not pass unseen.
    ExpectAt(0, 103, 54);
    Graphics_FlushBatch();

    GLTexture* record = CreateBlankTexture(8, 8, 0, 0, 6);
    // The record is 8 x 8 but is entered with a size of 0 by 0, so the drawer has to find the size
    // elsewhere and store it.
    const int empty = Texture_AddGLTexture(record, 0, 0);
    ASSERT_TRUE(Texture_DrawExt(empty, 0x123456, 0, 0, 10, 10, 1, 1, 0, 0.5f));
    EXPECT_EQ(Texture_GetEntry(empty)->width, 8) << "an entry of size 0 is drawn as 8 x 8";
    ExpectAt(2, 18, 18);
    ExpectUV(2, 1, 1);
    // Half of 255 is 127.5, which is cut to 127, or 0x7F. The page drawers round the same alpha up
    // to 0x80.
    EXPECT_EQ(Pending()[0].colour, 0x7F123456u) << "one word, alpha truncated";
}

TEST_F(TextureDrawTest, PagePartClipsAgainstTheTrimmedArea) {
    TPageEntry e = Entry();
    // With the target offset at (5, 0), five columns on the left of the untrimmed image have no
    // pixels in the page.
    e.xoffset = 5;
    e.yoffset = 0;
    // Left 0 on an entry whose target x is 5: the anchor moves 5 * sx along the rotated x axis.
    ASSERT_TRUE(TPageEntry_DrawPart(&e, 0xFFFFFF, 0, 0, 10, 4, 100, 100, 2, 1, 0, 1));
    ASSERT_EQ(PendingCount(), 6);
    // top-left, top-right, bottom-left, top-right, bottom-right, bottom-left; 5 columns are left.
    const Corner expected[6] = {{110, 100}, {120, 100}, {110, 104}, {120, 100}, {120, 104}, {110, 104}};
    for (int i = 0; i < 6; ++i) ExpectAt(i, expected[i].x, expected[i].y);
    ExpectUV(0, 8.0f / 64, 4.0f / 32);
    // In this order the bottom-right corner is vertex 4, not 2. Its source position is (8 + 5, 4 +
    // 4): five columns and four rows remain.
    ExpectUV(4, 13.0f / 64, 8.0f / 32);
    Graphics_FlushBatch();

    ASSERT_TRUE(TPageEntry_DrawPart(&e, 0xFFFFFF, 0, 0, 10, 4, 100, 100, 2, 1, kPi / 2, 1));
    // The cut of five columns at scale 2 is a shift of 10. After a quarter turn it goes up the
    // window, from y 100 to 90.
    ExpectAt(0, 100, 90);  // shifted along the rotated x axis
    Graphics_FlushBatch();

    const int before = PendingCount();
    // Columns 0 to 4 end before the first stored one at 5. Nothing to draw is not an error here,
    // unlike a bad entry.
    EXPECT_TRUE(TPageEntry_DrawPart(&e, 0xFFFFFF, 0, 0, 4, 4, 0, 0, 1, 1, 0, 1))
        << "a rectangle wholly in the trimmed-away border draws nothing and succeeds";
    EXPECT_EQ(PendingCount(), before);

    // A page scaled by half: UVs go through the source/target ratio.
    TPageEntry scaled = Entry();
    // Eight source columns now cover sixteen target columns, while the height stays one to one.
    scaled.w = 8;
    scaled.xoffset = 0;
    scaled.yoffset = 0;
    ASSERT_TRUE(TPageEntry_DrawPart(&scaled, 0xFFFFFF, 4, 0, 8, 8, 0, 0, 1, 1, 0, 1));
    // Target columns 4 and 12 become source columns 2 and 6 by the ratio of a half; the rows keep
    // their own ratio of 1.
    ExpectUV(0, (8 + 2) / 64.0f, 4.0f / 32);
    ExpectUV(4, (8 + 6) / 64.0f, 12.0f / 32);
}

TEST_F(TextureDrawTest, CornerColoursFollowEachDrawersRule) {
    TPageEntry e = Entry();
    ASSERT_TRUE(TPageEntry_DrawGeneral(&e, 0x1, 0x2, 0x3, 0x4, 3, 4, 16, 8, 0, 0, 1, 1, 0, 0.5f));
    // The colours were given clockwise from the top-left, and the bottom-left one is found at
    // vertex 4, since vertex 3 repeats the bottom-right.
    EXPECT_EQ(Pending()[0].colour, 0x80000001u) << "rounded";
    EXPECT_EQ(Pending()[1].colour, 0x80000002u);
    EXPECT_EQ(Pending()[2].colour, 0x80000003u);
    EXPECT_EQ(Pending()[4].colour, 0x80000004u);
    Graphics_FlushBatch();
    ASSERT_TRUE(Texture_DrawGeneral(page_, 0x1, 0x2, 0x3, 0x4, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0.5f));
    EXPECT_EQ(Pending()[0].colour, 0x7F000001u) << "truncated";
    EXPECT_EQ(Pending()[4].colour, 0x7F000004u);
    Graphics_FlushBatch();

    // White has every bit set, so the bits that the corner ids clear can be seen.
    g_CornerIdMode = true;
    ASSERT_TRUE(
        TPageEntry_DrawGeneral(&e, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 3, 4, 16, 8, 0, 0, 1, 1, 0, 1));
    // Two bits carry the id: bit 0 is its low half and bit 16 its high half. The corners,
    // clockwise from the top-left, read 0, 1, 2 and 3.
    EXPECT_EQ(Pending()[0].colour, 0xFFFEFFFEu);
    EXPECT_EQ(Pending()[1].colour, 0xFFFEFFFFu);
    EXPECT_EQ(Pending()[2].colour, 0xFFFFFFFEu);
    EXPECT_EQ(Pending()[4].colour, 0xFFFFFFFFu);
    Graphics_FlushBatch();
    ASSERT_TRUE(
        Texture_DrawGeneral(page_, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 4, 4, 0, 0, 1, 1, 0, 1));
    EXPECT_EQ(Pending()[1].colour, 0xFFFFFFFFu) << "only the page form encodes corners";
    Graphics_FlushBatch();
    ASSERT_TRUE(TPageEntry_DrawExt(&e, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1));
    EXPECT_EQ(Pending()[1].colour, 0xFFFEFFFFu) << "quad colours carry the corner ids";
    // Switched off at once, as the rotation checks below need no ids and other draws should not be
    // marked.
    g_CornerIdMode = false;
    Graphics_FlushBatch();

    // General drawers rotate from 0.0001 radians, Ext and Part from 0.001.
    ASSERT_TRUE(Texture_DrawGeneral(page_, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 1, 1, 0.0005f, 1));
    // The angle 0.0005 lies between the two thresholds. On a width of 100 it lifts the top-right
    // corner by about 0.05, while the part form must leave it at exactly 0.
    EXPECT_NE(Pending()[1].y, 0.0f);
    Graphics_FlushBatch();
    ASSERT_TRUE(Texture_DrawPart(page_, 0, 0, 0, 100, 100, 0, 0, 1, 1, 0.0005f, 1));
    EXPECT_EQ(Pending()[1].y, 0.0f);
}

TEST_F(TextureDrawTest, QuadsTakeTheirFourCorners) {
    TPageEntry e = Entry();
    ASSERT_TRUE(TPageEntry_DrawQuad(&e, 0xFFFFFF, 1, 2, 30, 3, 28, 40, 0, 35, 1));
    ExpectAt(0, 1, 2);
    ExpectAt(1, 30, 3);
    ExpectAt(2, 28, 40);
    ExpectAt(4, 0, 35);
    // Moving the corners freely does not touch the texture coordinates, which still span the
    // entry's source rectangle.
    ExpectUV(2, 24.0f / 64, 12.0f / 32);
    Graphics_FlushBatch();
    ASSERT_TRUE(GLTexture_DrawQuad(Texture_GetGLTexture(page_), 1, 2, 3, 4, 0, 0, 10, 0, 10, 10, 0, 10, 0.25f,
                                   0.5f, 0.75f, 1));
    ExpectUV(0, 0.25f, 0.5f);
    ExpectUV(2, 0.75f, 1);
    // The four colours go in as whole words: the last one, 4, arrives with its top byte still 0,
    // so no alpha is filled in. Vertex 4 is the bottom-left corner.
    EXPECT_EQ(Pending()[4].colour, 4u);
}

TEST_F(TextureDrawTest, PageTilingCoversTheViewInBatchSizedRuns) {
    TPageEntry e = Entry();
    // A scale this close to zero is refused; tiling would otherwise need a vast number of columns.
    EXPECT_FALSE(TPageEntry_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 0, 0, 0.00005f, 1, 1));
    EXPECT_EQ(PendingCount(), 0);

    // The view's bounds run from -0.999 to 256.999 and 192.999: (23 + 257.998) / 24 + 2 = 13
    // columns, (15 + 193.998) / 16 + 2 = 15 rows.
    ASSERT_TRUE(TPageEntry_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 5, 7, 1, 1, 1));
    ASSERT_EQ(PendingCount(), 13 * 15 * 6);
    // The first tile starts one tile left of and above the view: bottom-left, top-left, top-right.
    const float left = std::fmod(5 - g_ViewAreaBounds.left, 24.0f) + g_ViewAreaBounds.left - 24 + 3;
    const float top = std::fmod(7 - g_ViewAreaBounds.top, 16.0f) + g_ViewAreaBounds.top - 16 + 4;
    ExpectAt(0, left, top + 8);
    ExpectAt(1, left, top);
    ExpectAt(2, left + 16, top);
    // Six vertices on is the next tile, whose vertex 1 is again the top-left. The step is the
    // untrimmed width of 24, not the 16 that are drawn.
    ExpectAt(6 + 1, left + 24, top);  // one untrimmed width on
    Graphics_FlushBatch();

    // Small tiles: the runs fill the batch, cut to whole tiles.
    TPageEntry small = Entry();
    // The step shrinks to 2 x 2 although the quads keep their 16 x 8 size, so far more tiles are
    // needed than fit in one batch.
    small.ow = 2;
    small.oh = 2;
    Graphics_ResetDrawCallCount();
    ASSERT_TRUE(TPageEntry_DrawTiled(&small, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
    // Flushed before counting, so that the last run, which may be partly filled, is counted too.
    Graphics_FlushBatch();
    // This comes to 131 * 99 = 12969 tiles. At 2730 tiles, or 16380 vertices, to a run, the
    // rounded-up division allows at most 5 draw calls.
    const int64_t tiles = int64_t{(1 + 257) / 2 + 2} * ((1 + 193) / 2 + 2);
    EXPECT_LE(Graphics_GetDrawCallCount(), (tiles + 2729) / 2730);

    // One direction only: a single row across the view.
    ASSERT_TRUE(TPageEntry_DrawTiled(&e, true, false, 0xFFFFFF, 0, 0, 5, 7, 1, 1, 1));
    // The 13 columns are the same as before, and the row count falls from 15 to 1.
    EXPECT_EQ(PendingCount(), 13 * 6);
    Graphics_FlushBatch();

    // A perspective camera in layer mode stops the tiling: one plain draw at the origin.
    GameDataV2 = true;
    // The hook reports an active camera by its result and a non-orthographic one through the
    // pointer; GameDataV2 is set as well for the tiling to stop.
    TiledDraw_ActiveCamera = [](bool* orthographic) {
        *orthographic = false;
        return true;
    };
    ASSERT_TRUE(TPageEntry_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 5, 7, 1, 1, 1));
    EXPECT_EQ(PendingCount(), 6);
    // A plain draw uses the standard order, so vertex 0 is the top-left corner at (5 + 3, 7 + 4)
    // rather than the bottom-left that tiles start with.
    ExpectAt(0, 8, 11);
    Graphics_FlushBatch();

    TiledDraw_ActiveCamera = [](bool*) { return false; };
    GameDataV2 = false;
    TPageEntry flat = Entry();
    flat.ow = 0;
    EXPECT_FALSE(TPageEntry_DrawTiled(&flat, true, false, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1))
        << "an untrimmed width of 0 has nothing to tile";
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(TextureDrawTest, TextureTilingStepsByTheTruncatedSizeOneFanEach) {
    const int tile = SolidTexture(10, 10, 0xFFFFFFFFu);
    Graphics_FlushBatch();
    // This drawer refuses a scale of 0.05, well above the tiny one that the page form was refused
    // for.
    EXPECT_FALSE(Texture_DrawTiled(tile, true, true, 0, 0, 0, 0, 0, 0.05f, 1, 0, 0, 100, 100, 1));
    EXPECT_TRUE(Texture_DrawTiled(tile, true, true, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1))
        << "an empty area still succeeds";
    Graphics_ResetDrawCallCount();
    // Scale 1.55: step 15, quads 15.5 wide; x 7 starts at 7 - 15 = -8: columns -8, 7, ... 52.
    ASSERT_TRUE(Texture_DrawTiled(tile, true, true, 0x00FF00, 0, 0, 7, 3, 1.55f, 1.55f, 0, 0, 60, 30, 0.5f));
    // What stays pending is the last fan alone, because the earlier ones have already gone out as
    // separate draws.
    EXPECT_EQ(PendingCount(), 4) << "each fan is its own draw";
    EXPECT_EQ(Pending()[0].colour, 0x8000FF00u) << "alpha rounded";
    Graphics_FlushBatch();
    // Columns start at -8, 7, 22, 37 and 52, and rows at -12, 3 and 18. That makes 5 * 3 tiles,
    // with the last fan counted after the flush.
    EXPECT_EQ(Graphics_GetDrawCallCount(), 5 * 3);
    Graphics_ResetDrawCallCount();
    ASSERT_TRUE(Texture_DrawTiled(tile, false, true, 0, 2, 0, 7, 3, 1, 1, 0, 0, 60, 30, 1));
    // Without horizontal tiling the one column stays at x 7, and the origin of 2 at scale 1 moves
    // its left edge to 5.
    EXPECT_NEAR(Pending()[0].x, 5, 1e-4f) << "left = column - xo * sx";
    Graphics_FlushBatch();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 4) << "one column of rows -7, 3, 13 and 23";
}

TEST_F(TextureDrawTest, DrawnPixelsLandWhereTheQuadSays) {
    const int red = SolidTexture(4, 4, 0xFF0000FFu);
    Graphics_Clear(0, 0, 1, 1.0f);
    // Four texels at scale 5 make a square of 20, covering x from 40 to 60 and y from 30 to 50.
    ASSERT_TRUE(Texture_DrawExt(red, 0xFFFFFF, 0, 0, 40, 30, 5, 5, 0, 1));
    Graphics_FlushBatch();
    // Two samples lie just inside opposite corners and two just outside them, so a shift or a
    // wrong size by a few pixels shows up.
    EXPECT_EQ(Pixel(41, 31), 0x0000FFu);
    EXPECT_EQ(Pixel(58, 48), 0x0000FFu);
    EXPECT_EQ(Pixel(62, 52), 0u);
    EXPECT_EQ(Pixel(38, 28), 0u);
}

}  // namespace
