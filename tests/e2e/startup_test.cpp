// The real game program started as a process on game files made by the writer.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using tessel_test::RunOptions;

class Startup : public tessel_test::GameFileTest {};

TEST_F(Startup, ReadsEveryChunkOfAPackedFile) {
    AddChunk("ABCD", [](pack::ChunkBuilder& c) { c.Zeros(3145728); });
    RunOptions run;
    run.args = {"-game", WriteGameFile()};
    run.output_log = Home() + "/log.txt";
    auto result = tessel_test::RunVespertune(run);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.log.find("IFF wad found\n"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("Process Chunk: GEN8"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("Process Chunk: ABCD   3145728  (3.00MB)\n"), std::string::npos) << result.log;
}

TEST_F(Startup, MissingGameFileExitsWithOne) {
    RunOptions run;
    run.args = {"-game", Home() + "/absent.unx"};
    auto result = tessel_test::RunVespertune(run);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("Unable to find game!!: " + Home() + "/absent.unx"), std::string::npos)
        << result.output;
}

TEST_F(Startup, DamagedGameFileIsRefused) {
    std::vector<uint8_t> bytes = BuildGameFile();
    bytes[12] = 0xff;  // the header chunk's length now runs past the end
    bytes[13] = 0xff;
    tessel_test::WriteFileBytes(Home() + "/bad.unx", bytes);
    RunOptions run;
    run.args = {"-game", Home() + "/bad.unx"};
    auto result = tessel_test::RunVespertune(run);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("GEN8: length"), std::string::npos) << result.output;
}

TEST(Display, XServerIsPresentForTheSuites) {
    TESSEL_REQUIRE_DISPLAY();
}

}  // namespace
