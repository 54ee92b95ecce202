// Starts the runtime in the test's own process on a game file, as the program's main does, and
// ends it the same way, so what start-up installs and registers can be looked at in between.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessel_test {

// Writes `game` as game.unx in the current directory and starts it with `options` before
// "-game game.unx". Fails when start-up fails or the game is not running afterwards.
::testing::AssertionResult StartGameInProcess(const std::vector<uint8_t>& game,
                                              const std::string& options = "");

// Ends the game as the program does, so nothing it loaded outlives the test.
void EndGameInProcess();

}  // namespace tessel_test
