// After start-up on a real game file, every built-in name is in the table once: the families are
// built apart, and a name two of them register leaves the second handler unreachable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "core/builtin_table.h"
#include "support/in_process_game.h"
#include "support/one_room_game.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

class BuiltinRegistration : public tessel_test::SaveAreaTest {};

TEST_F(BuiltinRegistration, StartUpRegistersEveryNameOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
    tessel_test::TempDir work;
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "Registration";
    ASSERT_TRUE(tessel_test::StartGameInProcess(tessel_test::OneRoomGame({}, header)));

    std::map<std::string, int> counts;
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i) ++counts[g_BuiltinTable.entries[i].name];
    std::string twice;
    for (const auto& [name, count] : counts)
        if (count > 1) twice += name + " (" + std::to_string(count) + ") ";
    EXPECT_EQ(twice, "");
    EXPECT_GT(counts.size(), 1000u);

    // The particle family is one block of 61 between the 3D family and the miscellaneous one.
    int32_t last3D = -1, firstParticle = -1, lastParticle = -1, firstMisc = -1;
    ASSERT_TRUE(Builtin_FindId("draw_get_lighting", &last3D));
    ASSERT_TRUE(Builtin_FindId("part_type_create", &firstParticle));
    ASSERT_TRUE(Builtin_FindId("effect_clear", &lastParticle));
    ASSERT_TRUE(Builtin_FindId("event_inherited", &firstMisc));
    EXPECT_EQ(firstParticle, last3D + 1);
    EXPECT_EQ(lastParticle, firstParticle + 60);
    EXPECT_EQ(firstMisc, lastParticle + 1);

    tessel_test::EndGameInProcess();
}

}  // namespace
