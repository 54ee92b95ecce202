// What the player's and the score popup's Draw events put on screen, read back from a surface each
// is drawn into alone: the barrel and the body with their jitter, tint, recoil and pulse, and the
// popup's rising, fading text; then the popup's Step, which fades it and removes it once invisible.
// Sub-pixel offsets are read by placing an edge a tenth of a pixel either side of a pixel centre.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "builtins/math_builtins.h"
#include "canvas.h"
#include "core/memory_manager.h"
#include "player_fixture.h"
#include "run/run_frame.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;
using namespace game_test;

constexpr double kY = 100;

class Drawing : public PlayerRun {
protected:
    static Canvas RenderPlayer(CInstance* p) {
        return Render([p] { game::tsk_Object_oPlayer_Draw_0(p, p); });
    }

    // A player at rest at (100, 100): no shake, full recoil, scale 1, aim 0.
    CInstance* Rest() {
        if (!StartPlay()) return nullptr;
        Make(kBeatControllerObject, 0, 0);
        CInstance* p = Make(kPlayerObject, 100, kY);
        Set(p, game::g_var_image_xscale, 1);
        Set(p, game::g_var_image_yscale, 1);
        return p;
    }
    static void SetShake(CInstance* p, const std::vector<double>& shake) {
        for (int i = 0; i < 4; ++i)
            game::ArrayWrite(p, game::g_var_shake, i, Num(shake[static_cast<size_t>(i)]));
    }
    // The four jitters a seed gives the event, in its order: body x, body y, barrel x, barrel y.
    static std::vector<double> Jitters(double seed, const std::vector<double>& shake, double g) {
        Seed(seed);
        std::vector<double> draws;
        for (int piece = 0; piece < 2; ++piece) {
            draws.push_back(Math_RandomRange(-shake[0] - g, shake[2] + g));
            draws.push_back(Math_RandomRange(-shake[3] - g, shake[1] + g));
        }
        Seed(seed);
        return draws;
    }
    // The first pixel whose centre lies at or right of an edge.
    static int FirstCovered(double edge) { return static_cast<int>(std::ceil(edge - 0.5)); }

    // With the body hidden, the barrel's lit run along its middle row starts `offset` px right of
    // x (within a tenth) and is `length` px long: x is put so the start lies 0.1 px either side of
    // a pixel centre.
    static void ExpectBarrel(CInstance* p, double offset, int length) {
        Set(p, game::g_var_image_alpha, 0);
        const int k = 100 + static_cast<int>(std::lround(offset));
        for (double side : {0.1, -0.1}) {
            SCOPED_TRACE(side);
            game::WriteReal(p, game::g_var_x, k + 0.5 + side - offset);
            const Canvas canvas = RenderPlayer(p);
            const int first = side > 0 ? k + 1 : k;
            EXPECT_EQ(canvas.Row(static_cast<int>(kY) - 1),
                      (std::vector<std::pair<int, int>>{{first, first + length - 1}}));
        }
        Set(p, game::g_var_image_alpha, 1);
        game::WriteReal(p, game::g_var_x, 100);
    }
};

using Runs = std::vector<std::pair<int, int>>;

TEST_F(Drawing, AtRestBothPiecesAreDrawnExactlyAndWhite) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Rest();
    ASSERT_NE(p, nullptr);
    const Canvas canvas = RenderPlayer(p);
    ASSERT_FALSE(canvas.pixels.empty());
    // The body 16 px around (100, 100), the barrel 40 x 4 from 10 px right of the centre.
    EXPECT_EQ(canvas.Row(99), (Runs{{92, 107}, {110, 149}}));
    EXPECT_EQ(canvas.Row(95), (Runs{{92, 107}}));
    EXPECT_EQ(canvas.Column(100), (Runs{{92, 107}}));
    EXPECT_EQ(canvas.Column(120), (Runs{{98, 101}}));
    EXPECT_EQ(canvas.Colour(100, 100), 0xFFFFFFu);
    EXPECT_EQ(canvas.Colour(130, 100), 0xFFFFFFu);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_alpha").Real(), 1) << "the event changes no draw state";
}

TEST_F(Drawing, AShakeToTheRightJittersBothPiecesOnlyToTheRight) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Rest();
    ASSERT_NE(p, nullptr);
    const std::vector<double> shake = {0, 0, 3, 0};
    SetShake(p, shake);
    int moved = 0;
    for (double seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<double> jitter = Jitters(seed, shake, 0);
        EXPECT_EQ(jitter[1], 0);
        EXPECT_EQ(jitter[3], 0);
        const Canvas canvas = RenderPlayer(p);
        const Runs row = canvas.Row(99);
        ASSERT_EQ(row.size(), 2u);
        const int body = FirstCovered(92 + jitter[0]), barrel = FirstCovered(110 + jitter[2]);
        EXPECT_EQ(row[0].first, body);
        EXPECT_EQ(row[1].first, barrel);
        EXPECT_GE(row[0].first, 92) << "never to the left";
        EXPECT_GE(row[1].first, 110);
        EXPECT_LE(row[0].first, 95);
        EXPECT_EQ(canvas.Column(row[0].first + 4), (Runs{{92, 107}})) << "nor up or down";
        if (row[0].first > 92) ++moved;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(Drawing, TheGeneralShakeTintsTowardRedAndShrinksTheBody) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Rest();
    ASSERT_NE(p, nullptr);
    const struct {
        double g;
        double mix;
    } cases[] = {{1, 0.5}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        Set(p, game::g_var_generalShake, c.g);
        const std::vector<double> jitter = Jitters(3, {0, 0, 0, 0}, c.g);
        const uint32_t tint = static_cast<uint32_t>(
            Call(nullptr, nullptr, game::g_fn_merge_color, Num(0xFFFFFF), Num(0xFF), Num(c.mix)).Real());
        const Canvas canvas = RenderPlayer(p);
        const int bx = static_cast<int>(std::floor(100 + jitter[0])),
                  by = static_cast<int>(std::floor(kY + jitter[1]));
        EXPECT_TRUE(Near(canvas.Colour(bx, by), tint)) << std::hex << canvas.Colour(bx, by) << " " << tint;
        const int cy = static_cast<int>(std::floor(kY + jitter[3]));
        EXPECT_TRUE(Near(canvas.Colour(130, cy), tint)) << std::hex << canvas.Colour(130, cy);
        // A row through the body above the barrel: its width is 16 x (1 - g / 12).
        const Runs row = canvas.Row(by - 5);
        ASSERT_FALSE(row.empty());
        const double width = 16 * (1 - c.g / 12);
        EXPECT_NEAR(row[0].second - row[0].first + 1, width, 1.0);
    }
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_merge_color, Num(0xFFFFFF), Num(0xFF), Num(1)).Real(), 0xFF);
}

TEST_F(Drawing, TheBarrelShortensAfterAShotFollowsTheSquashAndPullsInOnThePulse) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Rest();
    ASSERT_NE(p, nullptr);
    {
        SCOPED_TRACE("at rest: 10 px out, 40 long");
        ExpectBarrel(p, 10, 40);
    }
    {
        SCOPED_TRACE("right after a shot, squashed: 9 x 0.3 out, a tenth of its length");
        Set(p, game::g_var_shootPercent, 0);
        Set(p, game::g_var_image_xscale, 0.3);
        ExpectBarrel(p, 2.7, 4);
    }
    {
        SCOPED_TRACE("the pulse pulls it 2.2 px in");
        Set(p, game::g_var_shootPercent, 1);
        Set(p, game::g_var_image_xscale, 1);
        Set(p, game::g_var_cannonMove, 2);
        ExpectBarrel(p, 7.8, 40);
    }
    {
        SCOPED_TRACE("aimed up, along the y axis");
        Set(p, game::g_var_cannonMove, 0);
        Set(p, game::g_var_drawDir, 90);
        Set(p, game::g_var_image_alpha, 0);
        const Canvas canvas = RenderPlayer(p);
        EXPECT_EQ(canvas.Column(99), (Runs{{50, 89}}));
    }
}

class Popup : public Drawing {
protected:
    CInstance* Show(const char* amount) {
        if (!StartPlay()) return nullptr;
        CInstance* popup = Make(kScoreObject, 128, 128, "GUI");
        if (popup && amount) game::Write(popup, game::g_var_amount, game::Text(amount).v);
        return popup;
    }
    static Canvas RenderPopup(CInstance* popup) {
        return Render([popup] { game::tsk_Object_oScore_Draw_0(popup, popup); });
    }
};

TEST_F(Popup, TheTextRisesAndFadesAsTheStepsGo) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* popup = Show("-100");
    ASSERT_NE(popup, nullptr);
    // Four 8 px glyphs centred on (128, 128): columns 112 to 143, rows 124 to 131 at rest.
    const struct {
        int steps;
        double alpha;
        int rise;
    } cases[] = {{0, 1, 0},     {6, 0.7, 0},  {7, 0.65, 1}, {10, 0.5, 1},
                 {13, 0.35, 1}, {14, 0.3, 2}, {19, 0.05, 2}};
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        for (; done < c.steps; ++done) game::tsk_Object_oScore_Step_0(popup, popup);
        EXPECT_NEAR(Var(popup, game::g_var_image_alpha), c.alpha, 1e-6);
        const Canvas canvas = RenderPopup(popup);
        EXPECT_EQ(canvas.Column(113), (Runs{{124 - c.rise, 131 - c.rise}}));
        EXPECT_EQ(canvas.Row(127 - c.rise), (Runs{{112, 143}}));
        EXPECT_NEAR(static_cast<double>(canvas.At(113, 127 - c.rise) & 0xFF), c.alpha * 255, 3);
        EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_alpha").Real(), 1);
    }
}

TEST_F(Popup, CreateShowsZeroCentredUntilTheCreatorSetsTheAmount) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* popup = Show(nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Var(popup, game::g_var_amount), 0);
    const Canvas canvas = RenderPopup(popup);
    EXPECT_EQ(canvas.Row(127), (Runs{{124, 131}}));
}

TEST_F(Popup, AFadedPopupRemovesItselfSoShotsLeaveNothingBehind) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* popup = Show("50");
    ASSERT_NE(popup, nullptr);
    for (int step = 1; step < 20; ++step) game::tsk_Object_oScore_Step_0(popup, popup);
    EXPECT_TRUE(Instance_IsLive(popup)) << "still fading after 19 steps";
    game::tsk_Object_oScore_Step_0(popup, popup);
    EXPECT_FALSE(Instance_IsLive(popup)) << "gone in its 20th step";
    Run_Frame();
    EXPECT_EQ(Instance_FindFirst(kScoreObject), nullptr);

    // Popups left to the run loop: each fades out and goes within 20 frames of its creation.
    for (int i = 0; i < 30; ++i) Make(kScoreObject, 10.0 * i, 10, "GUI");
    for (int frame = 0; frame < 19; ++frame) Run_Frame();
    EXPECT_EQ(All(kScoreObject).size(), 30u);
    Run_Frame();
    EXPECT_EQ(Instance_FindFirst(kScoreObject), nullptr);
}

}  // namespace
