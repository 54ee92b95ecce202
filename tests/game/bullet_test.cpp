// The bullet: its flight in four sub-steps and the trail it lays, the hit that stops it (which
// enemy, the points, the popup), the end of a stopped bullet, and its Draw: the fading copies and
// the light the straight ones cut into the darkness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/math_builtins.h"
#include "data/ds_ids.h"
#include "play_fixture.h"
#include "run/instance_destroy.h"
#include "run/run_frame.h"
#include "support/script_error_catch.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;
using namespace game_test;

// Plays the bullet's Step, Draw and Other events on a started game and reads the results back from
// instance variables, pixels and list counts. Step and Draw call one event of one bullet directly,
// so nothing else in the room runs; the tests about lists and about leaving the room go through
// Run_Frame instead. Trail turns the bullet's image array into plain points, and Offset works out
// the ribbon apart from the game. The game draws the straight copies against a shadow overlay, so
// tests that draw must make that instance first.
constexpr double kTwoPi = 6.283185307179586;
// A ribbon phase whose next four points lie 3.5 px or more right of the line (210 degrees on).
constexpr double kRibbonAway = 2.55;

// One entry of the bullet's image array, with the fields in the order of the entry's elements 0 to
// 3.
struct TrailPoint {
    double x, y, alpha, angle;
};

class Bullets : public PlayRun {
protected:
    static void Step(CInstance* bullet) { game::tsk_Object_oBullet_Step_0(bullet, bullet); }
    static void Draw(CInstance* bullet) { game::tsk_Object_oBullet_Draw_0(bullet, bullet); }
    // Copies the numbers out, so a trail taken before a Step or Draw stays as it was and can be
    // compared with a later one.
    static std::vector<TrailPoint> Trail(CInstance* bullet) {
        const Value image = game::Read(bullet, game::g_var_image);
        std::vector<TrailPoint> points;
        for (int32_t i = 0; i < Length(image); ++i) {
            const Value p = game::ArrayRead(image, i);
            points.push_back({Element(p, 0), Element(p, 1), Element(p, 2), Element(p, 3)});
        }
        return points;
    }
    // Runs the hit test alone at a chosen point, with the bullet as both self and other, so no
    // flight or trail comes into it.
    static void HitAt(CInstance* bullet, double x, double y) {
        game::CallScript(game::tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0, bullet, bullet, Num(x), Num(y));
    }
    static int LiveLists() {
        // DsList_CountLive also reports through this argument; the tests use just the returned
        // count of live lists.
        int handed_out = 0;
        return DsList_CountLive(&handed_out);
    }
    static std::string Amount(CInstance* popup) {
        // The popup must hold its amount as text. A number 100 comes back as "(not a string)" and
        // so fails against "100" with a readable message.
        const Value amount = game::Read(popup, game::g_var_amount);
        return amount.v.Kind() == kValueString ? RValue_StringText(&amount.v) : "(not a string)";
    }
    // The ribbon's offset at phase t, as the flight line's left side sees it.
    static double Offset(double t) {
        // The sine turns once in 9 units of time (0.15 * 60), between 4 px left and 6 px right of
        // the line, and the last factor grows it from nothing over the first 2. At t = 0.5 the
        // angle is 128 degrees: (-1 + 3.94) * 0.25 is about 0.74 px.
        return (-1 + 5 * std::sin(((t / 60 + 0.045) / 0.15) * kTwoPi)) * std::min(1.0, t / 2);
    }
};

TEST_F(Bullets, CreateGivesTheFlightValuesInOrderWithARandomRibbonPhase) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    Seed(11);
    CInstance* bullet = Make(kBulletObject, 139, 112, "Bullet");
    // The same seed again makes Math_Random(60) repeat the draw that Create made. This holds as
    // long as that draw is the first one after seeding.
    Seed(11);
    EXPECT_EQ(Var(bullet, game::g_var_time), Math_Random(60));
    EXPECT_EQ(Var(bullet, game::g_var_spd), 8);
    EXPECT_EQ(Length(game::Read(bullet, game::g_var_image)), 0);
    EXPECT_EQ(game::Read(bullet, game::g_var_image).v.Kind(), kValueArray);
    EXPECT_EQ(Var(bullet, game::g_var_startdir), -1);
    for (const GameCodeNameRecord* v : {&game::g_var_lastX, &game::g_var_waveX})
        EXPECT_EQ(Var(bullet, *v), 139);
    for (const GameCodeNameRecord* v : {&game::g_var_lastY, &game::g_var_waveY})
        EXPECT_EQ(Var(bullet, *v), 112);
    EXPECT_EQ(Var(bullet, game::g_var_amountOfPoints), 0);
}

TEST_F(Bullets, AFlyingStepMovesFourSubStepsAndLaysFourStraightAndFourRibbonPoints) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    struct Row {
        double direction, time;
        double dx, dy;  // one sub-step
    };
    // y grows downwards, so direction 90 moves by -8. Time 0.5 puts the first two points inside
    // the ribbon's ramp (factors 0.25 and 0.75); the other rows start past it, at full width.
    for (const Row& row : std::vector<Row>{{0, 0.5, 8, 0}, {0, 13, 8, 0}, {90, 40, 0, -8}, {180, 3, -8, 0}}) {
        SCOPED_TRACE(testing::Message() << "direction " << row.direction << " time " << row.time);
        CInstance* bullet = Bullet(139, 112, row.direction);
        Set(bullet, game::g_var_time, row.time);
        Step(bullet);
        EXPECT_EQ(
            Call(nullptr, nullptr, game::g_fn_is_method, game::Read(bullet, game::g_var_HitEnemy).v).Real(),
            1);
        EXPECT_NEAR(BuiltinVar(bullet, game::g_var_x), 139 + 4 * row.dx, 1e-4);
        EXPECT_NEAR(BuiltinVar(bullet, game::g_var_y), 112 + 4 * row.dy, 1e-4);
        const std::vector<TrailPoint> trail = Trail(bullet);
        ASSERT_EQ(trail.size(), 8u);
        // The first ribbon angle is measured from the place where the bullet was made, which is
        // what Create stored in lastX and lastY.
        double last_x = 139, last_y = 112;
        for (int k = 0; k < 4; ++k) {
            const double x = 139 + (k + 1) * row.dx, y = 112 + (k + 1) * row.dy;
            EXPECT_NEAR(trail[k].x, x, 1e-4) << k;
            EXPECT_NEAR(trail[k].y, y, 1e-4) << k;
            EXPECT_EQ(trail[k].alpha, 1);
            EXPECT_EQ(trail[k].angle, row.direction);
            // The ribbon point k: w to the left of the same place on the line.
            const double w = Offset(row.time + k);
            // A quarter turn anticlockwise from the flight, in radians. For direction 0 that is
            // straight up, and the minus sign on py turns up into a smaller y.
            const double left = (row.direction + 90) * kTwoPi / 360;
            const double px = x + w * std::cos(left), py = y - w * std::sin(left);
            // The four straight points come first in the array, then the four ribbon points, so
            // sub-step k owns entries k and 4 + k.
            const TrailPoint& r = trail[4 + k];
            EXPECT_NEAR(r.x, px, 1e-4) << k;
            EXPECT_NEAR(r.y, py, 1e-4) << k;
            EXPECT_EQ(r.alpha, 1);
            EXPECT_NEAR(r.angle, Math_PointDirection(last_x, last_y, px, py), 1e-3) << k;
            last_x = r.x;
            last_y = r.y;
        }
        // Time goes up by one per sub-step, and the ribbon phase carries on from there in the next
        // Step.
        EXPECT_NEAR(Var(bullet, game::g_var_time), row.time + 4, 1e-9);
        EXPECT_NEAR(Var(bullet, game::g_var_lastX), last_x, 1e-9);
        Instance_DestroyTarget(nullptr, nullptr, kBulletObject, false);
    }
}

TEST_F(Bullets, AHitStopsTheBulletInItsSubStepScoresAndShowsThePoints) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    struct Row {
        int sub_step;
        size_t straight, ribbon;
    };
    // A hit in sub-step s leaves s + 1 straight points and one ribbon point more than that, up to
    // the four a full Step lays. For s = 1 that is 2 and 3; for s = 3 it is 4 and 4.
    for (const Row& row : std::vector<Row>{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << "hit in sub-step " << row.sub_step);
        game::WriteGlobalReal(game::g_var_score, 500);
        // The enemy stands exactly where the sub-step ends: 139 + 8 is 147 for the first, 171 for
        // the fourth. It must not yet cover the point 8 px before, or the bullet would stop one
        // sub-step early.
        const double at = 147 + 8 * row.sub_step;
        CInstance* enemy = Enemy(at, 112, 0);
        CInstance* bullet = Bullet(139, 112, 0, 100);
        Step(bullet);
        EXPECT_EQ(Var(bullet, game::g_var_spd), 0);
        EXPECT_NEAR(BuiltinVar(bullet, game::g_var_x), at, 1e-4);
        const std::vector<TrailPoint> trail = Trail(bullet);
        EXPECT_EQ(trail.size(), row.straight + row.ribbon);
        for (size_t k = 0; k < row.straight; ++k) EXPECT_NEAR(trail[k].x, 147 + 8.0 * k, 1e-4) << k;
        EXPECT_TRUE(Flag(enemy, game::g_var_dead));
        // The flag has to be a real boolean; a number 1 would satisfy the check above as well.
        EXPECT_EQ(game::Read(enemy, game::g_var_dead).v.Kind(), kValueBool);
        EXPECT_EQ(Global(game::g_var_score), 600);
        CInstance* popup = Newest(kScoreObject);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Amount(popup), "100");
        EXPECT_EQ(BuiltinVar(popup, game::g_var_x), at);
        EXPECT_EQ(BuiltinVar(popup, game::g_var_y), 112);
        const Value layer = game::Text("GUI");
        EXPECT_EQ(popup->m_layerId, CallBuiltin(nullptr, nullptr, "layer_get_id", layer.v).Real());

        // Stopped: no more points, no more hits.
        Step(bullet);
        EXPECT_EQ(Trail(bullet).size(), trail.size());
        EXPECT_NEAR(BuiltinVar(bullet, game::g_var_x), at, 1e-4);
        Instance_DestroyTarget(nullptr, nullptr, kBulletObject, false);
        Instance_DestroyTarget(nullptr, nullptr, kEnemyObject, false);
        Instance_DestroyTarget(nullptr, nullptr, kScoreObject, false);
    }
}

TEST_F(Bullets, HitEnemyMarksTheLiveEnemyNearestTheCentreAndOnlyEnemiesOfTheEnemySpriteScore) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* gui = Make(kGuiObject, 0, 0);
    ASSERT_NE(gui, nullptr);
    struct Row {
        const char* name;
        bool near_dead, far_dead;
        int32_t sprite;
        bool heart_appear;
        // after
        bool near_after, far_after, stopped;
        double score, hearts;
    };
    // An enemy of another sprite still dies and stops the bullet but brings neither points nor
    // popup. It adds a heart only while heartAppear is set. The second row shows that dead enemies
    // are passed over in the search, as the farther one is marked instead.
    const std::vector<Row> rows = {
        {"both alive", false, false, kPlayEnemySprite, false, true, false, true, 100, 0},
        {"nearer already dead", true, false, kPlayEnemySprite, false, true, true, true, 100, 0},
        {"both dead: flies on", true, true, kPlayEnemySprite, false, true, true, false, 0, 0},
        {"other sprite", false, false, kBodySprite, false, true, false, true, 0, 0},
        {"other sprite, hearts on", false, false, kBodySprite, true, true, false, true, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        game::WriteGlobalReal(game::g_var_score, 0);
        Set(gui, game::g_var_heartAmount, 0);
        game::Write(gui, game::g_var_heartAppear, game::Boolean(row.heart_appear));
        // Both cover (60, 112); the one at 62 is nearer the centre (128, 112).
        CInstance* far = Enemy(58, 112, 180);
        // The distances to the centre are 66 and 70 px. Both stand 2 px from the bullet at 60, so
        // nearness to the bullet could not decide between them.
        CInstance* near = Enemy(62, 112, 180);
        for (CInstance* e : {far, near}) Set(e, game::g_var_sprite_index, row.sprite);
        game::Write(near, game::g_var_dead, game::Boolean(row.near_dead));
        game::Write(far, game::g_var_dead, game::Boolean(row.far_dead));
        CInstance* bullet = Bullet(60, 112, 180, 100);
        // Popups of earlier rows are not destroyed below, so the row counts the increase and not
        // the total.
        const size_t popups = All(kScoreObject).size();

        HitAt(bullet, 60, 112);
        EXPECT_EQ(Flag(near, game::g_var_dead), row.near_after);
        EXPECT_EQ(Flag(far, game::g_var_dead), row.far_after);
        EXPECT_EQ(Var(bullet, game::g_var_spd), row.stopped ? 0 : 8);
        EXPECT_EQ(Global(game::g_var_score), row.score);
        EXPECT_EQ(All(kScoreObject).size(), popups + (row.score > 0 ? 1 : 0));
        EXPECT_EQ(Var(gui, game::g_var_heartAmount), row.hearts);
        Instance_DestroyTarget(nullptr, nullptr, kBulletObject, false);
        Instance_DestroyTarget(nullptr, nullptr, kEnemyObject, false);
    }

    // Equally near: the first the query lists.
    CInstance* above = Enemy(60, 109, 0);
    // Both are 3 px off the line y = 112 and share x = 60, so their distances to the centre are
    // equal.
    CInstance* below = Enemy(60, 115, 0);
    // The test puts the same unsorted query to the runtime itself, since the order in which it
    // lists the two is not known beforehand.
    const Value list = Call(nullptr, nullptr, game::g_fn_ds_list_create);
    Call(nullptr, nullptr, game::g_fn_instance_position_list, Num(60), Num(112), Num(kEnemyObject), list.v,
         game::Boolean(false));
    const double first = Call(nullptr, nullptr, game::g_fn_ds_list_find_value, list.v, Num(0)).Real();
    Call(nullptr, nullptr, game::g_fn_ds_list_destroy, list.v);
    HitAt(Bullet(60, 112, 0), 60, 112);
    // Comparing each flag with the first id also shows that exactly one of the two was marked.
    EXPECT_EQ(Flag(above, game::g_var_dead), above->m_id == first);
    EXPECT_EQ(Flag(below, game::g_var_dead), below->m_id == first);
}

TEST_F(Bullets, EveryQueryListIsDestroyedWhetherTheSubStepHitsMissesOrFindsOnlyTheDead) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    // Run_Frame draws the bullets too, and their straight copies need the overlay. It is made
    // before the count, so lists it may own do not show up as a difference.
    Make(kShadowObj, 0, 0);
    const int before = LiveLists();
    CInstance* dead = Enemy(171, 112, 0);
    game::Write(dead, game::g_var_dead, game::Boolean(true));
    // Standing still, the dead enemy is at 171 when the first bullet ends its fourth sub-step
    // there (139 + 4 * 8).
    Set(dead, game::g_var_speed, 0);
    Bullet(139, 112, 0);  // misses three times, then finds only the dead one
    Bullet(139, 60, 0);   // misses everything
    Enemy(70, 150, 0);
    Bullet(70, 130, 270);  // hits in its second sub-step
    Run_Frame();
    EXPECT_EQ(LiveLists(), before);
    // The one popup belongs to the third bullet; the dead enemy gave none.
    EXPECT_EQ(All(kScoreObject).size(), 1u);
}

TEST_F(Bullets, LeavingTheRoomStopsTheBulletWhichGoesSevenFramesLater) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    Make(kShadowObj, 0, 0);
    CInstance* bullet = Bullet(200, 112, 0);
    // Frame F: the Step moves it past the edge and the outside event stops it.
    Run_Frame();
    // One Step is 32 px, so x is 232 after this frame and 264 after the next.
    EXPECT_EQ(Var(bullet, game::g_var_spd), 8) << BuiltinVar(bullet, game::g_var_x);
    Run_Frame();
    ASSERT_EQ(Var(bullet, game::g_var_spd), 0);
    const double x = BuiltinVar(bullet, game::g_var_x);
    EXPECT_GT(x, kPlayRoomWidth);
    const size_t points = Trail(bullet).size();
    for (int frame = 1; frame <= 6; ++frame) {
        Run_Frame();
        ASSERT_TRUE(Exists(bullet)) << "frame F + " << frame;
        EXPECT_EQ(BuiltinVar(bullet, game::g_var_x), x);
        // A stopped bullet lays nothing new, so its trail can only shrink.
        EXPECT_LE(Trail(bullet).size(), points);
        // The newest copies are drawn in frames F to F + 6 and removed in the last of those Draws.
        EXPECT_EQ(Trail(bullet).empty(), frame == 6) << frame;
    }
    // This is the first frame to begin with an empty trail, and the bullet is gone by its end.
    Run_Frame();
    EXPECT_TRUE(All(kBulletObject).empty());

    // Other 0 alone.
    CInstance* other = Bullet(100, 100, 0);
    // The event itself only sets the speed to 0. The bullet has to live on, or its trail would
    // vanish at once and not fade.
    game::tsk_Object_oBullet_Other_0(other, other);
    EXPECT_EQ(Var(other, game::g_var_spd), 0);
    EXPECT_TRUE(Exists(other));
}

TEST_F(Bullets, EachCopyFadesOverSevenDrawsAtMostFiftySixAreKeptAndTheStraightOnesCutLight) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* shadow = Make(kShadowObj, 0, 0);
    CInstance* bullet = Bullet(20, 40, 0);
    // With this phase the ribbon stays clear of the line, so the pixel read at (28, 40) belongs to
    // a straight copy alone.
    Set(bullet, game::g_var_time, kRibbonAway);
    Step(bullet);
    // Each Draw paints a copy at its present alpha and then takes off 0.15. The seventh would
    // leave 0.1 - 0.15, below zero, and the copy is removed.
    const std::vector<double> alphas = {1, 0.85, 0.7, 0.55, 0.4, 0.25, 0.1};
    for (size_t draw = 0; draw < alphas.size(); ++draw) {
        SCOPED_TRACE(testing::Message() << "draw " << draw + 1);
        const std::vector<TrailPoint> trail = Trail(bullet);
        ASSERT_EQ(trail.size(), 8u);
        for (const TrailPoint& p : trail) EXPECT_NEAR(p.alpha, alphas[draw], 1e-9);
        const Canvas canvas = Render([bullet] { Draw(bullet); });
        // The straight copy at (28, 40): 4 x 2, drawn at the copy's alpha.
        const int grey = static_cast<int>(std::lround(255 * alphas[draw]));
        // White over black at alpha a gives the grey 255 * a, for example 140 at 0.55. The low
        // byte is the red channel, and the tolerance of 2 allows for rounding in the blend.
        EXPECT_NEAR(static_cast<int>(canvas.At(28, 40) & 0xFF), grey, 2);
    }
    EXPECT_TRUE(Trail(bullet).empty());

    // Flying on: seven Steps' worth of points at once, never more.
    for (int frame = 0; frame < 12; ++frame) {
        // No outside event runs with direct calls, so the bullet keeps its speed even beyond the
        // room and goes on laying 8 points a Step.
        Step(bullet);
        Render([bullet] { Draw(bullet); });
        EXPECT_LE(Trail(bullet).size(), 56u);
    }
    // Counted after a Draw, the points of the last six Steps are left, 6 * 8. The next Step adds 8
    // before anything is removed, which gives the peak of 56.
    EXPECT_EQ(Trail(bullet).size(), 48u);
    Step(bullet);
    EXPECT_EQ(Trail(bullet).size(), 56u);
    (void)shadow;
}

TEST_F(Bullets, StraightCopiesCutSixStretchedLightsIntoTheMaskOnlyWhileItIsDark) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* shadow = Make(kShadowObj, 0, 0);
    auto mask = [shadow] { return Alphas(game::Read(shadow, game::g_var_darkSurface)); };
    struct Row {
        double darkness;
        bool cut;
    };
    // The darkness decides whether light is cut but not how deep: at 0.25 the middle of the mask
    // goes to 0 just as at 1.
    for (const Row& row : std::vector<Row>{{0, false}, {1, true}, {0.25, true}}) {
        SCOPED_TRACE(testing::Message() << "darkness " << row.darkness);
        // Create runs again for each row, and the darkness is set after it. On a mask that still
        // held the cuts of the row before, the last row would pass without cutting anything
        // itself.
        game::tsk_Object_oShadow_Create_0(shadow, shadow);
        Set(shadow, game::g_var_darkness, row.darkness);
        CInstance* bullet = Bullet(20, 40, 0);
        Set(bullet, game::g_var_time, kRibbonAway);
        Step(bullet);
        const Canvas canvas = Render([bullet] { Draw(bullet); });
        EXPECT_NEAR(static_cast<int>(canvas.At(28, 40) & 0xFF), 255, 2);
        const std::vector<uint8_t> alphas = mask();
        // 12 times the sprite's 2 px across the line at the straight copies: 12 px each way.
        for (int x : {28, 36, 44, 52}) {
            // Comparing with row.cut tests both ways: in a dark row 10 px off the line is inside
            // the 12 px reach, and in the bright row the same pixels must be untouched. 14 px off
            // is outside in both.
            EXPECT_EQ(AlphaAt(alphas, x, 40) == 0, row.cut) << x;
            EXPECT_EQ(AlphaAt(alphas, x, 40 - 10) < 255, row.cut) << x;
            EXPECT_EQ(AlphaAt(alphas, x, 40 - 14), 255) << x;
        }
        // 18 px beyond the last straight copy at 52, so this shows that the light ends along the
        // line as well.
        EXPECT_EQ(AlphaAt(alphas, 70, 40), 255);
        Instance_DestroyTarget(nullptr, nullptr, kBulletObject, false);
    }

    // Without an overlay the straight copies report the missing instance.
    Instance_DestroyTarget(nullptr, nullptr, kShadowObj, false);
    CInstance* bullet = Bullet(20, 40, 0);
    Step(bullet);
    // The Draw is expected to raise a script error here; ScriptErrorOf hands back its text for the
    // comparison.
    const std::string message = ScriptErrorOf([&] { Render([bullet] { Draw(bullet); }); });
    EXPECT_NE(message.find("Unable to find any instance for object index '0' name 'oShadow'"),
              std::string::npos)
        << message;
}

}  // namespace
