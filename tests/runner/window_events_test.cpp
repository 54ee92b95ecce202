// The game window opened inside the test program under Xvfb, fed real X events by a second client
// that targets it directly (other suites' windows share the display), then pumped through the
// main loop's dispatch.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "builtins/builtins_install.h"
#include "builtins/platform_functions.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "gfx/graphics_core.h"
#include "input/io_state.h"
#include "platform/linux_window.h"
#include "run/run_frame.h"
#include "runner/main_loop.h"
#include "support/test_support.h"
#include "support/waiting.h"
#include "support/x_display.h"

namespace {

std::string g_log;

void Capture(const char* text) {
    g_log += text;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class WindowEvents : public ::testing::Test {
protected:
    void Open(uint32_t flags) {
        g_WindowFlags = flags;
        RunnerOptions.displayName = "Window Events";
        g_GameOptions.flags[kOptionFlagShowCursor] = true;
        CreateDesktopWindow(320, 200);
        window_ = Window_GetGameWindow();
        XSync(Window_GetDisplay(), False);
        Pump();
        g_log.clear();
    }

    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
        other_ = tessel_test::OpenTestDisplay();
        ASSERT_NE(other_, nullptr);
        g_log.clear();
        g_DebuggerConsoleOutput = Capture;
        PauseEvent_Reset();
        WindowHasFocus = false;
    }

    void TearDown() override {
        Window_Destroy();
        if (other_) XCloseDisplay(other_);
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        g_WindowFlags = 0;
    }

    // Everything the server has for the window, through the main loop's dispatch.
    void Pump() {
        Display* display = Window_GetDisplay();
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Runner_DispatchEvent(&event);
        }
    }

    void SendKey(int type, KeySym keysym, Time time) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = other_;
        event.xkey.window = window_;
        event.xkey.root = DefaultRootWindow(other_);
        event.xkey.time = time;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(other_, keysym);
        long mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
        XSendEvent(other_, window_, False, mask, &event);
    }

    // Like Pump, with a step after every event: the key presses and releases and the button
    // presses the steps saw, as "+65", "-65", "b2@20,30".
    std::string PumpSteps() {
        Display* display = Window_GetDisplay();
        XSync(display, False);
        std::string seen;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Runner_DispatchEvent(&event);
            IO_Update();
            for (int key = 8; key < 256; ++key) {
                if (IO_KeyPressed(key)) seen += "+" + std::to_string(key) + " ";
                if (IO_KeyReleased(key)) seen += "-" + std::to_string(key) + " ";
            }
            for (int button = 1; button <= 5; ++button)
                if (IO_ButtonPressed(button, 0))
                    seen += "b" + std::to_string(button) + "@" + std::to_string(IO_GetRawMouseX(0)) + "," +
                            std::to_string(IO_GetRawMouseY(0)) + " ";
            if (IO_WheelUp(0) || IO_WheelDown(0)) seen += "wheel ";
        }
        return seen;
    }

    void SendButton(int type, unsigned button, int x, int y) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = other_;
        event.xbutton.window = window_;
        event.xbutton.root = DefaultRootWindow(other_);
        event.xbutton.button = button;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.same_screen = True;
        XSendEvent(other_, window_, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    Display* other_ = nullptr;
    unsigned long window_ = 0;
};

TEST_F(WindowEvents, AutoRepeatPairWithEqualTimeAndKeycodeIsDropped) {
    struct Case {
        const char* name;
        Time releaseTime, pressTime;
        KeySym pressKey;
        size_t downs, ups;
    };
    const Case cases[] = {
        {"auto-repeat pair", 20, 20, XK_a, 1, 1},
        {"later press", 20, 21, XK_a, 2, 2},
        {"other key", 20, 20, XK_b, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(0);
        IO_Init();
        IO_Update();
        SendKey(KeyPress, XK_a, 10);
        SendKey(KeyRelease, XK_a, c.releaseTime);
        SendKey(KeyPress, c.pressKey, c.pressTime);
        SendKey(KeyRelease, c.pressKey, 30);
        XSync(other_, False);
        std::string keys = PumpSteps();
        // The "other key" case keeps its b pair; only a's events are counted.
        EXPECT_EQ(Count(keys, "+65 "), c.downs) << keys;
        EXPECT_EQ(Count(keys, "-65 "), c.ups) << keys;
        EXPECT_EQ(std::string(IO_GetKeyboardString()), c.pressKey == XK_b ? "ab" : std::string(c.downs, 'a'));
        if (c.pressKey == XK_b) {
            EXPECT_EQ(Count(keys, "+66 "), 1u) << keys;
        }
        IO_End();
        Window_Destroy();
    }
}

TEST_F(WindowEvents, F11TogglesFullscreenOnlyWithWindowFlag0x80) {
    for (uint32_t flags : {0x80u, 0u}) {
        SCOPED_TRACE(flags);
        Open(flags);
        IO_Init();
        IO_Update();
        SendKey(KeyPress, XK_F11, 10);
        XSync(other_, False);
        std::string keys = PumpSteps();
        bool toggles = flags == 0x80u;
        EXPECT_EQ(Window_IsFullscreen(), toggles);
        EXPECT_EQ(Count(g_log, "Set Fullscreen 1\n"), toggles ? 1u : 0u) << g_log;
        EXPECT_EQ(Count(keys, "+122 "), 1u) << keys;
        IO_End();
        Window_Destroy();
    }
}

TEST_F(WindowEvents, DeliversKeysAndButtonsWithMiddleAndRightSwapped) {
    Open(0);
    IO_Init();
    IO_Update();
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = window_;
    motion.xmotion.x = 20;
    motion.xmotion.y = 30;
    XSendEvent(other_, window_, False, PointerMotionMask, &motion);
    for (unsigned button : {2u, 3u, 6u}) {
        SendButton(ButtonPress, button, 20, 30);
        SendButton(ButtonRelease, button, 20, 30);
    }
    SendKey(KeyPress, XK_a, 10);
    SendKey(KeyRelease, XK_a, 11);
    XSync(other_, False);
    // X button 2 is the middle (3), 3 the right (2); 6 (horizontal wheel) never arrives.
    EXPECT_EQ(PumpSteps(), "b3@20,30 b2@20,30 +65 -65 ");
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "a");
    EXPECT_EQ(IO_GetLastChar(), 97);
    IO_End();
}

// The input focus belongs to the whole server, so tests that move it run on a server of their own
// (suites running at the same time would take it from them).
class OwnServerWindowEvents : public WindowEvents {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
        WindowEvents::SetUp();
    }

private:
    tessel_test::PrivateXServer server_;
};

TEST_F(OwnServerWindowEvents, FocusLostToAnotherWindowSetsThePauseEvent) {
    Open(0);
    Display* display = Window_GetDisplay();
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    Pump();
    EXPECT_TRUE(WindowHasFocus);

    // A FocusOut while the window still holds the focus is no pause.
    XEvent out{};
    out.xfocus.type = FocusOut;
    out.xfocus.window = window_;
    out.xfocus.mode = NotifyNormal;
    out.xfocus.detail = NotifyNonlinear;
    XSendEvent(other_, window_, False, FocusChangeMask, &out);
    XSync(other_, False);
    Pump();
    EXPECT_FALSE(WindowHasFocus);
    EXPECT_FALSE(PauseEvent_IsRegistered());

    XSetInputFocus(other_, DefaultRootWindow(other_), RevertToNone, CurrentTime);
    XSync(other_, False);
    Pump();
    EXPECT_TRUE(PauseEvent_IsRegistered());
    EXPECT_FALSE(WindowHasFocus);

    // The next step's input stage turns it into one paused frame; the step after ends it.
    Builtins_InstallHooks();
    g_log.clear();
    Run_Step();
    EXPECT_EQ(g_log, "Pause event has been registered for this frame\n");
    EXPECT_TRUE(PauseEvent_IsPaused());
    Run_Step();
    EXPECT_EQ(g_log, "Pause event has been registered for this frame\nPause event has been unregistered\n");
    EXPECT_FALSE(PauseEvent_IsPaused());
}

TEST_F(WindowEvents, ConfigureLogsNewSizesOnlyAndSetSizeResetsAtTheNextFrame) {
    Open(0);
    XMoveWindow(Window_GetDisplay(), window_, 5, 7);
    Pump();
    EXPECT_EQ(Count(g_log, "Window Size"), 0u) << g_log;

    Window_SetSize(400, 300);
    EXPECT_EQ(g_NewWindowWidth, 400);
    EXPECT_EQ(g_NewWindowHeight, 300);
    Pump();
    EXPECT_EQ(Count(g_log, "Window Size w=400 h=300\n"), 1u) << g_log;
    EXPECT_EQ(DeviceWidth, 400);
    EXPECT_EQ(g_ClientHeight, 300);

    GraphicsResetM();
    EXPECT_EQ(Count(g_log, "GraphicsResetM called with g_NewWindowWidth=400 g_NewWindowHeight=300"), 1u)
        << g_log;
    EXPECT_EQ(g_NewWindowWidth, -1);
    EXPECT_EQ(Window_GetRenderWidth(), 400);
    EXPECT_EQ(Window_GetRenderHeight(), 300);
    EXPECT_EQ(g_WindowWidth, 400);
    EXPECT_NE(g_log.find("WindowCentre: "), std::string::npos) << g_log;

    // The same size again, or any size while fullscreen, leaves nothing pending.
    Window_SetSize(400, 300);
    EXPECT_EQ(g_NewWindowWidth, -1);
    Window_SetFullscreen(true);
    Window_SetSize(200, 100);
    EXPECT_EQ(g_NewWindowWidth, -1);
}

TEST_F(WindowEvents, ScreenThatCannotBeMadeExitsWithStatus255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Open(0);
            g_DebuggerConsoleOutput = [](const char* text) { std::fputs(text, stderr); };
            g_NewWindowWidth = 20000;
            g_NewWindowHeight = 20000;
            GraphicsResetM();
        },
        ::testing::ExitedWithCode(255),
        "Unable to create a screen that is 20000 x 20000 - please ensure settings are correct");
}

TEST_F(WindowEvents, CursorConstantsMapThroughTheFontTableAndHideWithTheOptionOff) {
    Open(0);
    struct Case {
        int constant;
        bool shown;
        int expected;
    };
    const Case cases[] = {
        {-3, true, -3}, {0, true, 0},    {-22, true, -22},
        {-1, true, -1}, {-23, true, -1},  // not a constant: nothing changes
        {1, true, -1},  {-5, false, -1}, {0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        g_GameOptions.flags[kOptionFlagShowCursor] = c.shown;
        Window_SetCursor(c.constant);
        XSync(Window_GetDisplay(), False);
        EXPECT_EQ(Window_GetCursor(), c.expected);
    }
    g_GameOptions.flags[kOptionFlagShowCursor] = true;
}

// A window manager's view: the fullscreen request reaches the root window as the
// _NET_WM_STATE ClientMessage.
// Becoming the window manager would turn other suites' window changes into requests nobody serves,
// so these tests run on an X server of their own.
class FullscreenRequest : public OwnServerWindowEvents {
protected:
    static int Refused(Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess) refused_ = true;
        return 0;
    }

    // Becomes the window manager of the test's own server; false when another client already is one.
    bool Redirect() {
        refused_ = false;
        previous_ = XSetErrorHandler(Refused);
        XSelectInput(other_, DefaultRootWindow(other_), SubstructureRedirectMask);
        XSync(other_, False);
        return !refused_;
    }

    void TearDown() override {
        if (other_) {
            XSelectInput(other_, DefaultRootWindow(other_), NoEventMask);
            XSync(other_, False);
        }
        if (previous_) XSetErrorHandler(previous_);
        WindowEvents::TearDown();
    }

    // The next state request for the game window; other clients' requests are served as a
    // window manager would, so their windows still appear. False after the harness's time limit.
    bool NextStateRequest(XClientMessageEvent* out) {
        Atom state = XInternAtom(other_, "_NET_WM_STATE", False);
        return tessel_test::WaitUntil([&] {
            while (XPending(other_)) {
                XEvent event;
                XNextEvent(other_, &event);
                if (event.type == MapRequest) {
                    XMapWindow(other_, event.xmaprequest.window);
                } else if (event.type == ConfigureRequest) {
                    const XConfigureRequestEvent& r = event.xconfigurerequest;
                    XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                    XConfigureWindow(other_, r.window, static_cast<unsigned>(r.value_mask), &changes);
                } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                           event.xclient.window == window_) {
                    *out = event.xclient;
                    return true;
                }
            }
            return false;
        });
    }

    static bool refused_;
    XErrorHandler previous_ = nullptr;
};

bool FullscreenRequest::refused_ = false;

TEST_F(FullscreenRequest, ReachesTheWindowManagerAndSetsTheSizeHints) {
    Open(0);
    ASSERT_TRUE(Redirect()) << "another client is the window manager of the test's own X server";
    Atom fullscreen = XInternAtom(other_, "_NET_WM_STATE_FULLSCREEN", False);

    Window_SetFullscreen(true);
    XClientMessageEvent message{};
    ASSERT_TRUE(NextStateRequest(&message));
    EXPECT_EQ(message.format, 32);
    EXPECT_EQ(message.data.l[0], 1);
    EXPECT_EQ(static_cast<Atom>(message.data.l[1]), fullscreen);
    EXPECT_EQ(message.data.l[2], 0);
    EXPECT_EQ(Count(g_log, "Set Fullscreen 1\n"), 1u) << g_log;
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other_, window_, &hints, &supplied));
    EXPECT_EQ(hints.max_width, DisplayWidth(other_, DefaultScreen(other_)));
    EXPECT_EQ(hints.max_height, DisplayHeight(other_, DefaultScreen(other_)));

    // The current state again sends nothing.
    Window_SetFullscreen(true);
    EXPECT_EQ(Count(g_log, "Set Fullscreen"), 1u) << g_log;

    Window_SetFullscreen(false);
    ASSERT_TRUE(NextStateRequest(&message));
    EXPECT_EQ(message.data.l[0], 0);
    EXPECT_EQ(static_cast<Atom>(message.data.l[1]), fullscreen);
    ASSERT_TRUE(XGetWMNormalHints(other_, window_, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_width, 320);
    EXPECT_EQ(hints.min_height, 200);
    EXPECT_EQ(hints.max_height, 200);
}

}  // namespace
