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

// "-exit" runs a second game when the first ends; each pass finds its file where the first pass
// would, whichever game ran before it.
// Captions are the test's own: the suites run side by side on one display.
class Restart : public tessel_test::GameFileTest {
protected:
    std::vector<uint8_t> GameNamed(const std::string& name) {
        Header().display_name = name;
        return BuildGameFile();
    }
    // Closes the window of the running pass once it shows.
    static void Close(GameProcess& game, const std::string& caption) {
        const unsigned long window = game.FindWindow(caption, 10000);
        ASSERT_NE(window, 0u) << caption << "\n" << game.Output();
        game.SendDelete(window);
    }
};

TEST_F(Restart, TheNextGameIsFoundInTheBundleOrBesideTheProgram) {
    TESSEL_REQUIRE_DISPLAY();
    for (const std::string folder : {"assets/", ""}) {
        SCOPED_TRACE(folder.empty() ? "beside the program" : folder);
        GameProcess game;
        game.WriteFile(folder + "game.unx", GameNamed("Layout First " + folder));
        game.WriteFile(folder + "second.unx", GameNamed("Layout Second " + folder));
        game.Start({"-exit", "second.unx"});
        Close(game, "Layout First " + folder);
        Close(game, "Layout Second " + folder);
        EXPECT_EQ(game.Wait(), 0) << game.Output();
        const std::string log = game.Log();
        EXPECT_NE(log.find("RunnerLoadGame() - " + folder + "second.unx\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("FAILED to load File"), std::string::npos) << log;
    }
}

// The first pass's message box went with its window: the next pass's failure reaches the console.
TEST_F(Restart, ALaterPassThatFindsNoGameSaysSoAndExitsWithOne) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game;
    game.WriteFile("game.unx", GameNamed("Missing First"));
    game.Start({"-exit", "missing.unx"});
    Close(game, "Missing First");
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    EXPECT_NE(game.Output().find("ShowMessage: Unable to find game!!: missing.unx\n"), std::string::npos)
        << game.Output();
}

// A later pass that fails with its own window open: the message goes to the console as well as to
// that window's dialog (which closes at once, as no game runs yet), and the pass ends.
TEST_F(Restart, ALaterPassThatFailsWithItsWindowOpenSaysSo) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game;
    game.WriteFile("game.unx", GameNamed("Damaged First"));
    AddChunk("GLOB", [](pack::ChunkBuilder& c) { c.U32(5); });  // five entries that are not there
    game.WriteFile("second.unx", GameNamed("Damaged Second"));
    game.Start({"-exit", "second.unx"});
    Close(game, "Damaged First");
    EXPECT_NE(game.Wait(), -1) << game.Output();
    const std::string output = game.Output();
    const size_t window = output.find("Creating window", output.find("RunnerLoadGame: second.unx"));
    ASSERT_NE(window, std::string::npos) << output;
    EXPECT_NE(output.find("ShowMessage: second.unx: GLOB: count runs past the end of the chunk", window),
              std::string::npos)
        << output;
}

TEST(Display, XServerIsPresentForTheSuites) {
    TESSEL_REQUIRE_DISPLAY();
}

}  // namespace
