// The element renderers on a real GL context, and draw_tile and draw_tilemap through the
// built-in table: tilemap cells written into the batch and read back
// (mirrored, flipped, rotated, on both paths), the visible window and the batch reservations, the
// tileset texture parameters, layer backgrounds (stretched, and the plain colour fill) and tiles.
#include "room/tilemap_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/little_endian.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_window_fixture.h"
#include "room/layer.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

// Colours as 0xAABBGGRR words, and as the window reads them back (0xBBGGRR).
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFF00FFFFu, kCyan = 0xFFFFFF00u;
// Drops the alpha byte, which the window does not hand back: 0xFF00FFFF becomes 0x00FFFF.
uint32_t Seen(uint32_t word) {
    return word & 0xFFFFFFu;
}

// A 32 x 32 tileset of four 16 x 16 image cells: 1 yellow, 2 cyan, 3 in quadrants red, green (top),
// blue, white (bottom). Cell 0 is never drawn.
std::vector<uint32_t> TilesetPixels() {
    // Grey is left in the top-left cell, so if cell 0 were drawn by mistake it would show up as
    // 0x808080 instead of the cleared 0.
    std::vector<uint32_t> p(32 * 32, 0xFF808080u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t& at = p[static_cast<size_t>(y) * 32 + x];
            if (x >= 16 && y < 16) at = kYellow;
            if (x < 16 && y >= 16) at = kCyan;
            // Four different colours make each orientation distinguishable. Pixel (20, 28), for
            // example, is in the left half and the bottom half of cell 3, so it is blue.
            if (x >= 16 && y >= 16) {
                const bool right = x >= 24, bottom = y >= 24;
                at = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            }
        }
    return p;
}

// What the batch was asked for, passed on to the real batch.
struct BatchLog {
    // Counts are in vertices, six for each tile, and a refused request is recorded too.
    std::vector<int> reserved;
    std::vector<int> givenBack;
    bool refuse = false;
};
// The hooks are plain function pointers with no context argument, so the log has to be a static.
// It outlives a test, which is why SetUp resets it.
BatchLog& Log() {
    static BatchLog log;
    return log;
}
// Records the request before deciding, so a test can count attempts that got null. Otherwise the
// real batch supplies the memory, and vertices can be inspected or drawn as usual.
void* LoggedReserve(int primitive, GLTexture* texture, int layout, int count) {
    Log().reserved.push_back(count);
    if (Log().refuse) return nullptr;
    return Graphics_ReserveVertices(primitive, texture, layout, count);
}
void LoggedGiveBack(int count) {
    Log().givenBack.push_back(count);
    Graphics_ReturnVertices(count);
}

// Draws map_ with layer_ over one small tileset. Tests look at the result in two ways: the pending
// vertices before a flush, or window pixels after it. The reservation hooks show how much batch
// space was asked for and returned.
class TilemapDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so the
        // derived one has to stop by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        Background_ClearForTest();
        tileset_ = Background_AddForTest(32, 32);
        CBackground* b = Tileset();
        b->m_bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(32, 32, 0));
        // The pixels must be in the bitmap before CreateTexture builds the texture from it. The
        // copy is 32 * 32 words of 4 bytes, the size of both the vector and the bitmap.
        std::memcpy(b->m_bitmap->GetData(nullptr), TilesetPixels().data(), 32 * 32 * 4);
        b->CreateTexture();
        ASSERT_GE(b->m_textureId, 0);
        b->m_tileWidth = b->m_tileHeight = 16;
        // With two columns, cell n lies at column n % 2 and row n / 2: cell 3 starts at pixel (16,
        // 16), cell 1 at (16, 0).
        b->m_tileColumns = 2;
        // Tiles 1..5 at frames 0 and 1: 1 -> cells 3, 1; 2 -> 1, 2; 3 -> nothing; 4 -> 2, 2; 5 -> 3, 3.
        const uint32_t table[] = {0, 0, 3, 1, 1, 2, 0, 0, 2, 2, 3, 3};
        // The table is stored as little-endian words, indexed by tile * 2 + frame: tile 4 at frame
        // 0 is word 8, which holds cell 2. frames_ must outlive the draws, since the tileset keeps
        // a raw pointer into it.
        frames_.resize(sizeof table);
        for (size_t i = 0; i < std::size(table); ++i) LE_WriteU32(frames_.data() + 4 * i, table[i]);
        b->m_tileIds = frames_.data();
        // The count includes tile 0, so the last valid index is 5.
        b->m_tileCount = 6;
        b->m_framesPerTile = 2;
        map_.m_backgroundIndex = tileset_;
        Log() = BatchLog{};
        g_TilemapBatchCalls = {&LoggedReserve, &LoggedGiveBack};
        g_GraphicsDepth = 0;
    }
    void TearDown() override {
        // The hooks and the global mask are globals that tests change; left as they are, they
        // would affect whichever test runs next.
        g_TilemapBatchCalls = {&Graphics_ReserveVertices, &Graphics_ReturnVertices};
        g_TilemapGlobalMask = TileData::kDefaultMask;
        Background_ClearForTest();
        GraphicsWindowTest::TearDown();
    }

    CBackground* Tileset() const { return Background_Data(tileset_); }
    // The map points straight into cells_, so the pointer must be renewed whenever the vector is
    // replaced; the old one dangles after the move.
    void SetCells(int32_t width, int32_t height, std::vector<uint32_t> cells) {
        cells_ = std::move(cells);
        map_.m_mapWidth = width;
        map_.m_mapHeight = height;
        map_.m_pTiles = cells_.data();
    }
    void Fill(int32_t width, int32_t height, uint32_t cell) {
        SetCells(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, cell));
    }
    // The four quadrant colours of the 16 x 16 square at (x, y): top-left, top-right, bottom-left,
    // bottom-right.
    static std::vector<uint32_t> Quadrants(int x, int y) {
        // Samples the centre of each 8 x 8 quadrant, four pixels from its edges, so rounding at a
        // border cannot change the colour read.
        return {Pixel(x + 4, y + 4), Pixel(x + 12, y + 4), Pixel(x + 4, y + 12), Pixel(x + 12, y + 12)};
    }

    static constexpr ViewBounds kWindow = {0, 0, 256, 192};
    int32_t tileset_ = -1;
    std::vector<uint8_t> frames_;
    // Backing storage for map_.m_pTiles; change it through SetCells.
    std::vector<uint32_t> cells_;
    CLayerTilemapElement map_;
    CLayer layer_;
};

TEST_F(TilemapDrawTest, MirroredFlippedAndRotatedCellsReadBack) {
    // Plain, mirrored and flipped, rotated; then a tile that maps to nothing, an empty cell, a tile
    // past the tileset's tiles and one past its frame table.
    SetCells(7, 1, {1, 0x30000005u, 0x40000001u, 3, 0, 6, 0x7FFFFu});
    // The offset puts the first cell at (16, 16). The seven cells then start at x = 16, 32, 48,
    // 64, 80, 96 and 112, and the last four of these must stay black.
    layer_.m_xoffset = 16;
    layer_.m_yoffset = 16;
    g_GraphicsDepth = 12;
    Graphics_Clear(0, 0, 1, 1.0f);
    Tilemap_Draw(kWindow, &layer_, &map_, 0, 0, 0);
    // Space for the whole row, 7 * 6 = 42 vertices, is reserved up front; 18 are written and the
    // unused 24 are returned, so the batch holds no stale vertices.
    EXPECT_EQ(PendingCount(), 18) << "three cells written, the rest given back";
    EXPECT_EQ(Log().reserved, std::vector<int>{7 * 6});
    EXPECT_EQ(Log().givenBack, std::vector<int>{4 * 6});

    const TexturedVertex* v = Pending();
    // Two triangles make the square: top-left, top-right, bottom-left, then bottom-left,
    // top-right, bottom-right.
    const float corners[6][2] = {{16, 16}, {32, 16}, {16, 32}, {16, 32}, {32, 16}, {32, 32}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 12) << i;
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
    }
    // Tile 1 at frame 0 is cell 3, which spans 16 to 32 of a 32-pixel image: 0.5 to 1 in both u
    // and v.
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[5].v, 1.0f);
    // The mirrored and flipped cell: the same screen square, u right to left and v bottom to top.
    EXPECT_FLOAT_EQ(v[6].x, 32);
    EXPECT_FLOAT_EQ(v[6].u, 1.0f);
    EXPECT_FLOAT_EQ(v[6].v, 1.0f);
    EXPECT_FLOAT_EQ(v[11].u, 0.5f);
    EXPECT_FLOAT_EQ(v[11].v, 0.5f);

    // The vertices reach the window at the flush, so pixels can be read after it, while the
    // pending vertices have to be checked before it.
    Graphics_FlushBatch();
    using Q = std::vector<uint32_t>;
    EXPECT_EQ(Quadrants(16, 16), (Q{Seen(kRed), Seen(kGreen), Seen(kBlue), Seen(kWhite)})) << "plain";
    // Mirroring and flipping reverses the four colours. The clockwise quarter turn below moves the
    // bottom-left blue to the top left and the top-left red to the top right.
    EXPECT_EQ(Quadrants(32, 16), (Q{Seen(kWhite), Seen(kBlue), Seen(kGreen), Seen(kRed)})) << "mirror, flip";
    EXPECT_EQ(Quadrants(48, 16), (Q{Seen(kBlue), Seen(kRed), Seen(kWhite), Seen(kGreen)})) << "rotated";
    for (int x : {64, 80, 96, 112}) EXPECT_EQ(Quadrants(x, 16), (Q{0, 0, 0, 0})) << x;
}

TEST_F(TilemapDrawTest, OnlyTheVisibleWindowIsVisitedAndReserved) {
    Fill(100, 100, 2);
    // Pending vertices are counted from here, so the check below sees just what this draw adds.
    const int before = PendingCount();
    Tilemap_Draw({0, 0, 320, 240}, &layer_, &map_, 0, 0, 0);
    // Columns 0..20 (trunc(336 / 16) = 21) and rows 0..15.
    EXPECT_EQ(Log().reserved, std::vector<int>{21 * 16 * 6});
    EXPECT_TRUE(Log().givenBack.empty());
    EXPECT_EQ(PendingCount() - before, 21 * 16 * 6);
    Graphics_ResetBatch();

    // A null layer selects the way draw_tilemap draws: x, y and depth then come from the arguments
    // instead of the layer and g_GraphicsDepth.
    struct Case {
        const char* what;
        const CLayer* layer;
        float layer_x, x, y, depth;
        float first_x, first_z;
        int columns;
    };
    // With the layer, 236 / 16 truncates to 14 columns, and the passed depth of 3 is ignored: z
    // stays 0. Without it, x = -40 puts two whole columns left of the view, so drawing starts with
    // column 2 at -40 + 32 = -8; the end is trunc((320 + 40 + 16) / 16) = 23, leaving 21 columns.
    const Case cases[] = {
        {"layer x offset 100", &layer_, 100, 0, 0, 3, 100, 0, 14},  // trunc((320 - 100 + 16) / 16)
        {"draw_tilemap's own origin and depth", nullptr, 0, -40, 0, 7, -8, 7, 23 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log() = BatchLog{};
        layer_.m_xoffset = c.layer_x;
        Tilemap_Draw({0, 0, 320, 240}, c.layer, &map_, c.x, c.y, c.depth);
        ASSERT_EQ(Log().reserved.size(), 1u);
        EXPECT_EQ(Log().reserved[0], c.columns * 16 * 6);
        EXPECT_FLOAT_EQ(Pending()[0].x, c.first_x);
        EXPECT_FLOAT_EQ(Pending()[0].z, c.first_z);
        // Empties the batch so that the next case finds its first vertex at Pending()[0].
        Graphics_ResetBatch();
    }
}

TEST_F(TilemapDrawTest, OneReservationHoldsAtMost2730Tiles) {
    // 200 x 20 is 4000 tiles and the view below shows the whole map, so the draw needs a second
    // reservation for the remaining 1270.
    Fill(200, 20, 2);
    Tilemap_Draw({0, 0, 3200, 320}, &layer_, &map_, 0, 0, 0);
    EXPECT_EQ(Log().reserved, (std::vector<int>{2730 * 6, (4000 - 2730) * 6}));
    EXPECT_TRUE(Log().givenBack.empty());
    Graphics_ResetBatch();

    // A refused reservation stops the map and gives back nothing.
    Log() = BatchLog{};
    Log().refuse = true;
    Tilemap_Draw(kWindow, &layer_, &map_, 0, 0, 0);
    EXPECT_EQ(Log().reserved.size(), 1u);
    EXPECT_TRUE(Log().givenBack.empty());
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(TilemapDrawTest, MasksFramesAndBadTilesetsDecideWhatIsDrawn) {
    // Sixteen cells of tile 1 give 16 * 6 = 96 vertices when drawn, and none when a case rules
    // them out.
    Fill(4, 4, 1);
    struct Case {
        const char* what;
        float animation;
        uint32_t mask, global_mask;
        int tile_width, columns;
        int vertices;
        float first_u;  // of the first vertex when something is drawn
    };
    // The animation time is cut to a whole frame: 0.9 is frame 0 and 1.7 is frame 1. Frame 2 of a
    // two-frame tile draws nothing; it does not wrap here as it does in draw_tile. Both masks are
    // applied to the cell, so a 0 in either turns it into tile 0. A tile width or column count of
    // 0 must end the draw before anything divides by it.
    const Case cases[] = {
        {"frame 0", 0.9f, TileData::kDefaultMask, TileData::kDefaultMask, 16, 2, 96, 0.5f},
        {"frame 1 (cell 1)", 1.7f, TileData::kDefaultMask, TileData::kDefaultMask, 16, 2, 96, 0.5f},
        {"frame past the tile's frames", 2.5f, TileData::kDefaultMask, TileData::kDefaultMask, 16, 2, 0, 0},
        {"negative frame", -1.5f, TileData::kDefaultMask, TileData::kDefaultMask, 16, 2, 0, 0},
        {"mask 0", 0, 0, TileData::kDefaultMask, 16, 2, 0, 0},
        {"global mask 0", 0, TileData::kDefaultMask, 0, 16, 2, 0, 0},
        {"tile width 0", 0, TileData::kDefaultMask, TileData::kDefaultMask, 0, 2, 0, 0},
        {"no columns", 0, TileData::kDefaultMask, TileData::kDefaultMask, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map_.m_animationTime = c.animation;
        map_.m_tiledataMask = c.mask;
        g_TilemapGlobalMask = c.global_mask;
        Tileset()->m_tileWidth = c.tile_width;
        Tileset()->m_tileColumns = c.columns;
        Graphics_ResetBatch();
        Tilemap_Draw(kWindow, &layer_, &map_, 0, 0, 0);
        EXPECT_EQ(PendingCount(), c.vertices);
        // Pending()[0] holds a vertex of this draw just when something was written.
        if (c.vertices) {
            EXPECT_FLOAT_EQ(Pending()[0].u, c.first_u);
        }
    }
    // Frame 1 of tile 1 is cell 1 (u from 0.5, v from 0); frame 0 is cell 3 (v from 0.5).
    map_.m_animationTime = 1;
    // The last case left the column count at 0, so the tileset has to be made drawable again. The
    // v coordinate is checked here because cells 1 and 3 share the right column: their u is 0.5
    // alike, and v alone tells the frames apart.
    Tileset()->m_tileWidth = 16;
    Tileset()->m_tileColumns = 2;
    g_TilemapGlobalMask = TileData::kDefaultMask;
    map_.m_tiledataMask = TileData::kDefaultMask;
    Graphics_ResetBatch();
    Tilemap_Draw(kWindow, &layer_, &map_, 0, 0, 0);
    ASSERT_GT(PendingCount(), 0);
    EXPECT_FLOAT_EQ(Pending()[0].v, 0.0f);
    // No background has this index, so the map finds no tileset and the draw must end without
    // touching the batch.
    map_.m_backgroundIndex = tileset_ + 10;
    Graphics_ResetBatch();
    Tilemap_Draw(kWindow, &layer_, &map_, 0, 0, 0);
    EXPECT_EQ(PendingCount(), 0) << "no tileset";
}

TEST_F(TilemapDrawTest, TextureParametersFollowTheImage) {
    CBackground* b = Tileset();
    // The border lies on both sides of a tile, so a step is twice the border plus the tile: (2 * 1
    // + 8) / 32 = 0.3125 across and (2 * 2 + 8) / 32 = 0.375 down. The first tile starts one
    // border in, at 1/32 and 2/32.
    b->m_tileWidth = b->m_tileHeight = 8;
    b->m_outputBorderX = 1;
    b->m_outputBorderY = 2;
    TilesetTextureParams p = Tileset_GetTextureParams(b);
    ASSERT_NE(p.texture, nullptr);
    EXPECT_TRUE(p.direct);
    EXPECT_FLOAT_EQ(p.tileWidth, 8.0f / 32);
    EXPECT_FLOAT_EQ(p.firstLeftU, 1.0f / 32);
    EXPECT_FLOAT_EQ(p.firstTopV, 2.0f / 32);
    EXPECT_FLOAT_EQ(p.columnStep, 2.0f / 32 + 8.0f / 32);
    EXPECT_FLOAT_EQ(p.rowStep, 4.0f / 32 + 8.0f / 32);
    EXPECT_FLOAT_EQ(p.scaleX, 1);

    const float tu = Texture_GetEntry(b->m_textureId)->texelWidth;
    const int16_t page = static_cast<int16_t>(b->m_textureId);
    // direct tells whether tiles can be cut from the texture by coordinates alone. Where it is
    // false the coordinate columns hold 0 and are not compared, and where there is no texture
    // nothing else is compared.
    struct Case {
        const char* what;
        TPageEntry entry;
        bool texture, direct;
        float scale_x, scale_y, first_u, tile_w, column_step;
    };
    // An entry holding 32 texels for 16 image pixels has scale 2, and border and tile grow with
    // it: the first tile starts at 4 + 1 * 2 = 6 texels, a tile is 8 * 2 = 16 wide and the step is
    // 2 * 2 + 16 = 20. A trimmed entry still yields a texture and scales, but not the direct path.
    const Case cases[] = {
        {"untrimmed",
         {4, 8, 16, 16, 0, 0, 16, 16, 16, 16, page},
         true,
         true,
         1,
         1,
         4 * tu + tu,
         8 * tu,
         2 * tu + 8 * tu},
        {"untrimmed at twice the texels",
         {4, 8, 32, 16, 0, 0, 16, 16, 16, 16, page},
         true,
         true,
         2,
         1,
         4 * tu + 2 * tu,
         16 * tu,
         4 * tu + 16 * tu},
        {"trimmed", {4, 8, 12, 16, 2, 0, 12, 16, 16, 32, page}, true, false, 12.0f / 16, 16.0f / 32, 0, 0, 0},
        {"crop width 0", {4, 8, 16, 16, 0, 0, 0, 16, 16, 16, page}, false, false, 1, 1, 0, 0, 0},
        {"page texture missing", {4, 8, 16, 16, 0, 0, 16, 16, 16, 16, 999}, false, false, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // m_entry needs a non-const object, hence the copy. It lives for one pass of the loop, so
        // the pointer is cleared right after the call.
        TPageEntry entry = c.entry;
        b->m_entry = &entry;
        p = Tileset_GetTextureParams(b);
        b->m_entry = nullptr;
        EXPECT_EQ(p.texture != nullptr, c.texture);
        if (!c.texture) continue;
        EXPECT_EQ(p.direct, c.direct);
        EXPECT_FLOAT_EQ(p.scaleX, c.scale_x);
        EXPECT_FLOAT_EQ(p.scaleY, c.scale_y);
        if (!c.direct) continue;
        EXPECT_FLOAT_EQ(p.firstLeftU, c.first_u);
        EXPECT_FLOAT_EQ(p.tileWidth, c.tile_w);
        EXPECT_FLOAT_EQ(p.columnStep, c.column_step);
    }
    // A background that was given no texture must yield a null one, not a failed lookup.
    const int32_t bare = Background_AddForTest(32, 32);
    EXPECT_EQ(Tileset_GetTextureParams(Background_Data(bare)).texture, nullptr) << "no texture";
}

TEST_F(TilemapDrawTest, TrimmedTilesetsDrawEachCellWhole) {
    // A trimmed entry over the tileset's texture at half height: every cell goes through the
    // background's general draw, scaled back by 1 / s.
    TPageEntry entry = {0, 0, 32, 32, 0, 0, 32, 32, 32, 64, static_cast<int16_t>(Tileset()->m_textureId)};
    // The entry has 32 rows for an image height of 64, which makes the vertical scale 0.5 and
    // rules out the direct path; the assertion makes sure the test exercises the other one.
    Tileset()->m_entry = &entry;
    ASSERT_FALSE(Tileset_GetTextureParams(Tileset()).direct);
    // Cell 1 (yellow) plain, rotated, and mirrored and flipped and rotated, one grid square apart.
    SetCells(6, 1, {2, 0, 0x40000002u, 0, 0x70000002u, 0});
    layer_.m_xoffset = 32;
    layer_.m_yoffset = 32;
    Graphics_Clear(0, 0, 1, 1.0f);
    // No view test on this path: a view that shows none of the cells still draws them.
    Tilemap_Draw({0, 0, 1, 1}, &layer_, &map_, 0, 0, 0);
    EXPECT_TRUE(Log().reserved.empty()) << "the batch is filled by the general draw";
    Graphics_FlushBatch();
    // The entry is a local of this test, so the tileset must let go of it before the test returns.
    Tileset()->m_entry = nullptr;
    for (int column : {0, 2, 4}) {
        // For column 2 the square starts at x = 64. Probes two pixels inside opposite corners show
        // that it is filled; those at y 28 and 52 lie four pixels or more outside the rows 32 to
        // 47.
        const int x = 32 + 16 * column;
        SCOPED_TRACE(column);
        EXPECT_EQ(Pixel(x + 8, 40), Seen(kYellow)) << "inside its grid square";
        EXPECT_EQ(Pixel(x + 2, 34), Seen(kYellow));
        EXPECT_EQ(Pixel(x + 14, 46), Seen(kYellow));
        EXPECT_EQ(Pixel(x + 8, 28), 0u) << "nothing above";
        EXPECT_EQ(Pixel(x + 8, 52), 0u) << "nothing below";
        EXPECT_EQ(Pixel(x + 24, 40), 0u) << "nothing in the empty square after";
    }
}

// The background and tile sprite's frames: 32 x 32, each a left and a right half of colours of its
// own, so the frame, the position, the scale and the tiling read back from the window.
constexpr uint32_t kMagenta = 0xFFFF00FFu, kGrey = 0xFF808080u;
// Indexed by frame: frame 2 is white on the left and yellow on the right.
constexpr uint32_t kLeftHalf[4] = {kRed, kBlue, kWhite, kMagenta};
constexpr uint32_t kRightHalf[4] = {kGreen, kCyan, kYellow, kGrey};

// 0xBBGGRR `texel` tinted by `blend` at `alpha` over black, as the window reads it.
uint32_t Tinted(uint32_t texel, uint32_t blend, float alpha) {
    // Works channel by channel. For a white texel, blend 0x80FFC0 and alpha 0.5, red is 192 * 0.5
    // = 96, green 127.5 rounded to 128 and blue 64, giving 0x408060.
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const float t = static_cast<float>((texel >> shift) & 0xFF),
                    b = static_cast<float>((blend >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(t * b / 255.0f * alpha)) << shift;
    }
    return out;
}
// Each channel within 2 of the expected.
::testing::AssertionResult CloseTo(uint32_t seen, uint32_t expected) {
    // The channels are subtracted as signed ints, so a darker pixel gives a small negative
    // difference instead of wrapping. The tolerance covers rounding on the GPU: 127.5 may come
    // back as 127 or 128.
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((seen >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
        if (d < -2 || d > 2)
            return ::testing::AssertionFailure()
                   << std::hex << "seen 0x" << seen << ", expected 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// Adds a four-frame sprite, a current room and a background element to the tileset fixture. The
// elements find the sprite by index, and changes a test makes to sprite_ take effect on the next
// draw.
class LayerElementDrawTest : public TilemapDrawTest {
protected:
    void SetUp() override {
        TilemapDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Sprite_ClearForTest();
        // One texture for each frame, so the colours in the window identify the frame that was
        // drawn.
        for (int i = 0; i < 4; ++i)
            sprite_.m_textures.push_back(
                MakeTexture(32, 32, [i](int x, int) { return x < 16 ? kLeftHalf[i] : kRightHalf[i]; }));
        sprite_.m_frameCount = 4;
        sprite_.m_width = sprite_.m_height = 32;
        // The origin is deliberately not 0: a background draw that applied it would land 10 pixels
        // left and 20 up, and the probes would notice.
        sprite_.m_xOrigin = 10;
        sprite_.m_yOrigin = 20;
        spriteIndex_ = Sprite_AddForTest(&sprite_);
        // Stretched backgrounds take their size from Run_Room, a global, so the former room is
        // kept for TearDown to put back.
        savedRoom_ = Run_Room;
        room_.m_width = 128;  // four and three times the sprite
        room_.m_height = 96;
        Run_Room = &room_;
        // The element points at the fixture's own data_ member, which it must not go on using
        // after the test; TearDown clears the pointer.
        element_.m_pBackground = &data_;
        data_.spriteIndex = spriteIndex_;
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    void TearDown() override {
        element_.m_pBackground = nullptr;
        Run_Room = savedRoom_;
        // The sprite is taken out of the registry before its textures are freed, so no registered
        // sprite refers to freed textures.
        Sprite_ClearForTest();
        sprite_.FreeTextures();
        TilemapDrawTest::TearDown();
    }

    CSprite sprite_;
    int32_t spriteIndex_ = -1;
    CRoom room_;
    CRoom* savedRoom_ = nullptr;
    CLayerBackgroundData data_;
    CLayerBackgroundElement element_;
};

TEST_F(LayerElementDrawTest, StretchedBackgroundsTileAtTheRoomOverSpriteScale) {
    layer_.m_xoffset = 5;
    layer_.m_yoffset = 6;
    data_.stretch = true;
    data_.htiled = true;
    // The image index is cut to a whole frame, so 2.7 shows frame 2 and does not round up to 3.
    data_.imageIndex = 2.7f;
    data_.blend = 0x80FFC0;
    data_.alpha = 0.5f;
    Layer_DrawBackgroundElement({1, 2, 101, 102}, &layer_, &element_);
    Graphics_FlushBatch();
    // Drawing with origin 0 changes the shared sprite for a moment. If it were not put back, later
    // draws of the sprite would be misplaced.
    EXPECT_EQ(sprite_.m_xOrigin, 10) << "restored";
    EXPECT_EQ(sprite_.m_yOrigin, 20);
    // Frame 2 at 4 x 3 from the layer offset, its origin taken as 0: 128 x 96 copies at x = -123,
    // 5 (the area ends before the next at 133), one row from y = 6.
    const uint32_t left = Tinted(Seen(kLeftHalf[2]), 0x80FFC0, 0.5f);
    const uint32_t right = Tinted(Seen(kRightHalf[2]), 0x80FFC0, 0.5f);
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    };
    // The copy at the offset covers x 5 to 132 with its halves meeting at 69, and y 6 to 101. The
    // probes sit within a few pixels of those borders, so a wrong scale or offset moves one of
    // them onto another colour.
    for (const Probe& p : {Probe{6, 7, left, "top-left of the copy at the offset"},
                           Probe{67, 100, left, "end of its left half"},
                           Probe{70, 7, right, "its right half"}, Probe{131, 100, right, "its bottom-right"},
                           Probe{3, 50, right, "the copy before"}, Probe{135, 50, 0, "no copy past the area"},
                           Probe{50, 4, 0, "nothing above"}, Probe{50, 103, 0, "not tiled down"}}) {
        EXPECT_TRUE(CloseTo(Pixel(p.x, p.y), p.expected)) << p.what;
    }

    struct Case {
        const char* what;
        int32_t sprite_w, sprite_h;
        bool stretch;
        float xscale, yscale;
    };
    // These scales of the element count when it is not stretched, and also on an axis where the
    // sprite's size is 0, since room size over 0 has no usable value. The other axis still
    // stretches: 96 / 32 = 3 down, or 128 / 32 = 4 across.
    data_.xscale = 1.5f;
    data_.yscale = 0.5f;
    data_.blend = 0xFFFFFF;
    data_.alpha = 1;
    for (const Case& k : {Case{"not stretched", 32, 32, false, 1.5f, 0.5f},
                          Case{"sprite without width", 0, 32, true, 1.5f, 3},
                          Case{"sprite without height", 32, 0, true, 4, 0.5f}}) {
        SCOPED_TRACE(k.what);
        sprite_.m_width = k.sprite_w;
        sprite_.m_height = k.sprite_h;
        data_.stretch = k.stretch;
        Graphics_Clear(0, 0, 1, 1.0f);
        Layer_DrawBackgroundElement(kWindow, &layer_, &element_);
        Graphics_FlushBatch();
        // The left half ends 16 * xscale and the row 32 * yscale from the offset.
        const int half_end = 5 + static_cast<int>(16 * k.xscale),
                  row_end = 6 + static_cast<int>(32 * k.yscale);
        // In the unstretched case the left half ends at 5 + 24 = 29 and the row at 6 + 16 = 22, so
        // x 27 is white, x 30 yellow, y 20 drawn and y 23 black.
        EXPECT_EQ(Pixel(half_end - 2, 7), Seen(kLeftHalf[2]));
        EXPECT_EQ(Pixel(half_end + 1, 7), Seen(kRightHalf[2]));
        EXPECT_EQ(Pixel(7, row_end - 2), Seen(kLeftHalf[2]));
        EXPECT_EQ(Pixel(7, row_end + 1), 0u);
    }
    Graphics_Clear(0, 0, 1, 1.0f);
    data_.visible = false;
    Layer_DrawBackgroundElement(kWindow, &layer_, &element_);
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(7, 7), 0u) << "invisible";
}

TEST_F(LayerElementDrawTest, ABackgroundWithoutASpriteFillsTheTarget) {
    data_.spriteIndex = -1;
    data_.blend = 0xFF0000;  // blue
    data_.alpha = 0.5f;
    // An identity matrix with a shift of 40 in x. If the fill used it, the left edge of the target
    // would stay black and the pixel at (0, 0) would show that.
    Matrix4x4 world = {};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1;
    world.m[3][0] = 40;  // a translation the fill must not use and must restore
    Graphics_SetMatrix(kMatrixWorld, &world);
    Matrix4x4 view_before, projection_before;
    Graphics_GetMatrix(kMatrixView, &view_before);
    Graphics_GetMatrix(kMatrixProjection, &projection_before);
    GPU_SetCulling(true);
    // Anything still pending is sent first, so a rise in batchCount below can come from the fill
    // alone.
    Graphics_FlushBatch();
    Graphics_Clear(0, 0, 1, 1.0f);
    const int flushed = g_VertexBatch.batchCount;
    Layer_DrawBackgroundElement(kWindow, &layer_, &element_);
    // The fill has to be sent before the function returns, because by then the caller's matrices
    // and culling must be back in place.
    EXPECT_GT(g_VertexBatch.batchCount, flushed) << "drawn at once";
    EXPECT_EQ(PendingCount(), 0);
    // Two opposite corners and the middle show that the fill reaches the whole target. Blue at
    // half alpha over black is 127.5, so 0x7F or a neighbour is accepted, while green and red must
    // be exactly 0.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{128, 96}}) {
        const uint32_t p = Pixel(x, y);
        EXPECT_NEAR(static_cast<int>(p >> 16), 0x7F, 1) << x << "," << y;
        EXPECT_EQ(p & 0xFFFFu, 0u) << x << "," << y;
    }
    Matrix4x4 after;
    Graphics_GetMatrix(kMatrixWorld, &after);
    // The matrices are compared byte by byte: they have to be put back, not recomputed to
    // something close.
    EXPECT_EQ(std::memcmp(&after, &world, sizeof after), 0);
    Graphics_GetMatrix(kMatrixView, &after);
    EXPECT_EQ(std::memcmp(&after, &view_before, sizeof after), 0);
    Graphics_GetMatrix(kMatrixProjection, &after);
    EXPECT_EQ(std::memcmp(&after, &projection_before, sizeof after), 0);
    EXPECT_EQ(GPUState::GetRenderState(kRenderCullMode), 2u) << "culling back on";
    // Culling was switched on for this test and is global state, so it is switched off again.
    GPU_SetCulling(false);
}

TEST_F(LayerElementDrawTest, TilesDrawWhenTheirShiftedRectangleMeetsTheView) {
    layer_.m_xoffset = -100;
    struct Case {
        const char* what;
        float x, xscale, view_right;
        bool visible, sprite;
        bool drawn;
    };
    // With the offset of -100, x 300 becomes 200, inside the view. 350 becomes 250, and touching
    // the right edge still counts; 351 becomes 251 and does not. 380 becomes 280, but 16 pixels at
    // scale -2 reach back to 248, so the test must use the ordered edges of the rectangle.
    const Case cases[] = {
        {"shifted into the view", 300, 1, 250, true, true, true},
        {"touching the view's right edge", 350, 1, 250, true, true, true},
        {"just right of the view", 351, 1, 250, true, true, false},
        {"negative scale reaching back into it", 380, -2, 250, true, true, true},
        {"invisible", 300, 1, 250, false, true, false},
        {"sprite missing", 300, 1, 250, true, false, false},
    };
    // The newer tile elements and the legacy tile records go through different functions but must
    // give the same result for the same cases.
    for (bool element : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(element ? "tile element: " : "legacy tile: ") + c.what);
            Graphics_ResetBatch();
            const int32_t sprite = c.sprite ? spriteIndex_ : spriteIndex_ + 4;
            const ViewBounds view = {0, 0, c.view_right, 100};
            if (element) {
                CLayerTileElement tile;
                tile.m_visible = c.visible;
                tile.m_index = sprite;
                tile.m_x = c.x;
                tile.m_w = tile.m_h = 16;
                tile.m_xo = 16;
                tile.m_yo = 8;
                tile.m_xscale = c.xscale;
                tile.m_blend = 0x00FF00;
                tile.m_alpha = 0.5f;
                Layer_DrawTileElement(view, &layer_, &tile);
            } else {
                // The block is a local linked in as both first and last of the set. used = 1 makes
                // its first record the one the draw looks at, so it must be set along with the
                // record.
                OldTileBlock block;
                RoomTileRecord& t = block.tiles[0];
                t = RoomTileRecord{};
                t.x = c.x;
                t.backgroundIndex = sprite;
                t.left = 16;
                t.top = 8;
                t.width = t.height = 16;
                t.xScale = c.xscale;
                t.yScale = 1;
                t.blend = 0x00FF00;
                t.alpha = 0.5f;
                t.visible = c.visible;
                block.used = 1;
                CLayerOldTilemapElement set;
                set.m_blocksFirst = set.m_blocksLast = &block;
                Layer_DrawOldTilemapElement(view, &layer_, &set);
            }
            // One quad of frame 0's part (16, 8, 16, 16) at the shifted position, green at half alpha.
            ASSERT_EQ(PendingCount(), c.drawn ? 6 : 0);
            if (!c.drawn) continue;
            EXPECT_EQ(g_VertexBatch.texture, Texture_GetEntry(sprite_.m_textures[0])->texture);
            // With a negative scale right is less than left, here 248 against 280, so the expected
            // box below takes the smaller and larger of the two.
            const float left = c.x - 100, right = left + 16 * c.xscale;
            // Minimum and maximum start beyond any real value so that the first vertex replaces
            // them. Comparing the box makes the check independent of the order of the six
            // vertices.
            float box[4] = {1e9f, 1e9f, -1e9f, -1e9f}, uv[4] = {1e9f, 1e9f, -1e9f, -1e9f};
            for (int i = 0; i < 6; ++i) {
                const TexturedVertex& v = Pending()[i];
                box[0] = std::min(box[0], v.x), box[1] = std::min(box[1], v.y);
                box[2] = std::max(box[2], v.x), box[3] = std::max(box[3], v.y);
                uv[0] = std::min(uv[0], v.u), uv[1] = std::min(uv[1], v.v);
                uv[2] = std::max(uv[2], v.u), uv[3] = std::max(uv[3], v.v);
                // Alpha 0.5 becomes 127 = 0x7F, cut and not rounded, above the green blend colour.
                EXPECT_EQ(v.colour, 0x7F00FF00u) << i;
            }
            EXPECT_EQ(std::vector<float>(box, box + 4),
                      (std::vector<float>{std::min(left, right), 0, std::max(left, right), 16}));
            // The part starts at (16, 8) and is 16 x 16 within a 32 x 32 frame: u runs from 16/32
            // to 32/32 and v from 8/32 to 24/32. A negative scale mirrors the part but leaves its
            // range the same.
            EXPECT_EQ(std::vector<float>(uv, uv + 4), (std::vector<float>{0.5f, 0.25f, 1, 0.75f}));
        }
    }
}

// draw_tile and draw_tilemap called as compiled code calls them, over the fixture's tileset.
class TileBuiltinsDrawTest : public TilemapDrawTest {
protected:
    void SetUp() override {
        TilemapDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The table is emptied first so that it holds just what InitLayerFunctions registers.
        Builtin_ClearTable();
        InitLayerFunctions();
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    void TearDown() override {
        Builtin_ClearTable();
        // Tests here point Run_Room at rooms on their own stack, so the global must not keep that
        // address.
        Run_Room = nullptr;
        TilemapDrawTest::TearDown();
    }
    // The call's console output.
    std::string Call(const char* name, std::vector<double> values) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue> args;
        for (double v : values) args.push_back(RValue_Real(v));
        // Addresses are taken in a second pass, once args has its final size; growing the vector
        // could move its elements and leave the earlier pointers dangling.
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result = RValue_Undefined();
        WindowLog().clear();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), id, pointers.data());
        // The functions called through this helper leave -1 in the result. A built-in whose return
        // value matters has to be called directly instead.
        EXPECT_EQ(result.real, -1) << name;
        RValue_Free(&result);
        return WindowLog();
    }
};

TEST_F(TileBuiltinsDrawTest, DrawTileOnTheDirectPathUsesTheRawData) {
    g_GraphicsDepth = 12;
    g_TilemapGlobalMask = 0;  // not applied on this path
    struct Case {
        const char* what;
        double data, frame;
        int x;
        std::vector<uint32_t> seen;
    };
    using Q = std::vector<uint32_t>;
    const uint32_t y = Seen(kYellow);
    // Frames wrap by remainder: 3 % 2 is 1. The remainder of -1 stays -1, so the lookup reads word
    // 1 * 2 - 1 = 1, tile 0's last frame, which is cell 0 and draws nothing. Orientation bits
    // without a tile index are still an empty cell.
    const Case cases[] = {
        {"plain", 1, 0, 16, Q{Seen(kRed), Seen(kGreen), Seen(kBlue), Seen(kWhite)}},
        {"mirrored and flipped", double(0x30000001u), 0, 32,
         Q{Seen(kWhite), Seen(kBlue), Seen(kGreen), Seen(kRed)}},
        {"rotated a quarter turn clockwise", double(0x40000001u), 0, 48,
         Q{Seen(kBlue), Seen(kRed), Seen(kWhite), Seen(kGreen)}},
        {"frame 1", 1, 1, 64, Q{y, y, y, y}},
        {"frame 3 is frame 1", 1, 3, 80, Q{y, y, y, y}},
        {"frame -1 reads the previous tile's last frame: nothing", 1, -1, 96, Q{0, 0, 0, 0}},
        {"a tile whose frame is cell 0", 3, 0, 112, Q{0, 0, 0, 0}},
        {"an empty cell", double(0x70000000u), 0, 128, Q{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics_FlushBatch();
        // Vertices are looked up from this count on, so the check covers just the quad this call
        // adds.
        const int before = PendingCount();
        EXPECT_EQ(Call("draw_tile", {double(tileset_), c.data, c.frame, double(c.x), 16}), "");
        // A first quadrant of 0 marks the cases that draw nothing, since each drawn one starts
        // with a colour.
        const bool drawn = c.seen[0] != 0;
        ASSERT_EQ(PendingCount() - before, drawn ? 6 : 0);
        if (!drawn) continue;
        const TexturedVertex* v = Pending() + before;
        const float corners[6][2] = {{0, 0}, {16, 0}, {0, 16}, {0, 16}, {16, 0}, {16, 16}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, c.x + corners[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, 16 + corners[i][1]) << i;
            EXPECT_FLOAT_EQ(v[i].z, 12) << i;
            EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
        }
    }
    // Pixels are read after the loop, when the last quad has been sent too. The cases sit 16
    // pixels apart, so none covers another.
    Graphics_FlushBatch();
    for (const Case& c : cases) EXPECT_EQ(Quadrants(c.x, 16), c.seen) << c.what;
}

TEST_F(TileBuiltinsDrawTest, DrawTileRefusesWhatItCannotDraw) {
    struct Case {
        const char* what;
        double tileset, data;
        int32_t frames_per_tile, tile_count;
        uint32_t entry;  // written over the frame table's entry for tile 1, frame 0
        const char* console;
    };
    // The first three cases print a reason and the rest fail silently. Index 3 with a count of 3
    // is the first one refused. The image has 2 x 2 cells, so cell 4 is the first past its end,
    // and 0x80000000 is negative once read as a signed number. With no frames per tile there is
    // nothing to take the remainder by.
    const Case cases[] = {
        {"no such tileset", double(tileset_ + 9), 1, 2, 6, 3,
         "draw_tile() - couldn't find specified tilemap\n"},
        {"index at the tile count", double(tileset_), 3, 2, 3, 3,
         "draw_tile() - tile index outside tile set count\n"},
        {"the mask ignored in the count test", double(tileset_), double(0x7FFFFu), 2, 6, 3,
         "draw_tile() - tile index outside tile set count\n"},
        {"no frames per tile", double(tileset_), 1, 0, 6, 3, ""},
        {"a cell past the image", double(tileset_), 1, 2, 6, 4, ""},
        {"a negative cell", double(tileset_), 1, 2, 6, 0x80000000u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tileset()->m_framesPerTile = c.frames_per_tile;
        Tileset()->m_tileCount = c.tile_count;
        // Byte 8 is word 2, the entry of tile 1 at frame 0 with two frames per tile.
        LE_WriteU32(frames_.data() + 8, c.entry);
        EXPECT_EQ(Call("draw_tile", {c.tileset, c.data, 0, 10, 20}), c.console);
        EXPECT_EQ(PendingCount(), 0);
    }
    // The values from SetUp go back in, so the last check has a drawable tile and fails for its
    // four arguments alone; draw_tile takes five.
    Tileset()->m_framesPerTile = 2;
    Tileset()->m_tileCount = 6;
    LE_WriteU32(frames_.data() + 8, 3);
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("draw_tile", {double(tileset_), 1, 0, 0});
              }),
              "draw_tile() - wrong number of arguments");
}

TEST_F(TileBuiltinsDrawTest, DrawTileThroughTheBackgroundAppliesTheGlobalMask) {
    TPageEntry entry = {0, 0, 32, 32, 0, 0, 32, 32, 32, 64, static_cast<int16_t>(Tileset()->m_textureId)};
    Tileset()->m_entry = &entry;
    // Makes sure the calls below take the general route; on the direct one the global mask is not
    // applied and the last check would see a drawn tile.
    ASSERT_FALSE(Tileset_GetTextureParams(Tileset()).direct);
    // Tile 2 shows cell 1 (yellow), plain and rotated: the same square either way.
    Call("draw_tile", {double(tileset_), 2, 0, 32, 32});
    Call("draw_tile", {double(tileset_), double(0x40000002u), 0, 64, 32});
    // The mask is read when the tile is drawn, so it blanks the third tile and leaves the two
    // before it as they are.
    g_TilemapGlobalMask = 0;
    Call("draw_tile", {double(tileset_), 2, 0, 96, 32});
    Graphics_FlushBatch();
    Tileset()->m_entry = nullptr;
    const uint32_t y = Seen(kYellow);
    using Q = std::vector<uint32_t>;
    EXPECT_EQ(Quadrants(32, 32), (Q{y, y, y, y}));
    EXPECT_EQ(Quadrants(64, 32), (Q{y, y, y, y}));
    EXPECT_EQ(Quadrants(96, 32), (Q{0, 0, 0, 0})) << "a global mask of 0 draws nothing here";
}

TEST_F(TileBuiltinsDrawTest, DrawTilemapPlacesTheGridAtTheGivenCorner) {
    CRoom room;
    // draw_tilemap looks the id up in the current room, so the room has to be current before the
    // call.
    Run_Room = &room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "Tiles");
    CLayerTilemapElement* map = CLayerManager::NewTilemapElement();
    map->m_backgroundIndex = tileset_;
    // The map's position here and the layer offset below are set so that using either would move
    // the first vertex away from 0.
    map->m_x = map->m_y = 100;
    const uint32_t cells[] = {1, 2};
    // The map points at the local array, which the draw just reads; the cast is needed because the
    // field is not const.
    map->m_pTiles = const_cast<uint32_t*>(cells);
    map->m_mapWidth = 2;
    map->m_mapHeight = 1;
    const int32_t id = CLayerManager::AddElement(&room, layer, map, false);
    layer->m_xoffset = 50;
    g_GraphicsDepth = 5;
    EXPECT_EQ(Call("draw_tilemap", {double(id), 0, 0}), "");
    ASSERT_EQ(PendingCount(), 12);
    EXPECT_FLOAT_EQ(Pending()[0].x, 0) << "neither the map's position nor the layer offset";
    EXPECT_FLOAT_EQ(Pending()[0].y, 0);
    EXPECT_FLOAT_EQ(Pending()[0].z, 5);
    Graphics_FlushBatch();
    using Q = std::vector<uint32_t>;
    EXPECT_EQ(Quadrants(0, 0), (Q{Seen(kRed), Seen(kGreen), Seen(kBlue), Seen(kWhite)}));

    EXPECT_EQ(Call("draw_tilemap", {double(id + 40), 0, 0}),
              "draw_tilemap() - couldn't find specified tilemap\n");
    // Without cells the element is still found, so this is a script error and not the console line
    // for an unknown id. It also leaves the element without a pointer to the local array when the
    // layers are cleaned up.
    map->m_pTiles = nullptr;
    EXPECT_EQ(ScriptErrorOf([&] {
                  Call("draw_tilemap", {double(id), 0, 0});
              }),
              "draw_tilemap() - tilemap element corrupted");
    // The layers go before the local room does, and the element added to them goes along.
    CLayerManager::CleanRoomLayers(&room);
}

TEST_F(TileBuiltinsDrawTest, ABackgroundElementDrawsInTheColourScriptsBlendIt) {
    CRoom room;
    Run_Room = &room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "Background");
    // No sprite: the element fills the target with its colour.
    int32_t create = -1;
    // Called directly rather than through Call, which expects -1 and drops the result; here the
    // result is the new element's id, needed for the calls that follow.
    ASSERT_TRUE(Builtin_FindId("layer_background_create", &create));
    RValue args[2] = {RValue_Real(layer->m_id), RValue_Real(-1)};
    RValue* pointers[] = {&args[0], &args[1]};
    RValue id = RValue_Undefined();
    Builtin_Call(nullptr, nullptr, id, 2, create, pointers);
    ASSERT_GE(id.real, 0);
    // Scripts pass colours as 0xBBGGRR, the same order the window reads back, so blue is 0xFF0000
    // on both sides and red and blue must not be swapped on the way.
    Call("layer_background_blend", {id.real, double(kBlue & 0xFFFFFFu)});
    const auto* element = static_cast<CLayerBackgroundElement*>(
        CLayerManager::GetElementFromID(&room, int32_t(id.real), nullptr));
    ASSERT_NE(element, nullptr);
    Layer_DrawBackgroundElement(kWindow, layer, element);
    // No flush is needed before reading: a background without a sprite is sent to the target
    // during the draw call itself.
    EXPECT_EQ(Pixel(10, 10), Seen(kBlue));
    EXPECT_EQ(Pixel(200, 150), Seen(kBlue));
    CLayerManager::CleanRoomLayers(&room);
}

}  // namespace
