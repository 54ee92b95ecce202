// Collision categories from the objects' Collision events, the filters they write into fixtures,
// and the filter rule over our 32-bit words.
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "physics_test_support.h"

namespace {

using physics_test::PhysicsTest;

// Each test declares a few objects whose Collision events form the pairs, builds a world from them
// and asks that world for slots. A slot from 0 to 31 stands for one bit of a 32-bit category word,
// and its mask gathers the bits of the slots it collides with. Slots are given out when first
// asked for, so the order of the Category calls decides the numbers expected here. The later tests
// carry slots into bodies, let RefreshFilters write them into fixtures, and try the filter rule
// directly and through a world step.
class CategoryTest : public PhysicsTest {
protected:
    // Objects "o0".."o<n-1>"; pairs lists (object, other) Collision events; parents by index.
    void Objects(int32_t n, const std::vector<std::pair<int32_t, int32_t>>& pairs,
                 const std::vector<std::pair<int32_t, int32_t>>& parents = {}) {
        std::vector<pack::ObjectRecord> objects;
        for (int32_t i = 0; i < n; ++i) objects.push_back(run_test::Object("o" + std::to_string(i)));
        // Parents are set before the load, so that a child's inherited Collision events count when
        // the pairs are worked out.
        for (const auto& [child, parent] : parents) objects[static_cast<size_t>(child)].parent = parent;
        for (const auto& [a, b] : pairs)
            run_test::Handle(objects[static_cast<size_t>(a)], kEventCollision, b, 0);
        LoadObjectsWithPairs(objects);
        NewWorld();
    }
    int32_t Category(int32_t object) {
        std::string failure;
        const int32_t slot = World().GetCollisionCategory(object, &failure);
        failure_ = failure;
        return slot;
    }
    // Overwritten by each Category call, so it tells about the latest one; it stays empty when the
    // lookup had nothing to report.
    std::string failure_;
};

TEST_F(CategoryTest, AnObjectWithoutPartnersHasNoCategory) {
    // Object 0 collides with itself, so there is a pair to find, but none that involves object 1.
    Objects(2, {{0, 0}});
    EXPECT_EQ(Category(1), -1);
    EXPECT_EQ(failure_, "");
    // The lookup that returned -1 took no slot, and object 0 was never asked about, so slot 0 is
    // still free.
    EXPECT_EQ(World().CategorySlot(0).objectIndex, -1);
}

TEST_F(CategoryTest, TwoObjectsCollidingOnlyWithEachOtherTakeTwoSlots) {
    Objects(2, {{0, 1}});
    EXPECT_EQ(Category(0), 0);
    EXPECT_EQ(Category(1), 1);
    // Slot n holds the bit 1 << n: slot 0 has category 1 and slot 1 has category 2, and each mask
    // is the other's category.
    EXPECT_EQ(World().CategorySlot(0).category, 1u);
    EXPECT_EQ(World().CategorySlot(1).category, 2u);
    EXPECT_EQ(World().CategorySlot(0).mask, 2u);
    EXPECT_EQ(World().CategorySlot(1).mask, 1u);
    // Asked again, the same slots and masks.
    EXPECT_EQ(Category(0), 0);
    EXPECT_EQ(World().CategorySlot(0).mask, 2u);
}

TEST_F(CategoryTest, ASelfCollidingObjectHoldsItsOwnBit) {
    Objects(1, {{0, 0}});
    EXPECT_EQ(Category(0), 0);
    EXPECT_EQ(World().CategorySlot(0).mask, 1u);
}

// A child shares its parent's slot while the parent takes part in as many pairs as the child.
TEST_F(CategoryTest, TheRootClimbsParentsWithTheSamePairCount) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        int32_t child_root;  // the object whose slot the child (object 1) takes
    };
    // Object 1 is the child of 0; object 2 is the partner.
    const Case cases[] = {
        {"inherited event", {{0, 2}}, 0},
        {"child with one more partner", {{0, 2}, {1, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object_FreeAll();
        Objects(3, c.pairs, {{1, 0}});
        // The child is asked first, so the slot must be recorded under the root rather than under
        // the object that asked.
        const int32_t child = Category(1);
        // The result indexes the slots below, so -1 has to stop the case here.
        ASSERT_GE(child, 0);
        EXPECT_EQ(World().CategorySlot(child).objectIndex, c.child_root);
        EXPECT_EQ(Category(0) == child, c.child_root == 0);
    }
}

TEST_F(CategoryTest, TheThirtyThirdObjectGetsNoSlotAndAMessage) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Self pairs without parents make every object need a bit of its own, and a 32-bit word has
    // room for 32 of the 33.
    for (int32_t i = 0; i < 33; ++i) pairs.emplace_back(i, i);
    Objects(33, pairs);
    for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(Category(i), i);
    EXPECT_EQ(Category(32), -1);
    EXPECT_EQ(failure_,
              "Unable to assign a collision category for object o32.\nConsider using parenting to reduce "
              "collision overheads where possible.");
    // Slots are never released.
    EXPECT_EQ(Category(5), 5);
}

TEST_F(CategoryTest, RefreshingWritesEachCategorisedBodysWordsAndKeepsItsGroup) {
    // Object 2 is in no pair and serves as the body without a category.
    Objects(3, {{0, 1}});
    CPhysicsWorld& world = World();
    CInstance* a = Make(0, 100001);
    CInstance* b = Make(1, 100002);
    CInstance* loner = Make(2, 100003);
    Attach(world, a, b2_dynamicBody, 4, 4, 0, 0);
    // A second fixture on the same body, so the loop below shows that the refresh reaches each
    // fixture and not just the first in the list.
    AddBox(a, 2, 2, 5, 0, 0, 0);
    Attach(world, b, b2_dynamicBody, 4, 4, 0, 0);
    Attach(world, loner, b2_dynamicBody, 4, 4, 7, 7);
    // The existing filter is read, given a group and written back, so its other fields are kept.
    b2Filter grouped = a->m_physicsBody->m_body->GetFixtureList()->GetFilterData();
    grouped.groupIndex = -3;
    a->m_physicsBody->m_body->GetFixtureList()->SetFilterData(grouped);
    // The refresh works from the slot stored in each body's record. The loner's is left unset,
    // which is what makes the refresh pass it by.
    a->m_physicsBody->m_category = Category(0);
    b->m_physicsBody->m_category = Category(1);
    world.RefreshFilters();
    for (b2Fixture* f = a->m_physicsBody->m_body->GetFixtureList(); f; f = f->GetNext()) {
        EXPECT_EQ(Physics_FixtureCategory(f), 1u);
        EXPECT_EQ(Physics_FixtureMask(f), 2u);
    }
    EXPECT_EQ(a->m_physicsBody->m_body->GetFixtureList()->GetFilterData().groupIndex, -3);
    EXPECT_EQ(Physics_FixtureCategory(b->m_physicsBody->m_body->GetFixtureList()), 2u);
    EXPECT_EQ(Physics_FixtureMask(b->m_physicsBody->m_body->GetFixtureList()), 1u);
    // Without a category its words stay as they were.
    EXPECT_EQ(Physics_FixtureCategory(loner->m_physicsBody->m_body->GetFixtureList()), 7u);
}

TEST_F(CategoryTest, TheFilterAppliesTheGroupAndMaskRuleToOurWords) {
    struct Case {
        int16 group_a, group_b;
        uint32_t cat_a, mask_a, cat_b, mask_b;
        bool collide;
    };
    // A shared group other than 0 decides by its sign. Otherwise each side's category must be in
    // the other's mask: in the second row b's category 2 is in a's mask 2, but b's mask 0 lacks
    // a's 1, so they don't collide.
    const Case cases[] = {
        {0, 0, 1u << 20, 1u << 31, 1u << 31, 1u << 20, true},  // bits beyond the library's 16
        {0, 0, 1, 2, 2, 0, false},                             // one side's mask lacks the other
        {0, 0, 0, 0, 0, 0, false},                             // uncategorised collides with nothing
        {4, 4, 0, 0, 0, 0, true},                              // a shared positive group
        {-4, -4, 1, 1, 1, 1, false},                           // a shared negative group
        {-4, 3, 1, 1, 1, 1, true},                             // different groups: the masks decide
        {0, 0, 1, 1, 1, 1, true},
    };
    // No pairs are needed, because the words are written into the fixtures by hand and no slot is
    // asked for.
    Objects(1, {});
    CPhysicsWorld& world = World();
    CInstance* a = Make(0, 100001);
    CInstance* b = Make(0, 100002);
    Attach(world, a, b2_dynamicBody, 4, 4);
    Attach(world, b, b2_dynamicBody, 4, 4);
    b2Fixture* fa = a->m_physicsBody->m_body->GetFixtureList();
    b2Fixture* fb = b->m_physicsBody->m_body->GetFixtureList();
    CRunnerContactFilter filter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group_a << " " << c.cat_a << "/" << c.mask_a);
        b2Filter f;
        f.groupIndex = c.group_a;
        fa->SetFilterData(f);
        f.groupIndex = c.group_b;
        fb->SetFilterData(f);
        // The words go in after the group, since SetFilterData replaces the whole b2Filter,
        // default bits included.
        Physics_SetFixtureFilterWords(fa, c.cat_a, c.mask_a);
        Physics_SetFixtureFilterWords(fb, c.cat_b, c.mask_b);
        EXPECT_EQ(filter.ShouldCollide(fa, fb), c.collide);
        // The answer must not depend on which fixture the library passes first.
        EXPECT_EQ(filter.ShouldCollide(fb, fa), c.collide);
    }
}

// Through a real step: two overlapping boxes collide only when the words say so.
TEST_F(CategoryTest, TheWorldStepsWithOurFilter) {
    for (const bool paired : {true, false}) {
        SCOPED_TRACE(paired);
        Object_FreeAll();
        Objects(2, paired ? std::vector<std::pair<int32_t, int32_t>>{{0, 1}}
                          : std::vector<std::pair<int32_t, int32_t>>{});
        CPhysicsWorld& world = World();
        // Without gravity, a change in the distance can come from the contact alone.
        world.SetGravity(0, 0);
        CInstance* a = Make(0, 100001, 100, 100);
        CInstance* b = Make(1, 100002, 104, 100);
        Attach(world, a, b2_dynamicBody, 4, 4, 0, 0);
        Attach(world, b, b2_dynamicBody, 4, 4, 0, 0);
        // In the unpaired pass both lookups give -1, so the refresh leaves the words 0 and 0 from
        // Attach, which collide with nothing.
        a->m_physicsBody->m_category = Category(0);
        b->m_physicsBody->m_category = Category(1);
        world.RefreshFilters();
        world.PhysicsWorldUpdate(60, false);
        // Pushed apart only when they collide.
        EXPECT_EQ(b->m_x - a->m_x > 4.01f, paired) << a->m_x << " " << b->m_x;
        // The next pass makes instances with the same ids, so these are deleted and the room's
        // active list is reset with them.
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

}  // namespace
