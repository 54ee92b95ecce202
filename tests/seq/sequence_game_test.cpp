// The sequence chunk in whole game files: the game's own data loads with it, and the game program
// stops on a damaged one with the chunk's message and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/little_endian.h"
#include "pack/manifest.h"
#include "pack/sequence_chunk_writer.h"
#include "seq/sequence_load.h"
#include "seq/sequence_manager.h"
#include "support/game_process.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

class SequenceGame : public tessel_test::GameFileTest {};

TEST(SequenceGameData, TheGamesDataLoadsWithItsSequenceChunk) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(pack::PackManifest(std::string(TESSEL_SOURCE_DIR) + "/game/data/manifest.json", &file, &error,
                                   nullptr, {TESSEL_GAME_ASSETS_DIR, TESSEL_FONT_DIR}))
        << error;
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(file, "SEQN", &chunk));
    GameDataImage image(file.data(), file.size());
    EXPECT_TRUE(Sequence_Load(image, chunk, &error)) << error;
    EXPECT_EQ(Sequence_GameDataCount(), CSequenceManager::SequenceLiveCount());
    Sequence_ResetLoaded();
}

TEST_F(SequenceGame, ADamagedSequenceChunkStopsTheLoad) {
    TESSEL_REQUIRE_DISPLAY();
    pack::SequenceRecord s;
    s.name = "intro";
    pack::SeqTrack t;
    t.type_name = pack::SeqTrackTypeName("FooTrack");
    s.tracks = {t};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, Header());
    pack::WriteSequenceChunk(writer, {s});
    const std::vector<uint8_t> bytes = writer.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "SEQN", &chunk));
    GameProcess game;
    game.WriteFile("game.unx", bytes);
    game.Start({});
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    // The track record follows the chunk's 12-byte head and the sequence record's first 40 bytes.
    char expected[96];
    std::snprintf(expected, sizeof expected, "SEQN: unknown track type \"TKFooTrack\" at offset 0x%x",
                  chunk.offset + 12 + 40);
    EXPECT_NE(game.Output().find(expected), std::string::npos) << game.Output();
}

}  // namespace
