// The font table and the "FONT" reader: slots and names, run-time appends, both record layouts
// written by the pack writer and read back, damaged records refused with the chunk, font and
// offset, and the two built-in fonts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "draw/font.h"
#include "draw/font_test_support.h"
#include "gfx/builtin_image.h"
#include "gfx/texture_table.h"

namespace {

using font_test::FixedFont;
using font_test::LoadFonts;

// Loaded fonts keep pointing into bytes_, so the buffer is a member: it is still alive when
// TearDown empties the font table and is destroyed after that. Fonts are shut down before the
// textures they draw from, and TearDown runs even when an ASSERT ended the test body early.
class FontTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        Font_Shutdown();
        Texture_FreeAll();
    }
    std::vector<uint8_t> bytes_;
};

// Changes the resource name and leaves the face "Fixed" from FixedFont, so a test can tell
// Font_Name from the name inside the font.
pack::FontRecord Named(const char* name) {
    pack::FontRecord f = FixedFont(8, 12);
    f.name = name;
    return f;
}

TEST_F(FontTableTest, SlotsNamesAndLookups) {
    // Ids are positions in the list handed to LoadFonts, so this empty record takes id 1 and
    // fnt_menu gets id 2. Font_Count includes the slot, giving 3; Font_CountExisting skips it,
    // giving 2.
    pack::FontRecord empty;
    empty.empty = true;
    std::string error;
    ASSERT_TRUE(LoadFonts(&bytes_, {Named("fnt_score"), empty, Named("fnt_menu")}, true, &error)) << error;
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_EQ(Font_CountExisting(), 2);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_EQ(Font_Data(1), nullptr);
    // Id 1 is an empty slot, 3 lies one past the last slot and -1 below the first. The three share
    // the "<undefined>" answer, which is a string and not null.
    struct Case {
        int id;
        const char* name;
    } names[] = {
        {0, "fnt_score"}, {1, "<undefined>"}, {2, "fnt_menu"}, {3, "<undefined>"}, {-1, "<undefined>"}};
    for (const Case& c : names) EXPECT_STREQ(Font_Name(c.id), c.name) << c.id;
    EXPECT_EQ(Font_Find("fnt_menu"), 2);
    EXPECT_EQ(Font_Find("FNT_MENU"), -1) << "byte-exact";
    EXPECT_EQ(Font_Find("fnt_men"), -1);
    EXPECT_EQ(Font_Find(nullptr), -1);
    EXPECT_STREQ(Font_Data(0)->name, "Fixed") << "the font itself carries the face name";
}

TEST_F(FontTableTest, AppendsGrowByFiveAndNeverReuseIds) {
    std::string error;
    ASSERT_TRUE(LoadFonts(&bytes_, {Named("a"), Named("b")}, true, &error)) << error;
    // A load sizes the table exactly, so the next append finds it full and has to grow it to 2 + 5
    // = 7.
    EXPECT_EQ(Font_Capacity(), 2);
    // Builds a small font without a file: the debug glyph table holds four bytes per code, so 4 *
    // 32 skips codes 0 to 31, and codes 32 to 40 make nine glyphs.
    auto added = [] {
        auto* f = new CFontTK();
        f->InitDebugFont(g_BuiltinDebugFontGlyphs + 4 * 32, 32, 40, -1);
        return Font_Append(f);
    };
    EXPECT_EQ(added(), 2);
    EXPECT_EQ(Font_Capacity(), 7) << "count + 5";
    EXPECT_STREQ(Font_Name(2), "__newfont2");
    EXPECT_EQ(Font_Find("__newfont2"), 2);
    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Delete(2)) << "already empty";
    EXPECT_FALSE(Font_Delete(99));
    EXPECT_FALSE(Font_Delete(-1));
    // Slot 2 is empty by now, yet the append goes to the end, so an id that a caller still holds
    // can't come to mean another font.
    EXPECT_EQ(added(), 3) << "ids are never reused";
    EXPECT_STREQ(Font_Name(3), "__newfont3");

    auto* invalid = new CFontTK();
    invalid->valid = 0;
    EXPECT_EQ(Font_Append(invalid), -1);
    // Slots a, b, the deleted 2 and the new 3 make 4; the refused font adds none.
    EXPECT_EQ(Font_Count(), 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Font_AddFile("no_such_font.ttf", false, false, 32, 127, 12), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FreeType :: unable to find font file no_such_font.ttf\n"), std::string::npos) << out;
    EXPECT_EQ(Font_Count(), 4) << "a failing add leaves the count";

    Font_Init();
    EXPECT_EQ(Font_Count(), 0);
    EXPECT_EQ(Font_Capacity(), 0);
}

TEST_F(FontTableTest, NewerRecordsRoundTrip) {
    // packed holds the first code in its low 16 bits, the charset in the next byte and the
    // antialias level in the top byte. A stored level of 3 reads as 2, while 1 and 0 both read as
    // 0. A negative size reads as its magnitude: -24 gives 24.
    struct Case {
        float size;
        uint32_t packed;
        float wantSize;
        int first, charset, antialias;
    } cases[] = {
        {-24.0f, 32 | 1 << 16 | 3 << 24, 24.0f, 32, 1, 2},
        {18.5f, 65, 18.5f, 65, 0, 0},
        {12.0f, 48 | 1 << 24, 12.0f, 48, 0, 0},
    };
    for (const Case& c : cases) {
        pack::FontRecord f = FixedFont(8, 12);
        f.size = c.size;
        f.packed = c.packed;
        f.last = 300;
        f.bold = true;
        f.xscale = 2.0f;
        f.yscale = 0.5f;
        f.ascender_offset = 3;
        f.ascender = 9;
        // One glyph taller than the others, which are 12 high, sets the line height to 17. With
        // yscale 0.5 that is 8.5, and LineHeight() returns 8.
        f.glyphs[5].h = 17;
        std::string error;
        ASSERT_TRUE(LoadFonts(&bytes_, {f}, true, &error, {font_test::WholePage(64, 32)})) << error;
        const CFontTK* font = Font_Data(0);
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->size, c.wantSize) << c.packed;
        EXPECT_EQ(font->first, c.first);
        EXPECT_EQ(font->charset, c.charset);
        EXPECT_EQ(font->antialias, c.antialias);
        EXPECT_EQ(font->last, 300);
        EXPECT_TRUE(font->bold);
        EXPECT_FALSE(font->italic);
        EXPECT_FLOAT_EQ(font->xScale, 2.0f);
        EXPECT_FLOAT_EQ(font->yScale, 0.5f);
        EXPECT_EQ(font->pageWidth, 64);
        EXPECT_EQ(font->pageHeight, 32);
        EXPECT_EQ(font->ascenderOffset, 3);
        EXPECT_EQ(font->ascender, 9);
        EXPECT_EQ(font->glyphCount, 96);
        EXPECT_EQ(font->lineHeight, 17) << "the tallest glyph";
        EXPECT_EQ(font->LineHeight(), 8) << "times the y scale";
        EXPECT_EQ(font->texture, -1);
    }
}

TEST_F(FontTableTest, OlderRecordsReadAnIntegerSizeAndNoAscender) {
    pack::FontRecord f = FixedFont(8, 12);
    f.size = 24;
    f.ascender_offset = 3;  // not written in this layout
    std::string error;
    // The false flag selects the older layout and makes LoadFonts read it under BytecodeVersion
    // 16. The two have to agree, or the reader would look for fields that were not written.
    ASSERT_TRUE(LoadFonts(&bytes_, {f}, false, &error)) << error;
    const CFontTK* font = Font_Data(0);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->size, 24.0f);
    EXPECT_EQ(font->ascenderOffset, 0);
    EXPECT_EQ(font->ascender, 0);
    EXPECT_EQ(font->glyphCount, 96);
    EXPECT_EQ(font->GetShift('A'), 8);
}

TEST_F(FontTableTest, GlyphsOutOfCodeOrderAreSortedSoLookupsHold) {
    pack::FontRecord f = FixedFont(8, 12);
    // The edits below index the reversed list, so the reverse has to come first: U+25AF was last
    // and is now at 0, and '~' is at 1.
    std::reverse(f.glyphs.begin(), f.glyphs.end());
    f.glyphs[0].shift = 3;                        // U+25AF, now first
    f.glyphs[1].shift = 5;                        // '~'
    f.glyphs[1].kerning = {{'b', 1}, {'a', -1}};  // the writer sorts the pairs
    std::string error;
    ASSERT_TRUE(LoadFonts(&bytes_, {f}, true, &error)) << error;
    CFontTK* font = Font_Data(0);
    for (int i = 1; i < font->glyphCount; ++i) EXPECT_LT(font->glyphs[i - 1]->code, font->glyphs[i]->code);
    EXPECT_EQ(font->GetShift('~'), 5);
    EXPECT_EQ(font->GetShift(0x25AF), 3);
    EXPECT_EQ(font->GetShift(0x4E00), 3) << "a missing code measures as U+25AF";
    const FontGlyph* tilde = font->GetGlyph('~');
    ASSERT_EQ(tilde->kerningCount, 2);
    EXPECT_EQ(tilde->Kerning()[0].other, 'a');
    EXPECT_EQ(tilde->Kerning()[1].other, 'b');
}

// Where the pieces of the first font record of a built file lie.
struct Layout {
    // Absolute offsets into the built file, to which the damage functions add the offset of a
    // field.
    uint32_t payload, record, firstGlyph;
};
// The chunk data starts with the font count, so the first record offset is 4 bytes in; a record's
// glyph offsets start at 52, after the glyph count at 48. The file needs at least one font with
// one glyph.
Layout Locate(const std::vector<uint8_t>& bytes) {
    GameDataChunk chunk{};
    EXPECT_TRUE(tessel_test::FindChunk(bytes, "FONT", &chunk));
    const uint32_t record = LE_ReadU32(bytes.data() + chunk.offset + 4);
    return {chunk.offset, record, LE_ReadU32(bytes.data() + record + 52)};
}
// Stores the low byte first, as LE_ReadU32 reads it: 0x10000000 becomes the bytes 00 00 00 10.
void Put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(FontTableTest, DamagedRecordsStopTheLoadNamingTheFontAndOffset) {
    // Each entry breaks one field and names the message it must cause. A glyph count of 0xFFFFFFFF
    // reads as -1, while 0x01000000 asks for 16777216 offsets. Byte 15 of a glyph is the high byte
    // of its kerning count, so 0x80 makes the count negative and 0x7F makes it 32512.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const Layout&)> damage;
    } cases[] = {
        {"font count", [](auto& b, const Layout& l) { Put32(b, l.payload, 0x10000000); }},
        {"record runs past the end",
         [](auto& b, const Layout& l) { Put32(b, l.payload + 4, uint32_t(b.size() - 8)); }},
        {"glyph count is negative", [](auto& b, const Layout& l) { Put32(b, l.record + 48, 0xFFFFFFFF); }},
        {"glyph offsets run past the end",
         [](auto& b, const Layout& l) { Put32(b, l.record + 48, 0x01000000); }},
        {"glyph runs past the end",
         [](auto& b, const Layout& l) { Put32(b, l.record + 52, uint32_t(b.size() - 4)); }},
        {"kerning count is negative", [](auto& b, const Layout& l) { b[l.firstGlyph + 15] = 0x80; }},
        {"kerning pairs run past the end", [](auto& b, const Layout& l) { b[l.firstGlyph + 15] = 0x7F; }},
        {"page entry runs past the end",
         [](auto& b, const Layout& l) { Put32(b, l.record + 28, uint32_t(b.size() - 10)); }},
        {"face name is not terminated",
         [](auto& b, const Layout& l) {
             // The name is aimed at the file's last byte, made non-zero here, so the search for
             // its end runs out of file.
             b.back() = 'x';
             Put32(b, l.record + 4, uint32_t(b.size() - 1));
         }},
        {"resource name is not terminated",
         [](auto& b, const Layout& l) {
             b.back() = 'x';
             Put32(b, l.record, uint32_t(b.size() - 1));
         }},
    };
    pack::FontRecord f = FixedFont(8, 12);
    for (const Case& c : cases) {
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, {font_test::WholePage(16, 16)});
        pack::WriteFontChunk(w, {f}, true);
        // Built afresh for each case, so damages never add up. Locate reads the offsets before the
        // damage is applied.
        std::vector<uint8_t> bytes = w.Build();
        c.damage(bytes, Locate(bytes));
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes, "FONT", &chunk));
        BytecodeVersion = 17;
        GameDataImage image(bytes.data(), bytes.size());
        std::string error;
        EXPECT_FALSE(Font_Load(image, chunk, &error)) << c.what;
        EXPECT_EQ(error.rfind("FONT: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        EXPECT_NE(error.find("at offset 0x"), std::string::npos) << error;
        // A bad font count is met before any record is read, so that message has no font number to
        // give.
        if (std::string(c.what) != "font count") {
            EXPECT_NE(error.find("font 0 "), std::string::npos) << error;
        }
        EXPECT_EQ(Font_Count(), 0) << "nothing half-loaded stays";
    }
}

TEST_F(FontTableTest, BuiltInDefaultAndDebugFonts) {
    CFontTK font;
    font.InitFromEmbedded(g_DefaultFontRecord);
    EXPECT_FLOAT_EQ(font.size, 11.0f);
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(font.first, 32);
    EXPECT_EQ(font.last, 127);
    EXPECT_EQ(font.charset, 1);
    EXPECT_EQ(font.antialias, 2);
    EXPECT_EQ(font.glyphCount, 96);
    EXPECT_FLOAT_EQ(font.xScale, 1.0f);
    EXPECT_EQ(font.texture, -1) << "the page is reached through the page entry only";
    ASSERT_NE(font.pageEntry, nullptr);
    const TextureEntry* page = Texture_GetEntry(font.GetTexture());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(font.pageEntry->w, page->width);
    EXPECT_EQ(font.pageEntry->cropHeight, page->height);
    EXPECT_EQ(font.pageEntry->oh, page->height);
    int kerning = 0, widest = 0;
    for (int i = 0; i < font.glyphCount; ++i) {
        kerning += font.glyphs[i]->kerningCount;
        widest = std::max<int>(widest, font.glyphs[i]->h);
        EXPECT_EQ(font.glyphs[i]->code, 32 + i);
        EXPECT_EQ(font.glyphs[i]->shift, font.glyphs[0]->shift) << "monospaced";
    }
    EXPECT_EQ(kerning, 0);
    EXPECT_EQ(font.lineHeight, widest);

    BuiltinImage_Init();
    CFontTK debug;
    debug.InitDebugFont(g_BuiltinDebugFontGlyphs + 4 * 32, 32, kBuiltinDebugFontLastCode, 7);
    EXPECT_STREQ(debug.name, "debug");
    EXPECT_FLOAT_EQ(debug.size, 10.0f);
    EXPECT_EQ(debug.antialias, 3);
    EXPECT_FLOAT_EQ(debug.inset, 0.5f);
    EXPECT_EQ(debug.glyphCount, kBuiltinDebugFontLastCode - 32 + 1);
    // Four bytes per code put 'A', code 65, at byte 260: x, y, width and height. The shift repeats
    // the width.
    const uint8_t* m = g_BuiltinDebugFontGlyphs + 4 * 'A';
    const FontGlyph* a = debug.GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((std::vector<int>{a->x, a->y, a->w, a->h, a->shift, a->offset}),
              (std::vector<int>{m[0], m[1], m[2], m[3], m[2], 0}));
    EXPECT_EQ(debug.pageEntry->w, 256);
    EXPECT_EQ(debug.pageEntry->h, 128);
    EXPECT_EQ(debug.GetTexture(), 7);
}

}  // namespace
