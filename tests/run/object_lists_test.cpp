// The instance lists of an object and its ancestors: arrival order kept through removals in any
// order, also for ancestor chains longer than an instance records positions for.
#include <gtest/gtest.h>

#include <vector>

#include "run_test_support.h"

namespace {

using run_test::LoadObjects;
using run_test::Object;
using run_test::RunTest;

class ObjectListsTest : public RunTest {
protected:
    // A chain of `length` objects: object i + 1 is a child of object i; the last has instances.
    void LoadChain(int32_t length) {
        std::vector<pack::ObjectRecord> objects;
        for (int32_t i = 0; i < length; ++i) objects.push_back(Object("o" + std::to_string(i), i - 1));
        ASSERT_EQ(LoadObjects(objects), "");
    }
    static std::vector<int32_t> Ids(const SLinkedList<CInstance*>& list) {
        std::vector<int32_t> ids;
        for (const CInstance* i : list) ids.push_back(i->m_id);
        return ids;
    }
};

TEST_F(ObjectListsTest, RemovalKeepsTheOrderOfEveryListAtAnyChainLength) {
    // 8 lists at length 7: two more than an instance records, so two are searched.
    for (const int32_t length : {1, 3, 7}) {
        Object_FreeAll();
        LoadChain(length);
        CObject* leaf = Object_Data(length - 1);
        std::vector<CInstance*> made;
        std::vector<int32_t> expected;
        for (int32_t n = 0; n < 6; ++n) {
            made.push_back(Make(length - 1, 100 + n));
            expected.push_back(100 + n);
        }
        for (const int32_t gone : {2, 0, 5, 3}) {
            made[size_t(gone)]->Unlink();
            made[size_t(gone)]->Unlink();  // already out: nothing more goes
            std::erase(expected, 100 + gone);
            EXPECT_EQ(Ids(leaf->m_instances), expected) << length;
            for (int32_t o = 0; o < length; ++o)
                EXPECT_EQ(Ids(Object_Data(o)->m_allInstances), expected) << length;
        }
        // Leaving and rejoining puts an instance at the tail of every list.
        made[1]->SetObjectIndex(length - 1, true);
        expected = {104, 101};
        EXPECT_EQ(Ids(leaf->m_instances), expected) << length;
        EXPECT_EQ(Ids(Object_Data(0)->m_allInstances), expected) << length;
        InstanceIdMap_DeleteAll();
        EXPECT_EQ(leaf->m_instances.Count(), 0);
        for (int32_t o = 0; o < length; ++o) EXPECT_EQ(Object_Data(o)->m_allInstances.Count(), 0) << length;
    }
}

TEST_F(ObjectListsTest, AChangedObjectLeavesTheFormerListsWhenTheChangeCompletes) {
    ASSERT_EQ(LoadObjects({Object("a"), Object("b", 0), Object("c")}), "");
    CInstance* first = Make(1, 100);
    CInstance* second = Make(1, 101);
    first->ChangeObject(2);
    EXPECT_EQ(Ids(Object_Data(1)->m_instances), (std::vector<int32_t>{100, 101}));
    first->CompleteObjectChange();
    EXPECT_EQ(Ids(Object_Data(1)->m_instances), (std::vector<int32_t>{101}));
    EXPECT_EQ(Ids(Object_Data(0)->m_allInstances), (std::vector<int32_t>{101}));
    EXPECT_EQ(Ids(Object_Data(2)->m_allInstances), (std::vector<int32_t>{100}));
    second->ChangeObject(2);
    InstanceIdMap_Remove(101, second);
    delete second;  // mid-change: the former object's lists let go
    EXPECT_EQ(Object_Data(1)->m_instances.Count(), 0);
    EXPECT_EQ(Ids(Object_Data(2)->m_instances), (std::vector<int32_t>{100}));
}

}  // namespace
