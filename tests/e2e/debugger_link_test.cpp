// The runtime started with "-debugger" under Xvfb, driven by the tests' own debugger over TCP on
// 127.0.0.1: it connects, asks for the status, pauses, asks for the state and the pixels of the
// surfaces, resumes, quits and disconnects; the game then kills its debug server and plays on to
// its own end.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "pack/chunk_writers.h"
#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"
#include "vm/debug_commands.h"
#include "vm/debugger_client.h"

namespace {

using tessel_test::GameProcess;
using vm_test::DebuggerClient;
using vm_test::Reply;
using vm_test::Words;

// The fixture's replay Step: ends the game after 150 steps that the run was not paused for.
constexpr int32_t kReplayStep = 18;

class DebuggerLink : public tessel_test::SaveAreaTest {};

TEST_F(DebuggerLink, ADebuggerDrivesTheRunningGameAndLetsItEnd) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    pack::HeaderInfo header;
    header.display_name = "Debugged Game";
    header.debugger_disabled = false;
    game.WriteFile("game.unx", tessel_test::OneRoomGame({{kEventStep, 0, kReplayStep}}, header));
    setenv("TESSEL_DEBUGGER_PORT", "0", 1);
    game.Start({"-debugger"});
    unsetenv("TESSEL_DEBUGGER_PORT");
    ASSERT_TRUE(game.WaitForLog("[DbgServer]")) << game.Log();
    const std::string log = game.Log();
    const int port = std::stoi(log.substr(log.find("[DbgServer]") + 11));

    DebuggerClient client([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    ASSERT_TRUE(client.ConnectAndHandshake(port)) << game.Log();
    ASSERT_TRUE(game.WaitForLog("Debugger connected\n")) << game.Log();

    Reply status = client.Ask(kDebugCmdStatus, Words().U32(77).S32(0));
    EXPECT_EQ(status.U32(), kDebugCmdStatus);
    EXPECT_EQ(status.U32(), 0u) << "running";
    EXPECT_EQ(status.U32(), 77u);

    client.Send(kDebugCmdPause);
    Reply state = client.Ask(kDebugCmdState, Words().U32(0));
    EXPECT_EQ(state.U32(), kDebugCmdState);
    EXPECT_EQ(state.U32(), 1u) << "paused";

    // The first few surface ids: the application surface is among them.
    Words ask;
    ask.S32(4);
    for (uint32_t id = 0; id < 4; ++id) ask.U32(id).U32(0);
    Reply pixels = client.Ask(kDebugCmdPixels, ask);
    EXPECT_EQ(pixels.U32(), kDebugCmdPixels);
    ASSERT_EQ(pixels.U32(), 4u);
    int read = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t texture = pixels.S32();
        if (texture == -1) continue;
        EXPECT_EQ(pixels.S32(), i) << "the surface's id";
        const uint32_t w = pixels.U32(), h = pixels.U32(), bytes = pixels.U32();
        EXPECT_GT(w, 0u);
        EXPECT_EQ(uint64_t{bytes}, uint64_t{w} * h * 4);
        ASSERT_LE(bytes, pixels.Left());
        pixels.at += bytes;
        ++read;
    }
    EXPECT_GE(read, 1) << "the application surface";
    EXPECT_EQ(pixels.Left(), 0u);

    client.Send(kDebugCmdResume);
    client.Send(kDebugCmdQuit);
    ASSERT_TRUE(game.WaitForLog("Got Debugger quit command\n")) << game.Log();
    client.Close();
    EXPECT_TRUE(game.WaitForLog("Killing debug server\n")) << game.Log();
    EXPECT_EQ(game.Wait(30000), 0) << game.Output() << game.Log();
}

}  // namespace
