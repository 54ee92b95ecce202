// The shared routines of the script file "Scripts" in the running game: easing, the oscillator
// against a pinned clock, the high score from the save area's "save.ini", the keyboard, gamepad
// and stick reading of Input, and Rumble.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "builtins/platform_functions.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_ref.h"
#include "core/timing.h"
#include "core/value_operators.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "gfx/buffer_surface.h"
#include "input/gamepad.h"
#include "input/gamepad_builtins.h"
#include "input/io_state.h"
#include "vibration_recorder.h"

namespace {

using game::Call;
using game::CallScript;
using game::Num;
using game::Read;
using game::Value;

// Time that PinnedClock reports, in microseconds. The oscillator test sets it before each call, so
// the wave depends on the case alone and not on how fast the test runs.
int64_t g_now = 0;
int64_t PinnedClock() {
    return g_now;
}

using game_test::g_vibrations;

constexpr double kWebPlatform = 24;

// Fixture for tests that call the game's scripts directly. Each test starts the game, sets up the
// globals, keys or pads a script reads, runs that script, then checks its result, the variables it
// wrote or the builtins it called.
class Scripts : public game_test::GameRun {
protected:
    // The platform override and the key state outlive a single test, so both are put back here,
    // which also happens when an ASSERT ends a test early. The value -1 is the one the last test
    // uses for its Linux picture.
    void TearDown() override {
        OS_SetPlatformTypeForTests(-1);
        IO_ClearKeys();
        GameRun::TearDown();
    }
    // Runs a script with no self and no other. The script takes pointers to its arguments, so it
    // gets copies and the caller's list stays as it was. A result that is not a number comes back
    // as 0, and so does a call that threw, though that one is also reported as a failure.
    static double Script(CompiledScriptFunction script, const std::vector<RValue>& args) {
        std::vector<RValue> copies = args;
        std::vector<RValue*> argv;
        // The pointers are taken only once the copies are complete, because growing the vector
        // later would leave them dangling.
        for (RValue& value : copies) argv.push_back(&value);
        Value result;
        try {
            script(nullptr, nullptr, result.v, static_cast<int>(argv.size()), argv.data());
        } catch (const HbTSKException& e) {
            // A script error becomes a non-fatal failure, so the remaining cases of a table still
            // run.
            ADD_FAILURE() << e.LongMessage();
        }
        return result.IsNumber() ? result.v.real : 0;
    }
    // The keys held down as the step starts, pressed in this step only.
    static void Press(const std::vector<int>& keys) {
        // Clearing first lets go of the previous case's keys. Two cases in a row that use the same
        // key, such as the two with key 37 in the pad test, then both count as new presses.
        IO_ClearKeys();
        for (int key : keys) IO_KeyDownEvent(key);
        IO_StepCopy();
    }
    // Creates an instance of object 13 at (0, 0) on the layer "Instances" and looks up its pointer
    // from the returned id. Call it after Start(), and check the pointer for null as the tests do.
    CInstance* Make() {
        const Value layer = game::Text("Instances");
        const Value id =
            Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v, Num(13));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }
};

// Calls the scripts directly and not through Script(), which hands over copies: here the argument
// values must still be at hand after the call to show they were not changed.
TEST_F(Scripts, EasingMovesTowardTheTargetAndLeavesTheCallersValue) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        const char* name;
        CompiledScriptFunction script;
        std::vector<double> args;
        double expected;
    };
    // ApproachFade moves by a share of the distance, limited by the step: from 0 to 10 half is 5,
    // cut to 4, while from 0 to 4 half is 2 and fits. ApproachCircleEase goes the short way round
    // and does not wrap its result: 350 to 10 is 20 upward, giving 370, and 10 to 350 is 20
    // downward, cut to 5, giving 5.
    const Case cases[] = {
        {"Approach up by a step", game::tsk_Script_Approach, {5, 10, 2}, 7},
        {"Approach stops on the target from below", game::tsk_Script_Approach, {9, 10, 2}, 10},
        {"Approach at the target", game::tsk_Script_Approach, {10, 10, 2}, 10},
        {"Approach down by a step", game::tsk_Script_Approach, {12, 10, 1}, 11},
        {"Approach stops on the target from above", game::tsk_Script_Approach, {10.5, 10, 2}, 10},
        {"ApproachFade clamps to the step", game::tsk_Script_ApproachFade, {0, 10, 4, 0.5}, 4},
        {"ApproachFade takes the share", game::tsk_Script_ApproachFade, {0, 4, 5, 0.5}, 2},
        {"ApproachFade downward", game::tsk_Script_ApproachFade, {10, 0, 3, 0.5}, 7},
        {"ApproachCircleEase passes 360", game::tsk_Script_ApproachCircleEase, {350, 10, 50, 0}, 370},
        {"ApproachCircleEase the short way down", game::tsk_Script_ApproachCircleEase, {10, 350, 5, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(RValue_Real(a));
        std::vector<RValue*> argv;
        for (RValue& value : args) argv.push_back(&value);
        Value result;
        c.script(nullptr, nullptr, result.v, static_cast<int>(argv.size()), argv.data());
        EXPECT_DOUBLE_EQ(result.Real(), c.expected);
        // The arguments are passed by pointer, so a script that assigned to its own parameter in
        // place would change the caller's variable.
        EXPECT_EQ(args[0].real, c.args[0]) << "the caller's first argument is kept";
    }

    // Undefined and a number have no order: the value goes the "otherwise" way, a subtraction,
    // whose error is the runtime's own.
    RValue undefined = RValue_Undefined(), ten = RValue_Real(10), two = RValue_Real(2);
    // Shows that the comparison itself yields a result and does not throw, so the error caught
    // below comes from the subtraction.
    EXPECT_EQ(RValue_Compare(&undefined, &ten, false, Math_GetEpsilon()), -2);
    RValue* argv[3] = {&undefined, &ten, &two};
    Value result;
    try {
        game::tsk_Script_Approach(nullptr, nullptr, result.v, 3, argv);
        ADD_FAILURE() << "undefined minus a number is an error";
    } catch (const HbTSKException& e) {
        // Only the word "undefined" is looked for, which leaves the rest of the message free to
        // change.
        EXPECT_NE(std::string(e.LongMessage()).find("undefined"), std::string::npos) << e.LongMessage();
    }
}

// Covers the phase, the offset, the range and swapped bounds of the wave. Nothing in the loop
// leaves the test early, since Script() catches script errors and the checks are non-fatal, so the
// old clock is put back at the end.
TEST_F(Scripts, WaveSwingsBetweenItsBoundsWithThePinnedClock) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    const auto old_clock = Timing_TimeHook;
    Timing_TimeHook = PinnedClock;
    struct Case {
        double from, to, period, offset;
        int64_t ms;
        double expected;
    };
    // The period is in seconds and the wave starts at the middle. From 0 to 1 with period 2 it is
    // 0.5 at 0 ms, reaches 1 after a quarter period (500 ms) and 0 after three quarters (1500 ms).
    // The offset is a share of the period: 0.25 gives the quarter-period value 1 already at 0 ms.
    const Case cases[] = {
        {0, 1, 2, 0, 0, 0.5},  {0, 1, 2, 0, 500, 1},  {0, 1, 2, 0, 1500, 0}, {0, 1, 2, 0.25, 0, 1},
        {2, 6, 4, 0, 1000, 6}, {2, 6, 4, 0, 3000, 2}, {1, 0, 2, 0, 500, 0},  // from above `to`: the same wave
                                                                             // mirrored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to << " at " << c.ms << " ms");
        // Milliseconds to the clock's microseconds: 500 ms is 500000.
        g_now = c.ms * 1000;
        EXPECT_NEAR(Script(game::tsk_Script_Wave, {Num(c.from), Num(c.to), Num(c.period), Num(c.offset)}),
                    c.expected, 1e-9);
    }
    Timing_TimeHook = old_clock;
}

TEST_F(Scripts, InputReadsPressedKeysInto5VariablesOfTheCaller) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* player = Make();
    ASSERT_NE(player, nullptr);
    // Empty stick maps: no edges.
    game::WriteGlobal(game::g_var_joystickPressedH, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
    // Input also reads both stick maps, so each global needs a real map even in a test about keys.
    game::WriteGlobal(game::g_var_joystickPressedV, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
    struct Case {
        const char* name;
        std::vector<int> keys;
        double left, right, up, down, select;
    };
    // Opposite directions do not cancel out: W with S sets both up and down. Escape sets nothing
    // by itself and also suppresses the selection when it is pressed together with Enter.
    const Case cases[] = {
        {"left arrow", {37}, 1, 0, 0, 0, 0},
        {"A", {65}, 1, 0, 0, 0, 0},
        {"right arrow", {39}, 0, 1, 0, 0, 0},
        {"D", {68}, 0, 1, 0, 0, 0},
        {"up arrow", {38}, 0, 0, 1, 0, 0},
        {"W", {87}, 0, 0, 1, 0, 0},
        {"down arrow", {40}, 0, 0, 0, 1, 0},
        {"S", {83}, 0, 0, 0, 1, 0},
        {"W with S", {87, 83}, 0, 0, 1, 1, 0},
        {"Enter", {13}, 0, 0, 0, 0, 1},
        {"Space", {32}, 0, 0, 0, 0, 1},
        {"F11", {122}, 0, 0, 0, 0, 0},
        {"F4", {115}, 0, 0, 0, 0, 0},
        {"Escape", {27}, 0, 0, 0, 0, 0},
        {"Enter with Escape", {13, 27}, 0, 0, 0, 0, 0},
        {"nothing", {}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale values from the last step are overwritten.
        for (const GameCodeNameRecord* v :
             {&game::g_var_key_left_pressed, &game::g_var_key_right_pressed, &game::g_var_key_up_pressed,
              &game::g_var_key_down_pressed, &game::g_var_key_select})
            game::WriteReal(player, *v, 1);
        Press(c.keys);
        Value result;
        game::tsk_Script_Input(player, player, result.v, 0, nullptr);
        EXPECT_EQ(Read(player, game::g_var_key_left_pressed).Real(), c.left);
        EXPECT_EQ(Read(player, game::g_var_key_right_pressed).Real(), c.right);
        EXPECT_EQ(Read(player, game::g_var_key_up_pressed).Real(), c.up);
        EXPECT_EQ(Read(player, game::g_var_key_down_pressed).Real(), c.down);
        EXPECT_EQ(Read(player, game::g_var_key_select).Real(), c.select);
    }

    // A key held since the last step is not pressed again.
    Press({37});
    // Moves on one step without a new key event and without clearing, so key 37 is still down but
    // its press belongs to the step before.
    IO_Update();
    IO_StepCopy();
    Value result;
    game::tsk_Script_Input(player, player, result.v, 0, nullptr);
    EXPECT_EQ(Read(player, game::g_var_key_left_pressed).Real(), 0);
}

// A pad button and a key for the same direction give 1 and not 2, while a key and a button for
// different directions are both taken.
TEST_F(Scripts, InputTakesPadButtonsOfEveryPadUnlessTheVariableIsSetAlready) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* player = Make();
    ASSERT_NE(player, nullptr);
    game::WriteGlobal(game::g_var_joystickPressedH, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
    game::WriteGlobal(game::g_var_joystickPressedV, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
    // The test drives the pad at index 1, so at least two device slots must exist.
    ASSERT_GT(Call(player, player, game::g_fn_gamepad_get_device_count).Real(), 1);
    CGamepad* pad = Gamepad_Get(1);  // not the first: every pad is asked
    ASSERT_NE(pad, nullptr);
    const std::vector<float> rest(static_cast<size_t>(pad->buttonCount), 0.0f);
    // The spare element here and in the hats gives data() real storage to point at even if the pad
    // reports no axes or no hats.
    const std::vector<float> axes(static_cast<size_t>(pad->axisCount) + 1, 0.0f);
    const std::vector<int32_t> hats(static_cast<size_t>(pad->hatCount) + 1, 0);
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<int> buttons;  // the script's button codes, pressed in this step
        double left, right, up, down, select;
    };
    const Case cases[] = {
        {"pad left", {}, {32783}, 1, 0, 0, 0, 0},
        {"pad right and down", {}, {32784, 32782}, 0, 1, 0, 1, 0},
        {"pad up", {}, {32781}, 0, 0, 1, 0, 0},
        {"face button 2", {}, {32770}, 0, 0, 0, 0, 1},
        {"left key with the pad's right", {37}, {32784}, 1, 1, 0, 0, 0},
        {"left key with the pad's left", {37}, {32783}, 1, 0, 0, 0, 0},
        {"no button", {}, {}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GameCodeNameRecord* v :
             {&game::g_var_key_left_pressed, &game::g_var_key_right_pressed, &game::g_var_key_up_pressed,
              &game::g_var_key_down_pressed, &game::g_var_key_select})
            game::WriteReal(player, *v, 1);
        Press(c.keys);
        std::vector<float> pressed = rest;
        // The script's codes, such as 32783, are not positions in the pad's state.
        // Gamepad_ScriptButtonCode turns each into the index used here, which must lie below the
        // button count.
        for (int code : c.buttons) pressed[static_cast<size_t>(Gamepad_ScriptButtonCode(code))] = 1;
        // The rest state goes in first so that the second update takes the button from up to down.
        // That change is what counts as a press, whatever the case before left held.
        pad->UpdateState(rest.data(), axes.data(), hats.data());
        pad->UpdateState(pressed.data(), axes.data(), hats.data());
        Value result;
        game::tsk_Script_Input(player, player, result.v, 0, nullptr);
        EXPECT_EQ(Read(player, game::g_var_key_left_pressed).Real(), c.left);
        EXPECT_EQ(Read(player, game::g_var_key_right_pressed).Real(), c.right);
        EXPECT_EQ(Read(player, game::g_var_key_up_pressed).Real(), c.up);
        EXPECT_EQ(Read(player, game::g_var_key_down_pressed).Real(), c.down);
        EXPECT_EQ(Read(player, game::g_var_key_select).Real(), c.select);
    }
    // The first update releases the last case's buttons and the second makes the previous state a
    // resting one too, so neither a press nor a release is left on the pad.
    pad->UpdateState(rest.data(), axes.data(), hats.data());
    pad->UpdateState(rest.data(), axes.data(), hats.data());
}

TEST_F(Scripts, InputTakesStickEdgesFromTheGlobalMaps) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    CInstance* player = Make();
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* name;
        // The sign gives the direction: in the horizontal map -1 is left and 1 is right, in the
        // vertical map -1 is up and 1 is down. With two pads at -1 and 1, both left and right are
        // set.
        std::vector<double> horizontal, vertical;  // element 0 of each pad's entry
        double left, right, up, down;
    };
    const Case cases[] = {
        {"no pads", {}, {}, 0, 0, 0, 0},
        {"left and down", {-1}, {1}, 1, 0, 0, 1},
        {"right and up", {1}, {-1}, 0, 1, 1, 0},
        {"two pads both ways", {-1, 1}, {0, 1}, 1, 1, 0, 1},
        {"resting sticks", {0, 0}, {0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameCodeNameRecord* maps[2] = {&game::g_var_joystickPressedH, &game::g_var_joystickPressedV};
        const std::vector<double>* edges[2] = {&c.horizontal, &c.vertical};
        for (int m = 0; m < 2; ++m) {
            // A new map for each case, so that no pad entry from an earlier case is read again.
            const Value map = Call(nullptr, nullptr, game::g_fn_ds_map_create);
            for (size_t pad = 0; pad < edges[m]->size(); ++pad) {
                // Each map entry is an array of two, stored under the pad's number. The edge is
                // element 0, and element 1 is always 0 here.
                const Value entry =
                    Call(nullptr, nullptr, game::g_fn___NewTSKArray__, Num((*edges[m])[pad]), Num(0));
                Call(nullptr, nullptr, game::g_fn_ds_map_set, map.v, Num(static_cast<double>(pad)), entry.v);
            }
            game::WriteGlobal(*maps[m], map.v);
        }
        // No key is down, so any direction that comes out set is due to the stick maps.
        Press({});
        Value result;
        game::tsk_Script_Input(player, player, result.v, 0, nullptr);
        EXPECT_EQ(Read(player, game::g_var_key_left_pressed).Real(), c.left);
        EXPECT_EQ(Read(player, game::g_var_key_right_pressed).Real(), c.right);
        EXPECT_EQ(Read(player, game::g_var_key_up_pressed).Real(), c.up);
        EXPECT_EQ(Read(player, game::g_var_key_down_pressed).Real(), c.down);
        // The sticks set directions only, never the selection.
        EXPECT_EQ(Read(player, game::g_var_key_select).Real(), 0);
    }
}

// Rumble stores the duration in a global whether or not there is a pad, and passes its strength to
// both motors: with 0.75 and 20 the global becomes 20 and left and right are 0.75 each.
TEST_F(Scripts, RumbleSetsTheGlobalAndVibratesTheLastUsedPad) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    game_test::RecordVibrations();
    try {
        struct Case {
            double pad;
            size_t vibrations;
        };
        // With -4 as the last used pad nothing vibrates, yet the duration is still stored. Pads 0
        // and 2 each get exactly one vibration.
        for (const Case& c : {Case{-4, 0}, Case{0, 1}, Case{2, 1}}) {
            SCOPED_TRACE(c.pad);
            g_vibrations.clear();
            game::WriteGlobalReal(game::g_var_lastUsedGamepad, c.pad);
            Script(game::tsk_Script_Rumble, {Num(0.75), Num(20)});
            EXPECT_EQ(game::ReadGlobal(game::g_var_rumble).Real(), 20);
            // Fatal on purpose, since element 0 is read next.
            ASSERT_EQ(g_vibrations.size(), c.vibrations);
            if (c.vibrations) {
                EXPECT_EQ(g_vibrations[0].pad, c.pad);
                EXPECT_EQ(g_vibrations[0].left, 0.75);
                EXPECT_EQ(g_vibrations[0].right, 0.75);
            }
        }
        // Called with no arguments and no pad, the script must not throw: the missing duration is
        // stored as undefined.
        game::WriteGlobalReal(game::g_var_lastUsedGamepad, -4);
        Script(game::tsk_Script_Rumble, {});
        EXPECT_EQ(game::ReadGlobal(game::g_var_rumble).v.Kind(), kValueUndefined) << "a missing duration";
    } catch (const HbTSKException& e) {
        ADD_FAILURE() << e.LongMessage();
    }
}

// The hard mode flag picks a name from modeName, and that name is the key read from the section
// "scores". If the key is not found, the score falls back to 2000 in normal mode and 1000 in hard
// mode.
TEST_F(Scripts, GetHighscoreReadsTheModesKeyFromSaveIni) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    const std::string area = SaveArea("Game Code");
    try {
        struct Case {
            const char* name;
            const char* file;  // null: no save.ini
            bool hard;
            bool mode_names;
            double expected;
        };
        const Case cases[] = {
            {"no file, normal", nullptr, false, true, 2000},
            {"no file, hard", nullptr, true, true, 1000},
            {"file without the key", "[scores]\nother=5\n", false, true, 2000},
            {"normal key", "[scores]\nnormal=4321\nhard=99\n", false, true, 4321},
            {"hard key", "[scores]\nnormal=4321\nhard=99\n", true, true, 99},
            {"key in another section", "[other]\nnormal=4321\n", false, true, 2000},
            {"mode name not a text: the empty key", "[scores]\nnormal=4321\n", false, false, 2000},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The result is ignored because the file may well not exist. Removing it keeps one
            // case's scores out of the next.
            std::remove((area + "save.ini").c_str());
            if (c.file) {
                ASSERT_EQ(std::system(("mkdir -p '" + area + "'").c_str()), 0);
                // The stream is a temporary, closed at the end of this statement, so the text is
                // written out before the script opens the file.
                std::ofstream(area + "save.ini") << c.file;
            }
            game::WriteGlobalReal(game::g_var_hardMode, c.hard);
            if (c.mode_names) {
                const Value normal = game::Text("normal"), hard = game::Text("hard");
                game::WriteGlobal(game::g_var_modeName,
                                  Call(nullptr, nullptr, game::g_fn___NewTSKArray__, normal.v, hard.v).v);
            } else {
                // Numbers in place of names: the script then looks up the empty key, does not find
                // normal=4321 and ends with the default 2000.
                game::WriteGlobal(game::g_var_modeName,
                                  Call(nullptr, nullptr, game::g_fn___NewTSKArray__, Num(1), Num(2)).v);
            }
            // No case expects -1, so a script that left the score untouched would fail.
            game::WriteGlobalReal(game::g_var_hiScore, -1);
            Script(game::tsk_Script_GetHighscore, {});
            EXPECT_EQ(game::ReadGlobal(game::g_var_hiScore).Real(), c.expected);
        }
    } catch (const HbTSKException& e) {
        ADD_FAILURE() << e.LongMessage();
    }
}

std::vector<double> g_alphas;
BuiltinHandler g_setAlpha = nullptr;
// Stands in for draw_set_alpha: notes the value, then calls the real handler so that the picture
// is still drawn as usual. g_setAlpha must be set before anything draws through it.
void RecordAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_alphas.push_back(args[0].real);
    g_setAlpha(result, self, other, argc, args);
}

TEST_F(Scripts, DrawCircleGlowsSixRingsAroundACoreAndLeavesAlphaAt1) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    // Replace returns the previous handler, which RecordAlpha needs to pass the call on.
    g_setAlpha = Replace("draw_set_alpha", RecordAlpha);
    using game::CallBuiltin;
    for (double alpha : {1.0, 0.5}) {
        SCOPED_TRACE(alpha);
        const Value surface = CallBuiltin(nullptr, nullptr, "surface_create", Num(256), Num(256));
        CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        // The surface starts fully transparent, so any alpha found later was drawn by the script.
        CallBuiltin(nullptr, nullptr, "draw_clear_alpha", Num(0), Num(0));
        CallBuiltin(nullptr, nullptr, "draw_set_colour", Num(0xFFFFFF));
        // Emptied right before the script runs, so that only its own calls are compared.
        g_alphas.clear();
        Script(game::tsk_Script_drawCircle, {Num(128), Num(128), Num(20), Num(alpha)});
        CallBuiltin(nullptr, nullptr, "surface_reset_target");

        std::vector<double> expected;
        // Six rings fade outward in steps of 0.1 from 0.8 to 0.3, each scaled by the given alpha.
        // For 0.5 that is 0.4, 0.35, 0.3, 0.25, 0.2 and 0.15, followed by 0.5 for the core and 1
        // at the end, eight calls in all.
        for (int i = 0; i < 6; ++i) expected.push_back((0.8 - i * 0.1) * alpha);
        expected.push_back(alpha);
        // With alpha 1 the core's own call already leaves the drawing alpha at 1, so no reset
        // follows and there are seven calls.
        if (alpha != 1) expected.push_back(1);
        ASSERT_EQ(g_alphas.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(g_alphas[i], expected[i], 1e-9) << i;
        EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_alpha").Real(), 1);

        // Centred on (127, 127) on Linux: the core, the outermost ring at radius 35, nothing past it.
        auto pixel_alpha = [&](double x, double y) {
            const double pixel =
                CallBuiltin(nullptr, nullptr, "surface_getpixel_ext", surface.v, Num(x), Num(y)).Real();
            // The alpha is the top byte of the 32-bit pixel value.
            return static_cast<uint32_t>(pixel) >> 24;
        };
        EXPECT_GT(pixel_alpha(127, 127), 0u);
        // The probes keep a small distance from the edge at 35, 33 being inside and 38 outside, so
        // smoothing or rounding at the rim does not decide the outcome.
        EXPECT_GT(pixel_alpha(127 + 33, 127), 0u);
        EXPECT_GT(pixel_alpha(127, 127 - 33), 0u);
        EXPECT_EQ(pixel_alpha(127 + 38, 127), 0u);
        EXPECT_EQ(pixel_alpha(127 - 38, 127), 0u);
        EXPECT_EQ(pixel_alpha(127, 127 + 38), 0u);
        CallBuiltin(nullptr, nullptr, "surface_free", surface.v);
    }
}

// What the stand-in of the service client's global-scores request was given.
struct ScoresRequest {
    int argc = 0;
    bool callback_undefined = false;
    std::string class_name;
    // Starts at -1, so a request without an options struct shows up as a wrong value in the
    // checks.
    double challenge = -1, page_size = -1;
};
std::vector<ScoresRequest> g_requests;
// Has the signature of a compiled script, so it can be wrapped in a method value and called by the
// game's code. It leaves the result as it came.
RValue& RecordScoresRequest(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    ScoresRequest r;
    r.argc = argc;
    r.callback_undefined = argc > 0 && args[0]->Kind() == kValueUndefined;
    // The options are read only if the second argument really is a struct, because the cast below
    // relies on it.
    if (argc > 1 && args[1]->Kind() == kValueStruct) {
        CInstance* options = reinterpret_cast<CInstance*>(args[1]->obj);
        if (args[1]->obj->m_className) r.class_name = args[1]->obj->m_className;
        r.challenge = Read(options, game::g_var_challengeId).Real();
        r.page_size = Read(options, game::g_var_pageSize).Real();
    }
    g_requests.push_back(r);
    return result;
}

// On the web the best score is the service's: the request goes out and the script returns at
// once, leaving the score and any "save.ini" alone.
TEST_F(Scripts, OnTheWebGetHighscoreAsksTheServiceForTheModesBestScore) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    const std::string area = SaveArea("Game Code");
    ASSERT_EQ(std::system(("mkdir -p '" + area + "'").c_str()), 0);
    // The file holds scores that would be found if it were read: a stray read would change the
    // score from -1 to 4321 or 99.
    std::ofstream(area + "save.ini") << "[scores]\nnormal=4321\nhard=99\n";
    // The hard mode flag is the index: 501 for normal, 502 for hard. This global challengeID is a
    // different variable from challengeId, the field of the request's options.
    game::WriteGlobal(game::g_var_challengeID,
                      Call(nullptr, nullptr, game::g_fn___NewTSKArray__, Num(501), Num(502)).v);
    const Value normal = game::Text("normal"), hard = game::Text("hard");
    game::WriteGlobal(game::g_var_modeName,
                      Call(nullptr, nullptr, game::g_fn___NewTSKArray__, normal.v, hard.v).v);
    Value request;
    // Wraps the recorder as a method without a bound self. The script calls whatever the global
    // holds, so the request ends up in g_requests.
    RValue_NewMethod(&request.v, RecordScoresRequest, nullptr);
    game::WriteGlobal(game::g_var_nimbo_challenge_get_global_scores, request.v);
    // Switched only after Start(), so the game starts up as on the normal platform. TearDown
    // switches it back.
    OS_SetPlatformTypeForTests(kWebPlatform);

    for (bool hard_mode : {false, true}) {
        SCOPED_TRACE(hard_mode ? "hard" : "normal");
        g_requests.clear();
        game::WriteGlobalReal(game::g_var_hardMode, hard_mode);
        game::WriteGlobalReal(game::g_var_hiScore, -1);
        Script(game::tsk_Script_GetHighscore, {});
        ASSERT_EQ(g_requests.size(), 1u);
        const ScoresRequest& r = g_requests[0];
        EXPECT_EQ(r.argc, 2);
        EXPECT_TRUE(r.callback_undefined);
        // The class name shows that the options were built by the struct literal's own
        // constructor. Only a part of the name is compared.
        EXPECT_NE(r.class_name.find("___struct___9_GetHighscore"), std::string::npos) << r.class_name;
        EXPECT_EQ(r.challenge, hard_mode ? 502 : 501);
        EXPECT_EQ(r.page_size, 1);
        EXPECT_EQ(game::ReadGlobal(game::g_var_hiScore).Real(), -1)
            << "no ini read, no waiting for the reply";
    }

    // The literal's constructor is kept at the script's site.
    HbObjectBase* site = Script_GetStatic(game::g_script_tsk_Script_GetHighscore.id);
    ASSERT_NE(site, nullptr);
    // Read after the loop, once the script has run and built its struct. The kind is checked
    // before the cast to CScriptRef, which is valid only for a method object.
    const Value stored = Read(reinterpret_cast<CInstance*>(site), game::g_var____struct___9);
    ASSERT_EQ(stored.v.Kind(), kValueStruct);
    ASSERT_EQ(stored.v.obj->m_kind, kObjectMethod);
    EXPECT_EQ(static_cast<const CScriptRef*>(stored.v.obj)->m_function,
              game::tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts);
}

// The glow sits one pixel up and left of its point on Linux and on it on the web: the web's
// picture is the Linux one moved by (1, 1), pixel for pixel.
TEST_F(Scripts, DrawCircleIsCentredOnItsPointOnlyOnTheWeb) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    using game::CallBuiltin;
    constexpr int kSize = 128;
    // Draws the same circle on the given platform and returns the alpha of each pixel, row by row.
    // The checks inside are non-fatal because a fatal one cannot be used in a function that
    // returns a value.
    auto render = [&](double platform) {
        OS_SetPlatformTypeForTests(platform);
        const Value surface = CallBuiltin(nullptr, nullptr, "surface_create", Num(kSize), Num(kSize));
        CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        CallBuiltin(nullptr, nullptr, "draw_clear_alpha", Num(0), Num(0));
        CallBuiltin(nullptr, nullptr, "draw_set_colour", Num(0xFFFFFF));
        Script(game::tsk_Script_drawCircle, {Num(64), Num(64), Num(10), Num(1)});
        CallBuiltin(nullptr, nullptr, "surface_reset_target");
        std::vector<uint8_t> alpha;
        // The buffer belongs to the caller and goes back through MemoryManager::Free. If it is
        // null the returned list stays empty, and the size checks below end the test before any
        // pixel is indexed.
        uint8_t* rgba = Surface_ReadAllPixels(static_cast<int32_t>(surface.Real()));
        EXPECT_NE(rgba, nullptr);
        if (rgba) {
            // Four bytes per pixel, with the alpha in the last one.
            for (int i = 0; i < kSize * kSize; ++i) alpha.push_back(rgba[4 * i + 3]);
            MemoryManager::Free(rgba);
        }
        CallBuiltin(nullptr, nullptr, "surface_free", surface.v);
        return alpha;
    };
    const std::vector<uint8_t> on_linux = render(-1), web = render(kWebPlatform);
    ASSERT_EQ(on_linux.size(), static_cast<size_t>(kSize * kSize));
    ASSERT_EQ(web.size(), on_linux.size());
    int lit = 0, differing = 0;
    // Starts at 1 because each web pixel is compared with the Linux pixel one up and one left:
    // (64, 64) on the web with (63, 63) on Linux. Row 0 and column 0 have no such partner.
    for (int y = 1; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            lit += web[y * kSize + x] != 0;
            differing += web[y * kSize + x] != on_linux[(y - 1) * kSize + x - 1];
        }
    // Two empty pictures would also match pixel for pixel, so something must have been drawn.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differing, 0);
    EXPECT_NE(web, on_linux) << "the two centres differ";
}

}  // namespace
