// The harness's own promise to the tests that run the game program: a wait on the log gives up as
// soon as the program has ended, and says how it ended. The deadlines here are far beyond the
// suite's time limit, so a wait that sat out its deadline fails the test by its timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_process.h"

namespace {

using tessel_test::GameProcess;

constexpr int kLongerThanTheSuiteRuns = 3600 * 1000;

TEST(GameProcessHarness, AWaitOnTheLogEndsWithTheProgramAndGivesItsStatusOrSignal) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        const char* ending;
        int status;  // as Wait gives it
    };
    const Case cases[] = {
        // No game file: the game program stops at once with status 1.
        {"game program", tessel_test::VespertunePath(), {}, "the program exited with status 1 before", 1},
        {"crash",
         "/bin/sh",
         {"-c", "kill -SEGV $$"},
         "the program was killed by signal 11 (Segmentation fault)",
         128 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game(c.program);
        game.Start(c.args);
        const ::testing::AssertionResult waited = game.WaitForLog("Run_Start\n", kLongerThanTheSuiteRuns);
        EXPECT_FALSE(waited);
        EXPECT_NE(std::string(waited.message()).find(c.ending), std::string::npos) << waited.message();
        EXPECT_EQ(game.Wait(), c.status);
    }
}

}  // namespace
