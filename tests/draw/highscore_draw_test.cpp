// draw_highscore lays the table out with the real text drawing: names on x1, scores ending at x2,
// rows a tenth of the height apart (the remainder left over).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/interaction_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/font_test_support.h"
#include "draw/text.h"
#include "gfx/graphics_window_fixture.h"
#include "run/highscore.h"

namespace {

constexpr int kAdvance = 6;

class HighscoreDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const int page = SolidTexture(16, 16, 0xFFFFFFFFu);
        std::string error;
        ASSERT_TRUE(font_test::LoadFonts(&bytes_, {font_test::FixedFont(kAdvance, 8)}, true, &error,
                                         {font_test::WholePage(16, 16)}, page))
            << error;
        Text_SetFont(0);
        InitInteractionFunctions();
        HighScore_Reset();
        // A fresh batch grows as runs outgrow it; grow it first so the table's quads stay in one
        // run, where the test reads them.
        const std::string line(200, 'A');
        for (int pass = 0; pass < 2; ++pass) {
            Text_Draw(line.c_str(), -1, -1, 0, 0);
            Graphics_FlushBatch();
        }
        Graphics_ResetBatch();
    }
    void TearDown() override {
        Builtin_ClearTable();
        Font_Shutdown();
        Text_FreeDefaultFont();
        Draw_ResetState();
        GraphicsWindowTest::TearDown();
    }
    static void DrawHighscore(double x1, double y1, double x2, double y2) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId("draw_highscore", &id));
        RValue args[4] = {RValue_Real(x1), RValue_Real(y1), RValue_Real(x2), RValue_Real(y2)};
        RValue* pointers[4] = {&args[0], &args[1], &args[2], &args[3]};
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, 4, id, pointers);
    }
    std::vector<uint8_t> bytes_;
};

// Each glyph's quad is its rectangle grown by a pixel on every side.
struct Quad {
    float left, top, right;
};

TEST_F(HighscoreDrawTest, NamesAlignOnTheLeftAndScoresEndOnTheRightTenRowsApart) {
    HighScore_Add("ada", 300);
    HighScore_Add("bo", 5);
    DrawHighscore(0, 0, 200, 105);
    std::vector<Quad> quads;
    for (int i = 0; i + 6 <= PendingCount(); i += 6)
        quads.push_back({Pending()[i].x, Pending()[i].y, Pending()[i + 1].x});
    // "ada" "300", "bo" "5", then eight empty names with "0".
    ASSERT_EQ(quads.size(), 3u + 3u + 2u + 1u + 8u);
    struct Row {
        int first, names, scores;
    } rows[] = {{0, 3, 3},  {6, 2, 1},  {9, 0, 1},  {10, 0, 1}, {11, 0, 1},
                {12, 0, 1}, {13, 0, 1}, {14, 0, 1}, {15, 0, 1}, {16, 0, 1}};
    for (int k = 0; k < 10; ++k) {
        const Row& row = rows[k];
        const float top = static_cast<float>(10 * k - 1);  // step (105 - 0) / 10 = 10
        for (int q = row.first; q < row.first + row.names + row.scores; ++q)
            EXPECT_FLOAT_EQ(quads[q].top, top) << "row " << k + 1 << " quad " << q;
        if (row.names) {
            EXPECT_FLOAT_EQ(quads[row.first].left, -1.0f) << "row " << k + 1;
        }
        EXPECT_FLOAT_EQ(quads[row.first + row.names + row.scores - 1].right, 201.0f) << "row " << k + 1;
        EXPECT_FLOAT_EQ(quads[row.first + row.names].left, 200.0f - kAdvance * row.scores - 1)
            << "row " << k + 1;
    }
}

}  // namespace
