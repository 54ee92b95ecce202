// "@@GetInstance@@" asks the run loop for the first instance of a target; the run loop's hooks
// answer with the instance iteration, so each kind of target gives the instance a script expects.
#include "core/runtime_builtins.h"
#include "run_test_support.h"

namespace {

using run_test::LoadObjects;
using run_test::Object;
using run_test::RunTest;

class FirstOfTargetTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_EQ(LoadObjects({Object("oEnemy"), Object("oPlayer")}), "");
    }
};

TEST_F(FirstOfTargetTest, EachTargetGivesItsFirstInstance) {
    ASSERT_NE(Instance_GetFirstOfTarget, nullptr);
    CInstance* enemy = Make(0, 100001);
    CInstance* player = Make(1, 100002);
    struct Case {
        int32_t target;
        CInstance* expected;
    };
    for (const Case& c : {Case{-1, enemy}, Case{-2, player}, Case{0, enemy}, Case{1, player},
                          Case{100002, player}, Case{-4, nullptr}, Case{100009, nullptr}, Case{7, nullptr}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(Instance_GetFirstOfTarget(enemy, player, c.target), c.expected);
    }
    // All: the first of the room's active instances.
    EXPECT_EQ(Instance_GetFirstOfTarget(enemy, player, -3), room_.m_active.first);
}

}  // namespace
