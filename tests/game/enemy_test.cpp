// The enemy: its approach through the frame loop, the collision with the cannon (the life, the
// shake, the heart, the rumble, the sounds and the game over), its three ways of ending over the
// Steps, its drawing read back, and the light a shot enemy cuts into the darkness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/graphics_builtins.h"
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

// Drives an enemy's event functions against a started game and checks what they leave behind:
// instance variables, globals, the recorded sounds and vibrations, and pixels or mask alphas read
// back. Most cases call one event directly, so a value can be pinned to an exact number of Steps
// or contacts, while Run_Frame is used for movement and between rows. Every test needs a display
// and calls StartTheGame before making instances. The sound, pitch and vibration lists keep
// growing until cleared, and globals carry over between rows, so the looping tests reset what they
// compare.
class Enemies : public PlayRun {
protected:
    static void Step(CInstance* enemy) { game::tsk_Object_oEnemy_Step_0(enemy, enemy); }
    // The event runs directly with the player as the other instance, so the positions given to the
    // two do not decide whether contact happens.
    static void Touch(CInstance* enemy, CInstance* player) {
        game::tsk_Object_oEnemy_Collision_oPlayer(enemy, player);
    }
    static Value Array(CInstance* instance, const GameCodeNameRecord& variable) {
        return game::Read(instance, variable);
    }
};

TEST_F(Enemies, ACreatedEnemyIsAliveAndComesInThreePixelsAFrame) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* enemy = Enemy(278, 112, 0);
    ASSERT_NE(enemy, nullptr);
    // Both flags must be real booleans, not the number 0, so the kind is checked before the value.
    for (const GameCodeNameRecord* flag : {&game::g_var_dead, &game::g_var_hit}) {
        const Value value = game::Read(enemy, *flag);
        EXPECT_EQ(value.v.Kind(), kValueBool);
        EXPECT_FALSE(RValue_ToBool(&value.v));
    }
    EXPECT_EQ(Var(enemy, game::g_var_deadPercent), 0);
    EXPECT_EQ(Var(enemy, game::g_var_circlePercent), 0);
    EXPECT_EQ(BuiltinVar(enemy, game::g_var_image_speed), 0);
    EXPECT_EQ(BuiltinVar(enemy, game::g_var_speed), -3);

    // Speed -3 along direction 0 moves left: 278 - 3 = 275, then 272 and 269, with y unchanged.
    for (double x : {275, 272, 269}) {
        Run_Frame();
        EXPECT_DOUBLE_EQ(BuiltinVar(enemy, game::g_var_x), x);
        EXPECT_DOUBLE_EQ(BuiltinVar(enemy, game::g_var_y), 112);
    }
}

// The first three fields are set before the contact, the last two are the expected indices. The
// rows fit hearts worth 4 lives at hint 0 and 8 at hint 1: 12 lives and 24 lives both pulse heart
// 2, while 9 lives at hint 1 pulse heart 1. The side is the direction divided by 90 and rounded
// down, so 359.9 gives 3 and stays inside the four-element shake array.
struct Contact {
    double hint, lives, direction;
    int heart, side;
};

TEST_F(Enemies, TheFirstContactCostsALifeShakesThatSidePulsesThatHeartRumblesAndSounds) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* gui = Make(kGuiObject, 0, 0);
    CInstance* player = Make(kPlayerObject, 128, 112);
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(player, nullptr);
    const std::vector<Contact> contacts = {
        {0, 12, 0, 2, 0},  {0, 8, 90, 1, 1},  {1, 24, 180, 2, 2},
        {0, 4, 270, 0, 3}, {1, 9, 270, 1, 3}, {0, 2, 359.9, 0, 3},
    };
    for (const Contact& c : contacts) {
        SCOPED_TRACE(testing::Message()
                     << "lives " << c.lives << " hint " << c.hint << " dir " << c.direction);
        game::WriteGlobalReal(game::g_var_hintMode, c.hint);
        game::WriteGlobalReal(game::g_var_lives, c.lives);
        // Fresh arrays of four zeros here and three ones below keep the shake and pulse of the
        // previous row out of this row's comparison.
        game::Write(player, game::g_var_shake,
                    Call(nullptr, nullptr, game::g_fn_array_create, Num(4), Num(0)).v);
        Set(player, game::g_var_generalShake, 0);
        game::Write(gui, game::g_var_scale,
                    Call(nullptr, nullptr, game::g_fn_array_create, Num(3), Num(1)).v);
        // The size checks below expect exactly one entry each, so records of earlier rows must go
        // first.
        g_sounds.clear();
        g_soundPitches.clear();
        g_vibrations.clear();
        CInstance* enemy = Enemy(128, 100, c.direction);

        Touch(enemy, player);
        EXPECT_TRUE(Flag(enemy, game::g_var_hit));
        EXPECT_EQ(game::Read(enemy, game::g_var_hit).v.Kind(), kValueBool);
        // The whole array is compared, so a shake written to a wrong side fails as well as a
        // missing one.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Element(Array(player, game::g_var_shake), i), i == c.side ? 2 : 0) << "shake " << i;
        EXPECT_EQ(Var(player, game::g_var_generalShake), 2);
        EXPECT_EQ(Global(game::g_var_lives), c.lives - 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Element(Array(gui, game::g_var_scale), i), i == c.heart ? 1.4 : 1) << "heart " << i;
        EXPECT_EQ(Global(game::g_var_rumble), 5);
        ASSERT_EQ(g_vibrations.size(), 1u);
        EXPECT_DOUBLE_EQ(g_vibrations[0].left, 0.8);
        EXPECT_EQ(Sounds(), std::vector<double>{2});
        EXPECT_EQ(g_sounds[0].priority, 2);
        ASSERT_EQ(g_soundPitches.size(), 1u);
        // The pitch has to be set on the voice that was just started, not on the sound's number.
        // Its value varies, so only the range from 0.8 up to but not including 1.2 is checked.
        EXPECT_EQ(g_soundPitches[0].first, g_sounds[0].voice);
        EXPECT_GE(g_soundPitches[0].second, 0.8);
        EXPECT_LT(g_soundPitches[0].second, 1.2);

        // Later contacts of the same enemy do nothing.
        Touch(enemy, player);
        // The hit flag set by the first contact blocks the second, otherwise an overlap lasting
        // several frames would cost a life in each of them.
        EXPECT_EQ(Global(game::g_var_lives), c.lives - 1);
        EXPECT_EQ(g_sounds.size(), 1u);
    }
}

TEST_F(Enemies, AShotEnemyAndAnyEnemyAfterTheGameOverTouchNothing) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* player = Make(kPlayerObject, 128, 112);
    ASSERT_NE(player, nullptr);
    CInstance* shot = Enemy(128, 100, 90);
    // The flag is set by hand before the contact, so dead alone must stop it: lives stay at the
    // starting 12 and hit stays false.
    game::Write(shot, game::g_var_dead, game::Boolean(true));
    Touch(shot, player);
    EXPECT_EQ(Global(game::g_var_lives), 12);
    EXPECT_FALSE(Flag(shot, game::g_var_hit));

    game::WriteGlobalReal(game::g_var_lives, 0);
    // This enemy is neither shot nor hit, so the zero lives are the only thing that can stop it.
    // Without that check the count would fall to -1.
    CInstance* late = Enemy(128, 100, 90);
    Touch(late, player);
    EXPECT_EQ(Global(game::g_var_lives), 0);
    EXPECT_FALSE(Flag(late, game::g_var_hit));
    // The sound list is not cleared between the two contacts, so this covers both of them.
    EXPECT_TRUE(g_sounds.empty());
    EXPECT_EQ(Var(player, game::g_var_generalShake), 0);
}

TEST_F(Enemies, TheLastLifePlaysTheGameOverSoundAndStartsTheBackgroundUnlessInTheTutorial) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* player = Make(kPlayerObject, 128, 112);
    CInstance* background = Make(kBackgroundObject, 0, 0);
    ASSERT_NE(background, nullptr);
    Make(kGuiObject, 0, 0);
    for (double start : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        game::WriteGlobalReal(game::g_var_start, start);
        // The previous pass ended at 0 lives, where a contact is ignored, so one life is given
        // back. The enemy is made anew for the same reason: a used one is already hit.
        game::WriteGlobalReal(game::g_var_lives, 1);
        Set(background, game::g_var_mode, 0);
        g_sounds.clear();
        Touch(Enemy(128, 100, 0), player);
        EXPECT_EQ(Global(game::g_var_lives), 0);
        // The contact sound comes first and the game over sound second, for either value of start.
        // Only the background's mode depends on start: 0 lets it change to 1, 1 leaves it at 0.
        EXPECT_EQ(Sounds(), (std::vector<double>{2, 6}));
        EXPECT_EQ(g_sounds.back().priority, 3);
        EXPECT_EQ(Var(background, game::g_var_mode), start ? 0 : 1);
    }
}

TEST_F(Enemies, TheHeartIndexOfAZeroDivisorAndTheShakeOfAMissingPlayerAreRuntimeErrors) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* player = Make(kPlayerObject, 128, 112);
    // A hint of -1 brings the heart divisor to zero, in line with a divisor that doubles from hint
    // 0 to hint 1.
    game::WriteGlobalReal(game::g_var_hintMode, -1);
    EXPECT_EQ(ScriptErrorOf([&] { Touch(Enemy(128, 100, 0), player); }), "Divide by zero");

    // The hint goes back to 0 first, or the division would fail again and hide the error wanted
    // here.
    game::WriteGlobalReal(game::g_var_hintMode, 0);
    Instance_DestroyTarget(nullptr, nullptr, kPlayerObject, false);
    // The message names object index 13, so the player is looked up by object and not taken from
    // the other argument, which is null here.
    const std::string message = ScriptErrorOf([&] { Touch(Enemy(128, 100, 0), nullptr); });
    EXPECT_NE(message.find("Unable to find any instance for object index '13' name 'oPlayer'"),
              std::string::npos)
        << message;
}

// After each Step: {speed, deadPercent, circlePercent, scale, alpha, angle}, and whether it is gone.
struct EndingRow {
    const char* name;
    bool dead, hit;
    // Zero lives select the game over ending when neither flag is set.
    double lives;
    int gone_in;  // the Step in which it destroys itself
    int check;    // the Step whose values are compared
    // Expected values after the checked Step, frame being the image index.
    double speed, dead_percent, circle_percent, scale, alpha, angle, frame;
};

TEST_F(Enemies, AShotAHitAndAGameOverEachEndTheEnemyInTheirOwnNumberOfSteps) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* shadow = Make(kShadowObj, 0, 0);
    Set(shadow, game::g_var_darkness, 0);
    // A hit enemy keeps 0.7 of its speed in each of five Steps: -3 * 0.16807 is about -0.504.
    const double hit_speed = -3 * 0.7 * 0.7 * 0.7 * 0.7 * 0.7;
    // The shot rows fit deadPercent rising by 0.1 a Step and stopping at 1, with circlePercent
    // rising by 0.05, so the circle decides the end at Step 20. A hit averages 0.05 scale, -0.2
    // alpha and -20 degrees a Step and ends at Step 5. With both flags the two run together, the
    // speed is 0 and the quicker hit ending wins. A game over takes 0.05 alpha a Step, hence 20
    // Steps.
    const std::vector<EndingRow> rows = {
        {"shot, halfway", true, false, 12, 20, 5, 0, 0.5, 0.25, 1, 1, 0, 0},
        {"shot, to the end", true, false, 12, 20, 20, 0, 1, 1, 1, 1, 0, 0},
        {"hit", false, true, 12, 5, 5, hit_speed, 0, 0, 1.25, 0, -100, 1},
        {"hit then shot", true, true, 12, 5, 5, 0, 0.5, 0.25, 1.25, 0, -100, 1},
        {"game over", false, false, 0, 20, 20, -1, 0, 0, 1, 0, 0, 0},
    };
    for (const EndingRow& row : rows) {
        SCOPED_TRACE(row.name);
        game::WriteGlobalReal(game::g_var_lives, row.lives);
        CInstance* enemy = Enemy(60, 60, 0);
        game::Write(enemy, game::g_var_dead, game::Boolean(row.dead));
        game::Write(enemy, game::g_var_hit, game::Boolean(row.hit));
        // Existence is checked after every Step, so an enemy that goes too early fails as surely
        // as one that stays too long.
        for (int step = 1; step <= row.check; ++step) {
            Step(enemy);
            EXPECT_EQ(Exists(enemy), step < row.gone_in) << "step " << step;
        }
        EXPECT_NEAR(BuiltinVar(enemy, game::g_var_speed), row.speed, 1e-6);
        EXPECT_NEAR(Var(enemy, game::g_var_deadPercent), row.dead_percent, 1e-9);
        EXPECT_NEAR(Var(enemy, game::g_var_circlePercent), row.circle_percent, 1e-9);
        EXPECT_NEAR(BuiltinVar(enemy, game::g_var_image_xscale), row.scale, 1e-6);
        EXPECT_NEAR(BuiltinVar(enemy, game::g_var_image_yscale), row.scale, 1e-6);
        EXPECT_NEAR(BuiltinVar(enemy, game::g_var_image_alpha), row.alpha, 1e-5);
        EXPECT_NEAR(BuiltinVar(enemy, game::g_var_image_angle), row.angle, 1e-6);
        EXPECT_EQ(BuiltinVar(enemy, game::g_var_image_index), row.frame);
        // Rows checked at their last Step read an enemy that has already destroyed itself, so no
        // frame may run until those reads are done.
        Run_Frame();
    }
}

// The enemy drawn alone at (100, 100): its body and the four corner pieces on the diagonals.
TEST_F(Enemies, TheBodyShowsWhileAliveAndTheCornersSpreadToTenPixelsAndFadeWithTheDeath) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    // A shot enemy's Draw looks up the overlay and raises an error without one. Darkness 0 keeps
    // it from cutting any light.
    CInstance* shadow = Make(kShadowObj, 0, 0);
    Set(shadow, game::g_var_darkness, 0);
    CInstance* enemy = Enemy(100, 100, 0);
    auto draw = [enemy] { game::tsk_Object_oEnemy_Draw_0(enemy, enemy); };

    const Canvas alive = Render(draw);
    EXPECT_EQ(alive.Colour(100, 100), 0xFFFFFFu);
    EXPECT_EQ(alive.Row(100), (std::vector<std::pair<int, int>>{{96, 103}}));
    // Frame 1 is the one a hit enemy ends on, and it shows in another colour.
    Set(enemy, game::g_var_image_index, 1);
    EXPECT_EQ(Render(draw).Colour(100, 100), 0x0000FFu);

    // Halfway: half faded, the radius halfway from its 4..6 swing to 10 (7..8 px out).
    game::Write(enemy, game::g_var_dead, game::Boolean(true));
    Set(enemy, game::g_var_deadPercent, 0.5);
    const Canvas half = Render(draw);
    // The body disappears as soon as the enemy is dead, even though the corners are only half
    // faded.
    EXPECT_EQ(half.Colour(100, 100), 0u);
    // 7 / 1.414 is 4.95 and 8 / 1.414 is 5.66, so an offset of 5 falls on the piece wherever the
    // swing happens to be.
    const int d = 5;  // 7..8 px along a diagonal
    // The centre lies on a pixel edge, so the mirror of pixel 105 is 94, not 95. That is why the
    // negative side takes one more off.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {100 + d, 100 - d - 1}, {100 - d - 1, 100 - d - 1}, {100 - d - 1, 100 + d}, {100 + d, 100 + d}})
        EXPECT_TRUE(Near(half.Colour(x, y), 0x808080u, 4))
            << x << "," << y << " " << std::hex << half.Colour(x, y);

    // Fully spread at 10 px (7.07 along each axis), and invisible.
    Set(enemy, game::g_var_deadPercent, 1);
    const Canvas gone = Render(draw);
    for (int y = 80; y < 120; ++y) EXPECT_TRUE(gone.Row(y).empty()) << y;
}

TEST_F(Enemies, AShotEnemyCutsAFadingCircleOfLightIntoTheDarknessAndMakesALostMaskAgain) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* shadow = Make(kShadowObj, 0, 0);
    CInstance* second = Make(kShadowObj, 0, 0);
    ASSERT_NE(second, nullptr);
    CInstance* enemy = Enemy(60, 60, 0);
    game::Write(enemy, game::g_var_dead, game::Boolean(true));
    // The surface is read from the instance at each call, because Create and the rebuilding of a
    // lost mask can both replace it.
    auto mask = [shadow] { return Alphas(game::Read(shadow, game::g_var_darkSurface)); };
    ASSERT_EQ(AlphaAt(mask(), 60, 60), 255);

    struct Row {
        double darkness, circle;
        bool cut;
    };
    // A circle of 1 has faded out completely and darkness 0 leaves nothing to light, so neither
    // row may change the mask. The other two must cut it.
    for (const Row& row : std::vector<Row>{{1, 1, false}, {0, 0, false}, {1, 0.5, true}, {0.5, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "darkness " << row.darkness << " circle " << row.circle);
        // Running Create again gives each row an uncut mask. The darkness is written afterwards,
        // so nothing Create sets can replace it.
        game::tsk_Object_oShadow_Create_0(shadow, shadow);
        Set(shadow, game::g_var_darkness, row.darkness);
        Set(enemy, game::g_var_circlePercent, row.circle);
        Render([enemy] { game::tsk_Object_oEnemy_Draw_0(enemy, enemy); });
        const std::vector<uint8_t> alphas = mask();
        // The bound follows the fade: circle 0.5 must bring the alpha below 205, circle 0 below
        // 155.
        if (row.cut)
            EXPECT_LT(AlphaAt(alphas, 60, 60), 255 - 100 * (1 - row.circle));
        else
            EXPECT_EQ(AlphaAt(alphas, 60, 60), 255);
        // Points outside the circle keep full alpha, which shows that the light is local and the
        // mask is not simply cleared.
        EXPECT_EQ(AlphaAt(alphas, 60 + 40, 60), 255);
        EXPECT_EQ(AlphaAt(alphas, 10, 10), 255);
    }

    // A lost mask is made again for every overlay, and the light is cut into the new one.
    Set(shadow, game::g_var_darkness, 1);
    Set(enemy, game::g_var_circlePercent, 0);
    // Freeing the surface behind the overlay's back stands in for losing it, with the old handle
    // still stored in both overlays.
    CallBuiltin(nullptr, nullptr, "surface_free", game::Read(shadow, game::g_var_darkSurface).v);
    Render([enemy] { game::tsk_Object_oEnemy_Draw_0(enemy, enemy); });
    const Value made = game::Read(shadow, game::g_var_darkSurface);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_surface_exists, made.v).Real(), 1);
    // Both overlays must hold the same new handle, including the second one, which the enemy's
    // light is not otherwise checked against.
    EXPECT_EQ(game::Read(second, game::g_var_darkSurface).Real(), made.Real());
    EXPECT_LT(AlphaAt(mask(), 60, 60), 255);
}

TEST_F(Enemies, AShotEnemyDrawnWithoutAnOverlayReportsTheMissingInstance) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* enemy = Enemy(60, 60, 0);
    game::Write(enemy, game::g_var_dead, game::Boolean(true));
    // No overlay is made in this test, so the lookup in Draw fails, and the error has to come out
    // through Render to be caught.
    const std::string message =
        ScriptErrorOf([&] { Render([enemy] { game::tsk_Object_oEnemy_Draw_0(enemy, enemy); }); });
    EXPECT_NE(message.find("Unable to find any instance for object index '0' name 'oShadow'"),
              std::string::npos)
        << message;
}

TEST_F(Enemies, AWarningMarkerFadesOverTenStepsAndAnInvisibleOneGoesAtOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    struct Row {
        double alpha;
        int gone_in;
    };
    // Each Step takes 0.1 off and the marker goes once nothing visible is left. Starting at
    // 0.10000001 leaves about 0.00000001, which already counts as gone, so the comparison allows a
    // small remainder. A start at or below 0 still loses its 0.1 and goes in the first Step.
    for (const Row& row : std::vector<Row>{{1, 10}, {0.5, 5}, {0, 1}, {-0.3, 1}, {0.10000001, 1}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << row.alpha);
        CInstance* marker = Make(kWarningObject, 40, 40, "GUI");
        ASSERT_NE(marker, nullptr);
        Set(marker, game::g_var_image_alpha, row.alpha);
        for (int step = 1; step <= row.gone_in; ++step) {
            game::tsk_Object_oWarning_Step_0(marker, marker);
            EXPECT_NEAR(BuiltinVar(marker, game::g_var_image_alpha), row.alpha - 0.1 * step, 1e-6);
            EXPECT_EQ(Exists(marker), step < row.gone_in) << "step " << step;
        }
        Run_Frame();
    }
    // Drawn by the run loop from the object's sprite.
    CInstance* marker = Make(kWarningObject, 40, 40, "GUI");
    const Canvas drawn = Render([marker] { DrawSelf(marker); });
    EXPECT_EQ(drawn.Row(40), (std::vector<std::pair<int, int>>{{38, 41}}));
}

}  // namespace
