// The display and window built-ins called as compiled code calls them, on a real window of an X
// server of the test's own (the tests take the focus and move the pointer), with a second client
// looking at the window as a window manager would.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/ref_array.h"
#include "core/runner_options.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "run/run_frame.h"
#include "runner/hooks_install.h"
#include "runner/main_loop.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// The starting size. A resize test has to ask for something else, because asking for the current
// size changes the hints but leads to no graphics reset.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Kept at namespace level because the console hook that StartLog installs captures nothing.
std::string g_log;

RValue N(double value) {
    return RValue_Real(value);
}

// The returned value owns a string. Passed to Builtins::Call, it is freed there, so the caller
// must not free it as well.
RValue S(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// Calls a built-in by name through the table; the result stays valid until the next call.
class Builtins {
public:
    Builtins() : result_(RValue_Undefined()) {}
    ~Builtins() { RValue_Free(&result_); }

    // Takes over the arguments: they are freed once the built-in returns, so a test has to build
    // new ones for each call.
    const RValue& Call(const char* name, std::vector<RValue> args = {}) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue*> pointers;
        // The pointers refer to elements of args, which must not grow or shrink until Builtin_Call
        // has returned.
        for (RValue& a : args) pointers.push_back(&a);
        Builtin_Call(nullptr, nullptr, result_, static_cast<int>(args.size()), id, pointers.data());
        for (RValue& a : args) RValue_Free(&a);
        return result_;
    }
    // The kind is checked as well as the number, so a getter that returns undefined fails here
    // even if the bits read as real happen to match.
    double Real(const char* name, std::vector<RValue> args = {}) {
        const RValue& r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        return r.real;
    }

private:
    RValue result_;
};

// Run this after the set-up steps whose output should not count, since the log is emptied here and
// collects what follows.
void StartLog() {
    g_log.clear();
    g_DebuggerConsoleOutput = [](const char* text) { g_log += text; };
    Console_LogFile(1).enabled = true;
}

// The search resumes one character after each hit, so overlapping matches are counted too.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two X connections look at one window: the program's own, which the built-ins use, and other_,
// which reads back what the server really holds. Xlib buffers requests, so the helpers sync the
// program's connection before they ask through other_; otherwise they could see the state before
// the last call.
class DisplayBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        other_ = tessel_test::OpenTestDisplay();
        ASSERT_NE(other_, nullptr);
        g_WindowFlags = 0;
        RunnerOptions.displayName = "Display Test";
        g_GameOptions.flags[kOptionFlagShowCursor] = true;
        // The window has to exist before its id is read and before the graphics start on it, and
        // the hooks are installed before the first graphics call.
        CreateDesktopWindow(kWidth, kHeight);
        window_ = Window_GetGameWindow();
        Runner_InstallHooks();
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        // The table is emptied before the graphics functions are registered, so names are looked
        // up among this registration's entries alone.
        Builtin_ClearTable();
        Graphics_RegisterFunctions();
        // Waits until the server has carried out the set-up requests, so the second client finds
        // the finished window.
        XSync(Window_GetDisplay(), False);
        StartLog();
    }

    // GoogleTest runs this even when an assertion has stopped SetUp halfway, hence the checks for
    // a missing display and a missing second connection.
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        // A display_reset with no frame after it leaves the countdown running, as the last call of
        // the reset test does.
        DisplayResetCountdown = 0;
        Builtin_ClearTable();
        if (Window_GetDisplay()) {
            Draw_ResetState(true);
            Graphics_ResetBatch();
            while (RenderTarget_Depth() > 0) RenderTarget_Pop();
            // Graphics objects go before the things they depend on: render targets are popped
            // before the surfaces are freed, and the window is destroyed last, after the graphics
            // and their back end have shut down.
            Surface_FreeAll();
            Graphics_Shutdown();
            Graphics_ShutdownBackEnd();
            Window_Destroy();
        }
        if (other_) XCloseDisplay(other_);
    }

    // Everything the server has for the window, through the main loop's dispatch.
    void Pump() {
        Display* display = Window_GetDisplay();
        // False keeps the queued events. Passing True would discard the very events that the loop
        // below is meant to dispatch.
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Runner_DispatchEvent(&event);
        }
    }

    XWindowAttributes Attributes() {
        XSync(Window_GetDisplay(), False);
        XWindowAttributes a{};
        XGetWindowAttributes(other_, window_, &a);
        return a;
    }

    // The result starts zeroed, so a window without size hints gives 0 in the fields the tests
    // compare.
    XSizeHints Hints() {
        XSync(Window_GetDisplay(), False);
        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(other_, window_, &hints, &supplied);
        return hints;
    }

    std::pair<int, int> Pointer() {
        XSync(Window_GetDisplay(), False);
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // Asked relative to the root window, so x and y are screen positions; the window-relative
        // pair is not used.
        XQueryPointer(other_, DefaultRootWindow(other_), &root, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }

    // Moves the pointer from outside the program, as a user would, so the getters are tested apart
    // from the built-ins that warp it. With --sync the command returns after the pointer has
    // moved.
    static void MovePointer(int x, int y) {
        const std::string command = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    // TearDown has closed other_ by then.
    tessel_test::PrivateXServer server_;
    Display* other_ = nullptr;
    // X window ids are shared by all clients of a server, so other_ can use the id of a window it
    // did not create.
    unsigned long window_ = 0;
    Builtins b_;
};

TEST_F(DisplayBuiltinsTest, DisplayGivesTheScreenSizeAndFixedAnswers) {
    // The screen's first CRTC as another client sees it.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(other_, DefaultRootWindow(other_));
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(resources->ncrtc, 0);
    // The expected size is read from the server itself, so the getters are compared with the CRTC
    // and not just with a constant.
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(other_, resources, resources->crtcs[0]);
    ASSERT_NE(crtc, nullptr);
    EXPECT_EQ(b_.Real("display_get_width"), crtc->width);
    EXPECT_EQ(b_.Real("display_get_height"), crtc->height);
    EXPECT_EQ(crtc->width, 640u) << "the test server's screen";
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);

    struct Case {
        const char* name;
        // Held as plain doubles and turned into RValues at the call, because Call frees what it is
        // given.
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"display_get_frequency", {}, 60},     {"display_get_orientation", {}, 0},
        {"display_set_ui_visibility", {1}, 0}, {"display_set_windows_alternate_sync", {1}, 0},
        {"window_get_visible", {}, 1},         {"window_get_width", {}, kWidth},
        {"window_get_height", {}, kHeight},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_EQ(b_.Real(c.name, std::move(args)), c.expected) << c.name;
    }
    // Hiding is ignored: the getter still answers 1 afterwards.
    b_.Call("window_set_visible", {N(0)});
    EXPECT_EQ(b_.Real("window_get_visible"), 1);
}

TEST_F(DisplayBuiltinsTest, TimingMethodAndSleepMarginReadBack) {
    struct Step {
        double method;
        // Methods other than 0 and 1 leave the setting as it was. The value 5 is tried while 1 is
        // set and again while 0 is set, which tells being ignored apart from falling back to a
        // fixed default.
        double expected;
    } steps[] = {{5, 1}, {0, 0}, {5, 0}, {2, 0}, {1, 1}, {-1, 1}};
    EXPECT_EQ(b_.Real("display_get_timing_method"), 1);
    for (const Step& s : steps) {
        b_.Call("display_set_timing_method", {N(s.method)});
        EXPECT_EQ(b_.Real("display_get_timing_method"), s.expected) << s.method;
    }

    const int32_t saved = g_GameOptions.sleepMarginMs;
    EXPECT_EQ(b_.Real("display_get_sleep_margin"), saved);
    b_.Call("display_set_sleep_margin", {N(-1)});
    // The margin is stored as a signed 32-bit number but read back as unsigned, so -1 comes out as
    // 2^32 - 1.
    EXPECT_EQ(b_.Real("display_get_sleep_margin"), 4294967295.0);
    b_.Call("display_set_sleep_margin", {N(25)});
    EXPECT_EQ(b_.Real("display_get_sleep_margin"), 25);
    g_GameOptions.sleepMarginMs = saved;
}

TEST_F(DisplayBuiltinsTest, DisplayResetSetsTheSwapIntervalAndResetsTheGraphicsNextFrame) {
    // The surface serves as a probe: it survives the call to display_reset and is gone once the
    // frame has carried out the reset.
    const double surface = b_.Real("surface_create", {N(16), N(16)});
    ASSERT_GE(surface, 0);
    // The second argument is the swap interval, logged at once as sync. The graphics reset itself
    // waits, with the countdown at 1, for Run_Frame.
    b_.Call("display_reset", {N(4), N(1)});
    EXPECT_NE(g_log.find("sync = 1\n"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("Checking for GLX_EXT_swap_control\n"), std::string::npos) << g_log;
    EXPECT_EQ(DisplayResetCountdown, 1);
    EXPECT_EQ(b_.Real("surface_exists", {N(surface)}), 1) << "nothing is reset before the frame";
    Run_Frame();
    EXPECT_EQ(DisplayResetCountdown, 0);
    EXPECT_EQ(Count(g_log, "GraphicsResetM called"), 1) << g_log;
    EXPECT_EQ(b_.Real("surface_exists", {N(surface)}), 0);

    g_log.clear();
    b_.Call("display_reset", {N(0), N(0)});
    EXPECT_NE(g_log.find("sync = 0\n"), std::string::npos) << g_log;
}

TEST_F(DisplayBuiltinsTest, FullscreenLogsOnlyOnAChangeAndFreezesTheWindow) {
    b_.Call("window_set_fullscreen", {N(1)});
    // Repeating the current state must add no second line to the log.
    b_.Call("window_set_fullscreen", {N(1)});
    EXPECT_EQ(Count(g_log, "Set Fullscreen 1\n"), 1) << g_log;
    EXPECT_EQ(b_.Real("window_get_fullscreen"), 1);

    // While fullscreen the window keeps its place and size.
    const XWindowAttributes before = Attributes();
    b_.Call("window_set_position", {N(50), N(60)});
    b_.Call("window_set_size", {N(300), N(150)});
    b_.Call("window_set_rectangle", {N(5), N(6), N(250), N(120)});
    const XWindowAttributes after = Attributes();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.width, before.width);
    // -1 means that no new size is waiting, so the refused calls have not been put off until a
    // later frame either.
    EXPECT_EQ(g_NewWindowWidth, -1);

    b_.Call("window_set_fullscreen", {N(0)});
    EXPECT_EQ(Count(g_log, "Set Fullscreen 0\n"), 1) << g_log;
    EXPECT_EQ(b_.Real("window_get_fullscreen"), 0);
}

// The setters accept a value and return undefined, and the getters answer 0 both before and after.
// The same loop would fail if one of these options started to be stored.
TEST_F(DisplayBuiltinsTest, OptionsThisPlatformLacksStayZero) {
    for (const char* option : {"showborder", "showicons", "stayontop", "sizeable"}) {
        const std::string setter = std::string("window_set_") + option;
        const std::string getter = std::string("window_get_") + option;
        EXPECT_EQ(b_.Real(getter.c_str()), 0) << option;
        EXPECT_EQ(b_.Call(setter.c_str(), {N(1)}).Kind(), kValueUndefined) << option;
        EXPECT_EQ(b_.Real(getter.c_str()), 0) << option;
    }
    // The calls below must also leave the real window alone, so its place and width are compared
    // through the second client.
    const XWindowAttributes before = Attributes();
    for (const char* name : {"window_default", "window_view_mouse_set", "window_views_mouse_set"})
        EXPECT_EQ(b_.Call(name, {N(1), N(2), N(3)}).Kind(), kValueUndefined) << name;
    const XWindowAttributes after = Attributes();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.width, before.width);
}

TEST_F(DisplayBuiltinsTest, CaptionCursorAndColourReadBack) {
    b_.Call("window_set_caption", {S("Vespertune Test")});
    const RValue& caption = b_.Call("window_get_caption");
    ASSERT_EQ(caption.Kind(), kValueString);
    EXPECT_STREQ(RValue_StringText(&caption), "Vespertune Test");
    // Reads the title from the window's property on the server, not from the caption the program
    // remembers. XFetchName allocates the text, so it is copied and then released with XFree.
    auto title = [&] {
        XSync(Window_GetDisplay(), False);
        char* name = nullptr;
        std::string out;
        if (XFetchName(other_, window_, &name) && name) out = name;
        if (name) XFree(name);
        return out;
    };
    EXPECT_EQ(title(), "Vespertune Test");
    // Setting the caption from C++ must update both the window title and the text that the
    // built-in getter returns.
    WindowSetCaption("Typed Caption");
    EXPECT_EQ(title(), "Typed Caption");
    EXPECT_STREQ(RValue_StringText(&b_.Call("window_get_caption")), "Typed Caption");

    b_.Call("window_set_cursor", {N(-3)});
    EXPECT_EQ(b_.Real("window_get_cursor"), -3);

    const XWindowAttributes before = Attributes();
    EXPECT_EQ(b_.Real("window_get_colour"), 0);
    // The top byte is dropped, so 0x7F123456 reads back as 0x123456.
    b_.Call("window_set_colour", {N(0x7F123456)});
    EXPECT_EQ(b_.Real("window_get_colour"), 0x123456);
    b_.Call("window_set_color", {N(0xABCDEF)});
    EXPECT_EQ(b_.Real("window_get_color"), 0xABCDEF);
    const XWindowAttributes after = Attributes();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.width, before.width);
    // Setting a colour stores a number and must not move, resize or unmap the window.
    EXPECT_EQ(after.map_state, before.map_state);
}

TEST_F(DisplayBuiltinsTest, PositionSizeAndRectangle) {
    b_.Call("window_set_position", {N(40), N(30)});
    // The round trip makes the server finish the move before the position is read back.
    XSync(Window_GetDisplay(), False);
    EXPECT_EQ(b_.Real("window_get_x"), 40);
    EXPECT_EQ(b_.Real("window_get_y"), 30);

    // A new size waits for the next frame's graphics reset.
    b_.Call("window_set_size", {N(300), N(180)});
    EXPECT_EQ(g_NewWindowWidth, 300);
    EXPECT_EQ(g_NewWindowHeight, 180);
    // The hints change at once, although the window waits for the frame. Minimum and maximum are
    // set to the same size, which tells a window manager that the user may not resize the window.
    EXPECT_EQ(Hints().min_width, 300);
    EXPECT_EQ(Hints().max_height, 180);
    Run_Frame();
    EXPECT_NE(g_log.find("GraphicsResetM called with g_NewWindowWidth=300 g_NewWindowHeight=180"),
              std::string::npos)
        << g_log;
    EXPECT_EQ(Attributes().width, 300);
    EXPECT_EQ(Attributes().height, 180);
    EXPECT_EQ(b_.Real("window_get_width"), 300);
    EXPECT_EQ(b_.Real("window_get_height"), 180);

    // The current size again changes only the size hints.
    XSizeHints loose{};
    loose.flags = PMinSize | PMaxSize;
    loose.min_width = loose.min_height = 10;
    loose.max_width = loose.max_height = 1000;
    XSetWMNormalHints(other_, window_, &loose);
    // Makes sure the loose hints have arrived before the built-in replaces them, as requests from
    // two connections have no fixed order between them.
    XSync(other_, False);
    g_log.clear();
    b_.Call("window_set_size", {N(300), N(180)});
    EXPECT_EQ(g_NewWindowWidth, -1);
    EXPECT_EQ(Hints().min_width, 300);
    EXPECT_EQ(Hints().max_width, 300);
    Run_Frame();
    EXPECT_EQ(Count(g_log, "GraphicsResetM called"), 0) << g_log;

    // The position takes effect at once, while the size waits for Run_Frame just as with
    // window_set_size.
    b_.Call("window_set_rectangle", {N(12), N(14), N(200), N(150)});
    XSync(Window_GetDisplay(), False);
    EXPECT_EQ(b_.Real("window_get_x"), 12);
    EXPECT_EQ(b_.Real("window_get_y"), 14);
    EXPECT_EQ(g_NewWindowWidth, 200);
    EXPECT_EQ(g_NewWindowHeight, 150);
    Run_Frame();
    EXPECT_EQ(Attributes().width, 200);

    g_log.clear();
    b_.Call("window_center");
    // The server's screen is 640 by 480 and the window is now 200 by 150, so the centred corner is
    // at 220,165.
    const std::string centre =
        "WindowCentre: " + std::to_string((640 - 200) / 2) + "," + std::to_string((480 - 150) / 2) + "\n";
    EXPECT_NE(g_log.find(centre), std::string::npos) << g_log;

    const RValue& rects = b_.Call("window_get_visible_rects", {N(0), N(0), N(640), N(480)});
    ASSERT_EQ(rects.Kind(), kValueArray);
    EXPECT_EQ(rects.arr->Length(), 0);
}

// A script size the screen target cannot take would end the program at the next frame.
TEST_F(DisplayBuiltinsTest, ScriptSizesAreClampedToTheScreenTarget) {
    const int most = GetMaxTextureSize();
    ASSERT_GT(most, 0);
    struct Case {
        double width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {0, -5, 1, 1},
        {1e9, 64, most, 64},
        {-100000, 4.0 * most, 1, most},
    };
    for (const Case& c : cases) {
        // No frame runs inside the loop, so each call just replaces the waiting size and no window
        // of the largest size is created.
        b_.Call("window_set_size", {N(c.width), N(c.height)});
        EXPECT_EQ(g_NewWindowWidth, c.expectedWidth) << c.width;
        EXPECT_EQ(g_NewWindowHeight, c.expectedHeight) << c.height;
        b_.Call("window_set_rectangle", {N(0), N(0), N(c.width), N(c.height)});
        EXPECT_EQ(g_NewWindowWidth, c.expectedWidth) << c.width;
        EXPECT_EQ(g_NewWindowHeight, c.expectedHeight) << c.height;
    }
    b_.Call("window_set_size", {N(0), N(0)});
    Run_Frame();
    EXPECT_NE(g_log.find("GraphicsResetM called with g_NewWindowWidth=1 g_NewWindowHeight=1"),
              std::string::npos)
        << g_log;
    EXPECT_EQ(b_.Real("window_get_width"), 1);
}

TEST_F(DisplayBuiltinsTest, MouseFollowsThePointerAndWarpsOnlyWithTheFocus) {
    b_.Call("window_set_position", {N(100), N(50)});
    XSync(Window_GetDisplay(), False);
    // The window's corner is at 100,50, so the screen position 130,75 is the window pixel 30,25
    // expected below.
    MovePointer(130, 75);
    EXPECT_EQ(b_.Real("display_mouse_get_x"), 130);
    EXPECT_EQ(b_.Real("display_mouse_get_y"), 75);
    // The display getters were read before this and so cannot rely on dispatched events. The
    // window getters are read after the pointer's movement has gone through the main loop's
    // dispatch.
    Pump();
    // Without a room every window getter gives the window pixel.
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"window_mouse_get_x", {}, 30},        {"window_mouse_get_y", {}, 25},
        {"window_views_mouse_get_x", {}, 30},  {"window_views_mouse_get_y", {}, 25},
        {"window_view_mouse_get_x", {0}, 30},  {"window_view_mouse_get_y", {0}, 25},
        {"window_view_mouse_get_x", {-3}, 30}, {"window_view_mouse_get_y", {99}, 25},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_EQ(b_.Real(c.name, std::move(args)), c.expected) << c.name;
    }

    // Another window holds the focus: the pointer stays.
    XSetInputFocus(other_, DefaultRootWindow(other_), RevertToNone, CurrentTime);
    XSync(other_, False);
    b_.Call("display_mouse_set", {N(10), N(20)});
    b_.Call("window_mouse_set", {N(10), N(20)});
    EXPECT_EQ(Pointer(), std::make_pair(130, 75));

    XSetInputFocus(other_, window_, RevertToParent, CurrentTime);
    // The server must have handled the focus change before the program's next request, which
    // travels over another connection.
    XSync(other_, False);
    b_.Call("display_mouse_set", {N(10), N(20)});
    EXPECT_EQ(Pointer(), std::make_pair(10, 20));
    // Window positions are offset by the window's corner: 7,9 becomes 107,59 on the screen.
    b_.Call("window_mouse_set", {N(7), N(9)});
    EXPECT_EQ(Pointer(), std::make_pair(107, 59));
    EXPECT_EQ(b_.Real("display_mouse_get_x"), 107);
}

// Before the window exists and after it is gone every call returns quietly, getters with 0.
TEST(DisplayBuiltinsWithoutWindow, CallsReturnQuietly) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::PrivateXServer server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
    Builtin_ClearTable();
    Graphics_RegisterFunctions();
    Builtins b;
    for (bool created : {false, true}) {
        SCOPED_TRACE(created ? "after the window is destroyed" : "before the window exists");
        // The second pass creates a window and destroys it again, so state left over from a real
        // window is covered as well as state that was not set up yet.
        if (created) {
            CreateDesktopWindow(kWidth, kHeight);
            Window_Destroy();
        }
        // Started after the window has been created and destroyed, so that output from those steps
        // does not count against the empty log expected below.
        StartLog();
        for (const char* name : {"display_get_width", "display_get_height", "display_mouse_get_x",
                                 "display_mouse_get_y", "window_get_x", "window_get_y", "window_get_width",
                                 "window_get_height", "window_get_fullscreen", "window_get_cursor"})
            EXPECT_EQ(b.Real(name), 0) << name;
        // These calls run after the getters, so the getters of the second pass also show that
        // nothing set in the first pass comes through.
        b.Call("window_set_fullscreen", {N(1)});
        b.Call("window_set_size", {N(300), N(200)});
        b.Call("window_set_rectangle", {N(1), N(2), N(300), N(200)});
        b.Call("window_set_position", {N(1), N(2)});
        b.Call("window_center");
        b.Call("window_mouse_set", {N(1), N(2)});
        b.Call("display_mouse_set", {N(1), N(2)});
        b.Call("window_set_cursor", {N(-3)});
        b.Call("display_reset", {N(0), N(1)});
        EXPECT_EQ(b.Real("window_get_fullscreen"), 0);
        // Without a window the requested 300 by 200 is dropped and not kept for a later frame.
        EXPECT_EQ(g_NewWindowWidth, -1);
        EXPECT_EQ(g_log, "") << "nothing reached a window";
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    }
    // No frame runs here, so a reset requested by display_reset would otherwise stay pending.
    DisplayResetCountdown = 0;
    Builtin_ClearTable();
}

}  // namespace
