// Text layout, measuring and drawing over a test font with fixed advances whose line drawers
// record their calls: pure CPU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/path_text.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/text.h"
#include "gfx/builtin_image.h"
#include "gfx/texture_table.h"

namespace {

constexpr int kAdvance = 10;
constexpr int kLineHeight = 20;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = new CFontTK(kAdvance, kLineHeight);
        Text_SetFont(Font_AddForTest(font_));
    }
    void TearDown() override {
        Font_ClearForTest();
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

TEST_F(TextTest, DefaultFontComesFromTheProgramOrTheOverlayImage) {
    BuiltinImage_Init();
    Text_CreateDefaultFont();
    ASSERT_NE(g_DefaultFont, nullptr);
    EXPECT_FALSE(g_DefaultFont->fromDescription);
    ASSERT_TRUE(Texture_Exists(g_DefaultFont->textureId));
    EXPECT_EQ(Texture_GetEntry(g_DefaultFont->textureId)->width, 256);
    EXPECT_EQ(Texture_GetEntry(g_DefaultFont->textureId)->height, 128);
    CFontTK* first = g_DefaultFont;
    Text_CreateDefaultFont();
    EXPECT_EQ(g_DefaultFont, first);
    Text_FreeDefaultFont();
    EXPECT_EQ(g_DefaultFont, nullptr);

    GameDataV2 = true;
    Text_CreateDefaultFont();
    ASSERT_NE(g_DefaultFont, nullptr);
    EXPECT_TRUE(g_DefaultFont->fromDescription);
}

TEST_F(TextTest, DrawAlignsLinesInWholePixels) {
    Draw_SetAlpha(0.5f);
    Draw_SetColour(0x123456);
    Text_SetHAlign(1);
    Text_SetVAlign(1);
    // Widths 70 and 0 (empty) and 30; 3 lines of 15 pixels: (15 × 3) / 2 = 22 up.
    Text_Draw("aaaaaaa\n\nbbb", 15, -1, 100, 50);
    const auto& d = font_->drawn;
    ASSERT_EQ(d.size(), 2u) << "the empty line is not drawn";
    EXPECT_EQ(d[0].kind, FontLineDraw::kPlain);
    EXPECT_EQ(d[0].text, U"aaaaaaa");
    EXPECT_EQ(d[0].x, 100 - 35);
    EXPECT_EQ(d[0].y, 50 - 22);
    EXPECT_EQ(d[1].x, 100 - 15);
    EXPECT_EQ(d[1].y, 50 - 22 + 30) << "the empty line still steps";
    EXPECT_EQ(d[0].colour[0], g_DrawColour);
    EXPECT_FLOAT_EQ(d[0].alpha, 127.0f / 255.0f);

    font_->drawn.clear();
    font_->advance = 1;
    Text_SetHAlign(2);
    Text_SetVAlign(2);
    Text_Draw("abcdefg", -1, -1, 100, 50);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].x, 93);
    EXPECT_EQ(d[0].y, 50 - kLineHeight);

    font_->drawn.clear();
    Text_SetHAlign(1);
    Text_DrawColour("abcdefg", -1, -1, 1, 2, 3, 4, 100, 50, 0.25f);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, FontLineDraw::kColour);
    EXPECT_EQ(d[0].x, 97) << "-(7 / 2) in integers";
    EXPECT_EQ((std::vector<uint32_t>(d[0].colour, d[0].colour + 4)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(d[0].alpha, 0.25f);
}

TEST_F(TextTest, TransformedDrawStepsAlongTheRotatedAxes) {
    font_->advance = 1;
    font_->xScale = 2.0f;  // widths 14 for 7 characters
    font_->yScale = 3.0f;
    Text_SetHAlign(1);
    Text_DrawTransformed("abcdefg\nabcdefg", 10, -1, 100, 50, 0.5f, 2.0f, 0.0f);
    const auto& d = font_->drawn;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, FontLineDraw::kTransformed);
    EXPECT_FLOAT_EQ(d[0].x, 100 - 14 * 0.5f * 0.5f) << "floating-point offset with the given x scale";
    EXPECT_FLOAT_EQ(d[0].y, 50);
    EXPECT_FLOAT_EQ(d[1].y, 50 + 10 * 2.0f);
    EXPECT_FLOAT_EQ(d[0].xscale, 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(d[0].yscale, 2.0f * 3.0f);

    font_->drawn.clear();
    font_->xScale = 1.0f;
    Text_DrawTransformed("abcdefg", 10, -1, 100, 50, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].x, 96.5f) << "-3.5 for width 7";

    // At 90 degrees lines step along +x and the offset runs up the screen.
    font_->drawn.clear();
    Text_SetVAlign(2);
    Text_DrawTransformedColour("abcdefg\nab", 10, -1, 1, 2, 3, 4, 100, 50, 1.0f, 1.0f, 90.0f, 0.75f);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, FontLineDraw::kTransformedColour);
    EXPECT_NEAR(d[0].x, 100 - 20, 1e-4);
    EXPECT_NEAR(d[0].y, 50 + 3.5f, 1e-4);
    EXPECT_NEAR(d[1].x, 100 - 10, 1e-4);
    EXPECT_NEAR(d[1].y, 50 + 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(d[0].angle, 90.0f);
    EXPECT_FLOAT_EQ(d[0].alpha, 0.75f);
}

}  // namespace
