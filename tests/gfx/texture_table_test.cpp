// The texture table on a started graphics core: slots and their reuse, the ways a texture is made,
// the queries and the free-all forms.
#include "gfx/texture_table.h"

#include <cstring>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_window_fixture.h"
#include "pack/chunk_writers.h"

namespace {

using gfx_test::GraphicsWindowTest;

// Each pixel is copied as it lies in memory, so on a little-endian machine 0xFF0000FF gives the
// bytes FF 00 00 FF, opaque red. Casting the width first makes the whole product a size_t.
std::vector<uint8_t> Png(int width, int height, uint32_t colour) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], &colour, 4);
    return pack::EncodePng(width, height, rgba);
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class TextureTableTest : public GraphicsWindowTest {};

TEST_F(TextureTableTest, ANewTextureTakesTheLowestFreeSlotAndTheTableGrowsByOne) {
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(SolidTexture(2, 2, 0xFF0000FFu));
    // The ids must be consecutive, so that freeing ids[2] leaves a hole with used slots on both
    // sides.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(ids[i], ids[0] + i);
    const int slots = Texture_SlotCount();
    Texture_Free(ids[2]);
    EXPECT_FALSE(Texture_Exists(ids[2]));
    EXPECT_EQ(Texture_GetEntry(ids[2]), nullptr);
    const int again = SolidTexture(2, 2, 0xFF00FF00u);
    EXPECT_EQ(again, ids[2]) << "the freed slot is reused";
    EXPECT_EQ(Texture_GetGLTexture(again)->textureId, again) << "the id is stored in the GPU record";
    EXPECT_EQ(Texture_SlotCount(), slots);
    // The hole is filled again, so no slot is free. The new id equals the old slot count, which is
    // the index of the slot added at the end.
    const int grown = SolidTexture(2, 2, 0xFF00FF00u);
    EXPECT_EQ(grown, slots);
    EXPECT_EQ(Texture_SlotCount(), slots + 1) << "exactly one slot more";

    // Covers an id below zero and ids past the end of the table. Freeing them has to do nothing,
    // and the queries must answer without reading a slot.
    for (int invalid : {-1, 999, ids[2] + 1000}) {
        Texture_Free(invalid);
        EXPECT_FALSE(Texture_Exists(invalid));
        EXPECT_EQ(Texture_GetGLTexture(invalid), nullptr);
    }
}

// The entry lookup reads its own view of the slots: it must follow every growth of the table (which
// moves the slots) and its emptying.
TEST_F(TextureTableTest, EntriesAreFoundAcrossGrowthAndAfterTheTableEmpties) {
    std::vector<int> ids;
    for (int i = 0; i < 70; ++i) ids.push_back(SolidTexture(1, 1, 0xFF0000FFu));
    // Checked only after all 70 exist, so the first ids are looked up after the table has grown
    // many times. A view left from before a growth would show here.
    for (int id : ids) {
        ASSERT_NE(Texture_GetEntry(id), nullptr) << id;
        EXPECT_EQ(Texture_GetEntry(id)->texture, Texture_GetGLTexture(id)) << id;
    }
    // Valid ids end at the slot count minus one, so the count itself is the first id out of range.
    EXPECT_EQ(Texture_GetEntry(Texture_SlotCount()), nullptr);
    Texture_FreeAll();
    for (int id : ids) EXPECT_EQ(Texture_GetEntry(id), nullptr) << id;
    const int fresh = SolidTexture(1, 1, 0xFF00FF00u);
    ASSERT_NE(Texture_GetEntry(fresh), nullptr);
    EXPECT_EQ(Texture_GetEntry(fresh)->texture, Texture_GetGLTexture(fresh));
}

TEST_F(TextureTableTest, BlankTexturesMapFormatAndFlags) {
    struct Case {
        int format;
        bool renderTarget, depthRequest, depthDisabled;
        int expectedFormat;
        bool framebuffer, depthStencil;
    };
    // Requested formats 1 and 2 become 12 and 13, while 0 and 4 become 6. A render target gets a
    // depth-stencil buffer even when none was requested; the global switch alone takes it away,
    // and the framebuffer stays.
    const Case cases[] = {
        {1, false, false, false, 12, false, false}, {2, false, false, false, 13, false, false},
        {4, false, false, false, 6, false, false},  {0, true, false, false, 6, true, true},
        {4, true, true, false, 6, true, true},      {4, true, false, true, 6, true, false},
    };
    for (const Case& c : cases) {
        // The switch is read while the texture is created, so it is set just around that call. It
        // is cleared before the ASSERT, which could leave the test early and pass the setting on
        // to later ones.
        g_SurfaceDepthDisable = c.depthDisabled;
        const int id = Texture_CreateBlank(20, 10, c.renderTarget, c.depthRequest, c.format);
        g_SurfaceDepthDisable = false;
        ASSERT_GE(id, 0);
        const TextureEntry* e = Texture_GetEntry(id);
        EXPECT_EQ(e->width, 20);
        EXPECT_EQ(e->height, 10);
        EXPECT_EQ(e->texture->format, c.expectedFormat) << "format " << c.format;
        EXPECT_EQ(e->texture->framebuffer >= 0, c.framebuffer);
        EXPECT_EQ((e->texture->flags & kTextureDepthStencil) != 0, c.depthStencil);
        EXPECT_EQ(e->texture->depthRequested, c.depthRequest);
        // The texel size comes from the width in the GPU record, which can differ from the 20 kept
        // in the entry.
        EXPECT_FLOAT_EQ(e->texelWidth, 1.0f / e->texture->width);
        Texture_Free(id);
    }
}

TEST_F(TextureTableTest, RawPixelsAreTakenOnlyWhenNoImageMagicMatches) {
    const uint32_t raw[4] = {1, 2, 3, 4};
    // 2 x 2 pixels of 4 bytes are exactly the 16 bytes passed, and they start with no known magic,
    // so they are taken as pixels.
    const int rawId = Texture_CreateFromData(2, 2, raw, sizeof raw);
    ASSERT_GE(rawId, 0);
    EXPECT_EQ(Texture_GetGLTexture(rawId)->source, nullptr);
    EXPECT_EQ(Texture_GetGLTexture(rawId)->pixels[3], 4u);

    // Four bytes that happen to be 1 x 1 raw pixels, but start like a GIF.
    const uint8_t gif[4] = {'G', 'I', 'F', '8'};
    const int gifId = Texture_CreateFromData(1, 1, gif, sizeof gif);
    ASSERT_GE(gifId, 0);
    // The record holds the caller's own pointer and not a copy, so an encoded buffer has to
    // outlive every use of source.
    EXPECT_EQ(Texture_GetGLTexture(gifId)->source, gif) << "a file magic wins over a matching size";

    const std::vector<uint8_t> png = Png(128, 128, 0xFF0000FFu);
    // The caller's 100 x 100 wins over the header's 128 x 128 for the entry, and the fraction is
    // their ratio: 100 / 128 = 0.78125. An id without a texture gives 1.
    const int pngId = Texture_CreateFromData(100, 100, png.data(), png.size());
    ASSERT_GE(pngId, 0);
    EXPECT_EQ(Texture_GetEntry(pngId)->width, 100);
    EXPECT_FLOAT_EQ(Texture_GetWidthFraction(pngId), 0.78125f);
    EXPECT_FLOAT_EQ(Texture_GetHeightFraction(pngId), 0.78125f);
    EXPECT_FLOAT_EQ(Texture_GetWidthFraction(-1), 1.0f);
    EXPECT_FLOAT_EQ(Texture_GetHeightFraction(12345), 1.0f);

    const int fromImage = Texture_CreateFromImageData(png.data(), png.size());
    EXPECT_EQ(Texture_GetEntry(fromImage)->width, 128) << "the image header gives the size";
    const int page = Texture_CreateFromPage(png.data(), png.size(), false);
    EXPECT_NE(Texture_GetGLTexture(page)->flags & kTextureFullSize, 0u)
        << "a page without its flag is never halved";
}

TEST_F(TextureTableTest, BitmapsAlphaMapsAndRegisteredRecords) {
    EXPECT_EQ(Texture_CreateFromBitmap32(nullptr), -1);
    EXPECT_EQ(Texture_CreateFromConvertedBitmap(nullptr, false, false), -1);
    const CBitmap32 bitmap = CBitmap32::CreateFilled(3, 2, 0x102030);
    const int fromBitmap = Texture_CreateFromBitmap32(&bitmap);
    ASSERT_GE(fromBitmap, 0);
    EXPECT_EQ(Texture_GetEntry(fromBitmap)->width, 3);
    // The fill 0x102030 comes back with its outer two colour bytes swapped and the alpha set to
    // 255.
    EXPECT_EQ(Texture_GetGLTexture(fromBitmap)->pixels[0], 0xFF302010u);

    const uint8_t alpha[4] = {0, 64, 128, 255};
    const int glyphs = Texture_CreateFromAlpha8(2, 2, alpha);
    ASSERT_GE(glyphs, 0);
    const GLTexture* t = Texture_GetGLTexture(glyphs);
    EXPECT_GE(t->glName, 0) << "uploaded";
    // Glyph pixels are white with the coverage in the top byte, so 64 gives 0x40FFFFFF.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->pixels[i], 0x00FFFFFFu | (uint32_t{alpha[i]} << 24));
    EXPECT_EQ(Texture_CreateFromAlpha8(2, 2, nullptr), -1);

    GLTexture* record = CreateBlankTexture(16, 8, 0, 0, 6);
    const int added = Texture_AddGLTexture(record, 16, 8);
    // Adding a record made elsewhere writes its new id into it, so record and table agree.
    EXPECT_EQ(record->textureId, added);
    EXPECT_FLOAT_EQ(Texture_GetEntry(added)->texelHeight, 1.0f / 8);

    // Sized for the full 16 x 8 because Texture_UpdatePixels is given no length. Only the first
    // element is named; the others are zero.
    const uint32_t fresh[16 * 8] = {0xAABBCCDDu};
    Texture_UpdatePixels(added, fresh);
    EXPECT_EQ(record->pixels[0], 0xAABBCCDDu);

    Texture_Bind(added);
    EXPECT_EQ(g_SamplerStages[Texture_GetActiveStage()].texture, record);
    Texture_Bind(-5);
    EXPECT_NE(g_SamplerStages[Texture_GetActiveStage()].texture, record)
        << "an invalid id binds no texture of the table";
}

TEST_F(TextureTableTest, FlushAllSparesKeptRecordsUnlessAll) {
    const int kept = SolidTexture(2, 2, 0xFFFFFFFFu);
    const int other = SolidTexture(2, 2, 0xFFFFFFFFu);
    GLTexture* keptRecord = Texture_GetGLTexture(kept);
    keptRecord->flags |= kTextureKeep;
    // Both textures must be uploaded at this point, or the checks for a negative glName after
    // flushing would prove nothing.
    ASSERT_GE(keptRecord->glName, 0);
    ASSERT_GE(Texture_GetGLTexture(other)->glName, 0);
    // Without the "all" argument the kept record stays uploaded while the other loses its GL name.
    // The second call, with true, overrides the flag.
    Texture_FlushAll(false);
    EXPECT_GE(keptRecord->glName, 0);
    EXPECT_LT(Texture_GetGLTexture(other)->glName, 0);
    Texture_FlushAll(true);
    EXPECT_LT(keptRecord->glName, 0);
    EXPECT_TRUE(Texture_Exists(kept)) << "flushing keeps the record";
}

}  // namespace
