// The interaction family through the built-in table over the real key and mouse state: key and
// button tests with their "none" and "any" codes, the clears, the key map, the errors and console
// lines, the file dialogs and the high-score places.
#include "builtins/interaction_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "builtin_test_values.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "input/io_state.h"
#include "run/highscore.h"
#include "support/script_error_catch.h"

namespace {

// Collects what the built-ins print. It lives at namespace scope so that the console hook's lambda
// can reach it without a capture.
std::string g_console;

// Gives each test fresh input state, an empty console text, an empty high-score table and the
// built-in table of a game without the layer model. A test that needs the larger table clears and
// registers again itself.
class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input_InstallHooks();
        IO_Init();
        g_console.clear();
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
        InitInteractionFunctions();
        HighScore_Reset();
    }
    // The table, the console hook, the key map and GameDataV2 are all global, so each is put back
    // here. A GameDataV2 left true would make the next SetUp register the longer list and shift
    // the ids.
    void TearDown() override {
        Builtin_ClearTable();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        IO_ResetKeyMap();
        IO_End();
        GameDataV2 = false;
    }
    // One step with these keys and buttons of device 0 going down.
    static void Step(std::vector<int> keys_down, std::vector<int> keys_up = {},
                     std::vector<int> buttons_down = {}, std::vector<int> buttons_up = {}) {
        // Events are only gathered until IO_Update turns them into the state of one step. That is
        // why they all come before it, and why Step({}) is a step in which nothing new happens.
        for (int key : keys_down) IO_KeyDownEvent(key);
        for (int key : keys_up) IO_KeyUpEvent(key);
        for (int button : buttons_down) io_detail::MouseButtonDown(button);
        for (int button : buttons_up) io_detail::MouseButtonUp(button);
        IO_Update();
    }
    static double Real(const char* name, int argument) { return Call(name, {argument}).Real(); }
};

// Ids run from 0 without gaps, so the first id that the table refuses equals the number of
// entries. The null arguments skip the details.
int RegisteredCount() {
    int count = 0;
    for (int32_t id = 0; Builtin_GetById(id, nullptr, nullptr, nullptr); ++id) ++count;
    return count;
}

TEST_F(InteractionTest, RegistersItsNamesInOrderAndSetsTheCaption) {
    // The 42 names take ids 0 to 41, so browser_input_capture at 41 is the last one. The rows
    // check points spread along the list, since one name added or dropped shifts every id after
    // it.
    EXPECT_EQ(RegisteredCount(), 42);
    EXPECT_STREQ(DialogCaption, "Made with Tessel");
    struct Expect {
        const char* name;
        int32_t id;
        int32_t count;
    } rows[] = {{"show_message", 0, 1},           {"show_error", 4, 2},        {"draw_highscore", 11, 4},
                {"get_open_filename_ext", 19, 4}, {"mouse_wheel_down", 36, 0}, {"keyboard_clear", 37, 1},
                {"browser_input_capture", 41, 1}};
    for (const Expect& row : rows) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(row.name, &id)) << row.name;
        EXPECT_EQ(id, row.id) << row.name;
        EXPECT_EQ(Builtin_GetArgCount(id), row.count) << row.name;
    }
    int32_t id = -1;
    EXPECT_FALSE(Builtin_FindId("keyboard_virtual_show", &id));

    EXPECT_FALSE(Builtin_FindId("gesture_drag_time", &id));

    // A layer-model game also has the virtual keyboard, after the mouse wheel, and the 22 gesture
    // settings at the end.
    Builtin_ClearTable();
    // The flag is read while registering, so it has to be set before the call below. The table is
    // cleared first because SetUp has already filled it with the shorter list.
    GameDataV2 = true;
    InitInteractionFunctions();
    // The four virtual keyboard names take 42 to 46 and start at id 37, which moves
    // browser_input_capture from 41 to 45. The 22 gesture names then fill ids 46 to 67.
    EXPECT_EQ(RegisteredCount(), 46 + 22);
    ASSERT_TRUE(Builtin_FindId("keyboard_virtual_show", &id));
    EXPECT_EQ(id, 37);
    EXPECT_EQ(Builtin_GetArgCount(id), 4);
    ASSERT_TRUE(Builtin_FindId("browser_input_capture", &id));
    EXPECT_EQ(id, 45);
    ASSERT_TRUE(Builtin_FindId("gesture_drag_time", &id));
    EXPECT_EQ(id, 46);
    EXPECT_EQ(Builtin_GetArgCount(id), 1);
    ASSERT_TRUE(Builtin_FindId("gesture_get_tap_count", &id));
    EXPECT_EQ(id, 67);
    EXPECT_EQ(Builtin_GetArgCount(id), 0);
}

TEST_F(InteractionTest, KeyPressAndReleaseActLikeARealKeyFromTheNextStep) {
    Step({});
    // A scripted press is queued like a hardware event: the check below still reads 0, and only
    // the next Step makes the key both held and pressed. The release further down waits for its
    // step in the same way.
    Call("keyboard_key_press", {37});
    EXPECT_EQ(Real("keyboard_check", 37), 0) << "not before the next step";
    Step({});
    EXPECT_EQ(Real("keyboard_check", 37), 1);
    EXPECT_EQ(Real("keyboard_check_pressed", 37), 1);
    // Code 37 is the character "%", so the press also types it. The table below starts from this
    // one-character string.
    EXPECT_EQ(IO_GetKeyboardString(), std::string("%"));
    Call("keyboard_key_release", {37});
    EXPECT_EQ(Real("keyboard_check", 37), 1);
    Step({});
    EXPECT_EQ(Real("keyboard_check", 37), 0);
    EXPECT_EQ(Real("keyboard_check_released", 37), 1);

    // The code's low byte is the character: 65 types "A", as does 256 + 65; 8 deletes; 13 and 0
    // type nothing.
    const struct {
        int key;
        const char* text;
    } typed[] = {{65, "%A"}, {256 + 65, "%AA"}, {13, "%AA"}, {8, "%A"},
                 {0, "%A"},  {8, "%"},          {8, ""},     {8, ""}};
    // The rows run in order on one string. From "%", 65 gives "%A" and 321, whose low byte is 65,
    // gives "%AA"; each 8 then takes one character away, and the last one finds the string empty
    // and leaves it so.
    for (const auto& t : typed) {
        Call("keyboard_key_press", {t.key});
        Step({});
        EXPECT_EQ(IO_GetKeyboardString(), std::string(t.text)) << t.key;
        // No step follows here, so this release is taken up together with the next row's press.
        // The repeated 8 rows depend on that: each must count as a new press.
        Call("keyboard_key_release", {t.key});
    }
}

TEST_F(InteractionTest, NumlockAndVirtualKeyboardLeaveTheResultAsTheCallStartedIt) {
    GameDataV2 = true;
    // SetUp registered the table without the virtual keyboard names, so it is built again with the
    // flag on before they can be called.
    Builtin_ClearTable();
    InitInteractionFunctions();
    const struct {
        const char* name;
        std::vector<V> args;
    } cases[] = {{"keyboard_get_numlock", {}},
                 {"keyboard_set_numlock", {1}},
                 {"keyboard_virtual_show", {0, 0, 0, 0}},
                 {"keyboard_virtual_hide", {}},
                 {"keyboard_virtual_status", {}},
                 {"keyboard_virtual_height", {}}};
    for (const auto& c : cases) {
        // Even the getters give undefined and not 0, so a script can tell the result from a real
        // number.
        EXPECT_EQ(CallArgs(c.name, c.args).Raw().Kind(), kValueUndefined) << c.name;
    }
}

// Code 0 asks whether no key is in the tested state and code 1 whether some key is. Codes outside
// the key range, such as 256, 300 or -5, read as 0 and raise no error.
TEST_F(InteractionTest, KeyTestsReadNoneAnyAndSingleKeys) {
    const int a = 'A';
    Step({});
    struct Case {
        const char* name;
        int key;
        double idle, held;  // no key, then A going down in this step
    } cases[] = {
        {"keyboard_check", 0, 1, 0},          {"keyboard_check", 1, 0, 1},
        {"keyboard_check", a, 0, 1},          {"keyboard_check", 'B', 0, 0},
        {"keyboard_check", 256, 0, 0},        {"keyboard_check", -5, 0, 0},
        {"keyboard_check_pressed", 0, 1, 0},  {"keyboard_check_pressed", 1, 0, 1},
        {"keyboard_check_pressed", a, 0, 1},  {"keyboard_check_released", 1, 0, 0},
        {"keyboard_check_direct", 1, 0, 1},   {"keyboard_check_direct", 300, 0, 0},
        {"keyboard_check_direct", 0, 1, 0},   {"keyboard_check_direct", a, 0, 1},
        {"keyboard_check_direct", 'B', 0, 0}, {"keyboard_check_direct", -1, 0, 0},
    };
    // The same table is read twice, before and after A goes down, so each row shows what the key
    // changes. Code 0 drops from 1 to 0 while code 1 rises from 0 to 1.
    for (const Case& c : cases) EXPECT_EQ(Real(c.name, c.key), c.idle) << c.name << " " << c.key << " idle";
    Step({a});
    for (const Case& c : cases) EXPECT_EQ(Real(c.name, c.key), c.held) << c.name << " " << c.key << " held";
    EXPECT_TRUE(Keyboard_CheckDirectKey(a));

    // Held on: pressed only in the step it went down.
    Step({});
    EXPECT_EQ(Real("keyboard_check", 1), 1);
    EXPECT_EQ(Real("keyboard_check_pressed", 1), 0);
    // In the step of the release the key already counts as up: released reads 1 for A and for
    // "any", while the "none" test is true again.
    Step({}, {a});
    EXPECT_EQ(Real("keyboard_check_released", 1), 1);
    EXPECT_EQ(Real("keyboard_check_released", a), 1);
    EXPECT_EQ(Real("keyboard_check", 0), 1);
    EXPECT_FALSE(Keyboard_CheckDirectKey(a));

    Step({a});
    // The clear works at once, without a step, and takes away the held state and the pressed state
    // together.
    Call("keyboard_clear", {a});
    EXPECT_EQ(Real("keyboard_check", a), 0);
    EXPECT_EQ(Real("keyboard_check_pressed", a), 0);
}

// Buttons use other codes than keys: -1 means any button and 0 means none. Numbers outside the
// buttons, such as 6 and -2, read as 0.
TEST_F(InteractionTest, ButtonTestsReadNoneAnyAndSingleButtons) {
    Step({});
    EXPECT_EQ(Real("mouse_check_button", 0), 1);
    EXPECT_EQ(Real("mouse_check_button", -1), 0);
    Step({}, {}, {2});
    struct Case {
        const char* name;
        int button;
        double expected;
    } cases[] = {
        {"mouse_check_button", -1, 1},          {"mouse_check_button", 0, 0},
        {"mouse_check_button", 2, 1},           {"mouse_check_button", 1, 0},
        {"mouse_check_button", 6, 0},           {"mouse_check_button", -2, 0},
        {"mouse_check_button_pressed", -1, 1},  {"mouse_check_button_pressed", 0, 0},
        {"mouse_check_button_released", -1, 0}, {"mouse_check_button_released", 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.name, c.button), c.expected) << c.name << " " << c.button;
    RValue result = RValue_Undefined();
    // The last two arguments are the button and the device. Button 2 is down on device 0, so the 0
    // shows that the device argument is honoured.
    Mouse_CheckButton(result, nullptr, nullptr, 2, 1);  // device 1 holds nothing
    EXPECT_EQ(result.real, 0);

    Step({}, {}, {1, 5});
    // Buttons 1, 2 and 5 are down at this point, 2 still from the earlier step. Clearing -1 drops
    // them all, held and pressed alike, so "none" reads 1 right away.
    Call("mouse_clear", {-1});
    EXPECT_EQ(Real("mouse_check_button_pressed", -1), 0);
    EXPECT_EQ(Real("mouse_check_button", -1), 0);
    EXPECT_EQ(Real("mouse_check_button", 0), 1);

    Step({}, {}, {3});
    Call("mouse_clear", {1});
    EXPECT_EQ(Real("mouse_check_button", 3), 1) << "another button stays";
    Call("io_clear");
    EXPECT_EQ(Real("mouse_check_button", 3), 0);
    EXPECT_EQ(Call("mouse_wheel_up").Real(), 0);
    // True turns the wheel up. Like a button it is seen only after the update, and the opposite
    // direction stays 0.
    io_detail::Wheel(true);
    IO_Update();
    EXPECT_EQ(Call("mouse_wheel_up").Real(), 1);
    EXPECT_EQ(Call("mouse_wheel_down").Real(), 0);
}

// A code with no mapping answers with itself, and so do codes outside the map such as 300 and -3.
// After the reset A reads as A again.
TEST_F(InteractionTest, KeyMapSetGetAndReset) {
    Call("keyboard_set_map", {'A', 37});
    EXPECT_EQ(Real("keyboard_get_map", 'A'), 37);
    EXPECT_EQ(Real("keyboard_get_map", 300), 300);
    EXPECT_EQ(Real("keyboard_get_map", -3), -3);
    Call("keyboard_unset_map");
    EXPECT_EQ(Real("keyboard_get_map", 'A'), 'A');
}

TEST_F(InteractionTest, ErrorsAndUnsupportedInfoAndTheFileDialogs) {
    // The text is never a format.
    EXPECT_EQ(ScriptErrorOf([] { Call("show_error", {"100% done", 0}); }), "100% done");
    EXPECT_EQ(ScriptErrorOf([] { Call("show_error", {"%s%n%d", 1}); }), "%s%n%d");
    // A is held down before the call so that the check after it can show that show_info, though
    // unsupported, still clears the input.
    Step({'A'});
    EXPECT_TRUE(Call("show_info").Raw().Kind() == kValueUndefined);
    EXPECT_EQ(g_console, "show_info(str) not supported\n");
    EXPECT_EQ(Real("keyboard_check", 'A'), 0) << "the input state was cleared";
    g_console.clear();
    EXPECT_EQ(Call("load_info", {"x"}).Real(), 0);
    EXPECT_EQ(g_console, "load_info(str) not supported\n");
    // With no dialog to show, each variant answers with an empty text, the same as a player who
    // picks nothing, and both file name pointers stay null.
    for (const char* name : {"get_open_filename", "get_save_filename"})
        EXPECT_EQ(Call(name, {"*.txt", "a.txt"}).Text(), "") << name;
    for (const char* name : {"get_open_filename_ext", "get_save_filename_ext"})
        EXPECT_EQ(Call(name, {"*.txt", "a.txt", "/", "Pick"}).Text(), "") << name;
    EXPECT_EQ(OpenedFileNames, nullptr);
    EXPECT_EQ(SavedFileNames, nullptr);
}

// Places count from 1 and are ordered by score, so bo's 500 comes first although it was added
// second. An unused place such as 3 and one outside the table such as 0, 11 or -1 answer alike,
// with score 0 and an empty name.
TEST_F(InteractionTest, HighScorePlacesOutsideTheTableGiveNothing) {
    Call("highscore_add", {"ada", 300});
    Call("highscore_add", {"bo", 500});
    for (const auto& [place, score, name] : std::vector<std::tuple<int, double, std::string>>{{1, 500, "bo"},
                                                                                              {2, 300, "ada"},
                                                                                              {3, 0, ""},
                                                                                              {10, 0, ""},
                                                                                              {0, 0, ""},
                                                                                              {11, 0, ""},
                                                                                              {-1, 0, ""}}) {
        EXPECT_EQ(Real("highscore_value", place), score) << place;
        EXPECT_EQ(Call("highscore_name", {place}).Text(), name) << place;
    }
    Call("highscore_clear");
    EXPECT_EQ(Real("highscore_value", 1), 0);
}

}  // namespace
