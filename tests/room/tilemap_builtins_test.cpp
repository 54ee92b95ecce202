// The tilemap built-ins on tilesets and tilemap layers written with the pack writers.
#include <cmath>
#include <cstring>
#include <limits>

#include "room/layer_builtins_fixture.h"

namespace {

using namespace layer_builtins_test;

// Tests act on tilemaps through the script built-ins by name: Create makes one on layer 10, Cells
// reads its grid back, and the base fixture's Real, Call, ConsoleOf and ErrorOf run single calls.
// After a call made through ConsoleOf, result_ still holds the value it returned, which several
// tests check next.
class TilemapBuiltinsTest : public LayerBuiltinsTest {
protected:
    // Tilesets 0 (3 tiles) and 1 (4 tiles) of 16 x 16 tiles; layers Plain (10), an unnamed one
    // (11), Tiles_1 (20) holding a 3 x 2 tilemap of tileset 1 from the game data, and Assets (30)
    // with a sprite.
    void SetUp() override {
        LayerBuiltinsTest::SetUp();
        pack::LayerRecord tiles = Layer("Tiles_1", 20, 30, 4);
        tiles.tileset = 1;
        tiles.map_width = 3;
        tiles.map_height = 2;
        // Cells are stored row by row, so the 3 x 2 map reads 1, 2, 3 in row 0 and 3, 2, 1 in row
        // 1.
        tiles.cells = {1, 2, 3, 3, 2, 1};
        pack::LayerRecord assets = Layer("Assets", 30, 40, 3);
        // One default sprite record gives the layer an element that is no tilemap; tests pass its
        // id where a tilemap id is expected.
        assets.sprites.resize(1);
        Load({LayerRoom("rGame", {Layer("Plain", 10, 10), Layer("", 11, 20), tiles, assets})},
             {Tileset("three", 3), Tileset("four", 4)});
    }
    // Returns the new element's id. The layer is fixed at Plain (10) and y at 0, so a test that
    // needs another layer, or the error of a refused size, calls the built-in itself.
    double Create(int32_t tileset, int32_t width, int32_t height, double x = 0) {
        return Real("layer_tilemap_create", {N(10), N(x), N(0), N(tileset), N(width), N(height)});
    }
    // Takes the first element of the layer without looking at its type, which holds because the
    // game data puts just the tilemap there.
    int32_t GameDataTilemap() { return LayerNamed("Tiles_1")->m_elements.first->m_id; }
    // Reads row by row through tilemap_get, asking for the size anew on each call, so after a
    // resize the length of the result shows the new size as well. An id without a tilemap has
    // width -1, which leaves the vector empty.
    std::vector<double> Cells(double tm) {
        std::vector<double> out;
        const int32_t w = static_cast<int32_t>(Real("tilemap_get_width", {N(tm)}));
        const int32_t h = static_cast<int32_t>(Real("tilemap_get_height", {N(tm)}));
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) out.push_back(Real("tilemap_get", {N(tm), N(c), N(r)}));
        return out;
    }
};

TEST_F(TilemapBuiltinsTest, NewTilemapsAreEmptyAndTheMasksStartWithBit31Clear) {
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), 2147483647);
    const double tm = Create(0, 10, 5);
    ASSERT_GE(tm, 0);
    EXPECT_EQ(Cells(tm), std::vector<double>(50, 0));
    // Column 10 is one past the last of ten, and row -1 is before the first. Reads outside the
    // grid give -1, which keeps them apart from an empty cell's 0.
    EXPECT_EQ(Real("tilemap_get", {N(tm), N(10), N(0)}), -1);
    EXPECT_EQ(Real("tilemap_get", {N(tm), N(0), N(-1)}), -1);
    EXPECT_EQ(Real("tilemap_get_mask", {N(tm)}), 2147483647);
    EXPECT_EQ(Real("layer_get_element_type", {N(tm)}), eLayerElementType_Tilemap);
    // The layer may be given by name or by id, and the name matches without regard to case:
    // "plain" finds the layer loaded as "Plain".
    EXPECT_EQ(Real("layer_tilemap_exists", {S("plain"), N(tm)}), 1);
    EXPECT_EQ(Real("layer_tilemap_exists", {N(20), N(tm)}), 0) << "on another layer";
    // The sprite does sit on layer 30, so in the check below its type alone makes the answer 0.
    const int32_t sprite = LayerNamed("Assets")->m_elements.first->m_id;
    EXPECT_EQ(Real("layer_tilemap_exists", {N(30), N(sprite)}), 0) << "not a tilemap";
}

TEST_F(TilemapBuiltinsTest, StoresTestTheMaskedTileIndexAndKeepTheValue) {
    const double tm = Create(0, 3, 2);
    // The value is tile index 3 with bit 28 set. Tileset 0 has 3 tiles, so its valid indices end
    // at 2 and the store is refused; the bit is left out of the comparison.
    EXPECT_EQ(ConsoleOf("tilemap_set", {N(tm), N(0x10000003), N(2), N(1)}),
              "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(result_.Kind(), static_cast<uint32_t>(kValueBool));
    EXPECT_EQ(result_.real, 0);
    // Switching to the 4-tile tileset raises the limit for later stores: the same value now
    // passes, and it reads back with bit 28 still in place, as 0x10000003 = 268435459.
    Call("tilemap_tileset", {N(tm), N(1)});
    const RValue& stored = Call("tilemap_set", {N(tm), N(0x10000003), N(2), N(1)});
    EXPECT_EQ(stored.Kind(), static_cast<uint32_t>(kValueBool));
    EXPECT_EQ(stored.real, 1);
    EXPECT_EQ(Real("tilemap_get", {N(tm), N(2), N(1)}), 268435459);

    // The mask is applied to the value for the range test, not to what is stored. With mask 0 each
    // value tests as tile 0, yet 0x80000001 comes back whole and unsigned, as 2147483649.
    Call("tilemap_set_mask", {N(tm), N(0)});
    EXPECT_EQ(Real("tilemap_set", {N(tm), N(0x7FFFF), N(0), N(0)}), 1) << "mask 0 lets every value through";
    EXPECT_EQ(Real("tilemap_set", {N(tm), N(double(0x80000001u)), N(1), N(0)}), 1);
    EXPECT_EQ(Real("tilemap_get", {N(tm), N(1), N(0)}), 2147483649.0);
    // A mask with bit 31 set reads back as 4294967295 and not as -1, so masks are handled as
    // unsigned 32-bit values. It also leaves the next store's test to the global mask.
    Call("tilemap_set_mask", {N(tm), N(double(0xFFFFFFFFu))});
    EXPECT_EQ(Real("tilemap_get_mask", {N(tm)}), 4294967295.0);

    // The tilemap's mask and the global mask both apply. Here 7 & 0xFFFFFFFF & 3 = 3, which
    // tileset 1 accepts; without the global mask 7 would be past its 4 tiles.
    Call("tilemap_set_global_mask", {N(3)});
    EXPECT_EQ(Real("tilemap_set", {N(tm), N(7), N(0), N(1)}), 1) << "7 & 3 is below 4";
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), 3);

    // The map is 3 x 2, so these cells lie left of, right of and below the grid. Tile 1 is valid,
    // which leaves the position as the reason for the refusal, and that refusal prints nothing.
    for (auto cell : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, 2}})
        EXPECT_EQ(ConsoleOf("tilemap_set", {N(tm), N(1), N(cell.first), N(cell.second)}), "") << cell.first;
    EXPECT_EQ(result_.real, 0);
    // An index that names no tileset is accepted, kept and handed back by tilemap_get_tileset.
    Call("tilemap_tileset", {N(tm), N(99)});
    EXPECT_EQ(Real("tilemap_set", {N(tm), N(500), N(0), N(1)}), 1) << "no tileset, no test";
    EXPECT_EQ(Real("tilemap_get_tileset", {N(tm)}), 99);
}

TEST_F(TilemapBuiltinsTest, ClearingFillsEveryCellUnchecked) {
    const double tm = Create(0, 2, 2);
    // Tile 9 is past tileset 0's three tiles, and tilemap_set would refuse it; tilemap_clear
    // writes it into the whole grid without that test.
    Call("tilemap_clear", {N(tm), N(9)});
    EXPECT_EQ(Cells(tm), std::vector<double>(4, 9));
    // The fraction and the negative value come back unchanged, so a position is neither rounded to
    // whole pixels nor kept at or above 0.
    Call("tilemap_x", {N(tm), N(1.5)});
    Call("tilemap_y", {N(tm), N(-2)});
    EXPECT_EQ(Real("tilemap_get_x", {N(tm)}), 1.5);
    EXPECT_EQ(Real("tilemap_get_y", {N(tm)}), -2);
    EXPECT_EQ(Real("tilemap_get_tile_width", {N(tm)}), 16);
    EXPECT_EQ(Real("tilemap_get_tile_height", {N(tm)}), 16);
    EXPECT_EQ(Real("tilemap_get_frame", {N(tm)}), 0);
}

TEST_F(TilemapBuiltinsTest, ResizingKeepsTheCellsThatFit) {
    const double tm = Create(1, 3, 2);
    // Row 0 becomes 1, 2, 3 and row 1 becomes 2, 3. The 4 meant for the last cell is refused by
    // the 4-tile tileset, but that column is cut off by the next call.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) Call("tilemap_set", {N(tm), N(1 + c + r), N(c), N(r)});
    // Width 2 keeps 1, 2 and 2, 3. A resize must move cells by row and column, not by their place
    // in the array, or row 1 would start with the old 3. The added third row is filled with 0.
    Call("tilemap_set_width", {N(tm), N(2)});
    Call("tilemap_set_height", {N(tm), N(3)});
    EXPECT_EQ(Cells(tm), (std::vector<double>{1, 2, 2, 3, 0, 0}));
    // A width of 0 is raised to 1 instead of being refused, so column 0 survives as 1, 2, 0. A
    // negative width is an error, as the next check shows.
    Call("tilemap_set_width", {N(tm), N(0)});
    EXPECT_EQ(Real("tilemap_get_width", {N(tm)}), 1);
    EXPECT_EQ(Cells(tm), (std::vector<double>{1, 2, 0}));

    // The limit is on the number of cells, 1 << 24. At width 1, a height of (1 << 24) + 1 is one
    // cell over it.
    EXPECT_EQ(ErrorOf("tilemap_set_width", {N(tm), N(-1)}), "tilemap_set_width() - invalid tilemap size");
    EXPECT_EQ(ErrorOf("tilemap_set_height", {N(tm), N((1 << 24) + 1)}),
              "tilemap_set_height() - invalid tilemap size");
    EXPECT_EQ(Cells(tm), (std::vector<double>{1, 2, 0})) << "a refused resize keeps the grid";
    // These sizes need more than a test of the 32-bit product: 65536 x 65536 is 2^32, which wraps
    // to 0, -1 x -1 gives 1, and -1 x 0 gives 0. 4097 x 4097 is 16785409 cells, just over
    // 16777216.
    for (auto size : {std::pair{65536, 65536}, std::pair{-1, -1}, std::pair{-1, 0}, std::pair{4097, 4097}})
        EXPECT_EQ(ErrorOf("layer_tilemap_create", {N(10), N(0), N(0), N(1), N(size.first), N(size.second)}),
                  "layer_tilemap_create() - invalid tilemap size")
            << size.first << " x " << size.second;
    // 4096 x 4096 is exactly 1 << 24 cells, the largest count accepted.
    EXPECT_EQ(Real("tilemap_get_width", {N(Create(1, 4096, 4096))}), 4096);

    // A grid read from the game data is copied, never freed or written.
    const std::vector<uint8_t> before = bytes_;
    const int32_t map = GameDataTilemap();
    // The resize comes first, so the store after it goes to the enlarged copy: 1, 2, 3, 3, 2, 1
    // gains three zeros, and its first cell then becomes 0 while bytes_ stays equal to the
    // snapshot.
    Call("tilemap_set_height", {N(map), N(3)});
    Call("tilemap_set", {N(map), N(0), N(0), N(0)});
    EXPECT_EQ(Cells(map), (std::vector<double>{0, 2, 3, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(bytes_, before);
}

TEST_F(TilemapBuiltinsTest, PixelsMapToCellsInSinglePrecision) {
    Call("layer_x", {N(10), N(100)});
    // The layer offset 100 and the tilemap's own x of 8 add up, so four 16-pixel columns span x
    // 108 up to 172 and the rows span y 0 up to 64.
    const double tm = Create(1, 4, 4, 8);
    struct Case {
        double x, y;
        double column, row;
    };
    // Pixel 124 is (124 - 108) / 16 = column 1. 107.5 gives a small negative quotient that plain
    // truncation would turn into column 0, so it must be ruled out before that. 171.99 is still
    // column 3, and 172 is outside. If one coordinate misses, both built-ins answer -1, also for
    // NaN, infinity and values too large for an integer.
    const Case cases[] = {
        {124, 5, 1, 0},
        {107.5, 5, -1, -1},
        {124, 64, -1, -1},
        {108, 0, 0, 0},
        {171.99, 63.99, 3, 3},
        {172, 0, -1, -1},
        {std::nan(""), 5, -1, -1},
        {124, std::numeric_limits<double>::infinity(), -1, -1},
        {1e30, 1e30, -1, -1},
        {-1e30, 5, -1, -1},
    };
    for (const Case& c : cases) {
        run_test::Console().clear();
        EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {N(tm), N(c.x), N(c.y)}), c.column)
            << c.x << "," << c.y;
        EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {N(tm), N(c.x), N(c.y)}), c.row) << c.x << "," << c.y;
        EXPECT_EQ(run_test::Console(), "");
    }
    // Pixel (124, 20) falls in column 1, row 20 / 16 = 1. Pixel (127, 31) is the last one of that
    // same cell, so it reads the tile just stored.
    EXPECT_EQ(Real("tilemap_set_at_pixel", {N(tm), N(3), N(124), N(20)}), 1);
    EXPECT_EQ(Real("tilemap_get", {N(tm), N(1), N(1)}), 3);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {N(tm), N(127), N(31)}), 3);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {N(tm), N(std::nan("")), N(31)}), -1);
    EXPECT_EQ(Real("tilemap_set_at_pixel", {N(tm), N(3), N(1e30), N(20)}), 0);
    // Tile 4 is one past the tileset's last. The message says "count" where tilemap_set says
    // "size"; scripts' console output depends on the exact words.
    EXPECT_EQ(ConsoleOf("tilemap_set_at_pixel", {N(tm), N(4), N(124), N(20)}),
              "tilemap_set_at_pixel() - tile index outside tile set count\n");
    EXPECT_EQ(result_.real, 0);
}

TEST_F(TilemapBuiltinsTest, EveryReportKeepsItsOwnWords) {
    // Three kinds of bad target: a map of width 0 that has no cells, a map with cells whose
    // tileset 77 does not exist, and an id that no element has.
    const double empty = Create(1, 0, 3);
    const double lost = Create(77, 2, 2);
    const double missing = 999;
    // error is the expected script error and line the expected console text. A row fills in one of
    // them at most; with both empty the call must stay silent. Line breaks count too: some errors
    // end in one and others do not.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
        const char* line;
    };
    const Case cases[] = {
        {"tilemap_get", {N(empty), N(0), N(0)}, "tilemap_get() - tilemap element corrupted", ""},
        {"tilemap_get_at_pixel",
         {N(empty), N(0), N(0)},
         "tilemap_get_at_pixel() - tilemap element corrupted",
         ""},
        {"tilemap_get_cell_x_at_pixel",
         {N(empty), N(0), N(0)},
         "tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
         ""},
        {"tilemap_get_cell_y_at_pixel",
         {N(empty), N(0), N(0)},
         "tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
         ""},
        {"tilemap_set_at_pixel",
         {N(empty), N(1), N(0), N(0)},
         "tilemap_set_at_pixel() - tilemap element corrupted\n",
         ""},
        {"tilemap_clear", {N(empty), N(1)}, "tilemap_clear() - tilemap element corrupted", ""},
        {"tilemap_set",
         {N(empty), N(1), N(0), N(0)},
         "",
         "tilemap_set() - tilemap is 0 by 0, not setting anything\n"},
        {"tilemap_get_tile_width",
         {N(lost)},
         "tilemap_get_tile_width() - could not find tileset for this map",
         ""},
        {"tilemap_get_tile_height",
         {N(lost)},
         "tilemap_get_tile_height() - could not find tileset for this map",
         ""},
        {"tilemap_get_at_pixel",
         {N(lost), N(0), N(0)},
         "tilemap_get_at_pixel() - could not find tileset for this map",
         ""},
        {"tilemap_get_cell_x_at_pixel",
         {N(lost), N(0), N(0)},
         "tilemap_get_cell_x_at_pixel() - could not find tileset for this map",
         ""},
        {"tilemap_get_cell_y_at_pixel",
         {N(lost), N(0), N(0)},
         "tilemap_get_cell_y_at_pixel() - could not find tileset for this map",
         ""},
        {"tilemap_set_at_pixel",
         {N(lost), N(1), N(0), N(0)},
         "tilemap_set_at_pixel() - could not find tileset for this map\n",
         ""},
        {"layer_tilemap_create",
         {N(99), N(0), N(0), N(0), N(1), N(1)},
         "layer_tilemap_create() - could not find specified layer in current room\n",
         ""},
        {"tilemap_set",
         {N(missing), N(1), N(0), N(0)},
         "",
         "tilemap_set() - couldn't find specified tilemap\n"},
        {"tilemap_set_at_pixel",
         {N(missing), N(1), N(0), N(0)},
         "",
         "tilemap_set_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get", {N(missing), N(0), N(0)}, "", "tilemap_get() - couldn't find specified tilemap\n"},
        {"tilemap_get_at_pixel",
         {N(missing), N(0), N(0)},
         "",
         "tilemap_get_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_cell_x_at_pixel",
         {N(missing), N(0), N(0)},
         "",
         "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_cell_y_at_pixel",
         {N(missing), N(0), N(0)},
         "",
         "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_set_mask",
         {N(missing), N(0)},
         "",
         "tilemap_set_mask() - couldn't find specified tilemap\n"},
        {"tilemap_get_mask", {N(missing)}, "", "tilemap_get_mask() - couldn't find specified tilemap\n"},
        {"tilemap_get_frame", {N(missing)}, "", "tilemap_get_frame() - couldn't find specified tilemap\n"},
        {"layer_tilemap_get_id", {N(99)}, "", "layer_tilemap_get_id() - specified tilemap not found\n"},
        {"layer_tilemap_exists", {N(99), N(0)}, "", "layer_tilemap_exists() - specified tilemap not found\n"},
        {"tilemap_tileset", {N(missing), N(0)}, "", ""},
        {"tilemap_get_width", {N(missing)}, "", ""},
        {"tilemap_clear", {N(missing), N(0)}, "", ""},
        {"tilemap_set_width", {N(missing), N(3)}, "", ""},
        // A sprite element is no tilemap.
        {"tilemap_get_width", {N(LayerNamed("Assets")->m_elements.first->m_id)}, "", ""},
    };
    // The console is cleared first because its text accumulates, and a line from the row before
    // would otherwise fail this one.
    for (const Case& c : cases) {
        run_test::Console().clear();
        EXPECT_EQ(ErrorOf(c.name, c.args), c.error) << c.name;
        EXPECT_EQ(run_test::Console(), c.line) << c.name;
    }
    EXPECT_EQ(Real("tilemap_get_width", {N(empty)}), 0);
    EXPECT_EQ(Real("tilemap_get_width", {N(missing)}), -1);
}

TEST_F(TilemapBuiltinsTest, ALayersTilemapIsTheElementNamedLikeIt) {
    // Upper case finds the layer Tiles_1, whose game-data tilemap carries the layer's name. The
    // tilemap added to Plain below has none, so the lookup on that layer gives -1 although a
    // tilemap is there.
    EXPECT_EQ(Real("layer_tilemap_get_id", {S("TILES_1")}), GameDataTilemap());
    EXPECT_EQ(ConsoleOf("layer_tilemap_get_id", {N(11)}), "") << "an unnamed layer";
    EXPECT_EQ(result_.real, -1);
    Create(1, 1, 1);
    EXPECT_EQ(Real("layer_tilemap_get_id", {S("Plain")}), -1) << "the created tilemap has no name";
    EXPECT_EQ(Cells(GameDataTilemap()), (std::vector<double>{1, 2, 3, 3, 2, 1}));
}

TEST_F(TilemapBuiltinsTest, DestroyRemovesAnyElementAndAnEmptiedDynamicLayer) {
    CLayer* assets = LayerNamed("Assets");
    // The built-in removes the element with this id whatever its type. The layer came with the
    // room, so it stays, with a count of 0.
    Call("layer_tilemap_destroy", {N(assets->m_elements.first->m_id)});
    EXPECT_EQ(assets->m_elements.count, 0) << "a sprite element goes too";

    // A layer made at run time is treated differently: when its last element goes, the layer goes
    // with it, so it can no longer be found by id.
    const int32_t dynamic = CLayerManager::AddDynamicLayer(&room_, 5)->m_id;
    const double tm = Real("layer_tilemap_create", {N(dynamic), N(0), N(0), N(1), N(2), N(2)});
    Call("layer_tilemap_destroy", {N(tm)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic), nullptr);
    EXPECT_EQ(ConsoleOf("tilemap_get", {N(tm), N(0), N(0)}),
              "tilemap_get() - couldn't find specified tilemap\n");

    // Plain had no elements, so its first one now is the element that binds this instance.
    // Destroying it must clear the instance's on-layer flag without marking the instance deleted.
    CInstance* a = room_.CreateInstanceLayer(LayerNamed("Plain"), 0, 0, 0);
    Call("layer_tilemap_destroy", {N(LayerNamed("Plain")->m_elements.first->m_id)});
    EXPECT_FALSE(a->m_instanceFlags & kInstanceDeleted) << "the instance only leaves the layer";
    EXPECT_FALSE(a->m_instanceFlags & kInstanceOnLayer);
}

}  // namespace
