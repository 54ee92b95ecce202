// The harness's own promise to the tests that run the game program: a wait on the log gives up as
// soon as the program has ended, and says how it ended. The deadlines here are far beyond the
// suite's time limit, so a wait that sat out its deadline fails the test by its timeout.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/test_support.h"
#include "support/waiting.h"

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

// A program past its time limit is killed with everything it started in its group, so that no
// helper of a hung run outlives the test.
TEST(GameProcessHarness, AWaitPastItsLimitKillsTheProgramsWholeGroup) {
    tessel_test::TempDir work;
    const std::string pid_file = work.File("child");
    GameProcess game("/bin/sh");
    game.Start({"-c", "sleep 600 & echo $! > '" + pid_file + "'; wait", "--"});
    pid_t child = 0;
    ASSERT_TRUE(tessel_test::WaitUntil([&] {
        child = static_cast<pid_t>(std::atoi(tessel_test::ReadFileText(pid_file).c_str()));
        return child > 0;
    }));
    EXPECT_EQ(game.Wait(200), -1);
    // The killed child is reaped by init once its parent has gone.
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return kill(child, 0) == -1 && errno == ESRCH; }))
        << "the program's child " << child << " outlived it";
}

}  // namespace
