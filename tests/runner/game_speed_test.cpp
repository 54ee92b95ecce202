// The header's game speed: a layer-mode game hands it to the frame timer when the header is read,
// a header without a usable speed runs at 60, and a game of the older format keeps the room speed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/path_text.h"
#include "core/timing.h"
#include "loader_test_support.h"
#include "pack/chunk_writers.h"

namespace {

class GameSpeedTest : public loader_test::LoaderTest {
protected:
    void TearDown() override {
        GameTimer.SetFPS(0);
        GameDataV2 = false;
        LoaderTest::TearDown();
    }
};

TEST_F(GameSpeedTest, TheHeadersSpeedSetsTheFrameTimerInLayerMode) {
    struct Case {
        uint32_t major;
        float speed;
        double timer;  // the fixed rate afterwards; 0: the timer was not set
    };
    for (const Case& c : {Case{2, 45.5f, 45.5}, Case{2, 0.0f, 60.0}, Case{2, 0.5f, 60.0},
                          Case{2, std::numeric_limits<float>::quiet_NaN(), 60.0}, Case{1, 45.0f, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "major " << c.major << ", speed " << c.speed);
        GameTimer.SetFPS(0);
        ResetState();
        pack::GameDataWriter w;
        pack::HeaderInfo header;
        header.major_version = c.major;
        header.game_speed = c.speed;
        pack::WriteHeaderChunk(w, header);
        WriteGame(w);
        ASSERT_TRUE(LoadAll()) << loader_test::Captured();
        EXPECT_EQ(GameTimer.fixedRate, c.timer);
        Runner_FreeGameData();
    }
}

}  // namespace
