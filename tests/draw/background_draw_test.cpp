// Backgrounds on a real GL context: textures made at graphics start, owned page entries for
// bitmap backgrounds, and the pixels of a 2 x 2-tile tileset drawn part by part, tiled and rotated,
// both from a game-data page entry and from a run-time texture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "draw/background.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/texture_draw.h"
#include "pack/background_chunk_writer.h"
#include "pack/chunk_writers.h"

namespace {

using gfx_test::GraphicsWindowTest;

// The tileset's four 8 x 8 tiles as colour words, and as the window reads them back.
constexpr uint32_t kTileWords[2][2] = {{0xFF0000FFu, 0xFF00FF00u}, {0xFFFF0000u, 0xFFFFFFFFu}};
constexpr uint32_t kRed = 0x0000FFu, kGreen = 0x00FF00u, kBlue = 0xFF0000u, kWhite = 0xFFFFFFu;
constexpr uint32_t kTileSeen[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};

// Builds 16 rows of 16 four-byte pixels. Integer division picks the tile: pixel (9, 3) takes
// kTileWords[0][1], the green one.
std::vector<uint8_t> TilesetPixels() {
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) std::memcpy(&rgba[(y * 16 + x) * 4], &kTileWords[y / 8][x / 8], 4);
    return rgba;
}

// Each test starts with two backgrounds that show the same tileset, so one set of expected pixels
// serves both ways of drawing: id 0 draws through a page entry, bitmapId_ through a bare texture
// id.
class BackgroundDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before anything needs the context.
        if (IsSkipped() || HasFatalFailure()) return;
        pack::GameDataWriter w;
        std::vector<pack::TexturePageEntry> entries(1);
        // With the entry's size, trimmed size and untrimmed size all 16, it covers the whole page
        // and nothing is trimmed.
        entries[0].fields[2] = entries[0].fields[3] = 16;
        entries[0].fields[6] = entries[0].fields[7] = 16;
        entries[0].fields[8] = entries[0].fields[9] = 16;
        pack::WriteTexturePageChunk(w, entries);
        std::vector<pack::TextureRecord> pages(1);
        pages[0].image = pack::EncodePng(16, 16, TilesetPixels());
        pack::WriteTextureChunk(w, false, pages);
        pack::BackgroundRecord tiles;
        tiles.name = "tiles";
        tiles.page_entry = 0;
        pack::WriteBackgroundChunk(w, {tiles});
        bytes_ = w.Build();

        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "BGND", &chunk));
        // The image is a local, but the background keeps a pointer into bytes_ itself, as the
        // m_entry check below proves; bytes_ must not be reallocated while the table holds it.
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        ASSERT_TRUE(Background_Load(image, chunk, &error)) << error;

        // The page texture and its id in the entry, as the texture chunk's reader leaves them.
        GameDataChunk txtr{}, tpag{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "TXTR", &txtr));
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "TPAG", &tpag));
        // The chunk opens with a count, so the first record's offset sits 4 bytes in; the record's
        // second word is in turn the file offset of the PNG.
        const uint32_t record = LE_ReadU32(bytes_.data() + txtr.offset + 4);
        const uint32_t data = LE_ReadU32(bytes_.data() + record + 4);
        const int page = Texture_CreateFromPage(bytes_.data() + data, bytes_.size() - data, true);
        ASSERT_GE(page, 0);
        // This points into the file bytes, the same memory the loaded background's m_entry points
        // to, so writing tp here is enough to join the background to its page.
        auto* entry =
            reinterpret_cast<TPageEntry*>(bytes_.data() + LE_ReadU32(bytes_.data() + tpag.offset + 4));
        entry->tp = static_cast<int16_t>(page);
        ASSERT_EQ(Background_Data(0)->m_entry, entry);

        // The same tileset as a bitmap background drawn from its run-time texture.
        bitmapId_ = Background_AddForTest(16, 16);
        CBackground* b = Background_Data(bitmapId_);
        b->m_bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(16, 16, 0));
        std::memcpy(b->m_bitmap->GetData(nullptr), TilesetPixels().data(), 16 * 16 * 4);
        // This makes the texture but no page entry, so until Background_PrepareTextures runs this
        // background draws by its texture id.
        b->CreateTexture();
        ASSERT_GE(b->m_textureId, 0);
    }
    void TearDown() override {
        // The table goes first, while the graphics window still stands and the bytes that
        // background 0's entry lies in still exist.
        Background_Init();
        GraphicsWindowTest::TearDown();
    }

    // The game-data background and the bitmap one.
    std::vector<const CBackground*> Both() const { return {Background_Data(0), Background_Data(bitmapId_)}; }

    std::vector<uint8_t> bytes_;
    int32_t bitmapId_ = -1;
};

TEST_F(BackgroundDrawTest, TexturesAndPageEntriesAtGraphicsStart) {
    CBackground* loaded = Background_Data(0);
    TPageEntry* const fromData = loaded->m_entry;
    CBackground* bitmap = Background_Data(bitmapId_);
    EXPECT_EQ(bitmap->GetTexture().entry, nullptr);
    EXPECT_EQ(bitmap->GetTexture().id, bitmap->m_textureId) << "before its entry: the texture id";
    const int32_t bare = Background_AddForTest(0, 0);
    Background_Data(bare)->m_preload = true;

    bitmap->m_preload = true;
    Background_PrepareTextures();
    EXPECT_EQ(loaded->m_textureId, -1) << "no bitmap, no run-time texture";
    EXPECT_EQ(loaded->m_entry, fromData) << "a game-data entry is kept";
    EXPECT_FALSE(loaded->m_ownsEntry);
    EXPECT_EQ(loaded->GetTexture().entry, fromData);

    ASSERT_TRUE(Texture_Exists(bitmap->m_textureId));
    ASSERT_NE(bitmap->m_entry, nullptr);
    EXPECT_TRUE(bitmap->m_ownsEntry);
    EXPECT_EQ(bitmap->GetTexture().entry, bitmap->m_entry);
    const TPageEntry e = *bitmap->m_entry;
    for (int16_t v : {e.x, e.y, e.xoffset, e.yoffset}) EXPECT_EQ(v, 0);
    for (int16_t v : {e.w, e.h, e.cropWidth, e.cropHeight, e.ow, e.oh}) EXPECT_EQ(v, 16);
    EXPECT_EQ(e.tp, bitmap->m_textureId);

    EXPECT_EQ(Background_Data(bare)->m_textureId, -1);
    EXPECT_EQ(Background_Data(bare)->m_entry, nullptr) << "neither entry nor bitmap: left without an entry";
    EXPECT_FALSE(Background_Data(bare)->DrawPart(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1)) << "draws nothing";

    // Again (a graphics restart): a fresh texture and an entry that names it.
    Background_PrepareTextures();
    // The test asks only that the id is live and that the entry names it; it does not require a
    // different number from before.
    ASSERT_TRUE(Texture_Exists(bitmap->m_textureId));
    EXPECT_EQ(bitmap->m_entry->tp, bitmap->m_textureId);

    // Free empties the background without destroying the object, so the pointer taken at the top
    // can still be read.
    Background_Data(bitmapId_)->Free();
    EXPECT_EQ(bitmap->m_textureId, -1);
    EXPECT_EQ(bitmap->m_entry, nullptr);
    EXPECT_EQ(bitmap->m_bitmap, nullptr);
}

TEST_F(BackgroundDrawTest, PartsLandWhereAsked) {
    for (const CBackground* b : Both()) {
        SCOPED_TRACE(b->m_entry ? "page entry" : "texture id");
        Graphics_Clear(0, 0, 1, 1.0f);
        // Each tile at twice its size, in the opposite corner of a 32 x 32 square at (20, 20).
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
                ASSERT_TRUE(b->DrawPart(tx * 8, ty * 8, 8, 8, 20 + (1 - tx) * 16, 20 + (1 - ty) * 16, 2, 2,
                                        0xFFFFFF, 1));
        // Draws are batched, so they must be flushed before the pixels are read back.
        Graphics_FlushBatch();
        // Samples the middle of each doubled tile: tile (0, 0) is drawn at 36 to 51 on both axes
        // and read at 44.
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
                EXPECT_EQ(Pixel(28 + (1 - tx) * 16, 28 + (1 - ty) * 16), kTileSeen[ty][tx])
                    << tx << "," << ty;
        EXPECT_EQ(Pixel(21, 21), kWhite) << "the square's first pixel";
        // The square covers 20 to 51, so 53 is just clear of its edge.
        EXPECT_EQ(Pixel(53, 28), 0u) << "nothing right of the square";
        EXPECT_EQ(Pixel(28, 53), 0u) << "nothing below it";
    }
}

TEST_F(BackgroundDrawTest, TiledAcrossA64By64Target) {
    const int32_t surface = Surface_Create(64, 64, -1);
    ASSERT_GE(surface, 0);
    for (const CBackground* b : Both()) {
        SCOPED_TRACE(b->m_entry ? "page entry" : "texture id");
        ASSERT_TRUE(Surface_PushTarget(0, surface));
        Graphics_Clear(0, 0, 1, 1.0f);
        // Starting at (4, 4) rather than at a corner makes the tiling reach back to the left and
        // top edges as well.
        ASSERT_TRUE(b->DrawTiled(4, 4, 1, 1, true, true, 0xFFFFFF, 1));
        ASSERT_TRUE(Surface_PopTarget());
        Graphics_FlushBatch();
        std::unique_ptr<TBitmap> pixels = Surface_GetBitmap(surface, 0, 0, 64, 64);
        ASSERT_NE(pixels, nullptr);
        // Tiles start at 4 + 16k, so every 8th pixel lies inside one tile, the edges included.
        for (int y : {0, 8, 16, 24, 32, 40, 48, 56, 63}) {
            uint8_t* row = nullptr;
            pixels->Lock(y, &row, nullptr);
            for (int x : {0, 8, 16, 24, 32, 40, 48, 56, 63}) {
                uint32_t p = 0;
                std::memcpy(&p, row + 4 * x, 4);
                // Adding 16 keeps the operand of % from going negative: x = 0 gives 12 and so tile
                // column 1, x = 8 gives 4 and column 0.
                const int tx = ((x - 4 + 16) % 16) / 8;
                const int ty = ((y - 4 + 16) % 16) / 8;
                EXPECT_EQ(p & 0xFFFFFFu, kTileSeen[ty][tx]) << "at " << x << "," << y;
            }
        }
    }
    Surface_Free(surface, true);
}

TEST_F(BackgroundDrawTest, GeneralTurnsByDegrees) {
    for (const CBackground* b : Both()) {
        SCOPED_TRACE(b->m_entry ? "page entry" : "texture id");
        Graphics_Clear(0, 0, 1, 1.0f);
        // The doubled image is 32 pixels square and turns counterclockwise about (100, 100), so it
        // covers x 100 to 131 and y 68 to 99.
        ASSERT_TRUE(
            b->DrawGeneral(0, 0, 16, 16, 100, 100, 2, 2, 90, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
        Graphics_FlushBatch();
        // A quarter turn: the image's top edge runs up the left side from (100, 100).
        EXPECT_EQ(Pixel(108, 92), kRed);
        // Source pixel (u, v) lands near (100 + 2v, 100 - 2u): (12, 4) in the green tile goes to
        // (108, 76).
        EXPECT_EQ(Pixel(108, 76), kGreen);
        EXPECT_EQ(Pixel(124, 92), kBlue);
        EXPECT_EQ(Pixel(124, 76), kWhite);
        EXPECT_EQ(Pixel(108, 104), 0u) << "nothing below the turned image";
        EXPECT_EQ(Pixel(96, 80), 0u) << "nor left of it";
    }
}

}  // namespace
