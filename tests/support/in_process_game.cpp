/*
 * Runs the runtime's global start-up and shutdown calls inside the test's process, turning a
 * failed start-up stage into an assertion failure that names it.
 */
#include "support/in_process_game.h"

#include "core/game_state.h"
#include "core/memory_manager.h"
#include "platform/linux_window.h"
#include "run/room_flow.h"
#include "runner/command_line.h"
#include "runner/startup.h"
#include "support/test_support.h"

namespace tessel_test {

::testing::AssertionResult StartGameInProcess(const std::vector<uint8_t>& game, const std::string& options) {
    WriteFileBytes("game.unx", game);
    MemoryManager_Init();
    // Empty options are a case of their own so the line gets no leading space; "-x" gives "-x
    // -game game.unx".
    CommandLine = options.empty() ? "-game game.unx" : options + " -game game.unx";
    Runner_ParseCommandLine(CommandLine.c_str());
    if (!InitGame()) return ::testing::AssertionFailure() << "InitGame failed";
    Runner_Init();
    if (!GameRunning) return ::testing::AssertionFailure() << "the game did not start";
    return ::testing::AssertionSuccess();
}

void EndGameInProcess() {
    Run_End();
    Runner_Shutdown();
    EndGame();
    Window_Destroy();
}

}  // namespace tessel_test
