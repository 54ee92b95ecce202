// The end of a pass frees what the game data and the scripts added to the path list, through the
// path reader's own reset, so the next pass starts without them.
#include <gtest/gtest.h>

#include "loader_test_support.h"
#include "pack/chunk_writers.h"
#include "pack/path_chunk_writer.h"
#include "run/path.h"

namespace {

class PassEndTest : public loader_test::LoaderTest {
protected:
    void TearDown() override {
        Runner_RegisterChunkReader("PATH", nullptr);
        Path_FreeAll();
        LoaderTest::TearDown();
    }
};

TEST_F(PassEndTest, TheLoadedAndAddedPathsGoWithTheGameData) {
    Path_RegisterChunkReaders();
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::PathRecord path;
    path.name = "pLoop";
    pack::WritePathChunk(w, {path});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    ASSERT_EQ(Path_Find("pLoop"), 0);
    Path_Add();
    ASSERT_EQ(Path_Count(), 2);
    Runner_FreeGameData();
    EXPECT_EQ(Path_Count(), 0);
    EXPECT_EQ(Path_Find("pLoop"), -1);
}

}  // namespace
