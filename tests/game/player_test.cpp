// The player's cannon in the running game: Create, aiming and firing, the recoil and squash, the
// line test with its fines and sounds, the points of a shot against the beat and the off-beat
// slots, the intro curve and the start of the song, and the death that ends in the burst. Steps are
// run by hand with the keys pressed in them; the sounds go to the real mixer and are noted on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "builtins/math_builtins.h"
#include "core/runtime_error.h"
#include "player_fixture.h"
#include "run/run_frame.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;
using namespace game_test;

// One noted call of audio_play_sound. The first three fields are its arguments and voice is its
// result, the handle that later calls use to address this one playback. The tests compare that
// handle with the first argument of the pitch and position calls.
struct Played {
    double sound, priority, loop, voice;
};
// These lists are globals because a builtin handler is a plain function without a context of its
// own. They outlive a single test, so SetUp empties them.
std::vector<Played> g_played;
std::vector<double> g_stopped;
std::vector<std::pair<double, double>> g_pitches, g_positions;
std::vector<double> g_vibrations;
// The handlers that stood in the builtin table before Play replaced them. The Record functions
// forward to them, so they must be filled in before a recorder can run.
BuiltinHandler g_play = nullptr, g_stop = nullptr, g_pitch = nullptr, g_position = nullptr,
               g_vibrate = nullptr;

void RecordPlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The real call comes first here, unlike in the other recorders, because the voice to be noted
    // exists only once the mixer has returned it.
    g_play(result, self, other, argc, args);
    g_played.push_back({args[0].real, args[1].real, RValue_ToReal(&args[2]), RValue_ToReal(&result)});
}
void RecordStop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_stopped.push_back(args[0].real);
    g_stop(result, self, other, argc, args);
}
void RecordPitch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_pitches.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
    g_pitch(result, self, other, argc, args);
}
void RecordPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_positions.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
    g_position(result, self, other, argc, args);
}
void RecordVibration(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Argument 1 is the strength of the left motor. The right motor's value is forwarded but not
    // noted.
    g_vibrations.push_back(RValue_ToReal(&args[1]));
    g_vibrate(result, self, other, argc, args);
}

constexpr double kX = 640, kY = 360;
// The slot value that stands for "no enemy". Pattern writes it into each slot before it places the
// given directions.
constexpr double kNoEnemy = 4;

class Player : public PlayerRun {
protected:
    void SetUp() override {
        PlayerRun::SetUp();
        g_played.clear();
        g_stopped.clear();
        g_pitches.clear();
        g_positions.clear();
        g_vibrations.clear();
    }

    // The play started with the calls noted, a beat controller whose pattern holds no enemy, and a
    // player in the middle of the room.
    CInstance* Play(const PlayerLayout& layout = {}) {
        // A failed start returns nullptr, so each test asserts on the result before it uses the
        // player or controller_.
        if (!StartPlay(layout)) return nullptr;
        // The recorders go in after the start, so sounds made while the game starts up are not in
        // the lists. They come before the player is made, so nothing the player does is missed.
        g_play = Replace("audio_play_sound", RecordPlay);
        g_stop = Replace("audio_stop_sound", RecordStop);
        g_pitch = Replace("audio_sound_pitch", RecordPitch);
        g_position = Replace("audio_sound_set_track_position", RecordPosition);
        g_vibrate = Replace("gamepad_set_vibration", RecordVibration);
        controller_ = Make(kBeatControllerObject, 0, 0);
        // The pattern is written into the controller's array, so the controller has to exist by
        // now. With every slot empty, no off-beat enemy affects a shot unless a test asks for one.
        Pattern({});
        return Make(kPlayerObject, kX, kY);
    }
    // The controller's pattern: every slot empty but the given {slot, direction} pairs.
    void Pattern(const std::vector<std::pair<int, double>>& enemies) {
        // All eight slots are reset first, so a second call in the same test replaces the earlier
        // pattern instead of adding to it.
        for (int i = 0; i < 8; ++i) game::ArrayWrite(controller_, game::g_var_beats, i, Num(kNoEnemy));
        for (const auto& [slot, direction] : enemies)
            game::ArrayWrite(controller_, game::g_var_beats, slot, Num(direction));
    }
    static std::vector<double> Sounds() {
        std::vector<double> sounds;
        for (const Played& p : g_played) sounds.push_back(p.sound);
        return sounds;
    }
    static std::string Text(const Value& value) {
        // A value of another kind gives a readable marker, so a wrong type shows up as a failed
        // comparison rather than as a bad string read.
        return value.v.Kind() == kValueString ? RValue_StringText(&value.v) : "(not a string)";
    }
    static double LayerDepth(const char* name) {
        const Value layer = game::Text(name);
        return CallBuiltin(nullptr, nullptr, "layer_get_depth",
                           CallBuiltin(nullptr, nullptr, "layer_get_id", layer.v).v)
            .Real();
    }
    static int32_t LayerId(const char* name) {
        const Value layer = game::Text(name);
        return static_cast<int32_t>(CallBuiltin(nullptr, nullptr, "layer_get_id", layer.v).Real());
    }

    // Set by Play and null until then. Tests use it to read the song's voice and start time and to
    // change the pattern.
    CInstance* controller_ = nullptr;
};

// The same table of values is checked twice, after Create and again after the Gesture event, so a
// variable that the event touched would fail under its own name.
TEST_F(Player, CreateSetsTheCannonUpAndGestureLeavesItAlone) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    const struct {
        const GameCodeNameRecord& variable;
        double value;
    } expected[] = {{game::g_var_drawDir, 0},       {game::g_var_dir, 0},
                    {game::g_var_shootPercent, 1},  {game::g_var_cannonLength, 10},
                    {game::g_var_bulletLength, 11}, {game::g_var_generalShake, 0},
                    {game::g_var_cannonMove, 0},    {game::g_var_deathSpd, 45},
                    {game::g_var_penalty, 0},       {game::g_var_startScale, 0}};
    for (const auto& e : expected) EXPECT_EQ(Var(p, e.variable), e.value) << e.variable.name;
    const Value shake = game::Read(p, game::g_var_shake);
    ASSERT_EQ(shake.v.Kind(), kValueArray);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, shake.v).Real(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game::ArrayRead(shake, i).Real(), 0) << i;
    // The curve is channel 0 of curve 0.
    const Value curve = game::Read(p, game::g_var_curve);
    // Evaluating both ends identifies the curve by what it yields: kCurveStart at position 0 and
    // kCurveEnd at position 1.
    EXPECT_NEAR(Call(nullptr, nullptr, game::g_fn_animcurve_channel_evaluate, curve.v, Num(0)).Real(),
                kCurveStart, 1e-6);
    EXPECT_NEAR(Call(nullptr, nullptr, game::g_fn_animcurve_channel_evaluate, curve.v, Num(1)).Real(),
                kCurveEnd, 1e-6);

    // The event function is called directly, with the player as both self and other.
    game::tsk_Object_oPlayer_Gesture_64(p, p);
    for (const auto& e : expected) EXPECT_EQ(Var(p, e.variable), e.value) << e.variable.name;
    EXPECT_TRUE(All(kBulletObject).empty());
}

// Each case starts from a direction that shows whether the keys changed it. Where keys cancel or
// conflict the direction stays as it was, yet the press still fires: left and right from 270 give
// one bullet flying at 270.
TEST_F(Player, TheKeysAimAndEveryPressFiresOneBulletFromTheBarrelsEnd) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    const struct {
        const char* name;
        std::vector<int> keys;
        double dir_before, dir_after;
        size_t bullets;
    } cases[] = {
        {"right alone", {kKeyRight}, 180, 0, 1},
        {"up alone", {kKeyUp}, 0, 90, 1},
        {"left alone", {kKeyLeft}, 0, 180, 1},
        {"down alone", {kKeyDown}, 0, 270, 1},
        {"right with down keeps the old direction", {kKeyRight, kKeyDown}, 180, 180, 1},
        {"left and right cancel, up wins", {kKeyLeft, kKeyRight, kKeyUp}, 0, 90, 1},
        {"left and right alone cancel", {kKeyLeft, kKeyRight}, 270, 270, 1},
        {"no key", {}, 90, 90, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bullets of earlier cases are still in the room. The new one is therefore found as the
        // instance missing from this earlier list, and the count is checked as a difference.
        const std::vector<CInstance*> before = All(kBulletObject);
        Set(p, game::g_var_dir, c.dir_before);
        Step(p, c.keys);
        EXPECT_EQ(Var(p, game::g_var_dir), c.dir_after);
        const std::vector<CInstance*> after = All(kBulletObject);
        ASSERT_EQ(after.size(), before.size() + c.bullets);
        if (c.bullets == 0) continue;
        CInstance* bullet = nullptr;
        for (CInstance* candidate : after)
            if (std::find(before.begin(), before.end(), candidate) == before.end()) bullet = candidate;
        ASSERT_NE(bullet, nullptr);
        // The barrel's end lies bulletLength, 11, from the player's centre. Room y grows downward,
        // so the sine is subtracted: at 90 degrees the bullet starts at (640, 349), above the
        // player.
        const double radians = c.dir_after * M_PI / 180;
        EXPECT_NEAR(bullet->m_x, kX + 11 * std::cos(radians), 1e-3);
        EXPECT_NEAR(bullet->m_y, kY - 11 * std::sin(radians), 1e-3);
        EXPECT_EQ(bullet->m_layerId, LayerId("Bullet"));
        EXPECT_EQ(Var(bullet, game::g_var_direction), c.dir_after);
        EXPECT_EQ(Var(bullet, game::g_var_image_angle), c.dir_after);
    }
}

// A horizontal shot squashes x and a vertical one squashes y, while the other scale stays at 1.
// Setting and easing happen within one step, so the values seen afterwards are already one easing
// step past the squash.
TEST_F(Player, AShotSquashesTheBodyAcrossItsAimAndTheRecoilEasesBackInTheSameStep) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    // The intro writes both scales from the curve, which would hide the squash, so it has to be
    // over first.
    Grow(p);
    const struct {
        int key;
        bool squashes_x;
    } cases[] = {{kKeyRight, true}, {kKeyUp, false}, {kKeyLeft, true}, {kKeyDown, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // All four values are put back for each case, because the previous shot leaves one scale
        // at 0.35 and shootPercent at 0.1.
        Set(p, game::g_var_image_xscale, 1);
        Set(p, game::g_var_image_yscale, 1);
        Set(p, game::g_var_cannonMove, 0);
        Set(p, game::g_var_shootPercent, 1);
        Step(p, {c.key});
        // 0.3 eased toward 1 by at most 0.05; 0 toward 1 by at most 0.1.
        // The scales are kept as floats.
        EXPECT_NEAR(Var(p, game::g_var_image_xscale), c.squashes_x ? 0.35 : 1, 1e-6);
        EXPECT_NEAR(Var(p, game::g_var_image_yscale), c.squashes_x ? 1 : 0.35, 1e-6);
        EXPECT_NEAR(Var(p, game::g_var_shootPercent), 0.1, 1e-9);
    }
    // Without a shot the beat pulse lifts the scale, unless the body is still squashed.
    Set(p, game::g_var_image_xscale, 1);
    // The two scales start apart, at 1 and 0.5, to show both moving by the same 0.05 in a step
    // without a shot: to 1.05 and 0.55.
    Set(p, game::g_var_image_yscale, 0.5);
    Set(p, game::g_var_cannonMove, 2);
    Step(p);
    // cannonMove eases to 2 - 0.3 first; the scale then aims at 1 + 1.7 / 3.
    EXPECT_NEAR(Var(p, game::g_var_cannonMove), 1.7, 1e-9);
    EXPECT_NEAR(Var(p, game::g_var_image_xscale), 1.05, 1e-6);
    EXPECT_NEAR(Var(p, game::g_var_image_yscale), 0.55, 1e-6);
}

// The pattern and the room hold no enemy at first, so a shot to the right misses. The penalty is
// kept from one miss to the next, which makes the order of the cases matter.
TEST_F(Player, AMissIsFinedMoreEachTimeAndAHitInLineClearsTheFine) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    game::WriteGlobalReal(game::g_var_score, 450);
    const struct {
        // The fines grow by 100 and are taken from the running score: 450 - 100 = 350, then 350 -
        // 200 = 150. The third fine of 300 would give -150 and stops at 0, although its popup
        // still shows the full -300.
        const char* shown;
        double score;
    } misses[] = {{"-100", 350}, {"-200", 150}, {"-300", 0}};
    for (const auto& miss : misses) {
        SCOPED_TRACE(miss.shown);
        // Popups of earlier misses may still be there, so the test looks for one more than before
        // and reads the newest.
        const size_t popups = All(kScoreObject).size();
        g_played.clear();
        g_stopped.clear();
        g_pitches.clear();
        Step(p, {kKeyRight});
        const std::vector<CInstance*> shown = All(kScoreObject);
        ASSERT_EQ(shown.size(), popups + 1);
        CInstance* popup = Newest(kScoreObject);
        EXPECT_EQ(Text(game::Read(popup, game::g_var_amount)), miss.shown);
        EXPECT_EQ(popup->m_x, kX);
        EXPECT_EQ(popup->m_y, kY - 10);
        EXPECT_EQ(popup->m_layerId, LayerId("GUI"));
        EXPECT_EQ(Global(game::g_var_score), miss.score) << "never below 0";
        // One miss stops sound 11 once and plays it once, so repeated misses do not pile up copies
        // of it.
        EXPECT_EQ(g_stopped, std::vector<double>{11});
        ASSERT_EQ(g_played.size(), 1u);
        EXPECT_EQ(g_played[0].sound, 11);
        EXPECT_EQ(g_played[0].priority, 2);
        EXPECT_EQ(g_played[0].loop, 0);
        ASSERT_EQ(g_pitches.size(), 1u);
        EXPECT_EQ(g_pitches[0].first, g_played[0].voice) << "the miss sound's own voice";
        // The pitch is random, so its range is tested and not a value.
        EXPECT_GE(g_pitches[0].second, 0.4);
        EXPECT_LE(g_pitches[0].second, 0.5);
    }

    // An enemy 100 px to the right lies on the line.
    game::WriteGlobalReal(game::g_var_score, 1000);
    ASSERT_NE(Make(kEnemyObject, kX + 100, kY), nullptr);
    g_played.clear();
    g_stopped.clear();
    g_pitches.clear();
    const size_t popups = All(kScoreObject).size();
    Step(p, {kKeyRight});
    // A hit sets the penalty back to 0 and costs nothing: the score stays at 1000 and no popup
    // appears.
    EXPECT_EQ(Var(p, game::g_var_penalty), 0);
    EXPECT_EQ(All(kScoreObject).size(), popups) << "no fine shown";
    EXPECT_EQ(Global(game::g_var_score), 1000);
    EXPECT_TRUE(g_stopped.empty());
    // The order counts here: 13 is played before 0. The single pitch change that follows is
    // matched against the first entry, so it belongs to sound 13.
    EXPECT_EQ(Sounds(), (std::vector<double>{13, 0}));
    ASSERT_EQ(g_pitches.size(), 1u);
    EXPECT_EQ(g_pitches[0].first, g_played[0].voice);
    EXPECT_GE(g_pitches[0].second, 0.5);
    EXPECT_LE(g_pitches[0].second, 1.3);
    // The recorders pass each call on, so the mixer itself can be asked whether the sound plays.
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_audio_is_playing, Num(13)).Real(), 1) << "on the mixer";

    // The enemy is not on the upward line: the fine starts again at 100.
    Step(p, {kKeyUp});
    // Without the hit in between this fourth miss would have cost 400. It costs 100 again, so 1000
    // becomes 900.
    EXPECT_EQ(Text(game::Read(Newest(kScoreObject), game::g_var_amount)), "-100");
    EXPECT_EQ(Global(game::g_var_score), 900);
}

// On the beat's scale the points are 100 * (1 - 2d), where d is the distance to the nearest whole
// beat: 3.25 gives 50 and 7.9 gives 80. The off-beat cases fall twice as fast around half beats,
// 100 * (1 - 4d): 7.2 lies 0.2 from 7 and gives 20.
TEST_F(Player, TheBulletsPointsMeasureTheShotAgainstTheBeatOrANearbyOffBeatEnemy) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    Grow(p);
    // Every odd slot holds an enemy but those the case empties; N is 8.
    const struct {
        const char* name;
        double time;
        std::vector<int> empty_odd_slots;
        double points;
        // True where an off-beat enemy sets the points. The step then ends right after the bullet
        // has its points, so squash, recoil and turning do not happen.
        bool ends_step;
    } cases[] = {
        {"on the beat, no off-beat near", 3, {}, 100, false},
        {"a quarter past", 3.25, {}, 50, false},
        {"halfway", 3.5, {}, 0, false},
        {"three quarters", 11.75, {}, 50, false},
        {"first half of the pattern: m held at 0", 4.2, {}, 60, false},
        {"off-beat slot 5 at its half beat", 6.5, {}, 100, true},
        {"slot 5 a quarter after", 6.75, {}, 0, true},
        {"slot 5 empty: the beat's scale", 6.5, {5}, 0, false},
        {"slot 5 a quarter beat behind", 7.2, {}, 20, true},
        {"slot 7 a quarter beat ahead", 7.3, {5}, 20, true},
        {"near the end: slot N is never read", 7.9, {7}, 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, double>> enemies;
        for (int slot : {1, 3, 5, 7})
            if (std::find(c.empty_odd_slots.begin(), c.empty_odd_slots.end(), slot) ==
                c.empty_odd_slots.end())
                enemies.push_back({slot, 2});
        Pattern(enemies);
        game::WriteGlobalReal(game::g_var_time, c.time);
        // These start values make a skipped step visible. The right key turns the aim from 90 to
        // 0, so in a full step drawDir must fall below 90, the x scale must drop and shootPercent
        // must restart.
        Set(p, game::g_var_image_xscale, 1);
        Set(p, game::g_var_shootPercent, 1);
        Set(p, game::g_var_dir, 90);
        Set(p, game::g_var_drawDir, 90);
        // An error raised by the game's code, such as an array read past its last slot, is
        // reported for this case alone and the remaining cases still run.
        try {
            Step(p, {kKeyRight});
        } catch (const HbTSKException& e) {
            ADD_FAILURE() << e.LongMessage();
            continue;
        }
        CInstance* bullet = Newest(kBulletObject);
        EXPECT_NEAR(Var(bullet, game::g_var_amountOfPoints), c.points, 1e-9);
        if (c.ends_step) {
            EXPECT_EQ(Var(p, game::g_var_image_xscale), 1) << "no squash";
            EXPECT_EQ(Var(p, game::g_var_shootPercent), 1) << "no recoil, no easing";
            EXPECT_EQ(Var(p, game::g_var_drawDir), 90) << "the rest of the step skipped";
        } else {
            EXPECT_NEAR(Var(p, game::g_var_image_xscale), 0.35, 1e-6);
            EXPECT_NEAR(Var(p, game::g_var_shootPercent), 0.1, 1e-9);
            EXPECT_LT(Var(p, game::g_var_drawDir), 90) << "turning toward 0";
        }
    }
}

TEST_F(Player, TheBodyGrowsAlongTheCurveAndTheSongStartsWhenItHasGrown) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    // startScale gains 0.05 a step and ends at 1.6, which is 32 steps. The curve is read at
    // startScale capped at 1, so the body has its full size from step 20 and holds it for the last
    // 12. At step 10 it is halfway between the curve's ends.
    for (int step = 1; step <= 32; ++step) {
        SCOPED_TRACE(step);
        Step(p);
        EXPECT_NEAR(Var(p, game::g_var_startScale), std::min(1.6, 0.05 * step), 1e-9);
        const double curve = kCurveStart + (kCurveEnd - kCurveStart) * std::min(1.0, 0.05 * step);
        EXPECT_NEAR(Var(p, game::g_var_image_xscale), curve, 1e-6);
        EXPECT_NEAR(Var(p, game::g_var_image_yscale), curve, 1e-6);
        if (step < 32) {
            // Silence up to step 31 together with one sound after step 32 pins the song to that
            // exact step.
            EXPECT_TRUE(g_played.empty());
        }
    }
    // In the 32nd step: the looping song at one of its three starting points.
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].sound, 10);
    EXPECT_EQ(g_played[0].priority, 1);
    EXPECT_EQ(g_played[0].loop, 1);
    // The controller keeps the voice and not the sound's number, so the song can later be
    // addressed as this one playback.
    EXPECT_EQ(Var(controller_, game::g_var_song), g_played[0].voice);
    const double start = Var(controller_, game::g_var_startTime);
    EXPECT_TRUE(start == 0 || start == 29.538 || start == 66.461) << start;
    // The chosen start time must reach the mixer as well: the track position is set once, on the
    // song's own voice, to the value stored in startTime.
    ASSERT_EQ(g_positions.size(), 1u);
    EXPECT_EQ(g_positions[0].first, g_played[0].voice);
    EXPECT_EQ(g_positions[0].second, start);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_audio_is_playing, Num(10)).Real(), 1);

    // Grown: the scale eases from the curve's end back to 1, and the song is not started again.
    Step(p);
    EXPECT_NEAR(Var(p, game::g_var_image_xscale), kCurveEnd - 0.05, 1e-6);
    EXPECT_EQ(g_played.size(), 1u);

    // Many starts pick every starting point.
    std::vector<double> starts;
    // The start is chosen at random, so one run cannot show all three. Forty seeds, each with a
    // fresh player taken through its 32 intro steps, must between them produce every one.
    for (int seed = 0; seed < 40; ++seed) {
        Seed(seed);
        CInstance* again = Make(kPlayerObject, kX, kY);
        for (int step = 0; step < 32; ++step) Step(again);
        starts.push_back(Var(controller_, game::g_var_startTime));
        // The next round overwrites the voice kept in song, so this song is stopped while the
        // voice is still known. Otherwise forty looping songs would play at once.
        Call(nullptr, nullptr, game::g_fn_audio_stop_sound, game::Read(controller_, game::g_var_song).v);
    }
    for (double point : {0.0, 29.538, 66.461})
        EXPECT_NE(std::find(starts.begin(), starts.end(), point), starts.end()) << point;
}

TEST_F(Player, DuringTheTutorialTheIntroStartsItsTrackOnce) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    game::WriteGlobalReal(game::g_var_start, 1);
    // The value 3 is none of the song's three starting points, so finding it unchanged afterwards
    // proves that the tutorial branch does not write startTime.
    game::WriteReal(controller_, game::g_var_startTime, 3);
    Grow(p);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].sound, 1);
    EXPECT_EQ(g_played[0].priority, 1);
    EXPECT_EQ(g_played[0].loop, 0);
    EXPECT_EQ(Var(controller_, game::g_var_song), g_played[0].voice);
    EXPECT_EQ(Var(controller_, game::g_var_startTime), 3) << "left alone";
    EXPECT_TRUE(g_positions.empty());
}

// The steps of a death: the number of steps until the burst, with what each noted.
struct Death {
    int steps = 0;
    // deathSpd as each step found it, one entry a step, for comparison with the vibration that
    // step sent.
    std::vector<double> deathSpdBefore;
};

class PlayerDeath : public Player {
protected:
    // Steps the dying player until it bursts (at most 400 steps).
    Death Die(CInstance* p) {
        Death death;
        // With no lives left the player's step takes the death branch. The loop then waits for the
        // explosion, and its limit of 400 keeps a death that does not end from hanging the test.
        game::WriteGlobalReal(game::g_var_lives, 0);
        while (All(kExplosionObject).empty() && death.steps < 400) {
            // Read before the step, because the step vibrates by the value it finds and lowers it
            // afterwards.
            death.deathSpdBefore.push_back(Var(p, game::g_var_deathSpd));
            // The right key is pressed in each step to show that a dying player does not fire.
            Step(p, {kKeyRight});
            ++death.steps;
        }
        return death;
    }
};

TEST_F(PlayerDeath, ThePlayerSpinsShakesAndSwellsThenBurstsInThe164thStep) {
    TESSEL_REQUIRE_DISPLAY();
    CInstance* p = Play();
    ASSERT_NE(p, nullptr);
    Grow(p);
    game::WriteGlobalReal(game::g_var_lastUsedGamepad, 0);
    game::WriteGlobalReal(game::g_var_lives, 0);
    g_played.clear();
    g_vibrations.clear();
    // A marker that reading the keys would overwrite. Still finding 7 after a step with the right
    // key down shows that the input was skipped.
    Set(p, game::g_var_key_right_pressed, 7);

    // The first step: no input, the old deathSpd's vibration, the spin and the shake begin.
    Step(p, {kKeyRight});
    EXPECT_EQ(Var(p, game::g_var_key_right_pressed), 7) << "Input is not called";
    EXPECT_TRUE(All(kBulletObject).empty());
    // The strength is 0.7 * min(15, deathSpd) / 15. At 45 the cap applies and gives 0.7; at 7.5 it
    // would be 0.35. The same step turns drawDir by the old 45 and lowers deathSpd by 0.3.
    EXPECT_EQ(g_vibrations, std::vector<double>{0.7});
    EXPECT_EQ(Global(game::g_var_rumble), 1);
    EXPECT_NEAR(Var(p, game::g_var_deathSpd), 44.7, 1e-9);
    EXPECT_NEAR(Var(p, game::g_var_drawDir), -45, 1e-9);
    EXPECT_NEAR(Var(p, game::g_var_generalShake), 0.06, 1e-9);

    Death death = Die(p);
    // Die counts from the second step on, because the first was run by hand above. Its 163 steps
    // and that one make 164.
    death.steps += 1;
    EXPECT_EQ(death.steps, 164);
    ASSERT_EQ(g_vibrations.size(), 165u) << "one a step and the burst's";
    // Step k + 1 vibrates by the deathSpd it found.
    for (size_t k = 1; k + 1 < g_vibrations.size(); ++k)
        EXPECT_NEAR(g_vibrations[k], 0.7 * std::min(15.0, death.deathSpdBefore[k - 1]) / 15, 1e-9) << k;
    // The last entry is the burst's own full-strength vibration. It comes on top of the one its
    // step had already sent, which explains 165 entries for 164 steps.
    EXPECT_EQ(g_vibrations.back(), 1);
    EXPECT_EQ(Global(game::g_var_rumble), 40);
    const std::vector<CInstance*> explosions = All(kExplosionObject);
    ASSERT_EQ(explosions.size(), 1u);
    // A lower depth is drawn in front, so the burst lies just above the shadow layer.
    EXPECT_EQ(explosions[0]->m_depth, kShadowDepth - 1);
    EXPECT_EQ(explosions[0]->m_x, kX);
    EXPECT_EQ(explosions[0]->m_y, kY);
    EXPECT_EQ(Sounds().back(), 9);
    // The instance is marked as destroyed but its variables can still be read here. These checks
    // therefore come before Run_Frame, after which no player is found.
    EXPECT_FALSE(Instance_IsLive(p)) << "destroyed";
    EXPECT_GT(Var(p, game::g_var_image_xscale), 1.9) << "swollen toward 2, in the burst's step too";
    EXPECT_TRUE(All(kBulletObject).empty()) << "never fired while dying";

    Run_Frame();
    EXPECT_EQ(Instance_FindFirst(kPlayerObject), nullptr);
}

TEST_F(PlayerDeath, WithoutAShadowLayerTheBurstLiesAtDepthMinus2) {
    TESSEL_REQUIRE_DISPLAY();
    PlayerLayout layout;
    // Without the shadow layer there is no depth to place the burst against, so the fixed depth -2
    // is expected. The intro is not run first, so this death also begins before the body has
    // grown.
    layout.shadow = false;
    CInstance* p = Play(layout);
    ASSERT_NE(p, nullptr);
    Die(p);
    const std::vector<CInstance*> explosions = All(kExplosionObject);
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->m_depth, -2);
}

}  // namespace
