// The global controller in the running game, placed once in the title room: its settings, the
// globals and star fields under a pinned seed, the window, the stick edges of a real pad of the
// device-file rig, the last-used pad, the vibration countdown, the fullscreen and quit keys, the
// speech stopped at game end, and its life through the change to the game room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/math_builtins.h"
#include "core/game_state.h"
#include "core/random.h"
#include "data/ds_map.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "platform/linux_window.h"
#include "run/game_builtins.h"
#include "run/room_flow.h"
#include "title_fixture.h"
#include "vibration_recorder.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;
using game_test::kControllerObject;

using game_test::g_vibrations;

// Checks the global controller from outside: a test starts the title room, runs frames or keys
// through the base fixture, then reads the globals, instance variables and window state the
// controller left behind. Entry and Member turn the script-side stick maps and star structs into
// plain doubles, so that a test can compare them directly. Variable ids are bound when a game is
// loaded, so StartTitle has to succeed before a global or a member is read. The frame count
// matters as well, because the controller stamps its stick entries with a counter that grows by
// one per Step.
class GlobalController : public game_test::TitleRun {
protected:
    // The size comes from the display server rather than from the runner's own record, so a resize
    // that never reached the window would show up as a mismatch.
    static std::pair<int, int> ClientSize() { return game_test::ClientSizeFromServer(); }
    // The entry of a stick map for the pad, or {} when the map has none.
    std::vector<double> Entry(const GameCodeNameRecord& map_variable) const {
        // The map handle is read again on each call, so the helper holds no handle that could
        // outlive the map.
        const Value map = game::ReadGlobal(map_variable);
        const RValue pad = Num(node_);
        // The condition holds when the exists call gives 0. Leaving here keeps the array reads
        // below from running on a missing entry, and the empty vector is what a row with {}
        // expects.
        if (!Call(nullptr, nullptr, game::g_fn_ds_map_exists, map.v, pad).Real() != 0) return {};
        const Value entry = Call(nullptr, nullptr, game::g_fn_ds_map_find_value, map.v, pad);
        return {game::ArrayRead(entry, 0).Real(), game::ArrayRead(entry, 1).Real()};
    }
    // Looks the field up by the id in the variable's name record, with no array index. That id is
    // -1 until a game is loaded, so the star must come from a running game.
    static double Member(const Value& star, const GameCodeNameRecord& variable) {
        Value out;
        Variable_ReadFromValue(&star.v, variable.id, game::kNoIndex, &out.v, false, false);
        return out.Real();
    }
};

TEST_F(GlobalController, CreateSetsUpTheWindowSoundPadsAndTheGlobals) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    Frames(1);
    CInstance* controller = First(kControllerObject);
    ASSERT_NE(controller, nullptr);

    // The surface stays at 256 x 224 while the window is four times that in both directions: 4 *
    // 256 = 1024 and 4 * 224 = 896.
    const Value surface = game::ReadBuiltin(controller, game::g_var_application_surface);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "surface_get_width", surface.v).Real(), 256);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "surface_get_height", surface.v).Real(), 224);
    EXPECT_EQ(ClientSize(), std::make_pair(1024, 896));
    // 0.6 has no exact binary form. Held in single precision it is off by about 2.4e-8, well
    // inside the tolerance.
    EXPECT_NEAR(CallBuiltin(nullptr, nullptr, "audio_get_master_gain", Num(0)).Real(), 0.6, 1e-6);
    // The dead zone is checked on each slot, connected or not, so a pad plugged in later starts
    // with the same setting.
    for (int slot = 0; slot < kJoystickSlotCount; ++slot)
        EXPECT_FLOAT_EQ(Gamepad_Get(slot)->axisDeadZone, 0.5f) << slot;

    struct Expected {
        const GameCodeNameRecord* variable;
        double value;
    };
    // The one nonzero start among the plain flags is g_var_start. The -4 in lastUsedGamepad is the
    // value the stick test below expects while the keyboard is in use.
    for (const Expected& e :
         {Expected{&game::g_var_lastUsedGamepad, -4}, Expected{&game::g_var_rumble, 0},
          Expected{&game::g_var_score, 0}, Expected{&game::g_var_hiScore, 0}, Expected{&game::g_var_lives, 0},
          Expected{&game::g_var_time, 0}, Expected{&game::g_var_hardMode, 0},
          Expected{&game::g_var_hintMode, 0}, Expected{&game::g_var_start, 1}})
        EXPECT_EQ(Global(*e.variable), e.value) << e.variable->name;
    // The kind is compared because an undefined value has no number to check; reading it as a real
    // could not tell it from a genuine one.
    EXPECT_EQ(game::ReadGlobal(game::g_var_challenge).v.Kind(), kValueUndefined);
    // The id texts are not pinned, just their count, their length of 36 and that the two differ.
    const Value ids = game::ReadGlobal(game::g_var_challengeID);
    ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, ids.v).Real(), 2);
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        const Value id = game::ArrayRead(ids, i);
        ASSERT_EQ(id.v.Kind(), kValueString);
        texts[i] = RValue_StringText(&id.v);
        EXPECT_EQ(texts[i].size(), 36u) << texts[i];
    }
    EXPECT_NE(texts[0], texts[1]);
    // The order matters: entry 0 is the normal mode and entry 1 the hard mode, matching the values
    // 0 and 1 of hardMode.
    const Value names = game::ReadGlobal(game::g_var_modeName);
    ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, names.v).Real(), 2);
    const Value normal = game::ArrayRead(names, 0), hard = game::ArrayRead(names, 1);
    EXPECT_STREQ(RValue_StringText(&normal.v), "normal");
    EXPECT_STREQ(RValue_StringText(&hard.v), "hard");
    // Create's 0, then one per Step: the start-up frame and the one above.
    EXPECT_EQ(Var(controller, game::g_var_lastTime), 2);
}

// Pins the order in which the game uses up random numbers. Swapping two fields, or adding a draw
// ahead of the stars, shifts the later values and fails the comparison even though the ranges stay
// right.
TEST_F(GlobalController, StarFieldsEqualTheDrawsOfThePinnedSeedInFieldOrder) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    // Both arrays are fetched before the generator is seeded again, and no frame runs afterwards,
    // so the game cannot take draws out of the reference sequence.
    const Value stars = game::ReadGlobal(game::g_var_stars);
    const Value front = game::ReadGlobal(game::g_var_frontStars);
    ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, stars.v).Real(), 120);
    ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, front.v).Real(), 20);

    // The reference: the same generator from the same seed, the same draws in the same order.
    Random_Seed(game_test::kSeed);
    const double w = game_test::kTitleRoomWidth, h = game_test::kTitleRoomHeight;
    // Math_Choose takes an array of pointers, so the two colours need storage that lasts through
    // the call. The choice itself uses the generator and therefore has its fixed place between y
    // and the alphas.
    auto colour = [] {
        RValue choices[2] = {Num(9363154), Num(5906528)};
        RValue* argv[2] = {&choices[0], &choices[1]};
        RValue out = RValue_Undefined();
        Math_Choose(out, 2, argv);
        return out.real;
    };
    // Exact equality is meant here, since both sides come from the same arithmetic. The checks are
    // EXPECTs, so one wrong field does not stop the loop and the following draws stay aligned.
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        const Value star = game::ArrayRead(stars, i);
        EXPECT_EQ(Member(star, game::g_var_x), Math_Random(w));
        EXPECT_EQ(Member(star, game::g_var_y), Math_Random(h));
        EXPECT_EQ(Member(star, game::g_var_col), colour());
        EXPECT_EQ(Member(star, game::g_var_alpha1), Math_Random(1));
        EXPECT_EQ(Member(star, game::g_var_alpha2), Math_Random(1));
        EXPECT_EQ(Member(star, game::g_var_alphaSpeed), Math_RandomRange(1, 5));
        EXPECT_EQ(Member(star, game::g_var_alphaOffset), Math_Random(1));
    }
    // No new seed in between: the front stars continue where the 120 back stars stopped, after
    // seven drawn fields for each of them. A front star has five fields, with a single alpha drawn
    // below 2.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const Value star = game::ArrayRead(front, i);
        EXPECT_EQ(Member(star, game::g_var_x), Math_Random(w));
        EXPECT_EQ(Member(star, game::g_var_y), Math_Random(h));
        EXPECT_EQ(Member(star, game::g_var_col), colour());
        EXPECT_EQ(Member(star, game::g_var_alpha), Math_Random(2));
        EXPECT_EQ(Member(star, game::g_var_alphaSpeed), Math_RandomRange(0.005, 0.01));
    }
}

// The rows form one sequence, not separate cases: what a row expects depends on the entry its
// predecessor left. "Held left" gives 0 instead of -1 just because the row before it had already
// pushed the stick.
TEST_F(GlobalController, StickEdgesLastForOneStepAndThePadInUseIsKept) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_GE(node_, 0);
    ASSERT_TRUE(StartTitle());
    Frames(1);  // the pad is connected
    // Each row: what the pad does before the step, then the entries and the pad in use after it.
    constexpr double S = -100;  // the Step's stamp: its lastTime + 1
    // An entry is a pair of direction and stamp. The direction is nonzero only in the step of the
    // edge, while the stamp stays set as long as the stick is out and drops to 0 at the centre.
    struct Row {
        const char* name;
        int x, y, rx;  // raw axis values (0 rests)
        int key;       // a keyboard key pressed in the step, or 0
        std::vector<double> h, v;
        double last_used;  // 0: the pad
    };
    // S stands in for a stamp that is known only at run time; being negative, it cannot be
    // mistaken for the 0 of a centred stick.
    const Row rows[] = {
        {"at rest: no entry yet", 0, 0, 0, 0, {}, {}, -4},
        {"pushed left: the edge", -128, 0, 0, 0, {-1, S}, {}, 0},
        {"held left: no edge", -128, 0, 0, 0, {0, S}, {}, 0},
        {"moved right without the centre: no edge", 128, 0, 0, 0, {0, S}, {}, 0},
        {"centred", 0, 0, 0, 0, {0, 0}, {}, 0},
        {"pushed left again: the edge again", -128, 0, 0, 0, {-1, S}, {}, 0},
        {"centred, a key pressed: the keyboard", 0, 0, 0, 65, {0, 0}, {}, -4},
        {"up: a vertical edge", 0, -128, 0, 0, {0, 0}, {-1, S}, 0},
        {"down held, a key pressed: the keyboard wins", 0, 128, 0, 66, {0, 0}, {0, S}, -4},
        {"centred", 0, 0, 0, 0, {0, 0}, {0, 0}, -4},
        {"sticks opposite: they cancel", -100, 0, 100, 0, {0, 0}, {0, 0}, -4},
        {"the right stick alone", 0, 0, 100, 0, {1, S}, {0, 0}, 0},
    };
    // The axes are sent before the step, so the controller sees the new position in the frame that
    // the row then checks.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SendAxis(ABS_X, row.x);
        SendAxis(ABS_Y, row.y);
        SendAxis(ABS_RX, row.rx);
        CInstance* controller = First(kControllerObject);
        // Taken before the frame runs, because the Step raises lastTime itself. With lastTime at 7
        // beforehand, an edge in this row must carry 8.
        const double stamp = Var(controller, game::g_var_lastTime) + 1;
        if (row.key)
            Tap({row.key});
        else
            Frames(1);
        // Copies, since the table is const and the placeholder has to be replaced by this row's
        // stamp. An empty expectation is skipped because it has no second element.
        std::vector<double> h = row.h, v = row.v;
        for (std::vector<double>* entry : {&h, &v})
            if (!entry->empty() && (*entry)[1] == S) (*entry)[1] = stamp;
        EXPECT_EQ(Entry(game::g_var_joystickPressedH), h);
        EXPECT_EQ(Entry(game::g_var_joystickPressedV), v);
        // A last_used of 0 is a marker for "the pad" and is swapped for the real slot in node_; -4
        // is compared as it stands.
        EXPECT_EQ(Global(game::g_var_lastUsedGamepad), row.last_used == 0 ? node_ : row.last_used);
    }

    // A button at rest sets the pad in use; a keyboard key first puts it back.
    SendAxis(ABS_RX, 0);
    // The last row left the pad in use, so without this key press the button check below would
    // pass even if the button did nothing. The stick is centred first so that it cannot claim the
    // pad again.
    Tap({65});
    ASSERT_EQ(Global(game::g_var_lastUsedGamepad), -4);
    SendButton(BTN_SOUTH, 1);
    Frames(1);
    EXPECT_EQ(Global(game::g_var_lastUsedGamepad), node_);
    SendButton(BTN_SOUTH, 0);
}

// With a rumble of 3, steps 1 to 3 leave 2, 1 and 0 and send nothing. The stop calls begin in step
// 4 and repeat in steps 5 and 6, with the counter staying at 0.
TEST_F(GlobalController, VibrationStopsEveryStepOnceTheRumbleHasRunOut) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    game_test::RecordVibrations();
    const int pads = static_cast<int>(Call(nullptr, nullptr, game::g_fn_gamepad_get_device_count).Real());
    ASSERT_GT(pads, node_);
    game::WriteGlobalReal(game::g_var_rumble, 3);
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        // Cleared before the frame, so the count below belongs to this step alone.
        g_vibrations.clear();
        Frames(1);
        EXPECT_EQ(Global(game::g_var_rumble), step <= 3 ? 3 - step : 0);
        if (step <= 3) {
            EXPECT_TRUE(g_vibrations.empty());
            continue;
        }
        // An ASSERT, because the loop indexes the recording up to pads.
        ASSERT_EQ(g_vibrations.size(), static_cast<size_t>(pads)) << "every slot, once";
        for (int i = 0; i < pads; ++i) {
            EXPECT_EQ(g_vibrations[i].pad, i);
            EXPECT_EQ(g_vibrations[i].left, 0);
            EXPECT_EQ(g_vibrations[i].right, 0);
        }
    }
}

TEST_F(GlobalController, F4AndF11ToggleFullscreenAndTheWindowSizeComesBack) {
    TESSEL_REQUIRE_DISPLAY();
    // Needs nothing but the start-up frame behind it; an even number of toggles brings the window
    // back to where it began.
    ASSERT_TRUE(StartTitle());
    // F4 in the first frame after start-up, before any other frame.
    for (int key : {115, 122, 115, 122}) {
        SCOPED_TRACE(key);
        const bool before = Window_IsFullscreen();
        Tap({key});
        EXPECT_NE(Window_IsFullscreen(), before);
        EXPECT_EQ(CallBuiltin(nullptr, nullptr, "window_get_fullscreen").Real(), before ? 0 : 1);
        Frames(2);
        // The size is compared just in the windowed state, after two more frames for the change to
        // settle.
        if (!Window_IsFullscreen()) {
            EXPECT_EQ(ClientSize(), std::make_pair(1024, 896));
        }
    }
    EXPECT_FALSE(Window_IsFullscreen());
}

TEST_F(GlobalController, EscapeEndsTheGameAndGameEndStopsTheSpeech) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    const Value text = game::Text("a long sentence");
    Call(nullptr, nullptr, game::g_fn_Speak, text.v);
    ASSERT_EQ(WaitForSpoken(1).back(), "a long sentence");
    tessel_test::WaitUntil([&] { return !SpeechPids().empty(); });
    const pid_t speaking = SpeechPids().back();
    // The speech must still be running at this point, otherwise its end after Run_End would prove
    // nothing about the Game End event.
    EXPECT_FALSE(Ended(speaking));

    g_ExitCode = 0;
    Tap({27});
    // Escape merely clears the running flag; the speech is stopped by the events that Run_End
    // raises, which the test has to call itself.
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(g_ExitCode, 0);
    // What the program does next: the room ends with the Game End events.
    Run_End();
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return Ended(speaking); })) << "the stand-in still speaks";
}

TEST_F(GlobalController, LivesThroughTheGameRoomAndDestroyFreesBothMaps) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    // These two act as marks. Create sets both to 0, so finding 1 after the room change shows that
    // Create did not run a second time.
    game::WriteGlobalReal(game::g_var_hardMode, 1);
    game::WriteGlobalReal(game::g_var_hintMode, 1);
    Call(nullptr, nullptr, game::g_fn_room_goto, Num(1));
    // The room change asked for above is carried out during this frame, hence the frame before the
    // room index is read.
    Frames(1);
    ASSERT_EQ(Run_RoomIndex, 1);
    CInstance* controller = First(kControllerObject);
    ASSERT_NE(controller, nullptr) << "the controller is persistent";
    EXPECT_EQ(Instance_NumberDirect(nullptr, nullptr, game_test::kTitleObject), 0);
    EXPECT_EQ(Global(game::g_var_hardMode), 1) << "no second Create";
    EXPECT_EQ(Global(game::g_var_hintMode), 1);

    // The edges still work in the game room.
    SendAxis(ABS_X, -128);
    Frames(1);
    // at() throws on an empty entry, so a missing edge fails the test instead of reading past the
    // vector.
    EXPECT_EQ(Entry(game::g_var_joystickPressedH).at(0), -1);
    SendAxis(ABS_X, 0);
    Tap({115});
    EXPECT_TRUE(Window_IsFullscreen());
    Tap({122});
    EXPECT_FALSE(Window_IsFullscreen());

    // The handles are saved as numbers before the instance goes, so the same two maps can be asked
    // for afterwards.
    const double h = Global(game::g_var_joystickPressedH), v = Global(game::g_var_joystickPressedV);
    // Shows that the handle names a live map first; without this the false result after the
    // destroy could come from a wrong handle.
    ASSERT_TRUE(CallBuiltin(nullptr, nullptr, "ds_exists", Num(h), Num(1)).Real() != 0);
    RValue id = RValue_Real(game::ReadBuiltin(controller, game::g_var_id).Real());
    CallBuiltin(nullptr, nullptr, "instance_destroy", id);
    EXPECT_FALSE(CallBuiltin(nullptr, nullptr, "ds_exists", Num(h), Num(1)).Real() != 0);
    EXPECT_FALSE(CallBuiltin(nullptr, nullptr, "ds_exists", Num(v), Num(1)).Real() != 0);

    Tap({27});
    EXPECT_TRUE(GameRunning) << "no controller, no Escape";
}

}  // namespace
