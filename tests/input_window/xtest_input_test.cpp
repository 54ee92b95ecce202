// Key, button and motion input made by the XTest extension, as a player's devices make it, read
// through the game window and the main loop's dispatch into the per-step input set. XTest input
// goes to whichever window has the focus on its server, so every test starts an X server of its
// own instead of sharing the one other suites draw on.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "core/game_header.h"
#include "core/runner_options.h"
#include "input/io_state.h"
#include "platform/linux_window.h"
#include "runner/main_loop.h"
#include "support/waiting.h"
#include "support/x_display.h"
#include "support/xtest_user.h"

namespace {

class XTestInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing the window's connection would unload the GL driver, whose own allocations the
        // leak checker then cannot attribute.
        for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
        ASSERT_NE(user_.display(), nullptr);
        ASSERT_TRUE(user_.HasExtension());
    }

    void TearDown() override {
        IO_End();
        Window_Destroy();
        g_WindowFlags = 0;
    }

    // The game window, focused, with the pointer on it and the input module started.
    void Open() {
        RunnerOptions.displayName = "XTest Input";
        g_GameOptions.flags[kOptionFlagShowCursor] = true;
        CreateDesktopWindow(320, 200);
        window_ = Window_GetGameWindow();
        Display* display = Window_GetDisplay();
        XSync(display, False);
        XSetInputFocus(user_.display(), window_, RevertToParent, CurrentTime);
        MovePointer(10, 10);
        IO_Init();
        IO_Update();
        PumpSteps();
    }

    void MovePointer(int x, int y) { user_.MovePointer(window_, x, y); }

    // Everything the window has, through the main loop's dispatch with a step after every event:
    // the key edges and the left-button edges the steps saw, as "+33 -33 b+@20,30 b-".
    std::string PumpSteps() {
        Display* display = Window_GetDisplay();
        XSync(user_.display(), False);
        XSync(display, False);
        std::string seen;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyRelease) ++key_releases_;
            Runner_DispatchEvent(&event);
            IO_Update();
            seen += StepEdges();
        }
        return seen;
    }
    // All of it in one step, as when the frame comes after the whole batch.
    std::string PumpOneStep() {
        Display* display = Window_GetDisplay();
        XSync(user_.display(), False);
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Runner_DispatchEvent(&event);
        }
        IO_Update();
        return StepEdges();
    }
    static std::string StepEdges() {
        std::string seen;
        for (int key = 0; key < kKeyCount; ++key) {
            if (IO_KeyPressed(key)) seen += "+" + std::to_string(key) + " ";
            if (IO_KeyReleased(key)) seen += "-" + std::to_string(key) + " ";
        }
        if (IO_ButtonPressed(1, 0))
            seen +=
                "b+@" + std::to_string(IO_GetRawMouseX(0)) + "," + std::to_string(IO_GetRawMouseY(0)) + " ";
        if (IO_ButtonReleased(1, 0)) seen += "b- ";
        return seen;
    }
    static std::string HeldKeys() {
        std::string held;
        for (int key = 0; key < kKeyCount; ++key)
            if (IO_KeyDown(key)) held += std::to_string(key) + " ";
        return held;
    }

    tessel_test::PrivateXServer server_;
    tessel_test::XTestUser user_;
    unsigned long window_ = 0;
    int key_releases_ = 0;
};

TEST_F(XTestInput, ShiftedAndControlKeysComeUpAsTheCodeTheyWentDownAs) {
    Open();
    struct Case {
        const char* name;
        KeySym modifier, key;
        bool modifier_first_up;
        const char* edges;
    };
    const Case cases[] = {
        {"shift up first", XK_Shift_L, XK_1, true, "+16 +160 +33 -16 -160 -33 "},
        {"shift up last", XK_Shift_L, XK_1, false, "+16 +160 +33 -33 -16 -160 "},
        {"control up first", XK_Control_L, XK_a, true, "+17 +162 +1 -17 -162 -1 "},
        {"control up last", XK_Control_L, XK_a, false, "+17 +162 +1 -1 -17 -162 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user_.Keys({{c.modifier, true}, {c.key, true}});
        const std::string down = PumpSteps();
        if (c.key == XK_a) {
            EXPECT_TRUE(IO_KeyDown(1)) << "Ctrl+A goes down as 1";
        }
        if (c.modifier_first_up) {
            user_.Keys({{c.modifier, false}, {c.key, false}});
        } else {
            user_.Keys({{c.key, false}, {c.modifier, false}});
        }
        EXPECT_EQ(down + PumpSteps(), c.edges);
        EXPECT_EQ(HeldKeys(), "") << "no key stays down";
        EXPECT_FALSE(IO_KeyPressed(49));
        EXPECT_EQ(IO_GetCurrentKey(), 0);
    }
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "!!") << "Ctrl+A types no character";
}

TEST_F(XTestInput, APressAndReleaseInOneBatchReadPressedAndReleasedInOneStep) {
    Open();
    MovePointer(20, 30);
    user_.QueueKey(XK_a, true);
    user_.QueueKey(XK_a, false);
    user_.QueueButton(true);
    user_.QueueButton(false);
    user_.Flush();
    EXPECT_EQ(PumpOneStep(), "+65 -65 b+@20,30 b- ");
    EXPECT_EQ(HeldKeys(), "");
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    // The step after it sees nothing new.
    EXPECT_EQ(PumpOneStep(), "");
}

TEST_F(XTestInput, AKeyRemappedToALatin1LetterTypesItWithoutAKeyCode) {
    // A keycode with no symbols, given eacute before the game connects.
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(user_.display(), &min, &max);
    KeySym* map = XGetKeyboardMapping(user_.display(), static_cast<KeyCode>(min), max - min + 1, &per);
    ASSERT_NE(map, nullptr);
    int spare = 0;
    for (int code = max; code >= min && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i) empty = empty && map[(code - min) * per + i] == NoSymbol;
        if (empty) spare = code;
    }
    XFree(map);
    ASSERT_NE(spare, 0) << "no spare keycode";
    KeySym eacute = XK_eacute;
    XChangeKeyboardMapping(user_.display(), spare, 1, &eacute, 1);
    XSync(user_.display(), False);

    Open();
    XTestFakeKeyEvent(user_.display(), static_cast<unsigned>(spare), True, CurrentTime);
    XTestFakeKeyEvent(user_.display(), static_cast<unsigned>(spare), False, CurrentTime);
    EXPECT_EQ(PumpSteps(), "");
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 233);
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(HeldKeys(), "");
}

TEST_F(XTestInput, ServerAutoRepeatOfAHeldKeyIsOnePressAndOneCharacter) {
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(user_.display(), KBAutoRepeatMode, &control);
    ASSERT_TRUE(XkbSetAutoRepeatRate(user_.display(), XkbUseCoreKbd, 50, 20));
    Open();
    user_.Key(XK_a, true);
    // The server repeats every 50 ms after the first 50: wait until three repeats have arrived.
    std::string held;
    ASSERT_TRUE(tessel_test::WaitUntil([&] {
        held += PumpSteps();
        return key_releases_ >= 3;
    })) << "the server did not repeat the key";
    user_.Key(XK_a, false);
    const std::string all = held + PumpSteps();
    EXPECT_EQ(all, "+65 -65 ");
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    EXPECT_EQ(HeldKeys(), "");
}

}  // namespace
