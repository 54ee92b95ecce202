/*
 * Checks that the collision index follows the instances in the room. A tracked instance that moves
 * is put on the moved list, and Collision_ProcessMovedInstances later carries its box into the
 * tree, so a search with Found gives old answers until that has run. Instances are tracked when
 * their object is solid, has events or has been queried. The tests compare search results with
 * kInstanceInTree and with the moved and pending lists, which must stay in step.
 */
#include <limits>

#include "collision_test_support.h"

namespace {

using run_test::CollisionTest;
using run_test::kPlain;
using run_test::kSolid;
using run_test::kWithEvents;

using IndexTest = CollisionTest;

std::vector<CInstance*> ListOf(InstanceLink& head) {
    std::vector<CInstance*> out;
    for (InstanceLink* l = head.next; l != &head; l = l->next) out.push_back(l->instance);
    return out;
}

TEST_F(IndexTest, OnlyTrackedInstancesJoinTheMovedAndPendingLists) {
    CInstance* plain = At(kPlain, 0, 0);
    CInstance* wall = At(kSolid, 0, 0);
    CInstance* bullet = At(kWithEvents, 0, 0);
    EXPECT_FALSE(plain->m_movedLink.Linked());
    // The instance marked last stands first. The wall is tracked for being solid but has no
    // collision events, so it is missing from the pending list below.
    EXPECT_EQ(ListOf(MovedInstanceList()), (std::vector<CInstance*>{bullet, wall}));
    EXPECT_EQ(ListOf(PendingCollisionList()), (std::vector<CInstance*>{bullet}));
    wall->SetPosition(5, 5);  // to the front again
    EXPECT_EQ(ListOf(MovedInstanceList()), (std::vector<CInstance*>{wall, bullet}));
    Collision_MarkInstanceMoved(Loose(-1));  // no object: ignored
    EXPECT_EQ(Collision_MovedCount(), 2);
}

TEST_F(IndexTest, ProcessingMovedInstancesKeepsEntriesWhereTheInstancesAre) {
    CInstance* wall = At(kSolid, 100, 100);
    CInstance* plain = At(kPlain, 100, 100);
    Collision_ProcessMovedInstances();
    EXPECT_EQ(Collision_MovedCount(), 0);
    EXPECT_TRUE(wall->m_instanceFlags & kInstanceInTree);
    EXPECT_FALSE(plain->m_instanceFlags & kInstanceInTree);
    EXPECT_EQ(Found(90, 90, 91, 91), (std::vector<CInstance*>{wall}));
    wall->SetPosition(500, 500);
    EXPECT_EQ(Found(490, 490, 491, 491), (std::vector<CInstance*>{}));  // stale until processed
    Collision_ProcessMovedInstances();
    // The old place must be empty as well: the entry is moved, not added a second time.
    EXPECT_EQ(Found(90, 90, 91, 91), (std::vector<CInstance*>{}));
    EXPECT_EQ(Found(490, 490, 491, 491), (std::vector<CInstance*>{wall}));
    Collision_RemoveInstance(wall);
    EXPECT_FALSE(wall->m_instanceFlags & kInstanceInTree);
    EXPECT_TRUE(Found(-1e6f, -1e6f, 1e6f, 1e6f).empty());
}

TEST_F(IndexTest, AStaleOrNonFiniteBoxStillLeavesTheIndexOnRemoval) {
    std::vector<CInstance*> walls;
    for (int i = 0; i < 20; ++i) walls.push_back(At(kSolid, static_cast<float>(i * 40), 0));
    auto* doomed = new CInstance(0, 0, 0, kSolid, true);  // outside the id map: the test frees it
    doomed->SetSprite(squareIndex_);
    Collision_ProcessMovedInstances();
    // The stored entry no longer matches the box: found through the root's cover.
    walls[3]->m_bbox[0] = walls[3]->m_bbox[2] = 9000;
    Collision_RemoveInstance(walls[3]);
    // A position set to NaN makes every box test fail: found by the walk over the leaves.
    Collision_ProcessMovedInstances();
    // Comparisons with NaN are false, so no search by box can reach this entry, though it is still
    // in the tree.
    doomed->SetPosition(std::numeric_limits<float>::quiet_NaN(), 0);
    Collision_ProcessMovedInstances();
    EXPECT_TRUE(doomed->m_instanceFlags & kInstanceInTree);
    delete doomed;  // must not leave a pointer to freed memory behind
    std::vector<CInstance*> left = Found(-1e6f, -1e6f, 1e6f, 1e6f);
    // Of the 20 walls only walls[3] was taken out, which leaves 19; the count below makes sure
    // that it is the missing one.
    EXPECT_EQ(left.size(), 19u);
    EXPECT_EQ(std::count(left.begin(), left.end(), walls[3]), 0);
}

TEST_F(IndexTest, QueriesBringUntrackedInstancesIn) {
    CInstance* plain = At(kPlain, 100, 100);
    Collision_ProcessMovedInstances();
    EXPECT_TRUE(Found(0, 0, 1000, 1000).empty());
    CObject* object = nullptr;
    // Plain instances are left out until someone asks for their object. The first query marks the
    // object as queried and enters its existing instances, so the search below finds one without
    // any move.
    EXPECT_EQ(Collision_PrepareTreeForTarget(kPlain, &object), 1);
    EXPECT_EQ(object, Object_Data(kPlain));
    EXPECT_TRUE(object->m_flags & kObjectQueried);
    EXPECT_EQ(Found(0, 0, 1000, 1000), (std::vector<CInstance*>{plain}));
    plain->SetPosition(300, 300);  // now tracked: it moves with the index
    Collision_ProcessMovedInstances();
    EXPECT_EQ(Found(290, 290, 291, 291), (std::vector<CInstance*>{plain}));

    EXPECT_EQ(Collision_PrepareTreeForTarget(100001, nullptr), 2);
    EXPECT_EQ(Collision_PrepareTreeForTarget(77, &object), -1);
    // The pointer still held the kPlain object from the call above, so a failed lookup has to
    // overwrite it.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(Collision_PrepareTreeForTarget(kSolid, &object), -1);  // no instances
}

TEST_F(IndexTest, AQueryOnAllInstancesFillsTheIndexOnce) {
    CInstance* plain = At(kPlain, 100, 100);
    CInstance* bare = Make(kPlain, 100500, 5, 5);  // no sprite: not entered
    EXPECT_EQ(Collision_PrepareTreeForTarget(-3, nullptr), 1);
    EXPECT_TRUE(CollisionTreeHoldsAll);
    EXPECT_TRUE(plain->m_instanceFlags & kInstanceInTree);
    EXPECT_FALSE(bare->m_instanceFlags & kInstanceInTree);
    // Made after the index was filled, so it gets in through the moved list like any tracked
    // instance, with no second query.
    CInstance* later = At(kPlain, 700, 700);
    Collision_ProcessMovedInstances();
    EXPECT_EQ(Found(690, 690, 691, 691), (std::vector<CInstance*>{later}));
}

TEST_F(IndexTest, RebuildAndResetStartFromTheRoom) {
    CInstance* wall = At(kSolid, 100, 100);
    CInstance* plain = At(kPlain, 200, 200);
    // Set by hand as an earlier query would leave it. If the rebuild kept the flag, the plain
    // instance would be entered along with the wall.
    Object_Data(kPlain)->m_flags |= kObjectQueried;
    Collision_RebuildTree(true);
    EXPECT_FALSE(Object_Data(kPlain)->m_flags & kObjectQueried);
    EXPECT_EQ(Found(0, 0, 1000, 1000), (std::vector<CInstance*>{wall}));
    EXPECT_FALSE(plain->m_instanceFlags & kInstanceInTree);
    Collision_ResetTree();
    EXPECT_TRUE(Found(0, 0, 1000, 1000).empty());
    EXPECT_EQ(Collision_MovedCount(), 0);
    EXPECT_TRUE(ListOf(PendingCollisionList()).empty());
}

TEST_F(IndexTest, AddingAnInstanceEntersItAndQueuesItsCollisions) {
    CInstance* bullet = At(kWithEvents, 50, 50);
    // At has already queued the bullet, so it is taken out here; otherwise the last check would
    // pass even if Collision_AddInstance queued nothing.
    bullet->m_pendingCollisionLink.Unlink();
    Collision_AddInstance(bullet);
    EXPECT_TRUE(bullet->m_instanceFlags & kInstanceInTree);
    EXPECT_EQ(ListOf(PendingCollisionList()), (std::vector<CInstance*>{bullet}));
}

}  // namespace

namespace {

TEST_F(IndexTest, ASpriteChangeMarksEveryInstanceShowingItActiveOrNot) {
    CSprite other = Square(8, 8, 0, 0);
    const int32_t otherIndex = Sprite_AddForTest(&other);
    CInstance* active = At(kSolid, 0, 0);
    CInstance* asleep = At(kSolid, 50, 0);
    CInstance* elsewhere = At(kSolid, 100, 0);
    elsewhere->SetSprite(otherIndex);
    Run_Room->MoveToDeactivated(asleep);
    Collision_ProcessMovedInstances();
    // Creating and moving the instances set these flags, so they are cleared to make the call
    // below the only thing that can set them again.
    for (CInstance* i : {active, asleep, elsewhere}) i->m_instanceFlags &= ~kInstanceBBoxDirty;
    ASSERT_EQ(Collision_MovedCount(), 0);

    Collision_InvalidateSpriteUsers(squareIndex_);
    EXPECT_TRUE(active->m_instanceFlags & kInstanceBBoxDirty);
    EXPECT_TRUE(asleep->m_instanceFlags & kInstanceBBoxDirty);
    EXPECT_FALSE(elsewhere->m_instanceFlags & kInstanceBBoxDirty);
    EXPECT_TRUE(active->m_movedLink.Linked());
    EXPECT_FALSE(elsewhere->m_movedLink.Linked());

    // Without a room nothing is walked.
    active->m_instanceFlags &= ~kInstanceBBoxDirty;
    // The room is put back before the check, so that teardown finds it in place.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    Collision_InvalidateSpriteUsers(squareIndex_);
    Run_Room = room;
    EXPECT_FALSE(active->m_instanceFlags & kInstanceBBoxDirty);
}

}  // namespace
