// Module globals are built on first use, so a console reached from another unit's static
// initialiser is already there, and they go away at exit in reverse order of construction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/console.h"

namespace {

struct EarlyUser {
    EarlyUser() {
        debug = &DebugConsole();
        release = &ReleaseConsole();
        ready = debug->IsReady() && release->IsReady();
        release->Output("discarded before main\n");
    }
    tagIConsole* debug;
    tagIConsole* release;
    bool ready;
};
EarlyUser g_early_user;

TEST(StaticInit, ConsolesExistForStaticInitialisersOfOtherUnits) {
    EXPECT_TRUE(g_early_user.ready);
    EXPECT_EQ(g_early_user.debug, &DebugConsole());
    EXPECT_EQ(g_early_user.release, &ReleaseConsole());
}

// A global built after the console (because its constructor used it) is torn down before it, so
// its destructor can still write.
struct Farewell {
    Farewell() { DebugConsole().IsReady(); }
    ~Farewell() { DebugConsole().Output("farewell after main\n"); }
};

TEST(StaticInitDeathTest, GlobalsBuiltLaterAreFreedFirstAtExit) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            static Farewell farewell;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "farewell after main");
}

}  // namespace
