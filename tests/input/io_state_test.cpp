// The pending and per-step key and mouse sets, fed through the X11 handlers as the main loop does.
#include "input/io_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "core/ini_file.h"
#include "core/runner_options.h"
#include "input/io_x11.h"
#include "support/test_support.h"

namespace {

// Feeds key, character and button events to the input module and checks what a step then reads.
// Events collect in a pending set, and IO_Update turns them into the per-step state that the
// IO_Key, IO_Button and IO_Get calls report, so most checks follow an update. Setters and clears
// show at once, and the clears have to reach the pending set too or the next update would bring
// the old state back. The module is global: the fixture starts it and takes one step before a
// test, and ends it afterwards.
constexpr uint32_t kXK_a = 0x61, kXK_b = 0x62, kXK_1 = 0x31, kXK_Shift_L = 0xffe1, kXK_Control_L = 0xffe3;
// X11 gives Latin-1 characters keysyms equal to their codes, so '!' is 0x21, while keys such as
// BackSpace and Num Lock lie from 0xff00 up.
constexpr uint32_t kXK_exclam = 0x21, kXK_BackSpace = 0xff08, kXK_h = 0x68, kXK_Num_Lock = 0xff7f;

class IOState : public ::testing::Test {
protected:
    // The very first step seeds the pending set from the per-step one; the cases start after it.
    void SetUp() override {
        Input_InstallHooks();  // as start-up does
        IO_Init();
        IO_Update();
    }
    void TearDown() override { IO_End(); }

    // A key press and its character, as the main loop passes them.
    static void Press(uint32_t keysym, uint32_t character, uint32_t keycode) {
        // The two calls feed different things: the first changes key state and remembers the
        // keycode for the release, the second feeds the last character and the keyboard string. A
        // key without text passes 0 as its character.
        IO_X11KeyDown(keysym, character, keycode);
        IO_CharInput(character);
    }
    // Sends text alone, so no key goes down and no release is owed.
    static void Type(uint32_t character, int times = 1) {
        for (int i = 0; i < times; ++i) IO_CharInput(character);
    }
};

TEST_F(IOState, EdgesHoldOneStepAndLevelsPersist) {
    Press(kXK_a, 'a', 38);
    EXPECT_FALSE(IO_KeyDown(65));  // nothing reaches the step before the update
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyPressed(65));
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyPressed(65));
    IO_X11KeyUp(kXK_a, 'a', 38);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyReleased(65));
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased(65));
}

// Press and release both arrive before the update. The down level is already gone by then, so the
// two edges are all that tells a step about the tap, and both must survive until it.
TEST_F(IOState, TapShorterThanAStepReadsPressedAndReleased) {
    Press(kXK_a, 'a', 38);
    IO_X11KeyUp(kXK_a, 'a', 38);
    IO_X11ButtonDown(1);
    IO_X11ButtonUp(1);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_TRUE(IO_KeyReleased(65));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed(65));
    EXPECT_FALSE(IO_ButtonPressed(1, 0));
}

TEST_F(IOState, ModifiersFeedTheGenericKeysThroughTheKeyMap) {
    struct Case {
        uint32_t keysym;
        int generic;
    };
    // The keysyms become left or right codes first, and the update derives the generic ones from
    // them: 0xffe1 gives 160 and so 16, 0xffe4 gives 163 and so 17, 0xffe9 and 0xfe03 give 164 and
    // 165 and so 18.
    for (const Case& c : {Case{kXK_Shift_L, 16}, Case{0xffe4, 17}, Case{0xffe9, 18}, Case{0xfe03, 18}}) {
        SCOPED_TRACE(c.generic);
        IO_X11KeyDown(c.keysym, 0, 50);
        IO_Update();
        EXPECT_TRUE(IO_KeyDown(c.generic));
        EXPECT_TRUE(IO_KeyPressed(c.generic));
        IO_X11KeyUp(c.keysym, 0, 50);
        IO_Update();
        EXPECT_FALSE(IO_KeyDown(c.generic));
        EXPECT_TRUE(IO_KeyReleased(c.generic));
    }
    // 160 now reads the A key, so A feeds shift.
    IO_SetKeyMap(160, 65);
    Press(kXK_a, 'a', 38);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(16));
    // The map changes which key feeds shift, not what IO_KeyDown reads: 160 itself was never
    // pressed and stays up.
    EXPECT_FALSE(IO_KeyDown(160));
    IO_SetKeyMap(160, 300);  // outside 0..255 reads as not set
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(16));
    // Here 300 is the key asked about, not the target. It lies outside the map and comes back
    // unchanged.
    EXPECT_EQ(IO_MapKey(300), 300);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey(160), 160);
}

TEST_F(IOState, CurrentKeyFallsBackToTheOlderHeldKey) {
    Press(kXK_a, 'a', 38);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    Press(kXK_b, 'b', 56);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 66);
    IO_X11KeyUp(kXK_b, 'b', 56);
    IO_Update();
    // B was the newest key, and its release makes A current again because A is still held. The
    // last key does not fall back and stays 66.
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    EXPECT_EQ(IO_GetLastKey(), 66);
    IO_X11KeyUp(kXK_a, 'a', 38);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);

    Press(kXK_a, 'a', 38);
    IO_Update();
    IO_SetLastKey(7);
    EXPECT_EQ(IO_GetCurrentKey(), 65);  // until the next step
    IO_Update();
    // A is still held here, but setting the last key to 7 ends its time as the current key at the
    // next step.
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 7);
    // A code in 0..255 is taken at once and lasts until the next update; 256 is ignored, so 40
    // stays.
    IO_SetCurrentKey(40);
    EXPECT_EQ(IO_GetCurrentKey(), 40);
    IO_SetCurrentKey(256);
    EXPECT_EQ(IO_GetCurrentKey(), 40);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

// A key can translate differently on release than on press, when the modifier has changed in
// between. The release must free the code that the keycode went down as, or that code would stay
// held.
TEST_F(IOState, ReleaseLetsGoOfTheCodeTheKeycodeWentDownAs) {
    struct Case {
        const char* name;
        uint32_t modifier, modifierKeycode, keysym, downChar, upChar;
        int downCode;
        bool modifierFirst;
    };
    // In the first row the key goes down as '!', code 33, but comes up as '1', which would
    // translate to 49. In the third, Ctrl+A goes down as code 1 and comes up as 'a', which would
    // be 65. The other two rows release the key before the modifier, so both translations agree.
    const Case cases[] = {
        {"shift+1, shift first", kXK_Shift_L, 50, kXK_exclam, '!', '1', 33, true},
        {"shift+1, 1 first", kXK_Shift_L, 50, kXK_exclam, '!', '!', 33, false},
        {"ctrl+a, ctrl first", kXK_Control_L, 37, kXK_a, 1, 'a', 1, true},
        {"ctrl+a, a first", kXK_Control_L, 37, kXK_a, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one module, so state left by one must not carry into the next.
        IO_Clear();
        IO_X11KeyDown(c.modifier, 0, c.modifierKeycode);
        Press(c.keysym, c.downChar, 10);
        IO_Update();
        EXPECT_TRUE(IO_KeyDown(c.downCode));
        EXPECT_EQ(IO_GetLastKey(), c.downCode);
        if (c.modifierFirst) IO_X11KeyUp(c.modifier, 0, c.modifierKeycode);
        // Let go with whatever the key looks up as by then.
        IO_X11KeyUp(c.modifierFirst ? (c.upChar == '1' ? kXK_1 : kXK_a) : c.keysym, c.upChar, 10);
        if (!c.modifierFirst) IO_X11KeyUp(c.modifier, 0, c.modifierKeycode);
        IO_Update();
        // Checks all codes and not just downCode, since a wrong release would leave a key held
        // under another number.
        for (int k = 0; k < kKeyCount; ++k) EXPECT_FALSE(IO_KeyDown(k)) << k;
        EXPECT_EQ(IO_GetCurrentKey(), 0);
    }
    // A release with nothing remembered, and keycodes outside 8..255, translate as they come.
    IO_X11KeyDown(kXK_b, 'b', 300);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(66));
    IO_X11KeyUp(kXK_b, 'b', 3);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(66));
}

TEST_F(IOState, KeyboardStringKeeps1024AndRestartsFull) {
    // Together with the 'y' this makes 1023 characters, the longest string that typing reaches
    // before it restarts.
    Type('x', 1022);
    Type('y');
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1023u);
    Type('z');  // the 1024th: restarts with the last character before it
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "yz");

    // The setter changes the pending string as well, so the character typed next acts on the 1023
    // q's.
    IO_SetKeyboardString(std::string(1023, 'q').c_str());
    Type(0);  // a key without text at 1023 restarts and stores nothing
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "q");

    // The first backspace finds an empty string and does nothing. Tab and return add no text, but
    // return still becomes the last character, 13.
    IO_SetKeyboardString("");
    Type(8);
    Type('a');
    Type(9);
    Type(13);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    EXPECT_EQ(IO_GetLastChar(), 13);
    // One backspace too many: the second meets an empty string and leaves it empty.
    Type(8);
    Type(8);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");

    // The setter cuts at 1024 characters, one more than typing reaches, and the result can be read
    // without an update. A null pointer empties the string.
    IO_SetKeyboardString(std::string(2000, 'w').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);
    IO_SetKeyboardString(nullptr);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");
    // Character 233 is stored as UTF-8, so a single character takes two bytes.
    Type(233);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "\xC3\xA9");
    IO_SetKeyboardString("\xC3\xA9t\xC3\xA9");
    IO_Update();  // the pending copy keeps it
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "\xC3\xA9t\xC3\xA9");
}

TEST_F(IOState, KeysymTableAndCharacterFallback) {
    struct Case {
        uint32_t keysym, character;
        int code;
    };
    // Columns are keysym, character and expected code. Keysym 0x61 shows both inputs at work: with
    // 'a' it gives 65, with the control character 1 it gives 1. Characters without an entry pass
    // through, as '{' gives 123, and keys with neither give 0. Character 233 comes out as -23,
    // which is 233 - 256, the value of that byte when signed.
    const Case cases[] = {
        {0xffbe, 0, 112},   {0xffc7, 0, 121},   {0xffc8, 0, 122},   {0xffc9, 0, 123},   {0xff51, 0, 37},
        {0xff52, 0, 38},    {0xff53, 0, 39},    {0xff54, 0, 40},    {0xffe1, 0, 160},   {0xffe2, 0, 161},
        {0xffe3, 0, 162},   {0xffe4, 0, 163},   {0xffe9, 0, 164},   {0xffea, 0, 165},   {0xfe03, 0, 165},
        {0xffeb, 0, 91},    {0xffec, 0, 92},    {0xff67, 0, 93},    {0x12, 0, 93},      {0xff08, 8, 8},
        {0xff09, 9, 9},     {0xff0d, 13, 13},   {0xff13, 0, 19},    {0xff1b, 27, 27},   {0xff50, 0, 36},
        {0xff55, 0, 33},    {0xff56, 0, 34},    {0xff57, 0, 35},    {0xff63, 0, 45},    {0xffff, 127, 46},
        {0xff95, 0, 103},   {0xff96, 0, 100},   {0xff97, 0, 104},   {0xff98, 0, 102},   {0xff99, 0, 98},
        {0xff9a, 0, 105},   {0xff9b, 0, 99},    {0xff9c, 0, 97},    {0xff9d, 0, 101},   {0xff9e, 0, 96},
        {0xff9f, 0, 110},   {0xffaa, '*', 106}, {0xffab, '+', 107}, {0xffad, '-', 109}, {0xffae, '.', 110},
        {0xffaf, '/', 111}, {0xffb0, '0', 96},  {0xffb9, '9', 105}, {0xffe5, 0, 20},    {0x20, ' ', 32},
        {0x23, '#', 222},   {0x27, '\'', 192},  {0x2c, ',', 188},   {0x2d, '-', 189},   {0x2e, '.', 190},
        {0x2f, '/', 191},   {0x3b, ';', 186},   {0x3d, '=', 187},   {0x5b, '[', 219},   {0x5c, '\\', 220},
        {0x5d, ']', 221},   {0x60, '`', 223},   {0x61, 'a', 65},    {0x41, 'A', 65},    {0x7a, 'z', 90},
        {0x31, '1', 49},    {0x21, '!', 33},    {0x7b, '{', 123},   {0x61, 1, 1},       {0x68, 8, 8},
        {0xff8d, 13, 13},   {0xff7f, 0, 0},     {0x1008ff12, 0, 0}, {0xe9, 233, -23},
    };
    // The translation returns its result directly and needs no update between rows. Failures print
    // the keysym in hex, as the table writes it.
    for (const Case& c : cases)
        EXPECT_EQ(IO_KeyboardKeyToVirtual(c.keysym, c.character), c.code) << std::hex << c.keysym;
}

TEST_F(IOState, KeysWithoutCodesAndControlCharacters) {
    Press(kXK_a, 'a', 38);
    IO_Update();
    Press(kXK_Num_Lock, 0, 77);  // goes down as code 0
    IO_Update();
    // Code 0 takes over as the newest key although A is still held, so both the current and the
    // last key read 0.
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 0);
    // The key translates to -23, outside 0..255, so no key goes down and the last key stays 0,
    // while the character path still adds the text.
    Press(0xe9, 233, 90);  // types é, no key state
    IO_Update();
    EXPECT_EQ(IO_GetLastChar(), 233);
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a\xC3\xA9");
    Press(kXK_h, 8, 43);  // Ctrl+H: key 8 and a backspace
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(8));
    // The backspace removes the whole character é, both of its bytes, and not just the final byte.
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    Press(kXK_BackSpace, 8, 22);
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");
}

TEST_F(IOState, ButtonsWheelAndSetters) {
    struct Case {
        int button;  // as the main loop passes it
        int reads;
    };
    // Main loop buttons 4 and 5 are the wheel, so the side buttons 8 and 9 move down to read as 4
    // and 5.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{8, 4}, Case{9, 5}}) {
        SCOPED_TRACE(c.button);
        IO_X11ButtonDown(c.button);
        IO_Update();
        EXPECT_TRUE(IO_ButtonPressed(c.reads, 0));
        EXPECT_EQ(IO_GetButton(0), c.reads);
        IO_X11ButtonUp(c.button);
        IO_Update();
        EXPECT_TRUE(IO_ButtonReleased(c.reads, 0));
        // After the release no button is current, but the last button keeps its value.
        EXPECT_EQ(IO_GetButton(0), 0);
        EXPECT_EQ(IO_GetLastButton(0), c.reads);
    }
    IO_X11ButtonDown(4);
    // The release of a wheel button must change nothing: the wheel reading stays for this step and
    // no button reads as released.
    IO_X11ButtonUp(4);
    IO_X11ButtonDown(5);
    IO_Update();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_TRUE(IO_WheelDown(0));
    // This 5 is left from the last row above, where button 9 reads as 5, and does not come from
    // wheel button 5.
    EXPECT_EQ(IO_GetLastButton(0), 5);  // the wheel is no button
    for (int b = 1; b <= 5; ++b) EXPECT_FALSE(IO_ButtonPressed(b, 0) || IO_ButtonReleased(b, 0)) << b;
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0));

    // Buttons run from 1 to 5, so 7 is ignored. A valid value is read back at once and replaced at
    // the next update, as no real button is held.
    IO_SetButton(7, 0);
    EXPECT_EQ(IO_GetButton(0), 0);
    IO_SetButton(2, 0);
    EXPECT_EQ(IO_GetButton(0), 2);
    IO_Update();
    EXPECT_EQ(IO_GetButton(0), 0);

    IO_X11ButtonDown(1);
    IO_Update();
    IO_ButtonClear(1, 0);
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    IO_Update();
    EXPECT_FALSE(IO_ButtonDown(1, 0));  // the pending set too
    // Devices run from 0 to 9 and buttons from 1 to 5. These values lie just outside either end
    // and must be ignored on a clear and read as up or 0.
    for (int device : {-1, 10})
        for (int button : {0, 6}) {
            IO_ButtonClear(button, device);
            EXPECT_FALSE(IO_ButtonDown(button, device));
            EXPECT_EQ(IO_GetButton(device), 0);
        }
    EXPECT_FALSE(IO_WheelUp(10));
    EXPECT_FALSE(IO_KeyDown(-1));
    EXPECT_FALSE(IO_KeyPressed(256));
    IO_KeyClear(300);
}

TEST_F(IOState, KeyClearAndClearAndFirstStepSeed) {
    Press(kXK_a, 'a', 38);
    IO_Update();
    IO_KeyClear(65);
    EXPECT_FALSE(IO_KeyDown(65));
    // No release was sent for A, so if the clear had missed the pending set, this update would
    // bring the key back down.
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(65));

    IO_SetRawMouse(3, 7, 8);
    IO_SetKeyMap(10, 20);
    IO_WindowMouseX = 40;
    Press(kXK_b, 'b', 56);
    IO_X11ButtonDown(1);
    IO_Update();
    IO_Clear();
    EXPECT_FALSE(IO_KeyDown(66));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "");
    // IO_Clear drops keys, buttons, the last key and the string but keeps mouse positions and the
    // key map. Device 3 has the position set by hand, device 0 the window position taken in by the
    // update.
    EXPECT_EQ(IO_GetRawMouseX(3), 7);
    EXPECT_EQ(IO_GetRawMouseX(0), 40);
    EXPECT_EQ(IO_MapKey(10), 20);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(66));

    // State set before the very first step survives it.
    IO_End();
    IO_Init();
    Press(kXK_a, 'a', 38);  // the seed replaces what is pending before the first step
    IO_SetKeyboardString("hi");
    IO_SetLastChar('i');
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "hi");
    EXPECT_EQ(IO_GetLastChar(), 'i');
    EXPECT_FALSE(IO_KeyDown(65));
    // IO_WindowMouseX still holds the 40 set before the restart, so the first step reads it again.
    EXPECT_EQ(IO_GetSingleMouseX(), 40);
}

// The table exists as soon as the module has started, with index equal to position and no flags
// set.
TEST_F(IOState, VirtualKeysAreAllocatedWithTheirIndexes) {
    ASSERT_NE(IO_VirtualKeys(), nullptr);
    ASSERT_EQ(IO_VirtualKeyCount(), 128);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(IO_VirtualKeys()[i].index, i);
        EXPECT_EQ(IO_VirtualKeys()[i].flags, 0);
    }
    EXPECT_EQ(IO_GamepadButtonCode(32769 + 6), 20482);
    // A small number such as 5 is not a gamepad constant and comes back as it is, while 32775 is
    // translated.
    EXPECT_EQ(IO_GamepadButtonCode(5), 5);
    EXPECT_EQ(IO_GamepadAxisCode(32787), 3);
}

TEST_F(IOState, ToggleInterpreterAndARawFrameFileThatCannotOpen) {
    std::string log;
    // The hook lambda captures nothing and reaches the local log through this static pointer. The
    // hook must therefore be put back before the log goes out of scope, as the last statement
    // does.
    static std::string* sink;
    sink = &log;
    g_DebuggerConsoleOutput = [](const char* text) { *sink += text; };
    IO_ToggleInterpreter();
    // The second toggle also restores the state, so later tests run with the interpreter as it
    // was.
    IO_ToggleInterpreter();
    EXPECT_EQ(log, "VM DISABLED\nVM ENABLED\n");
    IO_End();
    log.clear();  // IO_End's own lines (the gamepads') are not the point here
    // The options are global and are read as the module starts or takes its first step, so they
    // are set after IO_End and before IO_Init, then put back once the update has run.
    RunnerOptions.playback = true;
    RunnerOptions.playbackFile = "/nonexistent/dir/frames.raw";
    IO_Init();
    IO_Update();
    RunnerOptions.playback = false;
    RunnerOptions.playbackFile.clear();
    EXPECT_EQ(log, "Unable to open the input playback file /nonexistent/dir/frames.raw\n");
    // Sent after the first step, which would otherwise have replaced the pending press.
    Press(kXK_a, 'a', 38);
    IO_Update();  // and input goes on without it
    EXPECT_TRUE(IO_KeyPressed(65));
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
}

// The option is read from a path relative to the current directory, so the test moves to a
// temporary folder and goes back at the end, before that folder's object is destroyed.
TEST_F(IOState, ClickOnTapIsReadFromOptionsIniAndSurvivesInit) {
    tessel_test::TempDir work;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    mkdir("assets", 0755);
    // The flag carries over from row to row. The last row matches neither the section nor the key
    // by exact name, so it keeps the false of the fourth row; if either entry counted, it would
    // read true.
    const struct {
        const char* text;
        bool set;
    } cases[] = {
        {"[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n", true},
        {"[IPAD_OPTIONS]\nCLICK_ON_TAP=0\n", false},
        {"[IPAD_OPTIONS]\nCLICK_ON_TAP=True\n", true},
        {"[IPAD_OPTIONS]\nCLICK_ON_TAP=false\n", false},
        {"[IPAD_OPTIONS]\nclick_on_tap=1\n[Linux]\nCLICK_ON_TAP=1\n", false},  // names are exact
    };
    for (const auto& c : cases) {
        tessel_test::WriteFileText("assets/options.ini", c.text);
        IO_ReadIniOptions(IniFile("assets/options.ini"));
        EXPECT_EQ(IO_ClickOnTap(), c.set) << c.text;
    }
    tessel_test::WriteFileText("assets/options.ini", "[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n");
    IO_ReadIniOptions(IniFile("assets/options.ini"));
    tessel_test::WriteFileText("assets/options.ini", "[IPAD_OPTIONS]\n");
    IO_ReadIniOptions(IniFile("assets/options.ini"));  // a missing key leaves the value
    // A restart must not reset the flag, because the value read from the file before IO_Init would
    // then be lost.
    IO_End();
    IO_Init();  // the loader reads the file before the input module starts
    EXPECT_TRUE(IO_ClickOnTap());
    EXPECT_EQ(chdir(cwd), 0);
}

}  // namespace
