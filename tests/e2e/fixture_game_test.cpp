// The fixture game (tests/fixture_game) started as a real process under Xvfb: a game file of one
// object and two rooms, whose handlers are the fixture's compiled functions, runs through the
// creation order, a room change and game_end, and the program exits on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

// Entries of the fixture's compiled table.
enum Code : int32_t {
    kPreCreate,
    kCreate,
    kCreationCode,
    kGameStart,
    kRoomCreationCode,
    kRoomStart,
    kStep,
    kGameEnd,
    kBuiltinStep,
    kSaverCreate,
    kSaverStep,
};

class FixtureGame : public tessel_test::SaveAreaTest {
protected:
    // One object with the given handlers ({type, subtype, code}) and one room of one instance.
    static std::vector<uint8_t> OneInstanceGame(const std::vector<std::array<int32_t, 3>>& handlers,
                                                uint32_t game_id = 0) {
        pack::HeaderInfo header;
        header.display_name = "Fixture Game";
        header.game_id = game_id;
        return tessel_test::OneRoomGame(handlers, header);
    }

    std::vector<uint8_t> Game(bool debugger_disabled = true) {
        pack::ObjectRecord object;
        object.name = "oFixture";
        object.events.resize(kEventTypeCount);
        object.events[kEventPreCreate].push_back({0, {kPreCreate}});
        object.events[kEventCreate].push_back({0, {kCreate}});
        object.events[kEventStep].push_back({0, {kStep}});
        object.events[kEventOther].push_back({2, {kGameStart}});
        object.events[kEventOther].push_back({3, {kGameEnd}});
        object.events[kEventOther].push_back({4, {kRoomStart}});

        pack::RoomRecord first;
        first.name = "rFirst";
        first.speed = 60;
        first.creation_code = kRoomCreationCode;
        pack::RoomInstanceEntry a;
        a.object = 0;
        a.id = 100001;
        a.creation_code = kCreationCode;
        pack::RoomInstanceEntry b;
        b.object = 0;
        b.id = 100002;
        first.instances = {a, b};
        pack::RoomRecord second;
        second.name = "rSecond";
        second.speed = 60;
        pack::RoomInstanceEntry c;
        c.object = 0;
        c.id = 100003;
        second.instances = {c};

        pack::HeaderInfo header;
        header.display_name = "Fixture Game";
        header.debugger_disabled = debugger_disabled;
        header.last_instance_id = 100003;
        header.room_order = {0, 1};
        pack::GameDataWriter writer;
        pack::WriteHeaderChunk(writer, header);
        pack::WriteObjectChunk(writer, {object}, header.bytecode_version);
        pack::WriteRoomChunk(writer, {first, second}, header.bytecode_version);
        return writer.Build();
    }

    // The fixture's own lines of the log, without their prefix.
    static std::vector<std::string> FixtureLines(const std::string& log) {
        std::vector<std::string> lines;
        std::istringstream in(log);
        const std::string prefix = "fixture: ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }
};

// The tenth Step event comes from the second instance in the fifth step of the first room; twenty
// more run in the second room. The steps cut short by the room change and by game_end are not
// completed, so the step counter stands at 5 + 20 - 2.
TEST_F(FixtureGame, RunsTheCreationOrderARoomChangeAndEndsAtGameEnd) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", Game());
    game.Start({});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    EXPECT_EQ(FixtureLines(game.Log()),
              (std::vector<std::string>{"Pre-Create 100001", "Create 100001", "creation code 100001",
                                        "Pre-Create 100002", "Create 100002", "Game Start 100001",
                                        "Game Start 100002", "room creation code 0", "Room Start 100001",
                                        "Room Start 100002", "room_goto_next 100002", "Pre-Create 100003",
                                        "Create 100003", "Room Start 100003", "game_end 100003",
                                        "Game End 100003 after 30 Step events, step counter 23"}))
        << game.Log();
}

// A compiled Step event calls the game family through the ids its name records were linked to.
TEST_F(FixtureGame, AStepEventCallsGameBuiltinsAndGameEndEndsTheFrame) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", OneInstanceGame({{kEventStep, 0, kBuiltinStep}}));
    game.Start({});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    EXPECT_EQ(FixtureLines(game.Log()),
              (std::vector<std::string>{"step 0", "made 100002, found 100001, line -4"}))
        << game.Log();
    EXPECT_NE(game.Log().find("###game_end###3"), std::string::npos) << game.Log();
}

// What a player relies on: a game saved by one run is what the next run loads, and a save that
// another game wrote into the same save area is refused.
TEST_F(FixtureGame, AGameSavedInOneProcessLoadsInTheNextOfTheSameGameOnly) {
    TESSEL_REQUIRE_DISPLAY();
    const std::vector<std::array<int32_t, 3>> handlers = {{kEventCreate, 0, kSaverCreate},
                                                          {kEventStep, 0, kSaverStep}};
    struct Case {
        uint32_t loaderId;
        std::vector<std::string> lines;
        const char* warning;
    } cases[] = {
        {4242, {"game_load 1", "loaded 100001 at 123, 45, alarm 17, lives 3"}, nullptr},
        {5555,
         {"game_load 1", "loaded 100001 at 0, 0, alarm -1, lives 0"},
         "WARNING: Game load failed, saved by another game (game id 4242, this game 5555)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaderId);
        {
            GameProcess saver(tessel_test::FixtureGamePath());
            saver.WriteFile("game.unx", OneInstanceGame(handlers, 4242));
            saver.Start({});
            EXPECT_EQ(saver.Wait(20000), 0) << saver.Output() << saver.Log();
            EXPECT_EQ(FixtureLines(saver.Log()), std::vector<std::string>{"game_save 1"}) << saver.Log();
        }
        GameProcess loader(tessel_test::FixtureGamePath());
        loader.WriteFile("game.unx", OneInstanceGame(handlers, c.loaderId));
        loader.Start({"-fixture-load"});
        EXPECT_EQ(loader.Wait(20000), 0) << loader.Output() << loader.Log();
        EXPECT_EQ(FixtureLines(loader.Log()), c.lines) << loader.Log();
        const std::string log = loader.Log();
        EXPECT_NE(log.find(c.warning ? c.warning : "loaded 100001"), std::string::npos) << log;
        if (!c.warning) {
            EXPECT_EQ(log.find("Game load failed"), std::string::npos) << log;
        }
    }
}

// "-profiledump" with a bare file name and no interval: one report in the save area at shutdown,
// one row per marker, the slowest first.
TEST_F(FixtureGame, AProfileDumpRunWritesTheReportIntoTheSaveAreaAtShutdown) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", Game(false));
    game.Start({"-profiledump", "Profile.txt", "0"});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    const std::string path = SaveArea("Fixture Game") + "/profile.txt";
    EXPECT_NE(game.Log().find("Dumping profile data to " + path + "\n"), std::string::npos) << game.Log();
    std::vector<std::string> lines;
    std::istringstream in(tessel_test::ReadFileText(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GT(lines.size(), 8u) << game.Log();
    const std::string first = "game.unx (Linux)";
    EXPECT_TRUE(lines[0].size() >= first.size() &&
                lines[0].compare(lines[0].size() - first.size(), first.size(), first) == 0)
        << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("Frame Count:                   ", 0), 0u) << lines[2];
    EXPECT_GE(std::stoi(lines[2].substr(31)), 20) << lines[2];
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7],
              "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME");
    std::vector<std::string> names;
    double last = 1e30;
    for (size_t i = 8; i < lines.size(); ++i) {
        std::istringstream row(lines[i]);
        std::string name;
        double per_frame = 0;
        row >> name >> per_frame;
        EXPECT_LE(per_frame, last) << lines[i];
        last = per_frame;
        names.push_back(name);
    }
    for (const char* expected :
         {"[RoomSpeedSync]", "[DoAStep]", "[Start_Frame]", "[End_Frame]", "[HandleStep]", "[HandleCollision]",
          "[UpdateActiveLists]", "[DrawRoom]", "[DrawTheRoom]"})
        EXPECT_EQ(std::count(names.begin(), names.end(), expected), 1) << expected;
}

}  // namespace
