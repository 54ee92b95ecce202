// Start-up on a real game file in this process: the engine's physics assertion handler is in place
// once the command line is parsed and again once the game data is loaded, and the physics family
// fills its slot of the built-in table in one block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "core/builtin_table.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "physics/physics_assert.h"
#include "runner/command_line.h"
#include "runner/startup.h"
#include "support/in_process_game.h"
#include "support/one_room_game.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

class PhysicsStartUp : public tessel_test::SaveAreaTest {
protected:
    void TearDown() override {
        Physics_AssertHandler = nullptr;
        tessel_test::SaveAreaTest::TearDown();
    }
};

TEST_F(PhysicsStartUp, TheHandlerIsInstalledAfterTheOptionsAndAfterTheGameData) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
    tessel_test::TempDir work;
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "PhysicsStartUp";
    tessel_test::WriteFileBytes("game.unx", tessel_test::OneRoomGame({}, header));

    MemoryManager_Init();
    CommandLine = "-game game.unx";
    Physics_AssertHandler = nullptr;
    Runner_ParseCommandLine(CommandLine.c_str());
    EXPECT_EQ(Physics_AssertHandler, &Physics_ReportAssert) << "after the options";

    // Taken away again, with a context left over: loading the game data puts both right.
    Physics_AssertHandler = nullptr;
    std::strcpy(Physics_AssertContext, "left over");
    ASSERT_TRUE(InitGame());
    Runner_Init();
    ASSERT_TRUE(GameRunning);
    EXPECT_EQ(Physics_AssertHandler, &Physics_ReportAssert) << "after the game data";
    EXPECT_STREQ(Physics_AssertContext, "");

    // The family's 98 names follow one another in their order: world, fixture and body members,
    // then the joint and particle members.
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Builtin_FindId("physics_world_create", &first));
    ASSERT_TRUE(Builtin_FindId("physics_set_restitution", &last));
    EXPECT_EQ(last, first + 40);
    EXPECT_STREQ(g_BuiltinTable.entries[first + 6].name, "physics_fixture_create");
    EXPECT_STREQ(g_BuiltinTable.entries[first + 25].name, "physics_apply_force");
    EXPECT_STREQ(g_BuiltinTable.entries[first + 41].name, "physics_joint_distance_create");
    EXPECT_STREQ(g_BuiltinTable.entries[first + 54].name, "physics_particle_create");
    EXPECT_STREQ(g_BuiltinTable.entries[first + 97].name, "physics_particle_set_gravity_scale");

    tessel_test::EndGameInProcess();
}

}  // namespace
