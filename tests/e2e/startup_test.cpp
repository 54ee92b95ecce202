// The real game program started as a process on game files made by the writer. The game file is
// the "game.unx" beside the program (the default "-game" of the command line decides the first
// pass), so each test runs a copy of the program in a folder of its own.
#include <gtest/gtest.h>

#include "support/game_process.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

class Startup : public tessel_test::GameFileTest {};

TEST_F(Startup, ReadsEveryChunkOfAPackedFile) {
    AddChunk("ABCD", [](pack::ChunkBuilder& c) { c.Zeros(3145728); });
    Header().display_name = "Chunk Test";
    GameProcess game;
    game.WriteFile("game.unx", BuildGameFile());
    game.Start({});
    ASSERT_TRUE(game.WaitForLog("Run_Start\n")) << game.Output();
    unsigned long window = game.FindWindow("Chunk Test");
    ASSERT_NE(window, 0u) << game.Log();
    game.SendDelete(window);
    EXPECT_EQ(game.Wait(), 0) << game.Output();
    std::string log = game.Log();
    EXPECT_NE(log.find("IFF wad found\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Process Chunk: GEN8"), std::string::npos) << log;
    EXPECT_NE(log.find("Process Chunk: ABCD   3145728  (3.00MB)\n"), std::string::npos) << log;
}

TEST_F(Startup, MissingGameFileExitsWithOne) {
    GameProcess game;
    game.Start({});
    EXPECT_EQ(game.Wait(), 1);
    EXPECT_NE(game.Output().find("Unable to find game!!: game.unx"), std::string::npos) << game.Output();
}

TEST_F(Startup, DamagedGameFileIsRefused) {
    std::vector<uint8_t> bytes = BuildGameFile();
    bytes[12] = 0xff;  // the header chunk's length now runs past the end
    bytes[13] = 0xff;
    GameProcess game;
    game.WriteFile("game.unx", bytes);
    game.Start({});
    EXPECT_EQ(game.Wait(), 1);
    EXPECT_NE(game.Output().find("GEN8: length"), std::string::npos) << game.Output();
}

TEST(Display, XServerIsPresentForTheSuites) {
    TESSEL_REQUIRE_DISPLAY();
}

}  // namespace
