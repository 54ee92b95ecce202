// A run recorded with -record under real XTest input and played back with -playback and no input:
// the fixture game's replay object logs its input events and, each step, the mouse, the keyboard
// string, a random draw and a checksum of the per-step input set; the two logs match step for step.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "core/buffer.h"
#include "core/memory_manager.h"
#include "input/io_state.h"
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
constexpr int32_t kReplayCreate = 16;
constexpr int32_t kReplayEvent = 17;
constexpr int32_t kReplayStep = 18;
constexpr int kReplaySteps = 150;
constexpr int32_t kReplayerCreate = 19;
constexpr int32_t kReplayerSystemEvent = 20;
constexpr int32_t kKeyRecorderCreate = 21;
constexpr int32_t kKeyRecorderStep = 22;

// Two replayer instances beside the replay object: both play "replay.rec" from their Create.
std::vector<uint8_t> ReplayerGame() {
    const pack::ObjectRecord replay = tessel_test::ObjectWith("oReplay", {{kEventStep, 0, kReplayStep}});
    const pack::ObjectRecord replayer = tessel_test::ObjectWith(
        "oReplayer", {{kEventCreate, 0, kReplayerCreate}, {kEventOther, 75, kReplayerSystemEvent}});
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "Replayer";
    return tessel_test::OneRoomGameOf({replay, replayer}, {0, 1, 1}, header);
}

// A compressed recording whose version word is not the one the runtime reads.
std::vector<uint8_t> WrongVersionRecording() {
    IBuffer b(128, kBufferKindGrow, 1);
    for (int32_t word : {20816, 0, 0}) b.Write(kBufferS32, RValue_Real(word));
    for (int i = 0; i < 19; ++i) b.Write(kBufferS32, RValue_Real(i == 18 ? 4 : 0));
    b.WriteString(nullptr);
    int32_t length = 0;
    uint8_t* packed = b.Compress(0, -1, &length);
    std::vector<uint8_t> out(packed, packed + length);
    MemoryManager::Free(packed);
    return out;
}

// The replay object (logging key events, and random draws each step) with a second object: the
// key recorder, or the replayer that plays its recording back.
std::vector<uint8_t> KeyGame(bool record) {
    const pack::ObjectRecord replay =
        tessel_test::ObjectWith("oReplay", {{kEventCreate, 0, kReplayCreate},
                                            {kEventStep, 0, kReplayStep},
                                            {kEventKeyboard, 'A', kReplayEvent},
                                            {kEventKeyPress, 'A', kReplayEvent},
                                            {kEventKeyRelease, 'A', kReplayEvent},
                                            {kEventKeyPress, 'B', kReplayEvent}});
    const pack::ObjectRecord second =
        record
            ? tessel_test::ObjectWith(
                  "oKeyRecorder", {{kEventCreate, 0, kKeyRecorderCreate}, {kEventStep, 0, kKeyRecorderStep}})
            : tessel_test::ObjectWith(
                  "oReplayer", {{kEventCreate, 0, kReplayerCreate}, {kEventOther, 75, kReplayerSystemEvent}});
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "Key Replay";
    return tessel_test::OneRoomGameOf({replay, second}, {0, 1}, header);
}

// The key events and random draws of steps before `steps`, one line each.
std::string KeysAndDraws(const std::string& log, int steps) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        int step = -1;
        if (line.rfind("replay: event ", 0) == 0) {
            const size_t at = line.rfind(" step ");
            step = std::stoi(line.substr(at + 6));
            if (step < steps) out += line + "\n";
        } else if (line.rfind("replay: step ", 0) == 0) {
            step = std::stoi(line.substr(13));
            const size_t at = line.find(" random ");
            if (step < steps) out += std::to_string(step) + line.substr(at, line.find(" set ") - at) + "\n";
        }
    }
    return out;
}

std::vector<uint8_t> ReplayGame() {
    std::vector<std::array<int32_t, 3>> handlers = {{kEventCreate, 0, kReplayCreate},
                                                    {kEventStep, 0, kReplayStep},
                                                    {kEventKeyboard, 'A', kReplayEvent},
                                                    {kEventKeyPress, 'A', kReplayEvent},
                                                    {kEventKeyRelease, 'A', kReplayEvent}};
    for (int32_t subtype : {50, 53, 56}) handlers.push_back({kEventMouse, subtype, kReplayEvent});
    handlers.push_back({kEventGesture, 64, kReplayEvent});
    pack::HeaderInfo header;
    header.major_version = 2;  // layer mode
    header.display_name = "Replay";
    return tessel_test::OneRoomGameOf({tessel_test::ObjectWith("oReplay", handlers)}, {0}, header);
}

// The replay object's lines, in order.
std::string ReplayLines(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("replay: ", 0) == 0) out += line + "\n";
    return out;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(Replay, PlaybackOfARawRecordingReproducesTheRunStepForStep) {
    tessel_test::PrivateXServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    tessel_test::XTestUser user;
    ASSERT_NE(user.display(), nullptr);

    GameProcess recorded(tessel_test::FixtureGamePath());
    recorded.WriteFile("game.unx", ReplayGame());
    const std::string frames = recorded.Dir() + "/frames.raw";
    recorded.Start({"-record", frames});
    ASSERT_TRUE(recorded.WaitForLog("replay: step 1 ")) << recorded.Output();
    const unsigned long window = recorded.FindWindow("Replay");
    ASSERT_NE(window, 0u) << recorded.Output();
    auto move = [&](int x, int y) { user.MovePointer(window, x, y); };
    auto key = [&](KeySym sym, bool down) { user.Key(sym, down); };
    auto button = [&](bool down) { user.Button(down); };
    move(40, 30);
    Sleep(100);
    key(XK_a, true);
    Sleep(150);
    key(XK_a, false);
    key(XK_b, true);
    key(XK_b, false);
    move(70, 50);
    Sleep(50);
    button(true);
    Sleep(30);
    button(false);
    Sleep(50);
    move(90, 60);
    EXPECT_EQ(recorded.Wait(30000), 0) << recorded.Output() << recorded.Log();
    const std::string first = ReplayLines(recorded.Log());

    // The recording: one whole record per step.
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(frames);
    ASSERT_EQ(bytes.size() % kRawFrameRecordSize, 0u);
    EXPECT_GE(bytes.size() / kRawFrameRecordSize, static_cast<size_t>(kReplaySteps));
    // The input reached the run: the events fired and the string was typed.
    EXPECT_NE(first.find("replay: event 9 65 "), std::string::npos) << first;
    EXPECT_NE(first.find("replay: event 10 65 "), std::string::npos) << first;
    EXPECT_NE(first.find("replay: event 6 53 "), std::string::npos) << first;
    EXPECT_NE(first.find("replay: event 13 64 "), std::string::npos) << first;
    EXPECT_NE(first.find("string \"ab\""), std::string::npos) << first;
    EXPECT_NE(first.find("mouse 70 50 "), std::string::npos) << first;

    GameProcess played(tessel_test::FixtureGamePath());
    played.WriteFile("game.unx", ReplayGame());
    played.WriteFile("frames.raw", bytes);
    played.Start({"-playback", played.Dir() + "/frames.raw", "-record", played.Dir() + "/again.raw"});
    EXPECT_EQ(played.Wait(30000), 0) << played.Output() << played.Log();
    EXPECT_EQ(ReplayLines(played.Log()), first);
    EXPECT_NE(access((played.Dir() + "/again.raw").c_str(), F_OK), 0) << "playback wins over -record";
}

// The recorder of a running game: 100 steps of key presses recorded with flags 4 and saved, then
// played back in a second run with no input: the same key events in the same steps, the same
// random numbers, and the stopped event in the step after the last frame.
class KeyReplay : public tessel_test::SaveAreaTest {};

TEST_F(KeyReplay, ARecordingOfTheKeyboardReplaysItsEventsAndRandomNumbers) {
    tessel_test::PrivateXServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    tessel_test::XTestUser user;
    ASSERT_NE(user.display(), nullptr);
    GameProcess recorded(tessel_test::FixtureGamePath());
    recorded.WriteFile("game.unx", KeyGame(true));
    recorded.Start({});
    ASSERT_TRUE(recorded.WaitForLog("replay: step 1 ")) << recorded.Output();
    ASSERT_NE(recorded.FindWindow("Key Replay"), 0u) << recorded.Output();
    auto key = [&](KeySym sym, bool down) { user.Key(sym, down); };
    for (int i = 0; i < 3; ++i) {
        key(XK_a, true);
        Sleep(120);
        key(XK_a, false);
        key(XK_b, true);
        key(XK_b, false);
        Sleep(80);
    }
    EXPECT_EQ(recorded.Wait(30000), 0) << recorded.Output() << recorded.Log();
    const std::string first = KeysAndDraws(recorded.Log(), 100);
    ASSERT_NE(first.find("replay: event 9 65 "), std::string::npos) << recorded.Log();
    ASSERT_NE(first.find("replay: event 9 66 "), std::string::npos) << recorded.Log();

    GameProcess played(tessel_test::FixtureGamePath());
    played.WriteFile("game.unx", KeyGame(false));
    played.Start({});
    EXPECT_EQ(played.Wait(30000), 0) << played.Output() << played.Log();
    EXPECT_EQ(KeysAndDraws(played.Log(), 100), first);
    EXPECT_NE(played.Log().find("Found input playback of 100 frames "), std::string::npos) << played.Log();
    EXPECT_NE(played.Log().find("replay: system event 100002 type ReplayPlaybackStopped step 100"),
              std::string::npos)
        << played.Log();
}

// A recording that fails to load still plays: it ends at once, and the stopped event reaches the
// system asynchronous event of every instance that has one.
TEST(Replay, APlaybackThatEndsReachesEveryInstanceAsASystemEvent) {
    tessel_test::PrivateXServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", ReplayerGame());
    game.WriteFile("assets/replay.rec", WrongVersionRecording());
    game.Start({});
    EXPECT_EQ(game.Wait(30000), 0) << game.Output() << game.Log();
    const std::string log = game.Log();
    EXPECT_NE(log.find("Version mismatch in input playback 20816 to 20817 "), std::string::npos) << log;
    EXPECT_NE(log.find("Input already playing back"), std::string::npos)
        << "the second instance's Play" << log;
    EXPECT_NE(log.find("Ending playback as we have reached the end of the buffer 0"), std::string::npos)
        << log;
    for (const char* id : {"100002", "100003"})
        EXPECT_NE(log.find(std::string("replay: system event ") + id + " type ReplayPlaybackStopped"),
                  std::string::npos)
            << log;
}

}  // namespace
