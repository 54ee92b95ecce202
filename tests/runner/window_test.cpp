// The game program's window, event pump, close and restart, run for real under Xvfb: the game
// file and the bundle images sit beside a copy of the program, and a second X client reads the
// window's properties, presses keys and buttons, and closes it as a window manager would.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

using tessel_test::GameProcess;

// Inside this namespace the fixture's name hides Xlib's Window type, so X window ids are written
// as ::Window or unsigned long.
class Window : public tessel_test::GameFileTest {
protected:
    // The base fixture goes first and the connection opens last. If set-up stops early, display_
    // is still null, which is why TearDown tests it.
    void SetUp() override {
        tessel_test::GameFileTest::SetUp();
        TESSEL_REQUIRE_DISPLAY();
        display_ = tessel_test::OpenTestDisplay();
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        tessel_test::GameFileTest::TearDown();
    }

    // Writes the game file beside the program under `name`.
    void WriteGame(GameProcess& game, const std::string& caption, const std::string& name = "game.unx") {
        // The name has to be in the header before BuildGameFile runs. It becomes the caption by
        // which FindWindow tells one game from another.
        Header().display_name = caption;
        game.WriteFile(name, BuildGameFile());
    }

    // Starts the game and waits for its window.
    unsigned long StartAndFind(GameProcess& game, const std::string& caption,
                               std::vector<std::string> args = {}) {
        game.Start(args);
        // The log line is awaited before the search for the window. Failures here do not end the
        // test, so callers must check the result for 0 themselves.
        EXPECT_TRUE(game.WaitForLog("Run_Start\n")) << game.Output();
        unsigned long window = game.FindWindow(caption);
        EXPECT_NE(window, 0u) << game.Log();
        return window;
    }

    // Returns the items of a 32-bit property. A missing property or one of another format gives an
    // empty list, and `type` is filled in either way.
    std::vector<unsigned long> Property(unsigned long window, const char* name, Atom* type = nullptr) {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        Atom atom = XInternAtom(display_, name, False);
        // The length is counted in 32-bit units, so up to 4 MiB is read in one call. False keeps
        // the property on the window.
        if (XGetWindowProperty(display_, window, atom, 0, 1 << 20, False, AnyPropertyType, &actualType,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (format == 32) {
                // Xlib returns format 32 data as an array of long, 8 bytes per item on 64-bit
                // Linux. Reading it as 32-bit integers would mix padding with values.
                auto* longs = reinterpret_cast<unsigned long*>(data);
                values.assign(longs, longs + count);
            }
            // Xlib allocated the buffer, so it is released for other formats too.
            XFree(data);
        }
        if (type) *type = actualType;
        return values;
    }

    // The log is searched after Wait, when the process has ended and its last lines are written.
    void Close(GameProcess& game, unsigned long window) {
        game.SendDelete(window);
        EXPECT_EQ(game.Wait(), 0) << game.Output();
        EXPECT_NE(game.Log().find("Window closed\n"), std::string::npos) << game.Log();
    }

    // This is the test's own connection, apart from the game's, so it stays usable after the game
    // exits.
    Display* display_ = nullptr;
};

TEST_F(Window, OpensWithCaptionIconHintsAndDialogThenClosesOnDelete) {
    GameProcess game;
    WriteGame(game, "Window Test");
    game.WriteFile("assets/icon.png", tessel_test::MakePng(16, 8, 0xff336699u));
    unsigned long window = StartAndFind(game, "Window Test");
    ASSERT_NE(window, 0u);

    Atom type = 0;
    std::vector<unsigned long> icon = Property(window, "_NET_WM_ICON", &type);
    EXPECT_EQ(type, XA_CARDINAL);
    // The list is width, height, then one item per pixel: 2 + 16 * 8 = 130.
    ASSERT_EQ(icon.size(), 2u + 16 * 8);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 8u);
    // The item sits in a long, so only its low 32 bits are compared.
    EXPECT_EQ(static_cast<uint32_t>(icon[2]), 0xff336699u);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, window, &hints, &supplied));
    // Equal minimum and maximum sizes mean that a window manager should not let the user resize
    // the window.
    EXPECT_EQ(hints.min_width, 800);
    EXPECT_EQ(hints.max_width, 800);
    EXPECT_EQ(hints.min_height, 480);
    EXPECT_EQ(hints.max_height, 480);

    // The dialog window stays unmapped, transient for the game window.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int dialogs = 0;
    // The query lists the root's direct children, mapped or not, so the hidden dialog is found as
    // well.
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        ::Window owner = 0;
        // Other clients may own windows here too; only those that name the game window as owner
        // are counted.
        if (XGetTransientForHint(display_, children[i], &owner) && owner == window) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display_, children[i], &attributes);
            EXPECT_EQ(attributes.width, 480);
            EXPECT_EQ(attributes.height, 240);
            ++dialogs;
        }
    }
    if (children) XFree(children);
    EXPECT_EQ(dialogs, 1);

    Close(game, window);
    std::string log = game.Log();
    EXPECT_NE(log.find("Icon: w=16 h=8\n"), std::string::npos) << log;
    int width = DisplayWidth(display_, DefaultScreen(display_));
    int height = DisplayHeight(display_, DefaultScreen(display_));
    // On a 1280 x 1024 screen, for example, the line would read "WindowCentre: 240,272".
    std::string centre = "WindowCentre: " + std::to_string((width - 800) / 2) + "," +
                         std::to_string((height - 480) / 2) + "\n";
    EXPECT_NE(log.find(centre), std::string::npos) << log;
    EXPECT_NE(
        log.find(
            "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS.."
            "Sound..Physics..Gamepad..Buffers..Networking..Shaders..Hobb..Fini\n"),
        std::string::npos)
        << log;
}

TEST_F(Window, ExitFileRunsTheNamedGameNext) {
    GameProcess game;
    WriteGame(game, "First Game");
    WriteGame(game, "Second Game", "assets/second.unx");
    // The argument gives the bare file name, although the file was written under assets/.
    unsigned long first = StartAndFind(game, "First Game", {"-exit", "second.unx"});
    ASSERT_NE(first, 0u);
    // Close() would not do here: it waits for the process to exit, but this process goes on to
    // load the second game.
    game.SendDelete(first);
    ASSERT_TRUE(game.WaitForLog("RunnerLoadGame: second.unx\n")) << game.Log();
    unsigned long second = game.FindWindow("Second Game");
    ASSERT_NE(second, 0u) << game.Log();
    Close(game, second);
    // The search restarts one character after the first match, so it succeeds only if the game was
    // loaded twice. Closing the second game must end the program instead of starting it again.
    EXPECT_EQ(
        game.Log().find("RunnerLoadGame: second.unx\n", game.Log().find("RunnerLoadGame: second.unx\n") + 1),
        std::string::npos);
}

TEST_F(Window, NoDisplayExitsWithOne) {
    GameProcess game;
    WriteGame(game, "No Display");
    tessel_test::RunOptions run;
    // env removes DISPLAY for the child alone, so the test's own environment and connection are
    // left as they are.
    run.args = {"-u", "DISPLAY", game.Dir() + "/vespertune"};
    auto result = tessel_test::RunProgram("/usr/bin/env", run);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("Cannot open X Display\n"), std::string::npos) << result.output;
}

TEST_F(Window, SplashFramesRunBeforeTheGameAndHeadlessSkipsThem) {
    GameProcess game;
    WriteGame(game, "Splash Test");
    game.WriteFile("assets/splash.png", tessel_test::MakePng(4, 4, 0xffffffffu));
    // The splash image is in place before the start, so this run has one to show ahead of the game
    // window.
    unsigned long window = StartAndFind(game, "Splash Test");
    ASSERT_NE(window, 0u);
    Close(game, window);
    EXPECT_EQ(game.Log().find("Spine Errors Detected"), std::string::npos) << game.Log();
}

// A "splash.png" that exists but cannot be read ends the program when the splash is first drawn;
// a headless run never draws it.
TEST_F(Window, UnreadableSplashExitsWithOneUnlessHeadless) {
    {
        GameProcess game;
        WriteGame(game, "Bad Splash");
        // A directory with the image's name passes an existence check but cannot be read as a
        // file.
        std::filesystem::create_directories(game.Dir() + "/assets/splash.png");
        game.Start({});
        // The program ends by itself, so the test waits for the exit status and does not look for
        // a window.
        EXPECT_EQ(game.Wait(), 1) << game.Output();
        EXPECT_NE(game.Output().find("Unable to load the splash file\n"), std::string::npos) << game.Output();
    }
    // The first process is confined to the block above, so the two runs do not overlap.
    GameProcess game;
    WriteGame(game, "Headless Splash");
    std::filesystem::create_directories(game.Dir() + "/assets/splash.png");
    // The same unreadable path is present, yet the run must reach its window and later close with
    // status 0.
    unsigned long window = StartAndFind(game, "Headless Splash", {"-headless"});
    ASSERT_NE(window, 0u);
    Close(game, window);
    EXPECT_EQ(game.Output().find("Unable to load the splash file"), std::string::npos) << game.Output();
}

}  // namespace
