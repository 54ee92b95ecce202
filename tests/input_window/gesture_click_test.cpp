// A title screen driven by the global tap alone: the fixture game in layer mode, one object with
// Gesture 64 (global tap) and 66 (global drag start), real clicks through its window by XTest.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/x_display.h"
#include "support/xtest_user.h"

namespace {

using tessel_test::GameProcess;

// Entries of the fixture's compiled table (tests/fixture_game/fixture_game.cpp).
constexpr int32_t kCreate = 1;
constexpr int32_t kGestureEvent = 13;

std::vector<uint8_t> TitleGame() {
    pack::HeaderInfo header;
    header.major_version = 2;  // layer mode
    header.display_name = "Title Click";
    return tessel_test::OneRoomGame(
        {{kEventCreate, 0, kCreate}, {kEventGesture, 64, kGestureEvent}, {kEventGesture, 66, kGestureEvent}},
        header);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(GestureClick, ALeftClickIsOneGlobalTapAndAHoldIsADrag) {
    tessel_test::PrivateXServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    tessel_test::XTestUser user;
    ASSERT_NE(user.display(), nullptr);
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", TitleGame());
    game.Start({});
    ASSERT_TRUE(game.WaitForLog("fixture: Create 100001")) << game.Output();
    const unsigned long window = game.FindWindow("Title Click");
    ASSERT_NE(window, 0u) << game.Output();

    user.MovePointer(window, 60, 40);
    Sleep(200);
    auto click = [&](int held_ms) {
        user.Button(true);
        Sleep(held_ms);
        user.Button(false);
    };

    // Held for about two steps: one tap, and no drag.
    click(40);
    EXPECT_TRUE(game.WaitForLog("fixture: gesture 64 100001 tapcount 1")) << game.Log();
    Sleep(400);
    EXPECT_EQ(Count(game.Log(), "fixture: gesture 64 "), 1u) << game.Log();
    EXPECT_EQ(Count(game.Log(), "fixture: gesture 66 "), 0u) << game.Log();

    // Held for a second: a drag, and no tap.
    click(1000);
    EXPECT_TRUE(game.WaitForLog("fixture: gesture 66 100001 tapcount -1")) << game.Log();
    Sleep(400);
    EXPECT_EQ(Count(game.Log(), "fixture: gesture 64 "), 1u) << game.Log();
    EXPECT_EQ(Count(game.Log(), "fixture: gesture 66 "), 1u) << game.Log();

    game.SendDelete(window);
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
}

}  // namespace
