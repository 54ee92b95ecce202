// The beat controller in the running game: its Create and Destroy events, the beat clock, cycles
// and patterns, the call half (direction sounds and warning markers) and the response half
// (enemies 0.73 beats ahead), the levels and their off-beat weights, the tutorial and game over.
// The song (sound 10, 8 s) plays paused on the real mixer, so the position each step reads is
// exactly the one the test set with audio_sound_set_track_position; the generator is seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_voice.h"
#include "builtins/math_builtins.h"
#include "core/gc_collector.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "run/game_builtins.h"

namespace {

using game::Call;
using game::g_fn_audio_play_sound;
using game::Num;
using game::Read;
using game::Value;

// One beat at 130 bpm, about 0.4615 s, so the 4 beats of a normal call half take about 1.846 s.
// With it the tests can state times in beats while the audio functions take seconds.
constexpr double kSecondsPerBeat = 60.0 / 130.0;
// Indices of the objects as the game's code passes them to instance_create_layer. They have to
// agree with the order of the objects in the game file.
constexpr int32_t kShadow = 0, kWarning = 4, kController = 6, kEnemy = 12, kPlayer = 13;

struct Played {
    double sound;
    double priority;
};
// One call of instance_create_layer: where, on which layer, of which object, and the id it
// returned. The layer is held as a std::string, so the entry does not depend on the call's
// arguments.
struct Created {
    double x, y;
    std::string layer;
    int32_t object;
    double id;
    double songBeat;  // of the step that made it
};
// A built-in's handler is a plain function with no place for a context, so the wrappers below keep
// their logs and the handlers they replaced at namespace scope.
std::vector<Played> g_played;
std::vector<Created> g_created;
std::vector<double> g_stopped;
double g_songBeat = 0;
// The handlers that Replace took out of the table. Each wrapper forwards to its own, so the game
// still plays and creates for real; the pointer has to be set before the wrapped built-in is next
// called.
BuiltinHandler g_play = nullptr;
BuiltinHandler g_create = nullptr;
BuiltinHandler g_stop = nullptr;
BuiltinHandler g_shuffle = nullptr;
BuiltinHandler g_position = nullptr;
std::string g_callstack;
bool g_positionUndefined = false;

void RecordPlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_played.push_back({args[0].real, args[1].real});
    g_play(result, self, other, argc, args);
}
// Forwards first and logs afterwards, because the id of the new instance is not in result until
// the original handler has returned.
void RecordCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_create(result, self, other, argc, args);
    g_created.push_back({args[0].real, args[1].real, RValue_StringText(&args[2]),
                         static_cast<int32_t>(args[3].real), result.real, g_songBeat});
}
void RecordStop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_stopped.push_back(args[0].real);
    g_stop(result, self, other, argc, args);
}
// A full collection in the middle of the Step, at each cycle start.
void CollectThenShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Anything the Step holds at this point has to be reachable by the collector, or it is gone
    // when the Step goes on after the shuffle.
    GC_CollectAll();
    g_shuffle(result, self, other, argc, args);
}
// The call stack as the Step sees it when it reads the song's position.
void PositionWithCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue stack = RValue_Undefined();
    int32_t id = -1;
    Builtin_FindId("debug_get_callstack", &id);
    Builtin_Call(self, other, stack, 0, id, nullptr);
    // The text is copied into g_callstack before the array is freed, since the pointer
    // RValue_StringText returns belongs to the array's string.
    g_callstack = stack.Kind() == kValueArray ? RValue_StringText(stack.arr->ElementAt(0)) : "";
    RValue_Free(&stack);
    if (g_positionUndefined) return;  // result stays undefined: a voice that has gone
    g_position(result, self, other, argc, args);
}

// What sets one run apart from another. The defaults are normal mode after the tutorial with a
// score of 0; the fixed seed makes the patterns drawn repeat from run to run.
struct Mode {
    bool start = false;
    bool hard = false;
    bool hint = false;
    double score = 0;
    double seed = 5;
};

class BeatController : public game_test::GameRun {
protected:
    // The logs are globals and outlive a test, so each test starts by emptying them. The flag is
    // reset too, or a later test that wraps the position read would get undefined from its first
    // step.
    void SetUp() override {
        GameRun::SetUp();
        g_played.clear();
        g_created.clear();
        g_stopped.clear();
        g_callstack.clear();
        g_positionUndefined = false;
    }

    // The globals the other objects set, a new controller, the paused song as its `song`.
    CInstance* Controller(const Mode& mode) {
        // Puts the runtime's own message into the test output before the exception goes on and
        // ends the test.
        try {
            return MakeController(mode);
        } catch (const HbTSKException& e) {
            ADD_FAILURE() << e.LongMessage();
            throw;
        }
    }
    CInstance* MakeController(const Mode& mode) {
        // The globals come before Make, because Create already reads the mode: it sets 16 beats in
        // hard mode and 8 in normal. Lives must be above 0, since with none left the Step stops
        // the song and does nothing else.
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobalReal(game::g_var_start, mode.start);
        game::WriteGlobalReal(game::g_var_hardMode, mode.hard);
        game::WriteGlobalReal(game::g_var_hintMode, mode.hint);
        game::WriteGlobalReal(game::g_var_score, mode.score);
        int32_t seed = -1;
        Builtin_FindId("random_set_seed", &seed);
        // Seeding before the controller exists puts every draw from its Create event onwards under
        // mode.seed.
        RValue seed_value = RValue_Real(mode.seed);
        RValue* seed_args[1] = {&seed_value};
        RValue ignored = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, ignored, 1, seed, seed_args);
        CInstance* controller = Make(kController);
        const Value voice = Call(nullptr, nullptr, g_fn_audio_play_sound, Num(10), Num(1), Num(1));
        EXPECT_GT(voice.Real(), 400000) << "the song plays";
        Audio_PauseSound(static_cast<int>(voice.Real()));
        // Create sets song to -4, so the voice can be stored only once the instance exists.
        game::Write(controller, game::g_var_song, voice.v);
        return controller;
    }
    // Creates the instance through the game's own function, so its Create event runs, then turns
    // the returned id into the pointer that the event functions take as self and other.
    CInstance* Make(int32_t object) {
        const Value layer = game::Text("Instances");
        const Value id =
            Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v, Num(object));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }
    // Once per start: the table is registered again by each start.
    void Record() {
        int32_t id = -1;
        Builtin_FindId("audio_play_sound", &id);
        // Without this check a second call would save RecordPlay as g_play, and the wrapper would
        // then call itself without end. Testing one handler is enough, as the three are replaced
        // together.
        if (id >= 0 && g_BuiltinTable.entries[id].handler == RecordPlay) return;
        g_play = Replace("audio_play_sound", RecordPlay);
        g_create = Replace("instance_create_layer", RecordCreate);
        g_stop = Replace("audio_stop_sound", RecordStop);
    }
    // One Step with the song `beats` beats past its start time.
    void StepAt(CInstance* controller, double beats) {
        // Set before the Step runs, so that RecordCreate stamps what this Step creates with the
        // right beat.
        g_songBeat = beats;
        const Value song = Read(controller, game::g_var_song);
        // The inverse of the controller's clock. With a start time of 0, beat 4 is 1.846 s; the
        // furthest beat used here, 16.1, is 7.43 s and still inside the 8 s song.
        const double seconds = beats * kSecondsPerBeat + Read(controller, game::g_var_startTime).Real();
        Call(nullptr, nullptr, game::g_fn_audio_sound_set_track_position, song.v, Num(seconds));
        // The event is called directly instead of running a frame, so no other object acts between
        // two steps and an instance made earlier stays as it was.
        game::tsk_Object_oBeatController_Step_0(controller, controller);
    }
    // A cycle start at the first half-beat, as when the song wraps to a new cycle.
    void NewCycle(CInstance* controller) {
        // A half-beat lower than lastTime marks a new cycle. 100 is above every half-beat index,
        // even the 0 to 31 of a 16-beat cycle, so the step at 0.1, which is half-beat 0, starts
        // one.
        game::WriteReal(controller, game::g_var_lastTime, 100);
        StepAt(controller, 0.1);
    }
    static double Var(CInstance* instance, const GameCodeNameRecord& variable) {
        return Read(instance, variable).Real();
    }
    // Copies the pattern, so a later step cannot change what a test holds. Entry i belongs to
    // half-beat i of the call half: 0 to 3 give the enemy's direction in quarter turns, so 2 is
    // 180 degrees, and 4 means no enemy.
    static std::vector<double> Pattern(CInstance* controller) {
        const Value beats = Read(controller, game::g_var_beats);
        std::vector<double> entries;
        for (int32_t i = 0; i < beats.v.arr->Length(); ++i)
            entries.push_back(game::ArrayRead(beats, i).Real());
        return entries;
    }
    static std::vector<double> List(const RValue& list) {
        std::vector<double> values;
        const double size = Call(nullptr, nullptr, game::g_fn_ds_list_size, list).Real();
        for (int i = 0; i < size; ++i)
            values.push_back(Call(nullptr, nullptr, game::g_fn_ds_list_find_value, list, Num(i)).Real());
        return values;
    }
    // One weight for each off-beat: weights[p] goes with pattern[2 * p + 1], so a pattern of 8 has
    // 4 weights and one of 16 has 8. An off-beat that has been given no weight holds -1.
    static std::vector<double> Weights(CInstance* controller) {
        return List(Read(controller, game::g_var_extraBeat).v);
    }
    // The controller shuffles its list, so tests that care about the contents and not the order
    // compare sorted copies. The parameter is taken by value and the caller's vector stays as it
    // is.
    static std::vector<double> Sorted(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values;
    }
    static size_t CreatedOf(int32_t object) {
        return static_cast<size_t>(std::count_if(g_created.begin(), g_created.end(),
                                                 [&](const Created& c) { return c.object == object; }));
    }
};

TEST_F(BeatController, CreateSetsUpTheControllerAndDestroyFreesItsList) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard" : "normal");
        Mode mode;
        mode.hard = hard;
        CInstance* c = Controller(mode);
        // The song was written after Create; a new instance shows what Create alone sets.
        CInstance* fresh = Make(kController);
        // The same number serves as cycle length and pattern length: the call half of an 8-beat
        // cycle is 4 beats, which is 8 half-beats, and in hard mode 16 beats give 16 half-beats.
        const double beats = hard ? 16 : 8;
        EXPECT_EQ(Var(fresh, game::g_var_song), -4);
        EXPECT_EQ(Var(fresh, game::g_var_numberOfBeats), beats);
        EXPECT_EQ(Pattern(fresh), std::vector<double>(static_cast<size_t>(beats), 0));
        // Starting at 100 makes the first Step count as a cycle start, so a pattern is drawn
        // before the zeros in beats could be played.
        for (const GameCodeNameRecord* v : {&game::g_var_lastTime, &game::g_var_aheadLastTime})
            EXPECT_EQ(Var(fresh, *v), 100) << v->name;
        EXPECT_EQ(Var(fresh, game::g_var_bpm), 130);
        for (const GameCodeNameRecord* v :
             {&game::g_var_barNumber, &game::g_var_startTime, &game::g_var_mode})
            EXPECT_EQ(Var(fresh, *v), 0) << v->name;
        // Entry d is the sound that calls an enemy from d * 90 degrees, so the order matters as
        // much as the numbers.
        const Value sounds = Read(fresh, game::g_var_dirSounds);
        std::vector<double> directions;
        for (int i = 0; i < 4; ++i) directions.push_back(game::ArrayRead(sounds, i).Real());
        EXPECT_EQ(directions, (std::vector<double>{3, 5, 15, 14}));
        EXPECT_EQ(Weights(fresh), std::vector<double>(hard ? 8 : 4, -1));

        // The list's id is read before Destroy runs, so that ds_exists can be asked about it
        // afterwards.
        const Value list = Read(fresh, game::g_var_extraBeat);
        game::tsk_Object_oBeatController_Destroy_0(fresh, fresh);
        int32_t exists = -1;
        Builtin_FindId("ds_exists", &exists);
        RValue args[2] = {list.v, RValue_Real(2)};  // 2: a list
        RValue* argv[2] = {&args[0], &args[1]};
        RValue answer = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, answer, 2, exists, argv);
        EXPECT_EQ(answer.real, 0) << "Destroy frees the list";
        EXPECT_NE(c, nullptr);
    }
}

TEST_F(BeatController, TheClockCountsBeatsSinceTheStartTimeAcrossTheLoopPoint) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* c = Controller({});
    const Value voice = Read(c, game::g_var_song);
    struct Case {
        double startTime, position, beats;
    };
    const double song = game_test::kSongSeconds;
    // In the last case the position lies before the start time, so the song has looped and its
    // length is added: 0.5 - 1 + 8 = 7.5 s, or 16.25 beats. The second gives 3.5 - 2 = 1.5 s, or
    // 3.25 beats.
    for (const Case& k : {Case{0, 1.0, 1.0 / kSecondsPerBeat}, Case{2.0, 3.5, 1.5 / kSecondsPerBeat},
                          Case{1.0, 0.5, (0.5 - 1.0 + song) / kSecondsPerBeat}}) {
        SCOPED_TRACE(k.position);
        game::WriteReal(c, game::g_var_startTime, k.startTime);
        // StepAt is not used here, because it adds the start time itself and could not place the
        // song before it.
        Call(nullptr, nullptr, game::g_fn_audio_sound_set_track_position, voice.v, Num(k.position));
        game::tsk_Object_oBeatController_Step_0(c, c);
        EXPECT_NEAR(game::ReadGlobal(game::g_var_time).Real(), k.beats, 1e-3);
    }
}

TEST_F(BeatController, TheFirstStepDrawsAPatternBeforeItsFirstSoundAndRepeatsNothing) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* c = Controller({});
    Record();
    // The position is the same each time. The first step moves lastTime from 100 to 0, and the
    // other two find half-beat 0 already handled.
    for (int i = 0; i < 3; ++i) StepAt(c, 0.1);
    const std::vector<double> pattern = Pattern(c);
    ASSERT_EQ(pattern.size(), 8u);
    ASSERT_LT(pattern[0], 4) << "below 600 points half-beat 0 always calls an enemy";
    ASSERT_EQ(g_played.size(), 1u) << "one sound for one half-beat, however many steps it lasts";
    const double sounds[] = {3, 5, 15, 14};
    EXPECT_EQ(g_played[0].sound, sounds[static_cast<int>(pattern[0])]);
    EXPECT_EQ(g_played[0].priority, 3);
    EXPECT_EQ(g_created.size(), 0u);
    EXPECT_EQ(Var(c, game::g_var_lastTime), 0);
    // The clock for enemies runs 0.73 beats ahead: 0.1 + 0.73 = 0.83 beats, which is in half-beat
    // 1.
    EXPECT_EQ(Var(c, game::g_var_aheadLastTime), 1);
}

TEST_F(BeatController, EnemiesLeave0point73BeatsBeforeTheirHalfBeatOfTheResponseHalf) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard" : "normal");
        Mode mode;
        mode.hard = hard;
        mode.score = 1000;  // level 1: every beat can carry an enemy, no off-beat can
        CInstance* c = Controller(mode);
        Record();
        // On the second pass the wrappers are already in place while Controller runs, so the logs
        // hold the song and the controller itself as well as the first pass. They must be emptied
        // after Controller and before the first step.
        g_played.clear();
        g_created.clear();
        const double beats = hard ? 16 : 8;
        // A power of two, so b adds up without rounding. An enemy can appear up to one such step
        // after it is due, which is the tolerance used below.
        constexpr double kStep = 1.0 / 64;
        // The first step draws the pattern, which is read here and holds until the next cycle
        // starts.
        StepAt(c, 0);
        const std::vector<double> pattern = Pattern(c);
        for (double b = kStep; b < beats; b += kStep) StepAt(c, b);
        std::vector<Created> enemies;
        for (const Created& made : g_created) {
            if (made.object == kEnemy) enemies.push_back(made);
        }
        // Enemies appear in the order of their half-beats, so one index into the list keeps pace
        // with k and moves on only where the pattern has an enemy.
        size_t next = 0;
        for (int k = 0; k < static_cast<int>(beats); ++k) {
            if (pattern[static_cast<size_t>(k)] == 4) continue;
            SCOPED_TRACE(k);
            ASSERT_LT(next, enemies.size());
            const Created& enemy = enemies[next++];
            // In normal mode half-beat 3 is due at 1.5 + 4 - 0.73 = 4.77 beats, and in hard mode
            // at 1.5 + 8 - 0.73 = 8.77. Half-beat 0 is due at 3.27, while the normal call half is
            // still running.
            const double due = k / 2.0 + beats / 2 - 0.73;
            EXPECT_GE(enemy.songBeat, due - 1e-6);
            EXPECT_LT(enemy.songBeat, due + kStep);
            EXPECT_EQ(enemy.layer, "Enemy");
            const double direction = pattern[static_cast<size_t>(k)] * 90;
            // Enemies start on a circle of 150 px around (640, 360). Since y grows downwards the
            // sine is subtracted: direction 90 gives (640, 210), above the centre.
            EXPECT_NEAR(enemy.x, 640 + 150 * std::cos(direction * M_PI / 180), 1e-3);
            EXPECT_NEAR(enemy.y, 360 - 150 * std::sin(direction * M_PI / 180), 1e-3);
            CInstance* instance = Instance_FindForObjectOrId(static_cast<int32_t>(enemy.id));
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(game::ReadBuiltin(instance, game::g_var_direction).Real(), direction);
        }
        EXPECT_EQ(next, enemies.size()) << "no enemy for a half-beat without one";
        // The sounds came in the call half, one per enemy, in the same order.
        std::vector<double> calls;
        const double sounds[] = {3, 5, 15, 14};
        for (double entry : pattern) {
            if (entry != 4) calls.push_back(sounds[static_cast<int>(entry)]);
        }
        std::vector<double> played;
        for (const Played& p : g_played) played.push_back(p.sound);
        EXPECT_EQ(played, calls);
        // The next cycle starts after numberOfBeats beats: a new pattern is drawn there.
        const size_t before = g_played.size();
        // 8.1 beats, or 16.1 in hard mode, is 0.1 beats into the next cycle.
        StepAt(c, beats + 0.1);
        EXPECT_GT(g_played.size(), before) << "half-beat 0 of the next cycle calls again";
    }
}

TEST_F(BeatController, WarningMarkersShowOnlyInTheTutorialAndInPractice) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        bool start, hint, markers;
    };
    for (const Case& k : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(std::string(k.start ? "tutorial " : "") + (k.hint ? "practice" : ""));
        Mode mode;
        mode.start = k.start;
        mode.hint = k.hint;
        mode.score = 1000;
        CInstance* c = Controller(mode);
        Record();
        g_played.clear();
        g_created.clear();
        // Quarter-beat steps visit each half-beat of the call half twice, so a sound or marker
        // repeated within one would show in the counts. The first enemies leave before beat 4 as
        // well, which is why the created instances are filtered by object.
        for (double b = 0.1; b < 4; b += 0.25) StepAt(c, b);
        ASSERT_GT(g_played.size(), 0u);
        EXPECT_EQ(CreatedOf(kWarning), k.markers ? g_played.size() : 0u);
        for (const Created& made : g_created) {
            if (made.object != kWarning) continue;
            EXPECT_EQ(made.layer, "GUI");
            // 32 px inside the room's edge, in the enemy's direction.
            const double dx = made.x - 640, dy = made.y - 360;
            // A marker sits on one of the two axes through the centre. Half of 720 less 32 is 328
            // and half of 1280 less 32 is 608, so the one for direction 0 is at (1248, 360).
            EXPECT_TRUE((std::fabs(dx) < 1e-3 && std::fabs(std::fabs(dy) - 328) < 1e-3) ||
                        (std::fabs(dy) < 1e-3 && std::fabs(std::fabs(dx) - 608) < 1e-3))
                << made.x << ", " << made.y;
        }
    }
}

TEST_F(BeatController, EachBeatPulsesThePlayersAndAfterTheTutorialTheShadows) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    for (bool start : {true, false}) {
        SCOPED_TRACE(start ? "tutorial" : "play");
        Mode mode;
        mode.start = start;
        CInstance* c = Controller(mode);
        // Two players, because the pulse has to reach every instance of the object and not just
        // the first.
        std::vector<CInstance*> players = {Make(kPlayer), Make(kPlayer)};
        CInstance* shadow = Make(kShadow);
        // Back to 0 before each step, so a value found afterwards was written by that step and is
        // not left from the one before.
        auto reset = [&] {
            for (CInstance* p : players) game::WriteReal(p, game::g_var_cannonMove, 0);
            game::WriteReal(shadow, game::g_var_radius, 0);
        };
        reset();
        StepAt(c, 0.1);  // half-beat 0: a beat
        for (CInstance* p : players) EXPECT_EQ(Var(p, game::g_var_cannonMove), 2);
        EXPECT_EQ(Var(shadow, game::g_var_radius), start ? 0 : 1);
        reset();
        StepAt(c, 0.6);  // half-beat 1: an off-beat
        for (CInstance* p : players) EXPECT_EQ(Var(p, game::g_var_cannonMove), 0);
        EXPECT_EQ(Var(shadow, game::g_var_radius), 0);
    }
}

TEST_F(BeatController, LevelsRiseFromTheScoreAtACycleStart) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        double score, before, after;
        std::vector<double> weights;  // sorted; the list after entering
    };
    const std::vector<double> none(4, -1);
    // Each row gives the score, the level before the cycle start, the level after it and the
    // weights then in the list. Weights are written on entering a level: 3000 from level 0 sets
    // one -6, while 3000 from 2.5 is already there and leaves the list alone.
    const Case cases[] = {
        {599, 0, 0, none},
        {600, 0, 1, none},
        {600, 2.5, 1, none},  // the 600 row sets its level every cycle
        {3000, 0, 2.5, {-6, -1, -1, -1}},
        {3000, 1, 2.5, {-6, -1, -1, -1}},
        {3000, 2.5, 2.5, none},
        {5000, 0, 3, {1, 6, 12, 24}},
        {10000, 4, 4, none},
        {15000, 0, 5, {0, 1, 10, 18}},
        {20000, 0, 6, {0, 1, 8, 16}},
        {30000, 0, 7, {0, 1, 8, 12}},
        {35000, 9, 8, {0, 0, 8, 8}},
        {40000, 0, 9, {0, 0, 4, 8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.score << " from level " << k.before);
        Mode mode;
        mode.score = k.score;
        CInstance* c = Controller(mode);
        // Written after Create, which sets the level to 0.
        game::WriteReal(c, game::g_var_mode, k.before);
        NewCycle(c);
        EXPECT_EQ(Var(c, game::g_var_mode), k.after);
        EXPECT_EQ(Sorted(Weights(c)), k.weights);
        // The next cycle keeps what the first reached.
        NewCycle(c);
        EXPECT_EQ(Var(c, game::g_var_mode), k.after);
        EXPECT_EQ(Sorted(Weights(c)), k.weights);
    }
}

TEST_F(BeatController, OffBeatsFollowTheModeAndTheirWeights) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    // The checks hold for any draw, so several seeds are run and none of them expects a particular
    // pattern.
    for (double seed : {1.0, 2.0, 3.0, 4.0}) {
        for (bool hard : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (hard ? " hard" : ""));
            const auto pattern_of = [&](bool start, double score) {
                Mode mode;
                mode.start = start;
                mode.hard = hard;
                mode.score = score;
                mode.seed = seed;
                CInstance* c = Controller(mode);
                NewCycle(c);
                return std::make_pair(c, Pattern(c));
            };
            // Three states in which off-beats stay empty: the tutorial, even with a score of
            // 40000, the start of play, and level 1 from 600 points.
            for (const auto& [start, score] :
                 {std::pair{true, 40000.0}, std::pair{false, 0.0}, std::pair{false, 600.0}}) {
                const std::vector<double> pattern = pattern_of(start, score).second;
                for (size_t i = 1; i < pattern.size(); i += 2) EXPECT_EQ(pattern[i], 4) << "off-beat " << i;
                if (score == 0 && !start) {
                    // Below 600 points every second beat is empty too, which leaves half-beats 0
                    // and 4, and in hard mode also 8 and 12, for enemies.
                    for (size_t i = 2; i < pattern.size(); i += 4) EXPECT_EQ(pattern[i], 4) << "beat " << i;
                }
            }
            // Entering level 2: each off-beat weighted -6 calls an enemy, those weighted -1 none.
            const auto [c, pattern] = pattern_of(false, 3000);
            const std::vector<double> weights = Weights(c);
            // An assertion that ends the test, because the loop below indexes weights by pair.
            ASSERT_EQ(weights.size(), hard ? 8u : 4u);
            for (size_t pair = 0; pair * 2 + 1 < pattern.size(); ++pair) {
                if (weights[pair] == -6) {
                    EXPECT_LT(pattern[pair * 2 + 1], 4) << "pair " << pair;
                } else {
                    EXPECT_EQ(pattern[pair * 2 + 1], 4) << "pair " << pair;
                }
            }
            if (hard) {
                // Every cycle start leaves 8 weights, at most 4 of them set.
                const auto [h, p] = pattern_of(false, 5000);
                // pattern_of has already taken this controller into its level, so these cycles
                // start with the level reached and must not make the list grow.
                for (int cycle = 0; cycle < 3; ++cycle) {
                    NewCycle(h);
                    const std::vector<double> w = Weights(h);
                    EXPECT_EQ(w.size(), 8u);
                    EXPECT_GE(std::count(w.begin(), w.end(), -1.0), 4);
                }
            }
        }
    }
}

TEST_F(BeatController, TheTutorialPlaysItsPatternThenStops) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    // The tutorial's pattern has 16 entries in both modes, although a normal pattern drawn at
    // random has 8. Its off-beats are all 4.
    const std::vector<double> tutorial = {0, 4, 3, 4, 2, 4, 1, 4, 2, 4, 3, 4, 0, 4, 1, 4};
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard" : "normal");
        // The bool counts as 0 or 1, so the tutorial ends at bar 9 in normal mode and at bar 5 in
        // hard mode.
        const double end = 9 - 4 * hard;
        Mode mode;
        mode.start = true;
        mode.hard = hard;
        CInstance* c = Controller(mode);
        Record();
        // Two short of the end: in normal mode the first cycle start goes from 7 to 8 and still
        // plays, and the second reaches 9 and stops.
        game::WriteReal(c, game::g_var_barNumber, end - 2);
        NewCycle(c);
        EXPECT_EQ(Var(c, game::g_var_barNumber), end - 1);
        EXPECT_EQ(Pattern(c), tutorial);
        // The cycle after it ends the tutorial: nothing moves on and nothing more is called.
        g_played.clear();
        NewCycle(c);
        EXPECT_EQ(Var(c, game::g_var_barNumber), end);
        EXPECT_EQ(Var(c, game::g_var_lastTime), 100) << "the step ended at the cycle start";
        for (double b = 0.6; b < 4; b += 0.5) StepAt(c, b);
        EXPECT_EQ(g_played.size(), 0u);
        EXPECT_EQ(Var(c, game::g_var_lastTime), 100);
    }
}

TEST_F(BeatController, ATutorialSongThatStopsEarlyEndsTheTutorial) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        bool start;
        double song;  // 0: the playing song
        double barNumber;
    };
    // A song that was set but is not playing ends the tutorial by moving barNumber straight to 9.
    // With -4, the value from Create, no song has been set yet, and outside the tutorial the bar
    // does not matter, so both keep 2.
    for (const Case& k : {Case{true, 499999, 9}, Case{true, -4, 2}, Case{false, 499999, 2}}) {
        SCOPED_TRACE(testing::Message() << k.start << " " << k.song);
        Mode mode;
        mode.start = k.start;
        CInstance* c = Controller(mode);
        game::WriteReal(c, game::g_var_barNumber, 2);
        game::WriteReal(c, game::g_var_song, k.song);
        // Called without StepAt, which would first seek in a voice that is not there.
        game::tsk_Object_oBeatController_Step_0(c, c);
        EXPECT_EQ(Var(c, game::g_var_barNumber), k.barNumber);
        EXPECT_EQ(Var(c, game::g_var_lastTime), 100);
    }
}

TEST_F(BeatController, WithNoLivesLeftTheStepOnlyStopsTheSong) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* c = Controller({});
    Record();
    // After Controller, which sets the lives to 12.
    game::WriteGlobalReal(game::g_var_lives, 0);
    StepAt(c, 4.3);
    ASSERT_EQ(g_stopped.size(), 1u);
    EXPECT_EQ(g_stopped[0], Var(c, game::g_var_song));
    EXPECT_EQ(g_played.size(), 0u);
    EXPECT_EQ(g_created.size(), 0u);
    EXPECT_EQ(Var(c, game::g_var_lastTime), 100);
}

TEST_F(BeatController, ThePositionReadShowsTheStepOnTheCallStackAndAMissingOneEndsTheStep) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* c = Controller({});
    g_position = Replace("audio_sound_get_track_position", PositionWithCallstack);
    StepAt(c, 0.1);
    EXPECT_EQ(g_callstack, "tsk_Object_oBeatController_Step_0:6");
    // The test calls the Step with no other game code running, so the chain of frames has to be
    // empty again once it returns.
    EXPECT_EQ(g_GameCodeFrameTop, nullptr) << "the Step unlinked its frame";
    g_positionUndefined = true;
    // The step before left 0 here. A step that went on at beat 2.1 would store half-beat 4, so a
    // value still at 100 shows that it ended early.
    game::WriteReal(c, game::g_var_lastTime, 100);
    StepAt(c, 2.1);
    EXPECT_EQ(Var(c, game::g_var_lastTime), 100) << "no number, no beat";
}

TEST_F(BeatController, ACollectionInTheMiddleOfTheStepLosesNothing) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    Mode mode;
    mode.score = 40000;
    CInstance* c = Controller(mode);
    g_shuffle = Replace("ds_list_shuffle", CollectThenShuffle);
    try {
        // Each cycle collects at its start and then steps through both halves, so the pattern, the
        // sounds and the list are all used after a collection.
        for (int cycle = 0; cycle < 4; ++cycle) {
            NewCycle(c);
            for (double b = 0.6; b < 8; b += 0.5) StepAt(c, b);
        }
    } catch (const HbTSKException& e) {
        FAIL() << e.LongMessage();
    }
    const std::vector<double> pattern = Pattern(c);
    ASSERT_EQ(pattern.size(), 8u);
    for (double entry : pattern) EXPECT_TRUE(entry >= 0 && entry <= 4) << entry;
    const Value sounds = Read(c, game::g_var_dirSounds);
    EXPECT_EQ(game::ArrayRead(sounds, 3).Real(), 14);
    EXPECT_EQ(Sorted(Weights(c)), (std::vector<double>{0, 0, 4, 8}));
}

}  // namespace
