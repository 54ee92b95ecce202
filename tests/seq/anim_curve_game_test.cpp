// The game program on a game file whose "ACRV" chunk is damaged: the load stops with the chunk's
// message and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "pack/anim_curve_chunk_writer.h"
#include "support/game_process.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

class AnimCurveGame : public tessel_test::GameFileTest {};

TEST_F(AnimCurveGame, ADamagedCurveChunkStopsTheLoad) {
    TESSEL_REQUIRE_DISPLAY();
    pack::AnimCurveRecord curve;
    curve.name = "intro_scale";
    curve.channels = {{"x", 1, 16, {{0, 0.5f}, {1, 1}}}};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, Header());
    pack::WriteAnimCurveChunk(writer, {curve});
    std::vector<uint8_t> bytes = writer.Build();
    const char tag[] = "ACRV";
    const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(at, bytes.end());
    const size_t payload = static_cast<size_t>(at - bytes.begin()) + 8;
    LE_WriteU32(bytes.data() + payload + 8, 0);  // the first curve's offset
    GameProcess game;
    game.WriteFile("game.unx", bytes);
    game.Start({});
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    char expected[80];
    std::snprintf(expected, sizeof expected, "ACRV: curve record offset is 0 at offset 0x%zx", payload + 8);
    EXPECT_NE(game.Output().find(expected), std::string::npos) << game.Output();
}

}  // namespace
