// The table of built-in images: its layout, the generated pictures and their textures.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/little_endian.h"
#include "gfx/builtin_image.h"
#include "gfx/gl_backend_fixture.h"
#include "gfx/image_decode.h"

namespace {

using gfx_test::BackEndTest;

// A parsed picture header. The pixels pointer refers into the table itself, so nothing here is
// freed. Format starts at -1 because 0 is a format the pictures really use, and null pixels mean
// the header was refused.
struct RawPage {
    int width = 0;
    int height = 0;
    int format = -1;
    const uint8_t* pixels = nullptr;
};

// The header takes 16 bytes: four tag bytes, then width, height and format as little-endian 32-bit
// values at 4, 8 and 12. The size guards the header alone, so callers check the entry's full size
// themselves.
RawPage ReadRaw(const uint8_t* data, size_t size) {
    RawPage page;
    if (size < 16 || std::memcmp(data, "RAW ", 4) != 0) return page;
    page.width = LE_ReadI32(data + 4);
    page.height = LE_ReadI32(data + 8);
    page.format = LE_ReadI32(data + 12);
    page.pixels = data + 16;
    return page;
}

class BuiltinImageTest : public ::testing::Test {
protected:
    void SetUp() override { BuiltinImage_Init(); }
};

TEST_F(BuiltinImageTest, TheTableHoldsTheShapesTheFontAndThePng) {
    ASSERT_EQ(BuiltinImage_Count(), 18);
    // The table opens with its entry count, then holds eight bytes per entry: size, then offset
    // from the start of the table. Entry 1 therefore has its size at byte 12 and its offset at
    // byte 16.
    EXPECT_EQ(LE_ReadU32(g_BuiltinImageTable), 18u);
    for (int i = 0; i < 18; ++i) {
        size_t size = 0;
        const uint8_t* data = BuiltinImage_Data(i, &size);
        ASSERT_NE(data, nullptr) << i;
        EXPECT_EQ(size, LE_ReadU32(g_BuiltinImageTable + 4 + 8 * i)) << i;
        EXPECT_EQ(data - g_BuiltinImageTable, LE_ReadU32(g_BuiltinImageTable + 8 + 8 * i)) << i;
        EXPECT_LE(data + size, g_BuiltinImageTable + g_BuiltinImageTableSize) << i;
    }
    size_t size = 0;
    EXPECT_EQ(BuiltinImage_Data(18, &size), nullptr);
    EXPECT_EQ(BuiltinImage_Data(-1, &size), nullptr);
    EXPECT_EQ(size, 0u);

    std::set<std::vector<uint8_t>> distinct;
    for (int i = kBuiltinImageFirstShape; i < kBuiltinImageFirstShape + kBuiltinImageShapeCount; ++i) {
        const uint8_t* data = BuiltinImage_Data(i, &size);
        // A 16-byte header plus 64 * 64 pixels of four bytes: 16 + 16384 = 16400.
        EXPECT_EQ(size, 16400u) << i;
        RawPage page = ReadRaw(data, size);
        EXPECT_EQ(page.width, 64) << i;
        EXPECT_EQ(page.height, 64) << i;
        EXPECT_EQ(page.format, 0) << i;
        // Every shape shows something and leaves its corners clear.
        int visible = 0;
        // Byte 3 of each pixel is its alpha, so this counts the pixels that are not fully
        // transparent.
        for (int p = 0; p < 64 * 64; ++p) visible += page.pixels[p * 4 + 3] != 0;
        EXPECT_GT(visible, 0) << "shape " << i;
        EXPECT_EQ(page.pixels[3], 0) << "shape " << i;
        distinct.insert(std::vector<uint8_t>(page.pixels, page.pixels + 64 * 64 * 4));
    }
    // Equal pictures collapse into one set element, so a full count proves that no two shapes
    // share their pixels.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kBuiltinImageShapeCount));

    const uint8_t* font = BuiltinImage_Data(kBuiltinImageDebugFont, &size);
    EXPECT_EQ(size, 131088u);
    RawPage fontPage = ReadRaw(font, size);
    EXPECT_EQ(fontPage.width, 256);
    EXPECT_EQ(fontPage.height, 128);

    const uint8_t* png = BuiltinImage_Data(kBuiltinImageGlow, &size);
    int width = 0, height = 0;
    ASSERT_TRUE(PNG_ReadHeader(png, size, &width, &height, "test"));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    // The decoded words carry alpha in their top byte, hence the shifts by 24. The buffer stays
    // with the test until PNG_Free takes it back.
    uint32_t* pixels = PNG_Decode(png, size, &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GT(pixels[32 * 64 + 32] >> 24, 200u);  // bright centre
    EXPECT_EQ(pixels[0] >> 24, 0u);               // clear corner
    PNG_Free(pixels);
}

TEST_F(BuiltinImageTest, TheDebugFontCellsHoldTheirGlyphs) {
    // Four bytes per character, indexed by the raw code with no offset for the first printable
    // one: 'a' is 97, so its cell starts at byte 388.
    auto cell = [](int code) { return g_BuiltinDebugFontGlyphs + 4 * code; };
    struct Sample {
        char code;
        uint8_t left, top, width, height;
    };
    for (Sample s : {Sample{'!', 7, 2, 7, 13},
                     {'0', 0, 17, 11, 13},
                     {'@', 0, 32, 13, 13},
                     {'P', 1, 48, 11, 15},
                     {'a', 11, 65, 9, 14},
                     {'p', 1, 81, 10, 15}}) {
        const uint8_t* c = cell(s.code);
        EXPECT_EQ(c[0], s.left) << s.code;
        EXPECT_EQ(c[1], s.top) << s.code;
        EXPECT_EQ(c[2], s.width) << s.code;
        EXPECT_EQ(c[3], s.height) << s.code;
    }
    EXPECT_EQ(cell(' ')[2], 7);

    size_t size = 0;
    const uint8_t* font = BuiltinImage_Data(kBuiltinImageDebugFont, &size) + 16;
    // Records which character's cell claims each pixel. Zero can mean unclaimed because the codes
    // start at 32.
    std::vector<int> owner(256 * 128, 0);
    for (int code = 32; code <= kBuiltinDebugFontLastCode; ++code) {
        const uint8_t* c = cell(code);
        // These stop the test at once, since the loops below index owner and font with the cell's
        // bounds.
        ASSERT_GT(c[2], 0) << code;
        ASSERT_LE(c[0] + c[2], 256) << code;
        ASSERT_LE(c[1] + c[3], 128) << code;
        int ink = 0;
        for (int y = c[1]; y < c[1] + c[3]; ++y)
            for (int x = c[0]; x < c[0] + c[2]; ++x) {
                EXPECT_EQ(owner[y * 256 + x], 0)
                    << "cells of " << code << " and " << owner[y * 256 + x] << " overlap";
                owner[y * 256 + x] = code;
                ink += font[(y * 256 + x) * 4 + 3] != 0;
            }
        if (code > 32 && code < 127) {
            EXPECT_GT(ink, 0) << "glyph " << code << " is empty";
        }
    }
    // Nothing is drawn outside the cells, so neighbouring glyphs never bleed into each other.
    for (int p = 0; p < 256 * 128; ++p) {
        if (owner[p] == 0) {
            ASSERT_EQ(font[p * 4 + 3], 0) << "ink outside the cells at " << p % 256 << "," << p / 256;
        }
    }
}

class BuiltinImageTextureTest : public BackEndTest {
protected:
    void SetUp() override {
        BackEndTest::SetUp();
        BuiltinImage_Init();
    }
};

TEST_F(BuiltinImageTextureTest, TexturesAreDecodedOnFirstUse) {
    for (int index : {kBuiltinImageFirstShape, kBuiltinImageDebugFont, kBuiltinImageGlow}) {
        GLTexture* texture = BuiltinImage_CreateTexture(index);
        ASSERT_NE(texture, nullptr) << index;
        textures_.push_back(texture);
        // No GL texture exists yet; -1 stands for that until SetTexture uploads the picture.
        EXPECT_EQ(texture->glName, -1) << index;
        EXPECT_EQ(texture->flags & kTextureFullSize, 0u) << "halving allowed for " << index;
        EXPECT_EQ(texture->width, index == kBuiltinImageDebugFont ? 256 : 64);
        EXPECT_EQ(texture->format, kTextureFormatRGBA8888);

        SetTexture(0, texture);
        ASSERT_NE(texture->glName, -1) << index;
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->glName));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, texture->width);
        // The direct glBindTexture above went past the sampler bookkeeping, so stage 0 is marked
        // to bind afresh on the next round.
        g_SamplerStages[0].rebind = true;
    }
    EXPECT_EQ(BuiltinImage_CreateTexture(18), nullptr);
}

// Under ctest each test runs in its own process, so nothing has recorded the table before this.
TEST(BuiltinImageInitTest, TheCompiledTableIsReadWithoutInitAndAnExplicitTableStands) {
    size_t size = 0;
    EXPECT_NE(BuiltinImage_Data(kBuiltinImageDebugFont, &size), nullptr);
    EXPECT_GT(size, 16u);
    EXPECT_EQ(BuiltinImage_Count(), 18);
    GLTexture* texture = BuiltinImage_CreateTexture(kBuiltinImageDebugFont);
    EXPECT_NE(texture, nullptr);
    FreeTexture(texture);
    // A table recorded on purpose, even an empty one, is not replaced by the compiled one.
    BuiltinImage_Init(nullptr, 0);
    EXPECT_EQ(BuiltinImage_Count(), 0);
    EXPECT_EQ(BuiltinImage_Data(kBuiltinImageDebugFont, &size), nullptr);
    // Puts the compiled table back for tests that follow in the same process.
    BuiltinImage_Init();
}

TEST(BuiltinImageInitTest, EntriesOutsideTheTableAreLeftOut) {
    // Two entries claimed; the second points past the end.
    std::vector<uint8_t> table(4 + 16 + 4, 0);
    // The table is 24 bytes long: the count, two entries of eight bytes and four bytes of data.
    // Entry 0 takes bytes 20 to 23 and just fits; entry 1 claims eight bytes from 20 and would end
    // at 28.
    LE_WriteU32(&table[0], 2);
    LE_WriteU32(&table[4], 4);
    LE_WriteU32(&table[8], 20);
    LE_WriteU32(&table[12], 8);
    LE_WriteU32(&table[16], 20);
    BuiltinImage_Init(table.data(), table.size());
    size_t size = 0;
    EXPECT_NE(BuiltinImage_Data(0, &size), nullptr);
    EXPECT_EQ(BuiltinImage_Data(1, &size), nullptr);
    // A count larger than the entries that fit is cut down.
    LE_WriteU32(&table[0], 1000);
    BuiltinImage_Init(table.data(), table.size());
    // After the four count bytes there is room for (24 - 4) / 8 = 2 entries.
    EXPECT_EQ(BuiltinImage_Count(), 2);
    // Records the compiled table again while the local vector still exists.
    BuiltinImage_Init();
}

}  // namespace
