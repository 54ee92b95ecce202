// Text layout, measuring and drawing over a page font of fixed advances loaded from a "FONT"
// chunk: layout and measuring on the CPU, the drawn lines read back from the vertex batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/font_test_support.h"
#include "draw/text.h"
#include "gfx/builtin_image.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/screen_read.h"
#include "gfx/texture_table.h"
#include "support/test_support.h"

namespace {

constexpr int kAdvance = 10;
constexpr int kLineHeight = 20;
constexpr int kPage = 64;

// Every glyph of the test font advances (and is as wide as) `advance` pixels.
void SetAdvance(CFontTK* font, int advance) {
    for (int i = 0; i < font->glyphCount; ++i)
        font->glyphs[i]->shift = font->glyphs[i]->w = static_cast<int16_t>(advance);
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            font_test::LoadFonts(&bytes_, {font_test::FixedFont(kAdvance, kLineHeight)}, true, &error))
            << error;
        font_ = Font_Data(0);
        Text_SetFont(0);
    }
    void TearDown() override {
        Font_Shutdown();
        Text_FreeDefaultFont();
        Draw_ResetState();
        Texture_Free(0);
        Texture_EmptyTable();
        GameDataV2 = false;
    }

    // The lines of a layout with g_ActiveFont selected.
    static std::vector<std::u32string> Lines(const char* text, int width) {
        Text_SelectFont();
        TStringList list;
        Text_Layout(text, width, &list);
        std::vector<std::u32string> lines;
        for (const TStringEntry* e = list.head; e; e = e->next)
            lines.emplace_back(reinterpret_cast<const char32_t*>(e->text));
        EXPECT_EQ(static_cast<int>(lines.size()), list.count);
        return lines;
    }

    std::vector<uint8_t> bytes_;
    CFontTK* font_ = nullptr;
};

using LineList = std::vector<std::u32string>;

TEST_F(TextTest, LineBreaksWithoutWrapping) {
    struct Case {
        const char* text;
        LineList lines;
    } cases[] = {
        {"A\nB", {U"A", U"B"}},
        {"A\r\nB", {U"A", U"B"}},
        {"A\n\rB", {U"A", U"B"}},
        {"A\rB", {U"A", U"B"}},
        {"A\n\nB", {U"A", U"", U"B"}},
        {"A\r\n\r\nB", {U"A", U"", U"B"}},
        // A pair is one break: the break after it is a line of its own.
        {"A\r\n\nB", {U"A", U"", U"B"}},
        {"A\n", {U"A"}},
        {"\nA", {U"", U"A"}},
        {"", {}},
        {"  A  ", {U"  A  "}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, -1), c.lines) << c.text;
    EXPECT_EQ(Lines("A\nB", 10000000), (LineList{U"A", U"B"}));
}

TEST_F(TextTest, HashIsANewlineOutsideLayerMode) {
    EXPECT_EQ(Lines("A#B", -1), (LineList{U"A", U"B"}));
    EXPECT_EQ(Lines("A\\#B", -1), (LineList{U"A#B"}));
    GameDataV2 = true;
    EXPECT_EQ(Lines("A#B", -1), (LineList{U"A#B"}));
    GameDataV2 = false;
    // The caller's text is never rewritten, so drawing it twice gives the same lines.
    char text[] = "A\\#B#C";
    EXPECT_EQ(Lines(text, -1), (LineList{U"A#B", U"C"}));
    EXPECT_STREQ(text, "A\\#B#C");
}

TEST_F(TextTest, NullTextLeavesTheListAndBadUtf8StaysInside) {
    Text_SelectFont();
    TStringList list;
    Text_Layout("X\nY", -1, &list);
    Text_Layout(nullptr, -1, &list);
    EXPECT_EQ(list.count, 2);
    // A lead byte cut short by the terminator decodes to the replacement character.
    EXPECT_EQ(Lines("A\xE2", -1), (LineList{U"A\uFFFD"}));
    EXPECT_EQ(Lines("\xE2\x82", -1), (LineList{U"\uFFFD"}));
    EXPECT_EQ(Lines("\xC3\xA9\n\xF0\x9F\x8E\xB5", -1), (LineList{U"\u00E9", U"\U0001F3B5"}));
}

TEST_F(TextTest, WrappingCutsAtTheLastSpaceAndTrims) {
    // Ten pixels a character, 100 pixels a line.
    struct Case {
        const char* text;
        int width;
        LineList lines;
    } cases[] = {
        {"aaaa bbbb cccc", 100, {U"aaaa bbbb", U"cccc"}},
        {"aaaa   bbbbbbb", 100, {U"aaaa", U"bbbbbbb"}},
        {"aaaaaaaaaaaaaa bb", 100, {U"aaaaaaaaaaaaaa", U"bb"}},
        {"aaaa bbbb", 100, {U"aaaa bbbb"}},
        {"aaaa\nbb", 100, {U"aaaa", U"bb"}},
        {"aaaa\r\nbb", 100, {U"aaaa", U"bb"}},
        // Leading spaces stay in the line but do not count toward the width.
        {"   aaaaaaaaa", 100, {U"   aaaaaaaaa"}},
        // Tab breaks the line but is not skipped as leading space.
        {"aaaaaaaaaa\tbb", 100, {U"aaaaaaaaaa", U"bb"}},
        {"\taaaa bbbbb", 100, {U"\taaaa", U"bbbbb"}},
        {" aaaa bbbbb", 100, {U" aaaa bbbbb"}},
        // A no-break space holds its word together.
        {"aaaa\xC2\xA0"
         "bbbbbbbb",
         100,
         {U"aaaa\u00A0bbbbbbbb"}},
        // CR, spaces, LF ends a line of spaces, as it does without wrapping.
        {"aa\r  \nbb", 100, {U"aa", U"  ", U"bb"}},
        // A long word cut at a line break ends the line with it.
        {"aaaaaaaaaaaaaa\r\nbb", 100, {U"aaaaaaaaaaaaaa", U"bb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text;
    EXPECT_EQ(Lines("aa\r  \nbb", -1), (LineList{U"aa", U"  ", U"bb"}));
}

// The whole break set, with the code points on either side of each range.
TEST(TextBreakChars, ExactlyTheListedCodePointsBreak) {
    const uint32_t breaks[] = {0,      9,      10,     11,     12,     13,     32,     0x85,   0x1680,
                               0x180E, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2008,
                               0x2009, 0x200A, 0x200B, 0x200C, 0x200D, 0x2028, 0x2029, 0x205F, 0x3000};
    for (uint32_t c : breaks) EXPECT_TRUE(Text_IsBreakChar(c)) << std::hex << c;
    // The no-break spaces and the neighbours of the ranges.
    const uint32_t others[] = {1,      8,      14,     31,     33,     'a',    0x84,   0x86,    0xA0,
                               0x167F, 0x1681, 0x180D, 0x180F, 0x1FFF, 0x2007, 0x200E, 0x2027,  0x202A,
                               0x202F, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFD, 0x10FFFF};
    for (uint32_t c : others) EXPECT_FALSE(Text_IsBreakChar(c)) << std::hex << c;
}

TEST_F(TextTest, NothingFitsStopsWithTheLinesMadeSoFar) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Lines("abc", 0), LineList{});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("string \"abc\" with width 0 - unable to fit\ncallstack - "), std::string::npos)
        << out;
    EXPECT_EQ(Lines("ab\ncd", 0), (LineList{}));
    // A width of 5 holds no 10-pixel character: the first line fits only because it is empty.
    EXPECT_EQ(Lines("\nab", 5), (LineList{U""}));
}

TEST_F(TextTest, MeasuresWidestLineAndHeight) {
    EXPECT_EQ(Text_Width("ab\nabcd\nabc", -1, -1), 40);
    EXPECT_EQ(Text_Width("", -1, -1), 0);
    EXPECT_EQ(Text_Height("A\nB", -1, -1), 2 * kLineHeight);
    EXPECT_EQ(Text_Height("A\nB\nC", 5, -1), kLineHeight + 10);
    EXPECT_EQ(Text_Height("A", 5, -1), kLineHeight);
    EXPECT_EQ(Text_Height("", 5, -1), 0);
    font_->xScale = 1.5f;
    font_->yScale = 2.0f;
    EXPECT_EQ(Text_Width("abc", -1, -1), 45);
    EXPECT_EQ(Text_Height("A\nB", -1, -1), 4 * kLineHeight);
}

TEST_F(TextTest, StateStoresOnlyKnownValues) {
    struct Case {
        int given, stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Text_SetHAlign(c.given), c.stored) << c.given;
        EXPECT_EQ(Text_GetHAlign(), c.stored);
        EXPECT_EQ(Text_SetVAlign(c.given), c.stored) << c.given;
        EXPECT_EQ(Text_GetVAlign(), c.stored);
    }
    EXPECT_EQ(Text_GetFont(), 0);
    Text_SelectFont();
    EXPECT_EQ(g_ActiveFont, font_);
    EXPECT_EQ(g_DefaultFont, nullptr);
    Text_SetFont(7);
    EXPECT_EQ(Text_GetFont(), -1);
    ASSERT_NE(g_DefaultFont, nullptr);
    Text_SelectFont();
    EXPECT_EQ(g_ActiveFont, g_DefaultFont);
}

// No BuiltinImage_Init first: outside start-up the font must still find its image.
TEST_F(TextTest, DefaultFontComesFromTheProgramOrTheOverlayImage) {
    Text_CreateDefaultFont();
    ASSERT_NE(g_DefaultFont, nullptr);
    EXPECT_STREQ(g_DefaultFont->name, "debug");
    EXPECT_FLOAT_EQ(g_DefaultFont->inset, 0.5f);
    ASSERT_NE(g_DefaultFont->pageEntry, nullptr);
    const int page = g_DefaultFont->GetTexture();
    ASSERT_TRUE(Texture_Exists(page));
    EXPECT_EQ(Texture_GetEntry(page)->width, 256);
    EXPECT_EQ(Texture_GetEntry(page)->height, 128);
    CFontTK* first = g_DefaultFont;
    Text_CreateDefaultFont();
    EXPECT_EQ(g_DefaultFont, first);
    Text_FreeDefaultFont();
    EXPECT_EQ(g_DefaultFont, nullptr);
    EXPECT_FALSE(Texture_Exists(page)) << "the font frees the page made for it";

    GameDataV2 = true;
    Text_CreateDefaultFont();
    ASSERT_NE(g_DefaultFont, nullptr);
    EXPECT_EQ(g_DefaultFont->glyphCount, 96);
    EXPECT_EQ(g_DefaultFont->texture, -1);
}

// The same font over a 64 x 64 white page on a real GL context; each drawn line is read from the
// quads waiting in the batch (the font has no offsets, inset or ascender).
class TextDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const int page = SolidTexture(kPage, kPage, 0xFFFFFFFFu);
        std::string error;
        ASSERT_TRUE(font_test::LoadFonts(&bytes_, {font_test::FixedFont(kAdvance, kLineHeight)}, true, &error,
                                         {font_test::WholePage(kPage, kPage)}, page))
            << error;
        font_ = Font_Data(0);
        Text_SetFont(0);
        // A fresh batch grows as runs outgrow it; grow it first so each test's quads stay in one
        // run of the batch, where the test reads them.
        const std::u32string line(200, U'a');
        for (int pass = 0; pass < 2; ++pass) {
            font_->Draw(reinterpret_cast<const uint32_t*>(line.c_str()), 0xFFFFFF, 0, 0, 1);
            Graphics_FlushBatch();
        }
        Graphics_ResetBatch();
    }
    void TearDown() override {
        Font_Shutdown();
        Text_FreeDefaultFont();
        Draw_ResetState();
        GraphicsWindowTest::TearDown();
    }

    // Top-left corners of the glyph quads, in drawing order.
    static std::vector<std::pair<float, float>> Corners() {
        std::vector<std::pair<float, float>> corners;
        for (int i = 0; i + 6 <= PendingCount(); i += 6) corners.emplace_back(Pending()[i].x, Pending()[i].y);
        return corners;
    }

    std::vector<uint8_t> bytes_;
    CFontTK* font_ = nullptr;
};

TEST_F(TextDrawTest, DrawAlignsLinesInWholePixels) {
    Draw_SetAlpha(0.5f);
    Draw_SetColour(0x123456);
    Text_SetHAlign(1);
    Text_SetVAlign(1);
    // Widths 70 and 0 (empty) and 30; 3 lines of 15 pixels: (15 x 3) / 2 = 22 up. Quads start one
    // pixel up and left of the pen.
    Text_Draw("aaaaaaa\n\nbbb", 15, -1, 100, 50);
    auto c = Corners();
    ASSERT_EQ(c.size(), 10u) << "the empty line is not drawn";
    EXPECT_FLOAT_EQ(c[0].first, 100 - 35 - 1);
    EXPECT_FLOAT_EQ(c[0].second, 50 - 22 - 1);
    EXPECT_FLOAT_EQ(c[1].first, 100 - 35 - 1 + kAdvance);
    EXPECT_FLOAT_EQ(c[7].first, 100 - 15 - 1);
    EXPECT_FLOAT_EQ(c[7].second, 50 - 22 + 30 - 1) << "the empty line still steps";
    EXPECT_EQ(Pending()[0].colour & 0xFFFFFFu, g_DrawColour & 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(Pending()[0].colour >> 24), 127, 1);

    Graphics_ResetBatch();
    SetAdvance(font_, 1);
    Text_SetHAlign(2);
    Text_SetVAlign(2);
    Text_Draw("abcdefg", -1, -1, 100, 50);
    c = Corners();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_FLOAT_EQ(c[0].first, 93 - 1);
    EXPECT_FLOAT_EQ(c[0].second, 50 - kLineHeight - 1);

    Graphics_ResetBatch();
    Text_SetHAlign(1);
    Text_DrawColour("abcdefg", -1, -1, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 100, 50, 0.25f);
    ASSERT_EQ(PendingCount(), 7 * 6);
    EXPECT_FLOAT_EQ(Pending()[0].x, 97 - 1) << "-(7 / 2) in integers";
    EXPECT_EQ(Pending()[0].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NEAR(static_cast<int>(Pending()[0].colour >> 24), 64, 1);
}

TEST_F(TextDrawTest, TransformedDrawStepsAlongTheRotatedAxes) {
    SetAdvance(font_, 1);
    font_->xScale = 2.0f;  // widths 14 for 7 characters
    font_->yScale = 3.0f;
    Text_SetHAlign(1);
    Text_DrawTransformed("abcdefg\nabcdefg", 10, -1, 100, 50, 0.5f, 2.0f, 0.0f);
    auto c = Corners();
    ASSERT_EQ(c.size(), 14u);
    // The line starts at 100 - 14 x 0.5 x 0.5; quads start one scaled pixel up and left.
    EXPECT_FLOAT_EQ(c[0].first, 100 - 14 * 0.5f * 0.5f - 1.0f);
    EXPECT_FLOAT_EQ(c[0].second, 50 - 6.0f);
    EXPECT_FLOAT_EQ(c[1].first - c[0].first, 1.0f) << "advance x scale 0.5 x 2";
    EXPECT_FLOAT_EQ(c[7].second, 50 + 10 * 2.0f - 6.0f);

    Graphics_ResetBatch();
    font_->xScale = 1.0f;
    font_->yScale = 1.0f;
    Text_DrawTransformed("abcdefg", 10, -1, 100, 50, 1.0f, 1.0f, 0.0f);
    c = Corners();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_FLOAT_EQ(c[0].first, 96.5f - 1.0f) << "-3.5 for width 7";

    // At 90 degrees lines step along +x and the offset runs up the screen.
    Graphics_ResetBatch();
    Text_SetVAlign(2);
    Text_DrawTransformed("abcdefg\nab", 10, -1, 100, 50, 1.0f, 1.0f, 90.0f);
    c = Corners();
    ASSERT_EQ(c.size(), 9u);
    EXPECT_NEAR(c[0].first, 100 - 20 - 1, 1e-4);
    EXPECT_NEAR(c[0].second, 50 + 3.5f + 1, 1e-4);
    EXPECT_NEAR(c[7].first, 100 - 10 - 1, 1e-4);
    EXPECT_NEAR(c[7].second, 50 + 1.0f + 1, 1e-4);
    EXPECT_NEAR(c[1].second - c[0].second, -1.0f, 1e-4) << "the pen runs up the screen";

    // The coloured form steps the same way and passes its corner colours and alpha, not the draw
    // colour and alpha.
    const std::vector<std::pair<float, float>> plain = c;
    Graphics_ResetBatch();
    Draw_SetColour(0x00FF00);
    Draw_SetAlpha(1.0f);
    Text_DrawTransformedColour("abcdefg\nab", 10, -1, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 100, 50, 1.0f,
                               1.0f, 90.0f, 0.25f);
    ASSERT_EQ(Corners(), plain);
    for (int i = 0; i < PendingCount(); ++i) {
        EXPECT_EQ(Pending()[i].colour & 0xFFFFFFu, 0x0000FFu) << i;
        EXPECT_NEAR(static_cast<int>(Pending()[i].colour >> 24), 64, 1) << i;
    }
}

// The built-in default font in both forms, drawn white on black and read back from the window:
// the lit pixels must lie where the text was measured to be.
TEST_F(TextDrawTest, TheDefaultFontLightsTheMeasuredBoxInBothForms) {
    struct Case {
        const char* what;
        bool layerMode;
    };
    const Case cases[] = {{"overlay image", false}, {"embedded record", true}};
    constexpr int kX = 20, kY = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text_FreeDefaultFont();
        GameDataV2 = c.layerMode;
        Text_SetFont(-1);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        Graphics_Clear(0, 0, 1, 1.0f);
        Graphics_ResetBatch();
        const char* text = "Hello\nWORLD";
        const int width = Text_Width(text, -1, -1);
        const int height = Text_Height(text, -1, -1);
        ASSERT_GT(width, 10);
        ASSERT_GT(height, 10);
        Text_Draw(text, -1, -1, kX, kY);
        Graphics_FlushBatch();
        int lit = 0, left = kWidth, top = kHeight, right = -1, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (Pixel(x, y) == 0) continue;
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        ASSERT_GT(lit, 40) << "the text lit no pixel";
        // Quads start up to two pixels up and left of the pen (the overlay font's cells are half a pixel
        // larger); a glyph's cell may leave its own edges clear.
        const std::string box = std::to_string(left) + "," + std::to_string(top) + " to " +
                                std::to_string(right) + "," + std::to_string(bottom);
        EXPECT_GE(left, kX - 2) << box;
        EXPECT_LE(right, kX + width + 1) << box;
        EXPECT_GE(top, kY - 2) << box;
        EXPECT_LE(bottom, kY + height + 1) << box;
        EXPECT_GT(right - left, width / 2) << "both lines are drawn across";
        EXPECT_GT(bottom - top, height / 2);
    }
    Text_FreeDefaultFont();
    GameDataV2 = false;
}

// Layout, measuring and alignment with DejaVu Sans (fonts-dejavu-core) rasterised by FreeType:
// proportional advances, and the lit pixels of aligned lines read back from the window.
class TrueTypeTextTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        old_ = std::filesystem::current_path();
        const std::filesystem::path root(dir_.Path());
        std::filesystem::create_directories(root / "assets");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   root / "assets" / "dejavusans.ttf");
        std::filesystem::current_path(root);
        Font_Init();
        font_ = Font_AddFile("DejaVuSans.ttf", false, false, 32, 127, 16);
        ASSERT_GE(font_, 0);
        Text_SetFont(font_);
        Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override {
        Font_Shutdown();
        Draw_ResetState();
        if (!old_.empty()) std::filesystem::current_path(old_);
        GraphicsWindowTest::TearDown();
    }

    // The columns of the lit pixels between rows y0 and y1, after the batch is drawn.
    std::pair<int, int> LitColumns(int y0, int y1) {
        Graphics_FlushBatch();
        int w = kWidth, h = kHeight;
        uint8_t* pixels = ReadScreenPixels(0, 0, &w, &h);
        int left = kWidth, right = -1;
        for (int y = y0; pixels && y < y1; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
                if ((p[0] | p[1] | p[2]) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        MemoryManager::Free(pixels);
        return {left, right};
    }

    tessel_test::TempDir dir_;
    std::filesystem::path old_;
    int font_ = -1;
};

TEST_F(TrueTypeTextTest, ProportionalAdvancesWrapAndMeasure) {
    Text_SelectFont();
    const CFontTK* font = Font_Data(font_);
    EXPECT_GT(font->GetShift('W'), font->GetShift('i')) << "a proportional face";
    EXPECT_GT(Text_Width("WWW", -1, -1), Text_Width("iii", -1, -1));
    const int word = Text_Width("Wiwi", -1, -1);
    const int two = Text_Width("Wiwi Wiwi", -1, -1);
    EXPECT_GT(two, 2 * word);
    // One pixel short of both words: the second wraps, the measures follow.
    TStringList list;
    Text_Layout("Wiwi Wiwi", two - 1, &list);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(Text_Width("Wiwi Wiwi", -1, two - 1), word);
    EXPECT_EQ(Text_Height("Wiwi Wiwi", -1, two - 1), 2 * font->LineHeight());
    EXPECT_EQ(Text_Height("Wiwi Wiwi", -1, two), font->LineHeight());
}

TEST_F(TrueTypeTextTest, AlignedLinesLightThePixelsTheirWidthsPredict) {
    const char* text = "Tessel HUD";
    const int width = Text_Width(text, -1, -1);
    const int height = Text_Height(text, -1, -1);
    ASSERT_GT(width, 40);
    constexpr int kX = 128;
    // Left, centre and right: whole-pixel offsets of 0, -(width / 2) and -width.
    const int offsets[3] = {0, -(width / 2), -width};
    std::pair<int, int> lit[3];
    for (int align = 0; align < 3; ++align) {
        Graphics_Clear(0, 0, 1, 1.0f);
        Text_SetHAlign(align);
        Text_Draw(text, -1, -1, kX, 40);
        lit[align] = LitColumns(40 - 2, 40 + height + 2);
        ASSERT_GE(lit[align].second, 0) << "nothing drawn at alignment " << align;
    }
    // The left-aligned glyphs lie inside the measured box, give or take the quads' edge pixel.
    EXPECT_GE(lit[0].first, kX - 2);
    EXPECT_LE(lit[0].second, kX + width + 1);
    EXPECT_GT(lit[0].second - lit[0].first, width * 3 / 4);
    // The same pixels move by exactly the alignment offsets.
    for (int align = 1; align < 3; ++align) {
        EXPECT_EQ(lit[align].first - lit[0].first, offsets[align]) << align;
        EXPECT_EQ(lit[align].second - lit[0].second, offsets[align]) << align;
    }
    Text_SetHAlign(0);
}

// Framed layouts over the same 10-pixel font (lines 20 high).
struct FramedLine {
    std::u32string text;
    float x, y, width, gap;
    bool end;
    int words;
    bool operator==(const FramedLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FramedLine& l) {
    out << "{\"";
    for (char32_t c : l.text) out << static_cast<char>(c < 128 ? c : '?');
    return out << "\" x" << l.x << " y" << l.y << " w" << l.width << " gap" << l.gap << (l.end ? " end" : "")
               << " words" << l.words << "}";
}

struct Framed {
    std::vector<FramedLine> lines;
    float width = -1, height = -1;
};

Framed LayOut(const char* text, const FramedLayout& layout) {
    Text_SelectFont();
    TStringList list;
    Framed out;
    Text_LayoutFramed(text, &list, layout, &out.width, &out.height);
    for (const TStringEntry* e = list.head; e; e = e->next)
        out.lines.push_back({reinterpret_cast<const char32_t*>(e->text), e->xOffset, e->yOffset, e->width,
                             e->gapExtra, e->paragraphEnd != 0, e->wordCount});
    EXPECT_EQ(static_cast<int>(out.lines.size()), list.count);
    return out;
}

FramedLayout Wrapped(int width, int height = 200, int alignment = 0) {
    FramedLayout f;
    f.frameWidth = width;
    f.frameHeight = height;
    f.alignment = alignment;
    f.wrap = true;
    return f;
}

// The entries' block grows as lines come; every line stays linked in order, also when the list
// is laid out again.
TEST_F(TextTest, ManyLinesStayLinkedInOrderAcrossLayouts) {
    std::string text;
    LineList expected;
    for (int i = 0; i < 70; ++i) {
        text += std::to_string(i) + "\n";
        const std::string n = std::to_string(i);
        expected.emplace_back(n.begin(), n.end());
    }
    EXPECT_EQ(Lines(text.c_str(), -1), expected);
    Text_SelectFont();
    TStringList list;
    for (int pass = 0; pass < 2; ++pass) {
        Text_LayoutFramed(text.c_str(), &list, FramedLayout{}, nullptr, nullptr);
        ASSERT_EQ(list.count, 70);
        int i = 0;
        for (const TStringEntry* e = list.head; e; e = e->next, ++i) {
            EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(e->text)), expected[i]) << i;
            EXPECT_FLOAT_EQ(e->yOffset, 20.0f * i) << i;
        }
        EXPECT_EQ(i, 70);
        EXPECT_EQ(list.tail->next, nullptr);
        EXPECT_TRUE(list.tail->paragraphEnd);
    }
}

TEST_F(TextTest, FramedNullTextLeavesTheListAndTheOutputs) {
    Text_SelectFont();
    TStringList list;
    float width = 7, height = 9;
    Text_LayoutFramed("ab\ncd", &list, FramedLayout{}, nullptr, nullptr);
    Text_LayoutFramed(nullptr, &list, FramedLayout{}, &width, &height);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
}

TEST_F(TextTest, FramedParagraphsWithoutWrapStepByLineAndSpacing) {
    FramedLayout f;
    f.lineSpacing = 3;
    f.paragraphSpacing = 50;
    struct Case {
        const char* text;
        std::vector<FramedLine> lines;
        float height;
    } cases[] = {
        // Runs of breaks end a paragraph and vanish; paragraph spacing moves nothing.
        {"a\n\nbb\r\n\rccc",
         {{U"a", 0, 0, 10, 0, false, 0}, {U"bb", 0, 23, 20, 0, false, 0}, {U"ccc", 0, 46, 30, 0, true, 0}},
         3 * 20 + 2 * 3},
        {"a\n", {{U"a", 0, 0, 10, 0, true, 0}}, 20},
        // A leading break makes an empty first paragraph.
        {"\na", {{U"", 0, 0, 0, 0, false, 0}, {U"a", 0, 23, 10, 0, true, 0}}, 2 * 20 + 3},
    };
    for (const Case& c : cases) {
        const Framed out = LayOut(c.text, f);
        EXPECT_EQ(out.lines, c.lines) << c.text;
        EXPECT_FLOAT_EQ(out.height, c.height) << c.text;
    }
    EXPECT_FLOAT_EQ(LayOut("ab\nabcd\nabc", f).width, 40);
    // Character spacing goes between characters.
    f.charSpacing = 2;
    EXPECT_EQ(LayOut("abc", f).lines[0].width, 34);
}

TEST_F(TextTest, FramedWrapBreaksBeforeTheWordThatOverflows) {
    struct Case {
        const char* what;
        const char* text;
        int frame;
        float charSpacing;
        std::vector<FramedLine> lines;
    } cases[] = {
        {"greedy",
         "aaaa bbbb cccc",
         100,
         0,
         {{U"aaaa bbbb", 0, 0, 90, 0, false, 2}, {U"cccc", 0, 20, 40, 0, true, 1}}},
        {"exactly full", "aaaa bbbbb", 100, 0, {{U"aaaa bbbbb", 0, 0, 100, 0, true, 2}}},
        {"spaces collapse", "a   b", 1000, 0, {{U"a b", 0, 0, 30, 0, true, 2}}},
        // The last line is measured whole: spacing after a, then the one space's 10 + 2.
        {"one space with spacing", "a   b", 1000, 2, {{U"a b", 0, 0, 10 + 2 + 12 + 10, 0, true, 2}}},
        // A broken line counts its words and the space between them, 10 + 2 each.
        {"broken line with spacing",
         "aa bb cccccccc",
         100,
         2,
         {{U"aa bb", 0, 0, 22 + 12 + 22, 0, false, 2}, {U"cccccccc", 0, 20, 80 + 14, 0, true, 1}}},
        {"leading spaces skipped", "   ab", 1000, 0, {{U"ab", 0, 0, 20, 0, true, 1}}},
        {"long word alone",
         "aaaaaaaaaaaa b",
         100,
         0,
         {{U"aaaaaaaaaaaa", 0, 0, 120, 0, false, 1}, {U"b", 0, 20, 10, 0, true, 1}}},
        {"long word, spaces after",
         "aaaaaaaaaaaa   b",
         100,
         0,
         {{U"aaaaaaaaaaaa", 0, 0, 120, 0, false, 1}, {U" b", 0, 20, 10, 0, true, 1}}},
        {"long word, two spaces, two words",
         "aaaaaaaaaaaa  b c",
         100,
         0,
         {{U"aaaaaaaaaaaa", 0, 0, 120, 0, false, 1}, {U" b c", 0, 20, 30, 0, true, 2}}},
        {"long word last",
         "bb aaaaaaaaaaaa",
         100,
         0,
         {{U"bb", 0, 0, 20, 0, false, 1}, {U"aaaaaaaaaaaa", 0, 20, 120, 0, true, 1}}},
        {"collapse stays in its paragraph",
         "aa    \nbb",
         1000,
         0,
         {{U"aa ", 0, 0, 30, 0, true, 1}, {U"bb", 0, 20, 20, 0, true, 1}}},
        {"frame 0",
         "ab cd ef",
         0,
         0,
         {{U"ab", 0, 0, 20, 0, false, 1}, {U"cd", 0, 20, 20, 0, false, 1}, {U"ef", 0, 40, 20, 0, true, 1}}},
        {"frame 1, long words at paragraph ends",
         "ab\ncd",
         1,
         0,
         {{U"ab", 0, 0, 20, 0, true, 1}, {U"cd", 0, 20, 20, 0, true, 1}}},
        {"frame -5, spaces after",
         "ab   ",
         -5,
         0,
         {{U"ab", 0, 0, 20, 0, false, 1}, {U" ", 0, 20, 0, 0, true, 0}}},
        {"breaks only", "\n\r\n", 100, 0, {}},
        {"spaces only", "     ", 0, 0, {}},
    };
    for (const Case& c : cases) {
        FramedLayout f = Wrapped(c.frame);
        f.charSpacing = c.charSpacing;
        EXPECT_EQ(LayOut(c.text, f).lines, c.lines) << c.what;
    }
}

TEST_F(TextTest, FramedWrapCountsEmptyAndBlankParagraphs) {
    FramedLayout f = Wrapped(100);
    f.lineSpacing = 3;
    f.paragraphSpacing = 5;
    // Each paragraph: lines of 23, then 5 more; a blank one adds 20 + 3 + 5 and no entry.
    const Framed out = LayOut("aa\n   \nbb\n\ncc", f);
    const std::vector<FramedLine> lines = {
        {U"aa", 0, 0, 20, 0, true, 1}, {U"bb", 0, 56, 20, 0, true, 1}, {U"cc", 0, 84, 20, 0, true, 1}};
    EXPECT_EQ(out.lines, lines);
    EXPECT_FLOAT_EQ(out.height, 112 - 3 - 5);
    EXPECT_EQ(LayOut("\nab", f).lines, (std::vector<FramedLine>{{U"ab", 0, 28, 20, 0, true, 1}}));
    EXPECT_FLOAT_EQ(LayOut("\n\n", f).height, 20) << "one empty paragraph";
    EXPECT_FLOAT_EQ(LayOut("aaaaaaaaaaaa b", f).width, 120);
}

TEST_F(TextTest, FramedAlignmentMovesAndJustifiesLines) {
    // Lines "aaaa bbbb" (90, two words), "cccc" (40, paragraph end), "dd" (20, paragraph end);
    // total 60 in a 100 x 200 frame.
    const char* text = "aaaa bbbb cccc\ndd";
    struct Case {
        const char* what;
        int alignment;
        bool wrap;
        float x[3], y0, gap[3];
    } cases[] = {
        {"left top", 0, true, {0, 0, 0}, 0, {0, 0, 0}},
        {"centre", 1, true, {5, 30, 40}, 0, {0, 0, 0}},
        {"right", 2, true, {10, 60, 80}, 0, {0, 0, 0}},
        {"justified", 3, true, {0, 0, 0}, 0, {10, 0, 0}},
        {"other", 4, true, {0, 0, 0}, 0, {0, 0, 0}},
        {"middle", 0x100, true, {0, 0, 0}, 70, {0, 0, 0}},
        {"bottom right", 0x202, true, {10, 60, 80}, 140, {0, 0, 0}},
        {"vertical other", 0x300, true, {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Framed out = LayOut(text, Wrapped(100, 200, c.alignment));
        ASSERT_EQ(out.lines.size(), 3u) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(out.lines[i].x, c.x[i]) << c.what << " line " << i;
            EXPECT_FLOAT_EQ(out.lines[i].y, c.y0 + 20 * i) << c.what << " line " << i;
            EXPECT_FLOAT_EQ(out.lines[i].gap, c.gap[i]) << c.what << " line " << i;
        }
        EXPECT_FLOAT_EQ(out.height, 60) << c.what;
    }
    // Three words share the slack between two gaps.
    EXPECT_FLOAT_EQ(LayOut("aa bb cc dddddd", Wrapped(100, 200, 3)).lines[0].gap, 10);
    // Without wrap: the widest line is the reference and the frame height is not used.
    FramedLayout f;
    f.alignment = 0x202;
    f.frameHeight = 500;
    const Framed unwrapped = LayOut("aaaa\nbb", f);
    EXPECT_EQ(unwrapped.lines,
              (std::vector<FramedLine>{{U"aaaa", 0, 0, 40, 0, false, 0}, {U"bb", 20, 20, 20, 0, true, 0}}));
}

TEST_F(TextDrawTest, FramedJustifiedLineSpansTheFrame) {
    Draw_SetColour(0x00FF00);
    Draw_SetAlpha(0.5f);
    Text_SelectFont();
    TStringList list;
    Text_LayoutFramed("aaaa bbbb cccc", &list, Wrapped(100, 100, 3), nullptr, nullptr);
    Text_LayoutFramed("aaaa bbbb cccc", &list, Wrapped(100, 100, 3), nullptr, nullptr);
    Text_DrawList(list, 10, 20, 0);
    // "aaaa bbbb" (9 quads) and "cccc" (4); quads start a pixel up and left of the pen.
    ASSERT_EQ(PendingCount(), 13 * 6);
    const auto c = Corners();
    // The spaced drawer puts the line's top where the font's ascender says.
    const float top = static_cast<float>(font_->lineHeight - font_->ascenderOffset - font_->ascender) - 1;
    EXPECT_FLOAT_EQ(c[0].first, 10 - 1);
    EXPECT_FLOAT_EQ(c[0].second, 20 + top);
    EXPECT_FLOAT_EQ(c[5].first, 10 + 50 + 10 - 1) << "the gap follows the space";
    EXPECT_FLOAT_EQ(c[8].first + 1 + kAdvance, 10 + 100) << "the justified line ends at the frame's edge";
    EXPECT_FLOAT_EQ(c[12].first + 1 + kAdvance, 10 + 40) << "the paragraph's last line is not justified";
    EXPECT_FLOAT_EQ(c[9].second, 20 + kLineHeight + top);
    EXPECT_EQ(Pending()[0].colour & 0xFFFFFFu, 0x00FF00u);
    EXPECT_NEAR(static_cast<int>(Pending()[0].colour >> 24), 127, 1);

    // An empty paragraph's entry is skipped; character spacing goes after every character.
    Graphics_ResetBatch();
    FramedLayout f;
    f.charSpacing = 2;
    Text_LayoutFramed("\nab", &list, f, nullptr, nullptr);
    ASSERT_EQ(list.count, 2);
    Text_DrawList(list, 0, 0, 2);
    ASSERT_EQ(PendingCount(), 2 * 6);
    EXPECT_FLOAT_EQ(Corners()[1].first - Corners()[0].first, kAdvance + 2);
    EXPECT_FLOAT_EQ(Corners()[0].second, kLineHeight + top);
}

}  // namespace
