// Glyph quads of page fonts on a real GL context: geometry, texture rectangles, colours and
// corner ids, the missing-glyph fallback, kerning, spacing, gradients, measuring, and pixels of a
// page-font line (directly and through the text layout) against its page rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/font_test_support.h"
#include "draw/text.h"
#include "gfx/colour.h"
#include "gfx/graphics_window_fixture.h"

namespace {

constexpr int kPage = 64;
constexpr int kAdvance = 6;
constexpr int kLineHeight = 8;

// A page whose glyph rectangles each hold one colour, so pixels tell which rectangle was drawn.
uint32_t GlyphColour(int index) {
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    return colours[index % 4];
}

class FontDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Glyphs 'A', 'B', 'V', U+25AF at (2 + 8i, 2), 6 x 8, each filled with its colour.
        record_.name = "page";
        record_.face = "Page";
        record_.page_entry = 0;
        const uint16_t codes[] = {'A', 'B', 'V', 0x25AF};
        for (int i = 0; i < 4; ++i) {
            pack::FontGlyphRecord g;
            g.code = codes[i];
            g.x = static_cast<int16_t>(2 + 8 * i);
            g.y = 2;
            g.w = kAdvance;
            g.h = kLineHeight;
            g.shift = kAdvance + 1;
            record_.glyphs.push_back(g);
        }
        record_.glyphs[2].kerning = {{'A', -2}};
        page_ = MakeTexture(kPage, kPage, [](int x, int y) {
            if (y < 2 || y >= 2 + kLineHeight) return 0u;
            const int i = (x - 2) / 8;
            return (x - 2) % 8 < kAdvance && x >= 2 && i < 4 ? GlyphColour(i) : 0u;
        });
        Reload();
        // A fresh batch grows as runs outgrow it; grow it first so each test's quads stay in one
        // run of the batch, where the test reads them.
        const std::u32string line(200, U'A');
        for (int pass = 0; pass < 2; ++pass) {
            font_->Draw(reinterpret_cast<const uint32_t*>(line.c_str()), 0xFFFFFF, 0, 0, 1);
            Graphics_FlushBatch();
        }
        Graphics_ResetBatch();
    }
    void TearDown() override {
        g_CornerIdMode = false;
        Font_Shutdown();
        Text_FreeDefaultFont();
        Draw_ResetState();
        GraphicsWindowTest::TearDown();
    }
    void Reload() {
        std::string error;
        ASSERT_TRUE(font_test::LoadFonts(&bytes_, {record_}, true, &error,
                                         {font_test::WholePage(kPage, kPage)}, page_))
            << error;
        font_ = Font_Data(0);
    }
    static std::vector<float> Lefts() {
        std::vector<float> lefts;
        for (int i = 0; i + 6 <= PendingCount(); i += 6) lefts.push_back(Pending()[i].x);
        return lefts;
    }

    pack::FontRecord record_;
    std::vector<uint8_t> bytes_;
    int page_ = -1;
    CFontTK* font_ = nullptr;
};

TEST_F(FontDrawTest, QuadIsTheGlyphGrownByOnePixelInTriangleOrder) {
    record_.glyphs[0].offset = 2;
    record_.ascender_offset = 3;
    Reload();
    font_->xScale = 2.0f;
    const uint32_t text[] = {'A', 0};
    font_->Draw(text, 0x332211, 10, 20, 0.5f);
    ASSERT_EQ(PendingCount(), 6);
    const TexturedVertex* v = Pending();
    const float left = 2 * 2 + 10 - 1, top = 20 - 3 - 1;
    const float right = left + 2 * (kAdvance + 2), bottom = top + (kLineHeight + 2);
    const float corners[6][2] = {{left, top},     {right, top},   {right, bottom},
                                 {right, bottom}, {left, bottom}, {left, top}};
    const float texel = 1.0f / kPage;
    const float uv[6][2] = {{1, 1}, {9, 1}, {9, 11}, {9, 11}, {1, 11}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, uv[i][0] * texel) << i;
        EXPECT_FLOAT_EQ(v[i].v, uv[i][1] * texel) << i;
        EXPECT_EQ(v[i].colour, 0x332211u | 127u << 24) << i;
        EXPECT_FLOAT_EQ(v[i].z, g_GraphicsDepth);
    }
}

TEST_F(FontDrawTest, AlphaIsClampedAndCornerIdsMarkOnlyTheLowBits) {
    const uint32_t text[] = {'A', 0};
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {{2.0f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.25f, 63}};
    for (const Case& c : cases) {
        Graphics_ResetBatch();
        font_->Draw(text, 0x123456, 0, 0, c.alpha);
        EXPECT_EQ(Pending()[0].colour >> 24, c.byte) << c.alpha;
    }
    Graphics_ResetBatch();
    g_CornerIdMode = true;
    font_->Draw(text, 0x123456, 0, 0, 1.0f);
    const uint32_t base = Pending()[0].colour;
    const uint32_t ids[6] = {0, 1, 0x10000, 0x10000, 0x10001, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Pending()[i].colour & 0x10001u, ids[i]) << i;
        EXPECT_EQ(Pending()[i].colour & ~0x10001u, base & ~0x10001u) << i;
    }
}

TEST_F(FontDrawTest, MissingCodesAndKerning) {
    struct Case {
        std::u32string text;
        std::vector<float> lefts;
    } cases[] = {
        // A code the font lacks draws U+25AF.
        {U"A\u4E00B", {-1, 6, 13}},
        // The pair (A, -2) moves V two pixels closer after A, nothing after B or before A.
        {U"AV", {-1, 4}},
        {U"BV", {-1, 6}},
        {U"VA", {-1, 6}},
    };
    for (const Case& c : cases) {
        Graphics_ResetBatch();
        font_->Draw(reinterpret_cast<const uint32_t*>(c.text.c_str()), 0xFFFFFF, 0, 0, 1);
        EXPECT_EQ(Lefts(), c.lefts);
    }
    // Four pixels at x scale 2.
    Graphics_ResetBatch();
    font_->xScale = 2.0f;
    font_->Draw(reinterpret_cast<const uint32_t*>(U"AV"), 0xFFFFFF, 0, 0, 1);
    EXPECT_EQ(Lefts(), (std::vector<float>{-1, 14 - 4 - 1}));

    // Without U+25AF a missing code is skipped: the pen stays and the next glyph gets no kerning.
    record_.glyphs.pop_back();
    Reload();
    Graphics_ResetBatch();
    font_->Draw(reinterpret_cast<const uint32_t*>(U"A\u4E00V"), 0xFFFFFF, 0, 0, 1);
    EXPECT_EQ(Lefts(), (std::vector<float>{-1, 6}));
    EXPECT_EQ(font_->TextWidth(reinterpret_cast<const uint32_t*>(U"A\u4E00"), 0), 7);
}

TEST_F(FontDrawTest, MeasuringAndSpacing) {
    const auto* ab = reinterpret_cast<const uint32_t*>(U"AB");
    EXPECT_EQ(font_->TextWidth(reinterpret_cast<const uint32_t*>(U""), 3), 0);
    EXPECT_EQ(font_->TextWidth(reinterpret_cast<const uint32_t*>(U"A"), 3), 7) << "no spacing after the last";
    EXPECT_EQ(font_->TextWidth(ab, 3), 17);
    font_->xScale = 1.5f;
    EXPECT_EQ(font_->TextWidth(reinterpret_cast<const uint32_t*>(U"A"), 0), 10) << "10.5 truncated";
    EXPECT_FLOAT_EQ(font_->TextWidthN(ab, 2, 0.5f), 21.5f);
    EXPECT_FLOAT_EQ(font_->TextWidthN(ab, 1, 0.5f), 10.5f);
    EXPECT_FLOAT_EQ(font_->TextWidthN(ab, 9, 0.0f), 21.0f) << "stops at the end";
    EXPECT_FLOAT_EQ(font_->TextWidthN(ab, 0, 0.5f), 0.0f);
    EXPECT_EQ(font_->GetShift('V'), 7);
    EXPECT_EQ(font_->GetShift(0), 7) << "as U+25AF";

    // Letter spacing after every glyph, word spacing after spaces; the top from the ascenders.
    font_->xScale = 1.0f;
    record_.ascender_offset = 1;
    record_.ascender = 2;
    pack::FontGlyphRecord space;
    space.code = 32;
    space.shift = 4;
    record_.glyphs.insert(record_.glyphs.begin(), space);
    Reload();
    Graphics_ResetBatch();
    font_->DrawSpaced(reinterpret_cast<const uint32_t*>(U"A B"), 0xFFFFFF, 0, 10, 1, 2.0f, 5.0f);
    EXPECT_EQ(Lefts(), (std::vector<float>{-1, 8, 8 + 4 + 2 + 5}));
    EXPECT_FLOAT_EQ(Pending()[0].y, 10 + (kLineHeight - 1 - 2) - 1);
}

TEST_F(FontDrawTest, GradientsSpreadOverTheLineWidth) {
    // Two glyphs of 7: the first spans 0..0.5 of the line, the second 0.5..1.
    font_->DrawColour(reinterpret_cast<const uint32_t*>(U"AB"), 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 10,
                      10, 1);
    ASSERT_EQ(PendingCount(), 12);
    const uint32_t half = Colour_Merge(0x0000FF, 0xFF0000, 0.5f);
    EXPECT_EQ(Pending()[0].colour & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pending()[1].colour & 0xFFFFFF, half);
    EXPECT_EQ(Pending()[6].colour & 0xFFFFFF, half);
    EXPECT_EQ(Pending()[7].colour & 0xFFFFFF, 0xFF0000u);
    EXPECT_FLOAT_EQ(Pending()[6].x - Pending()[0].x, 7.0f);

    // Kerning moves the pen, not the span: V after A starts two pixels closer, colours unchanged.
    Graphics_ResetBatch();
    font_->DrawColour(reinterpret_cast<const uint32_t*>(U"AV"), 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 10,
                      10, 1);
    EXPECT_FLOAT_EQ(Pending()[6].x - Pending()[0].x, 5.0f);
    EXPECT_EQ(Pending()[6].colour & 0xFFFFFF, half);

    // A line of zero width does not divide by it.
    for (auto& g : record_.glyphs) g.shift = 0;
    Reload();
    Graphics_ResetBatch();
    font_->DrawColour(reinterpret_cast<const uint32_t*>(U"A"), 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 10, 10,
                      1);
    EXPECT_EQ(Pending()[1].colour & 0xFFFFFF, 0x0000FFu);
}

TEST_F(FontDrawTest, FontWithoutTextureDrawsNothing) {
    std::string error;
    ASSERT_TRUE(
        font_test::LoadFonts(&bytes_, {record_}, true, &error, {font_test::WholePage(kPage, kPage)}, 999));
    Font_Data(0)->Draw(reinterpret_cast<const uint32_t*>(U"AB"), 0xFFFFFF, 0, 0, 1);
    Font_Data(0)->DrawTransformed(reinterpret_cast<const uint32_t*>(U"AB"), 0xFFFFFF, 0, 0, 1, 1, 30, 1);
    Font_Data(0)->DrawColour(reinterpret_cast<const uint32_t*>(U"AB"), 1, 2, 3, 4, 0, 0, 1);
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(FontDrawTest, TheDebugFontsQuadsAreHalfAPixelLarger) {
    const int page = SolidTexture(256, 128, 0xFFFFFFFFu);
    CFontTK debug;
    const uint8_t metrics[] = {10, 20, 6, 8};
    debug.InitDebugFont(metrics, 'A', 'A', page);
    debug.Draw(reinterpret_cast<const uint32_t*>(U"A"), 0xFFFFFF, 10, 20, 1);
    ASSERT_EQ(PendingCount(), 6);
    const TexturedVertex* v = Pending();
    EXPECT_FLOAT_EQ(v[0].x, 10 - 1 - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 20 - 1 - 0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 10 - 1 + 8 + 0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 20 - 1 + 10 + 0.5f);
    EXPECT_FLOAT_EQ(v[0].u, (10 - 1 - 0.5f) / 256);
    EXPECT_FLOAT_EQ(v[2].v, (20 - 1 + 10 + 0.5f) / 128);
}

TEST_F(FontDrawTest, RotatedLinesRunAlongTheBaseline) {
    font_->DrawTransformed(reinterpret_cast<const uint32_t*>(U"AB"), 0xFFFFFF, 50, 50, 1, 1, 90, 1);
    ASSERT_EQ(PendingCount(), 12);
    // At 90 degrees the baseline runs up the screen: the second glyph 7 pixels above the first.
    EXPECT_NEAR(Pending()[6].x, Pending()[0].x, 1e-4);
    EXPECT_NEAR(Pending()[6].y - Pending()[0].y, -7.0f, 1e-4);
    // Top-right lies up the baseline, bottom-left across it.
    EXPECT_NEAR(Pending()[1].y - Pending()[0].y, -(kAdvance + 2), 1e-4);
    EXPECT_NEAR(Pending()[4].x - Pending()[0].x, kLineHeight + 2, 1e-4);
}

TEST_F(FontDrawTest, APageFontLineMatchesItsPageRectangles) {
    // Drawn straight, and through the text layout with the font selected.
    for (int pass = 0; pass < 2; ++pass) {
        Graphics_Clear(0, 0, 1, 1);
        if (pass == 0) {
            font_->Draw(reinterpret_cast<const uint32_t*>(U"ABV"), 0xFFFFFF, 20, 30, 1);
        } else {
            Text_SetFont(0);
            Draw_SetColour(0xFFFFFF);
            Text_Draw("ABV", -1, -1, 20, 30);
        }
        Graphics_FlushBatch();
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < kLineHeight; ++y)
                for (int x = 0; x < kAdvance; ++x) {
                    // The quad is the rectangle grown by a pixel, drawn one pixel up and left.
                    ASSERT_EQ(Pixel(20 + 7 * i + x, 30 + y), GlyphColour(i) & 0xFFFFFF)
                        << "pass " << pass << " glyph " << i << " at " << x << "," << y;
                }
        EXPECT_EQ(Pixel(20 + kAdvance, 30), 0u) << "the gap between glyphs stays clear";
    }
}

}  // namespace
