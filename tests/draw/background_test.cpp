// The background table read from "BGND" chunks made by the pack writer: both layouts, empty ids,
// name lookups, the lifecycle through the loader, and every offset and count of a bad chunk.
#include "draw/background.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/path_text.h"
#include "gfx/texture_table.h"
#include "pack/background_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "support/test_support.h"

namespace {

// Build writes one fixed file in SetUp; tests may patch bytes_ and set GameDataV2 before Load,
// which reads the table from whatever those two hold.
class BackgroundLoadTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override {
        Background_Init();
        // The flag is a global that several tests turn on, so it is put back before the next
        // fixture runs.
        GameDataV2 = false;
    }

    // Page entries 0 (16 x 16) and 1 (32 x 8 untrimmed) on one PNG page; five backgrounds:
    // a version-2 tileset, an empty id, a version-1 record, one without an entry and a repeat of
    // the first name.
    void Build() {
        pack::GameDataWriter w;
        std::vector<pack::TexturePageEntry> entries(2);
        entries[0].fields[2] = entries[0].fields[3] = 16;
        entries[0].fields[6] = entries[0].fields[7] = 16;
        entries[0].fields[8] = entries[0].fields[9] = 16;
        // Trimmed width 24 against untrimmed width 32: the two differ so that a test can tell
        // which one GetWidth reports.
        entries[1].fields[2] = 24;
        entries[1].fields[3] = 8;
        entries[1].fields[8] = 32;
        entries[1].fields[9] = 8;
        pack::WriteTexturePageChunk(w, entries);
        std::vector<pack::TextureRecord> pages(1);
        pages[0].image = pack::EncodePng(16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
        pack::WriteTextureChunk(w, false, pages);

        pack::BackgroundRecord tiles;
        tiles.name = "tiles";
        tiles.transparent = true;
        tiles.preload = true;
        tiles.page_entry = 0;
        tiles.tile_width = 8;
        tiles.tile_height = 8;
        tiles.output_border_x = 2;
        tiles.output_border_y = 1;
        tiles.tile_columns = 2;
        tiles.frames_per_tile = 2;
        tiles.tile_count = 4;
        // Both halves are non-zero, so reading only the low 32 bits would give 2.
        tiles.frame_time = 0x100000002LL;
        // Four tiles of two frames, stored frame by frame within each tile: TileId(1, 1) is
        // element 1 * 2 + 1 = 3, which holds 2.
        tiles.tile_ids = {0, 1, 1, 2, 2, 3, 3, 0};
        pack::BackgroundRecord empty;
        empty.empty = true;
        pack::BackgroundRecord wide;
        // Differs from the first name only in case, for the case-sensitive lookup.
        wide.name = "Tiles";
        wide.smooth = true;
        wide.page_entry = 1;
        wide.tileset_version = 1;
        pack::BackgroundRecord bare;
        bare.name = "bare";
        bare.tile_count = 0;
        pack::BackgroundRecord again = tiles;
        again.page_entry = 1;
        // The order here fixes the ids 0 to 4 that the tests use.
        pack::WriteBackgroundChunk(w, {tiles, empty, wide, bare, again});
        bytes_ = w.Build();
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "BGND", &chunk_));
    }

    bool Load(std::string* error) {
        GameDataImage image(bytes_.data(), bytes_.size());
        return Background_Load(image, chunk_, error);
    }

    uint32_t WordAt(uint64_t offset) const { return LE_ReadU32(bytes_.data() + offset); }
    // Overwrites four bytes in place without a bounds check, so the file keeps its size and
    // layout; the caller picks an offset with four bytes left.
    void Patch(uint64_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, 4); }
    // File offset of background i's entry.
    uint32_t EntryOffset(int i) const { return WordAt(chunk_.offset + 4 + 4 * i); }

    std::vector<uint8_t> bytes_;
    GameDataChunk chunk_{};
};

TEST_F(BackgroundLoadTest, NewerLayoutReadsEveryFieldAndTheTileTable) {
    // SetUp has already built the bytes, so the flag changes only how the loader reads them, and
    // it must be set before Load.
    GameDataV2 = true;
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;
    ASSERT_EQ(Background_Count(), 5);

    const CBackground* b = Background_Data(0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(Background_Name(0), "tiles");
    EXPECT_EQ(b->GetWidth(), 16);
    EXPECT_EQ(b->GetHeight(), 16);
    EXPECT_TRUE(b->m_transparent);
    EXPECT_FALSE(b->m_smooth);
    EXPECT_TRUE(b->m_preload);
    // Loading makes no texture and no bitmap; the entry is not owned because it lies inside the
    // file bytes.
    EXPECT_EQ(b->m_textureId, -1);
    EXPECT_EQ(b->m_bitmap, nullptr);
    EXPECT_FALSE(b->m_ownsEntry);
    EXPECT_EQ(b->m_tileWidth, 8);
    EXPECT_EQ(b->m_tileHeight, 8);
    EXPECT_EQ(b->m_outputBorderX, 2);
    EXPECT_EQ(b->m_outputBorderY, 1);
    EXPECT_EQ(b->m_tileColumns, 2);
    EXPECT_EQ(b->m_framesPerTile, 2);
    EXPECT_EQ(b->m_tileCount, 4);
    EXPECT_EQ(b->m_frameTime, 0x100000002LL) << "all 64 bits";
    EXPECT_EQ(b->TileId(0, 0), 0);
    EXPECT_EQ(b->TileId(1, 1), 2);
    EXPECT_EQ(b->TileId(3, 0), 3);
    EXPECT_EQ(b->TileId(3, 1), 0);
    // Tile and frame are checked separately: (0, 2) would be element 2, inside the table but
    // belonging to tile 1.
    for (auto [tile, frame] : {std::pair{4, 0}, {0, 2}, {-1, 0}, {0, -1}})
        EXPECT_EQ(b->TileId(tile, frame), -1) << "tile " << tile << " frame " << frame;

    // Loaded from the game data: the texture is the page entry in the image.
    const GameDataChunk tpag = [&] {
        GameDataChunk c{};
        EXPECT_TRUE(tessel_test::FindChunk(bytes_, "TPAG", &c));
        return c;
    }();
    EXPECT_EQ(b->GetTexture().entry, reinterpret_cast<TPageEntry*>(bytes_.data() + WordAt(tpag.offset + 4)));

    const CBackground* wide = Background_Data(2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetWidth(), 32) << "the untrimmed size, not the trimmed one";
    EXPECT_EQ(wide->GetHeight(), 8);
    EXPECT_TRUE(wide->m_smooth);
    EXPECT_EQ(wide->m_tileCount, 0) << "tileset version 1 has no tile fields";
    EXPECT_EQ(wide->m_tileIds, nullptr);

    const CBackground* bare = Background_Data(3);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetWidth(), 0);
    EXPECT_EQ(bare->GetHeight(), 0);
    // With no page entry GetTexture falls back to the texture id, which is still -1.
    EXPECT_EQ(bare->GetTexture().entry, nullptr);
    EXPECT_EQ(bare->GetTexture().id, -1);
}

TEST_F(BackgroundLoadTest, OlderLayoutLeavesTileFieldsAtZero) {
    GameDataV2 = false;
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;
    const CBackground* b = Background_Data(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 16);
    // The flags come before the tile fields and are read in both layouts.
    EXPECT_TRUE(b->m_preload);
    for (int32_t field : {b->m_tileWidth, b->m_tileHeight, b->m_outputBorderX, b->m_outputBorderY,
                          b->m_tileColumns, b->m_framesPerTile, b->m_tileCount})
        EXPECT_EQ(field, 0);
    EXPECT_EQ(b->m_frameTime, 0);
    EXPECT_EQ(b->m_tileIds, nullptr);
    // Both counts are 0, so even tile 0 is out of range.
    EXPECT_EQ(b->TileId(0, 0), -1);
}

TEST_F(BackgroundLoadTest, EmptyIdsAndLookupsOutsideTheTable) {
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Data(1), nullptr);
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    // One below the table, one just past its last id, and a number far beyond it.
    for (int32_t id : {-1, 5, 1 << 30}) {
        EXPECT_FALSE(Background_Exists(id)) << id;
        EXPECT_EQ(Background_Data(id), nullptr) << id;
        EXPECT_STREQ(Background_Name(id), "<undefined>") << id;
    }
    EXPECT_EQ(Background_Find("tiles"), 0) << "the first of two with the name";
    EXPECT_EQ(Background_Find("Tiles"), 2) << "case-sensitive";
    EXPECT_EQ(Background_Find("TILES"), -1);
    EXPECT_EQ(Background_Find("bare"), 3);
    EXPECT_EQ(Background_Find(""), -1);
    EXPECT_EQ(Background_Find("<undefined>"), -1) << "empty ids have no name";
    EXPECT_EQ(Background_Find(nullptr), -1);
}

TEST_F(BackgroundLoadTest, LifecycleThroughTheLoader) {
    Background_RegisterWithLoader();
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;
    ASSERT_TRUE(Load(&error)) << "a second load replaces the table: " << error;
    // A count of 5 after two loads, not 10, shows that the entries are replaced rather than
    // appended.
    EXPECT_EQ(Background_Count(), 5);
    EXPECT_STREQ(Background_Name(4), "tiles");
    Background_Init();
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_FALSE(Background_Exists(0));
    ASSERT_TRUE(Load(&error)) << error;
    Background_FreeAll();
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_EQ(Background_Find("tiles"), -1);
}

TEST_F(BackgroundLoadTest, BadCountsAndOffsetsStopTheLoadNamingEntryAndOffset) {
    GameDataV2 = true;
    // Within an entry the cases patch the name offset at 0, the page-entry offset at 16, frames
    // per tile at 44 and the tile count at 48.
    const uint64_t tiles = EntryOffset(0);
    const uint64_t size = bytes_.size();
    struct Case {
        const char* what;
        uint64_t at;
        uint32_t value;
        // Matched as a substring, since several messages go on with a hex offset that is not
        // spelled out here.
        std::string expect;
    };
    // The last row needs 64-bit arithmetic: 0x40000001 frames times 4 tiles is 0x100000004, which
    // in 32 bits would wrap to 4 and look as if it fits.
    const std::vector<Case> cases = {
        {"entry count past the chunk", chunk_.offset, 1000,
         "BGND: entry count 1000 runs past the end of the chunk"},
        {"negative entry count", chunk_.offset, 0x80000000u,
         "BGND: entry count -2147483648 is negative at offset 0x"},
        {"entry outside the file", chunk_.offset + 4, static_cast<uint32_t>(size - 8),
         "BGND: entry 0 runs past the end of the file at offset 0x"},
        {"name outside the file", tiles, 0xFFFFFF00u, "BGND: entry 0 name outside the file at offset 0x"},
        {"page entry outside the file", tiles + 16, static_cast<uint32_t>(size - 4),
         "BGND: entry 0 texture-page entry outside the file at offset 0x"},
        {"negative frames per tile", tiles + 44, 0xFFFFFFFFu,
         "BGND: entry 0 negative tile count at offset 0x"},
        {"negative tile count", tiles + 48, 0x80000000u, "BGND: entry 0 negative tile count at offset 0x"},
        {"tile table past the file", tiles + 48, 0x7FFFFFFFu,
         "BGND: entry 0 tile ids run past the end of the file"},
        {"tile table product beyond 32 bits", tiles + 44, 0x40000001u,
         "BGND: entry 0 tile ids run past the end"},
    };
    const std::vector<uint8_t> good = bytes_;
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so a failure comes from that one word.
        bytes_ = good;
        Patch(c.at, c.value);
        std::string error;
        EXPECT_FALSE(Load(&error)) << c.what;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(Background_Count(), 0) << c.what << ": nothing half-loaded";
    }

    // The last entry's tile table cut short by the end of the file.
    bytes_ = good;
    const uint64_t last = EntryOffset(4);
    // Past the 64 bytes before the ids, a tile takes 8 bytes: two frames of four. With 80 bytes
    // left, 80 / 8 + 1 asks for 11 tiles, 88 bytes, one tile too many.
    Patch(last + 48, static_cast<uint32_t>((size - last - 64) / 8 + 1));
    std::string error;
    EXPECT_FALSE(Load(&error));
    EXPECT_NE(error.find("BGND: entry 4 tile ids run past the end of the file"), std::string::npos) << error;

    // The same entry in older-layout data is never read past its flags and page entry.
    GameDataV2 = false;
    // The oversized count is still in bytes_; the load succeeds because this layout does not look
    // at it.
    EXPECT_TRUE(Load(&error)) << error;
}

TEST_F(BackgroundLoadTest, TestBackgroundsKeepTheirSize) {
    // No page entry and no file data here: the size comes from the arguments alone.
    const int32_t id = Background_AddForTest(320, 240);
    ASSERT_TRUE(Background_Exists(id));
    EXPECT_EQ(Background_Data(id)->GetWidth(), 320);
    EXPECT_EQ(Background_Data(id)->GetHeight(), 240);
    Background_ClearForTest();
    EXPECT_FALSE(Background_Exists(id));
}

}  // namespace
