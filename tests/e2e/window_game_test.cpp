// A game's window handling end to end: the fixture game sets its window to 1024 x 896 when its
// object is created and toggles fullscreen on F4, as Vespertune's controller does. It runs on an
// X server of the test's own, where a second client acts as the window manager, reads the window's
// size with xwininfo and sends the keys.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"
#include "support/waiting.h"
#include "support/x_display.h"

namespace {

using tessel_test::GameProcess;

// Entries of the fixture's compiled table.
constexpr int32_t kWindowCreate = 14;
constexpr int32_t kWindowToggleFullscreen = 15;
constexpr int32_t kVirtualKeyF4 = 115;

int g_refused = 0;
int Refused(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) ++g_refused;
    return 0;
}

// What `xwininfo` reports for a window: "Width" and "Height".
std::pair<int, int> XwininfoSize(unsigned long window) {
    const std::string command = "xwininfo -id " + std::to_string(window);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, -1};
    int width = -1, height = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::sscanf(line, "  Width: %d", &width);
        std::sscanf(line, "  Height: %d", &height);
    }
    pclose(pipe);
    return {width, height};
}

class WindowGame : public tessel_test::SaveAreaTest {
protected:
    void TearDown() override {
        if (wm_) XCloseDisplay(wm_);
        tessel_test::SaveAreaTest::TearDown();
    }

    // Becomes the window manager: serves what is asked and keeps the game window's state requests.
    bool BecomeWindowManager() {
        g_refused = 0;
        XSetErrorHandler(Refused);
        XSelectInput(wm_, DefaultRootWindow(wm_), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(wm_, False);
        return g_refused == 0;
    }

    void Serve() {
        const Atom state = XInternAtom(wm_, "_NET_WM_STATE", False);
        while (XPending(wm_)) {
            XEvent event;
            XNextEvent(wm_, &event);
            if (event.type == MapRequest) {
                XMapWindow(wm_, event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& r = event.xconfigurerequest;
                XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                XConfigureWindow(wm_, r.window, static_cast<unsigned>(r.value_mask), &changes);
            } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                       event.xclient.window == window_) {
                requests_.push_back(event.xclient.data.l[0]);
            }
        }
        XSync(wm_, False);
    }

    // The state requests the manager has received once `count` are in.
    std::vector<long> Requests(size_t count) {
        EXPECT_TRUE(tessel_test::WaitUntil([&] {
            Serve();
            return requests_.size() >= count;
        }));
        return requests_;
    }

    // F4 pressed and released, sent to the game window.
    void PressF4() {
        const KeyCode code = XKeysymToKeycode(wm_, XK_F4);
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = wm_;
            event.xkey.window = window_;
            event.xkey.root = DefaultRootWindow(wm_);
            event.xkey.keycode = code;
            event.xkey.same_screen = True;
            // Apart in time, so neither press looks like a key's auto-repeat.
            event.xkey.time = time_ += 500;
            XSendEvent(wm_, window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XSync(wm_, False);
    }

    // Outlives the connection, which TearDown closes.
    tessel_test::PrivateXServer server_;
    Display* wm_ = nullptr;
    unsigned long window_ = 0;
    Time time_ = 1000;
    std::vector<long> requests_;
};

TEST_F(WindowGame, OpensAt1024By896AndF4TogglesFullscreen) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
    pack::HeaderInfo header;
    header.display_name = "Window Game";
    header.window_width = 640;
    header.window_height = 480;
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx",
                   tessel_test::OneRoomGame({{kEventCreate, 0, kWindowCreate},
                                             {kEventKeyPress, kVirtualKeyF4, kWindowToggleFullscreen}},
                                            header));
    game.Start({});
    window_ = game.FindWindow("Window Game");
    ASSERT_NE(window_, 0u) << game.Output() << game.Log();
    wm_ = tessel_test::OpenTestDisplay();
    ASSERT_NE(wm_, nullptr);
    ASSERT_TRUE(BecomeWindowManager());

    std::pair<int, int> size;
    EXPECT_TRUE(tessel_test::WaitUntil([&] {
        Serve();
        size = XwininfoSize(window_);
        return size == std::make_pair(1024, 896);
    })) << size.first
        << " x " << size.second << "\n"
        << game.Log();
    EXPECT_TRUE(game.WaitForLog("GraphicsResetM called with g_NewWindowWidth=1024 g_NewWindowHeight=896"))
        << game.Log();

    PressF4();
    EXPECT_TRUE(game.WaitForLog("Set Fullscreen 1\n")) << game.Log();
    EXPECT_EQ(Requests(1), std::vector<long>{1}) << "the request adds the fullscreen state";

    // The second press reads the fullscreen flag back, so it leaves fullscreen.
    PressF4();
    EXPECT_TRUE(game.WaitForLog("Set Fullscreen 0\n")) << game.Log();
    EXPECT_EQ(Requests(2), (std::vector<long>{1, 0})) << "the second removes it";

    game.SendDelete(window_);
    EXPECT_EQ(game.Wait(), 0) << game.Output() << game.Log();
}

}  // namespace
