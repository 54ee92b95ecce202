// A layer-mode game (header major version 2) made by the writer and run by the fixture game as a
// real process: its cameras and its pacing as a player meets them from the first step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

// Entries of the fixture's compiled table (tests/fixture_game/fixture_game.cpp).
constexpr int32_t kCameraStep = 11;
constexpr int32_t kPacedStep = 12;

class LayerModeGame : public tessel_test::SaveAreaTest {
protected:
    // One object whose Step event is `step` and one room of one instance, at the header's speed.
    static std::vector<uint8_t> Game(int32_t step, float game_speed) {
        pack::HeaderInfo header;
        header.major_version = 2;
        header.game_speed = game_speed;
        header.display_name = "Layer Mode";
        return tessel_test::OneRoomGame({{kEventStep, 0, step}}, header);
    }

    // The number after `prefix` on the fixture's line that starts with it; -1 when there is none.
    static long NumberAfter(const std::string& log, const std::string& prefix) {
        const size_t at = log.find(prefix);
        if (at == std::string::npos) return -1;
        return std::strtol(log.c_str() + at + prefix.size(), nullptr, 10);
    }
};

// The default camera is made while the data loads, so it is there at the first step and holds the
// first id; a script's first camera comes after it.
TEST_F(LayerModeGame, TheDefaultCameraExistsFromTheFirstStepAndScriptCamerasFollowIt) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    game.WriteFile("game.unx", Game(kCameraStep, 60));
    game.Start({});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    EXPECT_NE(game.Log().find("fixture: step 0, default camera 0, camera_create 1\n"), std::string::npos)
        << game.Log();
}

// The header's game speed paces the frames: over one second of real time no more steps start than
// the speed allows (plus the one that may fall on the second's edge), however fast the machine.
TEST_F(LayerModeGame, StepsOverOneSecondStayWithinTheHeadersGameSpeed) {
    TESSEL_REQUIRE_DISPLAY();
    for (float speed : {30.0f, 0.0f}) {  // 0: a header without a speed runs at 60
        SCOPED_TRACE(speed);
        const long allowed = speed > 0 ? static_cast<long>(speed) + 1 : 61;
        GameProcess game(tessel_test::FixtureGamePath());
        game.WriteFile("game.unx", Game(kPacedStep, speed));
        game.Start({});
        EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
        const long steps = NumberAfter(game.Log(), "fixture: ");
        EXPECT_GE(steps, 1) << game.Log();
        EXPECT_LE(steps, allowed) << game.Log();
    }
}

}  // namespace
