/*
 * These tests create, deactivate, mark and delete instances through one room and then compare the
 * structures that have to agree: the active and deactivated lists, the id map, the object lists,
 * the collision tree, the run queues and the layer elements. Most instances are created through
 * the room, which enters them everywhere at once; Loose gives instances outside the room's lists,
 * for cases that set ids, depths or flags by hand. Flag changes take effect in a second step, so
 * ApplyActivationChanges or RemoveMarkedInstances has to run before the lists are compared. Ids,
 * the id map, the tree and the queues are reached through globals, not through the room.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/sprite.h"
#include "room/room_test_fixture.h"

namespace {

using room_test::RoomInstancesFixture;

// Loads plain objects on top of the base fixture, whose SetUp has to run first. A test that needs
// objects of its own calls Object_FreeAll before loading them, so that its indices start at 0
// again.
class RoomInstanceListTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
    }
};

// The active list ascends by depth, and a new instance goes behind those of equal depth: arrivals
// at 0, 10, 5, 5 give 0, 5, 5, 10 with the earlier 5 in front.
TEST_F(RoomInstanceListTest, ActiveListKeepsDepthOrderAndEqualDepthsInArrivalOrder) {
    CInstance* d0 = room_.CreateInstanceDepth(0, 0, 0, 0);
    CInstance* d10 = room_.CreateInstanceDepth(10, 0, 0, 0);
    CInstance* first5 = room_.CreateInstanceDepth(5, 0, 0, 0);
    CInstance* second5 = room_.CreateInstanceDepth(5, 0, 0, 0);
    EXPECT_EQ(Members(room_.m_active), (std::vector<CInstance*>{d0, first5, second5, d10}));
    // A depth below all the others has to replace the head of the list, not just link in behind
    // it.
    CInstance* head = room_.CreateInstanceDepth(-3, 0, 0, 0);
    EXPECT_EQ(room_.m_active.first, head);
    EXPECT_EQ(room_.m_active.count, 5);

    // The deactivated list takes instances at its tail, whatever their depth.
    d10->SetDeactivated(true);
    // Applied once per instance to fix the order of arrival. d10 goes first, so a list sorted by
    // depth would show d0 in front and fail the comparison below.
    room_.ApplyActivationChanges();
    d0->SetDeactivated(true);
    room_.ApplyActivationChanges();
    EXPECT_EQ(Members(room_.m_deactivated), (std::vector<CInstance*>{d10, d0}));
    EXPECT_EQ(room_.m_active.count, 3);
}

TEST_F(RoomInstanceListTest, CreationTakesTheNextIdAndEntersEveryStructure) {
    CInstance* a = room_.CreateInstance(1, 3, 4);
    EXPECT_EQ(a->m_id, 100001);
    EXPECT_EQ(Room_GetLastInstanceID(), 100001);
    EXPECT_EQ(a->m_x, 3);
    EXPECT_TRUE(InObjectList(a));
    EXPECT_TRUE(Pinned(a));
    EXPECT_EQ(InstanceIdMap_Find(100001), a);
    EXPECT_EQ(room_.m_active.first, a);
    EXPECT_NE(g_CollisionTree, nullptr);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceOnLayer);

    // A null layer makes no instance and uses up no id: the last id stays 100001 and the next
    // successful creation gets 100002.
    EXPECT_EQ(room_.CreateInstanceLayer(nullptr, 1, 0, 0), nullptr);
    EXPECT_EQ(Room_GetLastInstanceID(), 100001);
    CLayer* named = CLayerManager::AddLayer(&room_, 40, "Things");
    CInstance* on_layer = room_.CreateInstanceLayer(named, 1, 0, 0);
    EXPECT_EQ(on_layer->m_id, 100002);
    EXPECT_EQ(on_layer->m_depth, 40);
    EXPECT_EQ(on_layer->m_layerId, named->m_id);
}

// The chain is root 0, mid 1, leaf 2, with own 3 also under root. Creating a leaf looks up the
// parents until it meets root's collision flag and then marks the leaf itself, not the mid it
// passed on the way. The collision flag is not copied down to the child.
TEST_F(RoomInstanceListTest, ObjectsInheritTheQueriedMarkFromAnAncestor) {
    Object_FreeAll();
    ASSERT_EQ(run_test::LoadObjects({run_test::Object("root"), run_test::Object("mid", 0),
                                     run_test::Object("leaf", 1), run_test::Object("own", 0)}),
              "");
    Object_Data(0)->m_flags |= kObjectHasCollisions;
    Object_Data(3)->m_flags |= kObjectQueried;
    room_.CreateInstance(2, 0, 0);
    room_.CreateInstance(3, 0, 0);
    EXPECT_TRUE(Object_Data(2)->m_flags & kObjectQueried);
    EXPECT_FALSE(Object_Data(1)->m_flags & kObjectQueried);  // no instance of it was made
    EXPECT_FALSE(Object_Data(3)->m_flags & kObjectHasCollisions);
}

// Removal has two ways of treating the collision tree, chosen by the number of pending deletions:
// up to 250 the same tree object stays in use, from 251 a new one is built. Both sides of the
// limit run through the same checks.
TEST_F(RoomInstanceListTest, MarkedRemovalKeepsTheTreeUpTo250AndRebuildsItFrom251) {
    Object_Data(0)->m_flags |= kObjectHasCollisions;
    CSprite square;
    square.m_preciseMasks = false;
    square.m_frameCount = 1;
    square.m_width = square.m_height = 8;
    // The box edges are inclusive, so a sprite 8 wide ends at 7.
    square.m_bboxRight = square.m_bboxBottom = 7;
    const int32_t sprite = Sprite_AddForTest(&square);
    for (const int pending : {250, 251}) {
        std::vector<CInstance*> made;
        // Makes two more than will be deleted, 252 or 253, so that exactly two survive. The depths
        // cycle through 0 to 6, which scatters the marked instances over the active list.
        for (int n = 0; n < pending + 2; ++n) {
            made.push_back(room_.CreateInstanceDepth(n % 7, 0, float(n), 0));
            made.back()->SetSprite(sprite);
        }
        // Brings the new instances into the tree before its address is noted, so removal has real
        // entries to take out.
        Collision_ProcessMovedInstances();
        const CollisionTree* before = g_CollisionTree;
        // One marked instance sits on the deactivated list: the second walk takes it.
        made[0]->SetDeactivated(true);
        room_.ApplyActivationChanges();
        // The flag and the pending counter are set together by hand here, because the counter
        // decides between keeping and rebuilding the tree and has to match the number of marked
        // instances.
        made[0]->m_instanceFlags |= kInstanceDeleted;
        ++g_InstancesPendingDeletion;
        // Starts at 1 because made[0] is already counted: 1 + 249 gives 250 in the first pass.
        for (int n = 1; n < pending; ++n)
            Instance_DestroyTarget(nullptr, nullptr, made[size_t(n)]->m_id, false);
        ASSERT_EQ(g_InstancesPendingDeletion, pending);
        room_.RemoveMarkedInstances();
        EXPECT_EQ(g_InstancesPendingDeletion, 0);
        EXPECT_EQ(room_.m_active.count, 2) << pending;
        EXPECT_EQ(room_.m_deactivated.count, 0) << pending;
        EXPECT_EQ(InstanceIdMap_Find(made[0]->m_id), nullptr);
        // The address is compared for 250 only. A rebuilt tree may be allocated where the old one
        // was, so for 251 the entry count below has to serve as proof.
        if (pending == 250) {
            EXPECT_EQ(g_CollisionTree, before);
        }
        ASSERT_NE(g_CollisionTree, nullptr);
        // Lets the survivors enter the tree again if it was rebuilt; the search would otherwise
        // depend on when entries are added.
        Collision_ProcessMovedInstances();
        int32_t entries = 0, visited = 0;
        // The box is far larger than any position used here, so the search visits each entry. The
        // callback captures nothing and gets its counter through the void pointer; it returns true
        // so that the search goes on past the first hit.
        g_CollisionTree->Search(
            CollisionBox{-1e9f, -1e9f, 1e9f, 1e9f}, &visited,
            [](CInstance*, void* count) {
                ++*static_cast<int32_t*>(count);
                return true;
            },
            &entries);
        EXPECT_EQ(entries, 2) << pending;
        // Empties the room for the next pass, whose expected active count of 2 leaves no room for
        // survivors of this one.
        room_.DeleteInstances();
    }
}

// The loose instances stand between the room's own in each queue, so deletion has to close the
// gaps: keep1, a, keep2, b becomes keep1, keep2 with the order kept.
TEST_F(RoomInstanceListTest, DeletingActiveInstancesTakesThemOutOfTheQueuesInOrder) {
    CInstance* keep1 = Loose(0);
    CInstance* keep2 = Loose(0);
    CInstance* a = room_.CreateInstance(0, 0, 0);
    CInstance* b = room_.CreateInstance(0, 0, 0);
    for (InstanceQueue* queue : {&Run_DepthQueue(), &Run_ObjectChangeQueue(), &Run_ActivationQueue()}) {
        queue->AddOnce(keep1, 4);
        queue->AddOnce(a, 4);
        queue->AddOnce(keep2, 4);
        queue->AddOnce(b, 4);
    }
    room_.DeleteInstances();
    EXPECT_EQ(room_.m_active.count, 0);
    EXPECT_EQ(room_.m_active.first, nullptr);
    EXPECT_FALSE(Pinned(a));
    EXPECT_EQ(InstanceIdMap_Count(), 0);
    for (InstanceQueue* queue : {&Run_DepthQueue(), &Run_ObjectChangeQueue(), &Run_ActivationQueue()}) {
        ASSERT_EQ(queue->count, 2);
        EXPECT_EQ(queue->items[0], keep1);
        EXPECT_EQ(queue->items[1], keep2);
    }
    // The shared queues still point at the two loose instances, so they are released before the
    // test ends.
    Run_FreeQueues();
}

// Deactivation moves an instance between the room's lists and also moves its element within the
// layer. An active instance's element goes to the front of the layer, a deactivated one's to the
// end; the element never leaves the layer, so the count stays 2.
TEST_F(RoomInstanceListTest, ActivationChangesMoveInstancesAndTheirElements) {
    CInstance* a = room_.CreateInstanceDepth(20, 0, 0, 0);
    CInstance* b = room_.CreateInstanceDepth(20, 0, 0, 0);
    CInstance* c = room_.CreateInstanceDepth(30, 0, 0, 0);
    CLayer* layer = CLayerManager::GetLayerFromID(&room_, a->m_layerId);
    ASSERT_EQ(LayerInstances(layer), (std::vector<CInstance*>{b, a}));

    b->SetDeactivated(true);
    room_.ApplyActivationChanges();
    EXPECT_EQ(Members(room_.m_active), (std::vector<CInstance*>{a, c}));
    EXPECT_EQ(Members(room_.m_deactivated), (std::vector<CInstance*>{b}));
    EXPECT_TRUE(b->m_instanceFlags & kInstanceInDeactivatedList);
    EXPECT_FALSE(InObjectList(b));
    EXPECT_EQ(LayerInstances(layer), (std::vector<CInstance*>{a, b}));
    EXPECT_EQ(layer->m_elements.count, 2);

    // Coming back, b is placed by depth and not at the tail: it lands behind a at 20 and in front
    // of c at 30.
    b->SetDeactivated(false);
    room_.ApplyActivationChanges();
    EXPECT_EQ(Members(room_.m_active), (std::vector<CInstance*>{a, b, c}));
    EXPECT_EQ(room_.m_deactivated.count, 0);
    EXPECT_FALSE(b->m_instanceFlags & kInstanceInDeactivatedList);
    EXPECT_TRUE(InObjectList(b));
    EXPECT_EQ(LayerInstances(layer), (std::vector<CInstance*>{b, a}));
}

// Both objects handle the event, so what separates the instances is persistence and the list they
// are on. Of two persistent instances only the active one runs, and the plain one does not run at
// all.
TEST_F(RoomInstanceListTest, CleanUpRunsOnActivePersistentInstancesOnly) {
    Object_FreeAll();
    pack::ObjectRecord kept = run_test::Object("kept");
    kept.persistent = true;
    run_test::Handle(kept, kEventCleanUp, 0, 0);
    pack::ObjectRecord plain = run_test::Object("plain");
    run_test::Handle(plain, kEventCleanUp, 0, 1);
    ASSERT_EQ(run_test::LoadObjects({kept, plain}), "");
    CInstance* p = room_.CreateInstance(0, 0, 0);
    room_.CreateInstance(1, 0, 0);
    CInstance* asleep = room_.CreateInstance(0, 0, 0);
    asleep->SetDeactivated(true);
    room_.ApplyActivationChanges();
    room_.CleanUpInstances();
    EXPECT_EQ(run_test::Ran(), (std::vector<std::string>{"0:" + std::to_string(p->m_id) + ":0"}));
}

// Positions are cut toward zero, so -3.7 becomes -3 where rounding down would give -4. A NaN
// becomes 0, and 1e20 is held at the largest int32, since a plain cast of either would be
// undefined in C++.
TEST_F(RoomInstanceListTest, AddedEntriesCarryNoCodeAndTruncatedPositions) {
    CRoom* room = ExtraRoom();
    room->CreateBlankRecord();
    const int32_t first = room->AddInstanceRecord(2, 10.9f, -3.7f);
    const int32_t second = room->AddInstanceRecord(1, std::nanf(""), 1e20f);
    EXPECT_EQ(first, 100001);
    EXPECT_EQ(second, 100002);
    ASSERT_EQ(room->m_instanceEntries->count, 2);
    const uint8_t* e = room->m_instanceEntries->Entry(0);
    EXPECT_EQ(LE_ReadI32(e + 0x00), 10);
    EXPECT_EQ(LE_ReadI32(e + 0x04), -3);
    EXPECT_EQ(LE_ReadI32(e + 0x08), 2);
    EXPECT_EQ(LE_ReadI32(e + 0x0C), 100001);
    EXPECT_EQ(LE_ReadI32(e + kRoomInstanceCreationCode), -1);
    EXPECT_EQ(LE_ReadI32(e + kRoomInstancePreCreateCode), -1);
    EXPECT_EQ(LE_ReadF32(e + 0x14), 1.0f);
    EXPECT_EQ(LE_ReadF32(e + 0x18), 1.0f);
    EXPECT_EQ(LE_ReadF32(e + 0x1C), 1.0f);
    EXPECT_EQ(LE_ReadU32(e + 0x24), 0xFFFFFFFFu);
    const uint8_t* f = room->m_instanceEntries->Entry(1);
    EXPECT_EQ(LE_ReadI32(f + 0x00), 0);
    EXPECT_EQ(LE_ReadI32(f + 0x04), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(LE_ReadI32(f + 0x0C), 100002);

    // Clearing drops the entries but keeps the list object, so callers may go on using the
    // pointer.
    room->ClearInstanceRecords();
    ASSERT_NE(room->m_instanceEntries, nullptr);
    EXPECT_EQ(room->m_instanceEntries->count, 0);
}

// Instances on layers.
class InstancesOnLayersTest : public RoomInstanceListTest {};

TEST_F(InstancesOnLayersTest, DepthPicksADynamicLayerAndALayerIdItsLayer) {
    CInstance* shallow = Loose(0);
    // The depth is cut toward zero to pick the layer: -0.7 gives 0, where rounding down would give
    // -1.
    shallow->m_depth = -0.7f;
    CLayerManager::AddInstance(&room_, shallow);
    CLayer* zero = CLayerManager::GetLayerFromID(&room_, shallow->m_layerId);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->m_dynamic);
    EXPECT_EQ(zero->m_depth, 0);

    // A named layer at the same depth is passed over without a layer id, and taken with one.
    CLayer* named = CLayerManager::AddLayer(&room_, 50, "Named");
    CInstance* first = room_.CreateInstanceDepth(50, 0, 0, 0);
    CInstance* second = room_.CreateInstanceDepth(50, 0, 0, 0);
    EXPECT_NE(first->m_layerId, named->m_id);
    EXPECT_EQ(first->m_layerId, second->m_layerId);
    EXPECT_EQ(LayerInstances(CLayerManager::GetLayerFromID(&room_, first->m_layerId)),
              (std::vector<CInstance*>{second, first}));
    CInstance* by_id = Loose(0, 77);
    // The layer id wins over the depth: the instance goes to the named layer and its own depth of
    // 7 is overwritten with the layer's 50.
    by_id->m_layerId = named->m_id;
    by_id->m_depth = 7;
    CLayerManager::AddInstance(&room_, by_id);
    EXPECT_EQ(LayerInstances(named), (std::vector<CInstance*>{by_id}));
    EXPECT_EQ(by_id->m_depth, 50);

    // Depths beyond any layer depth saturate rather than overflow.
    for (float depth : {std::nanf(""), 3e10f, -3e10f}) {
        CInstance* odd = Loose(0);
        // Gives each pass its own id, 900 to 902, as elements are matched to instances by id.
        odd->m_id = 900 + static_cast<int32_t>(std::isnan(depth) ? 0 : depth > 0 ? 1 : 2);
        odd->m_depth = depth;
        CLayerManager::AddInstance(&room_, odd);
        // NaN is tested first because it fails each comparison and would otherwise fall through to
        // INT32_MIN.
        const int32_t expected = std::isnan(depth) ? 0 : depth > 0 ? INT32_MAX : INT32_MIN;
        EXPECT_EQ(CLayerManager::GetLayerDepthFromID(&room_, odd->m_layerId), expected);
        CLayerManager::RemoveInstance(&room_, odd);
    }
}

// The mode is switched off before creation, since that is when an instance is placed. The instance
// is still made, but no dynamic layer appears for it.
TEST_F(InstancesOnLayersTest, OutsideLayerModeNothingIsPlaced) {
    GameDataV2 = false;
    CInstance* a = room_.CreateInstanceDepth(5, 0, 0, 0);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceOnLayer);
    EXPECT_EQ(room_.m_layerCount, 0);
}

TEST_F(InstancesOnLayersTest, BoundInstancesAreRefusedAndUnboundElementsReused) {
    CInstance* a = room_.CreateInstanceDepth(10, 0, 0, 0);
    CLayer* layer = CLayerManager::GetLayerFromID(&room_, a->m_layerId);
    // Clearing the flag gets past the first sign of being placed, so the refusal has to come from
    // the element that is already bound to this id.
    a->m_instanceFlags &= ~kInstanceOnLayer;  // looks free, but its element is bound
    run_test::Console().clear();
    CLayerManager::AddInstanceToLayer(&room_, layer, a);
    EXPECT_EQ(run_test::Console(), "Attempting to add instance 100001 multiple times to a layer\n");
    EXPECT_EQ(layer->m_elements.count, 1);
    // Restores the flag so that it agrees again with the element still on the layer.
    a->m_instanceFlags |= kInstanceOnLayer;

    // An element from the game data waits for its instance where it stands.
    CLayer* data_layer = CLayerManager::AddLayer(&room_, 60, "Data");
    CLayer* other = CLayerManager::AddLayer(&room_, 70, "Other");
    CLayerInstanceElement* waiting = CLayerManager::NewInstanceElement();
    waiting->m_instanceID = 555;
    CLayerManager::AddElement(&room_, data_layer, waiting, false);
    CInstance* late = Loose(0, 555);
    // The element waiting for id 555 is used although it stands on another layer than the one
    // asked for. It stays where it is and no second element is made, while the instance records
    // the layer passed in.
    CLayerManager::AddInstanceToLayer(&room_, other, late);
    EXPECT_EQ(waiting->m_pInstance, late);
    EXPECT_EQ(waiting->m_layer, data_layer);
    EXPECT_EQ(late->m_layerId, other->m_id);
    EXPECT_TRUE(waiting->m_bRuntimeDataInitialised);
    EXPECT_EQ(other->m_elements.count, 0);

    // An instance held in the deactivated list goes to the end.
    CInstance* held = Loose(0, 556);
    // Both flags are set by hand, because a loose instance is on neither of the room's lists.
    held->m_instanceFlags |= kInstanceInDeactivatedList | kInstanceFlagDeactivated;
    CInstance* live = Loose(0, 557);
    CLayerManager::AddInstanceToLayer(&room_, other, held);
    CLayerManager::AddInstanceToLayer(&room_, other, live);
    EXPECT_EQ(LayerInstances(other), (std::vector<CInstance*>{live, held}));
    // Unbinds the loose instances from their elements before the test ends.
    for (CInstance* i : {late, held, live}) CLayerManager::RemoveInstance(&room_, i);
}

TEST_F(InstancesOnLayersTest, RemovalChecksTheLayerAndEmptyDynamicLayersGo) {
    CInstance* a = room_.CreateInstanceDepth(10, 0, 0, 0);
    CInstance* b = room_.CreateInstanceDepth(10, 0, 0, 0);
    CLayer* dynamic = CLayerManager::GetLayerFromID(&room_, a->m_layerId);
    CLayer* wrong = CLayerManager::AddLayer(&room_, 0, "Wrong");
    run_test::Console().clear();
    // Removal from a layer that does not hold the instance reports the mismatch and changes
    // nothing: the flag and both elements stay.
    CLayerManager::RemoveInstanceFromLayer(&room_, wrong, a);
    EXPECT_EQ(run_test::Console(), "Layer system integrity compromised, instance 100001 not on layer " +
                                       std::to_string(wrong->m_id) + "\n");
    EXPECT_TRUE(a->m_instanceFlags & kInstanceOnLayer);
    EXPECT_EQ(dynamic->m_elements.count, 2);

    // Keeps the id because the layer object goes away with its last instance; afterwards only a
    // lookup by id is valid.
    const int32_t dynamic_id = dynamic->m_id;
    // b still holds the layer, so it has to survive this first removal.
    CLayerManager::RemoveInstance(&room_, a);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceOnLayer);
    EXPECT_EQ(a->m_layerId, -1);
    EXPECT_NE(CLayerManager::GetLayerFromID(&room_, dynamic_id), nullptr);
    CLayerManager::RemoveInstance(&room_, b);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic_id), nullptr);
    EXPECT_EQ(CLayerManager::GetInstanceLayerID(&room_, b->m_id), -1);
}

// A depth change has two outcomes. An instance alone on a dynamic layer and close enough takes the
// layer along; otherwise it leaves for a layer at its new depth. Layer ids are noted beforehand
// because either way can delete a layer.
TEST_F(InstancesOnLayersTest, DepthChangesMoveTheLayerOrTheInstance) {
    CInstance* mover = room_.CreateInstanceDepth(100, 0, 0, 0);
    CInstance* at110 = room_.CreateInstanceDepth(110, 0, 0, 0);
    const int32_t layer100 = mover->m_layerId;
    const int32_t layer110 = at110->m_layerId;

    // Within 20 and alone on its layer: the layer moves and merges into the one at 110.
    mover->m_depth = 110.5f;
    // The new depth is 10.5 away from 100 and is cut to 110, where a dynamic layer already stands,
    // so the two become one and the id of the layer at 110 survives.
    CLayerManager::InstanceDepthChanged(&room_, mover);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, layer100), nullptr);
    EXPECT_EQ(mover->m_layerId, layer110);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, layer110)->m_elements.count, 2);

    // Further away: the instance moves to a layer at its depth; the emptied layer stays while
    // another instance holds it.
    mover->m_depth = 130;
    // This layer now holds two instances, so it cannot move along with one of them.
    CLayerManager::InstanceDepthChanged(&room_, mover);
    CLayer* at130 = CLayerManager::GetLayerFromID(&room_, mover->m_layerId);
    ASSERT_NE(at130, nullptr);
    EXPECT_EQ(at130->m_depth, 130);
    EXPECT_TRUE(at130->m_dynamic);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, layer110)->m_elements.count, 1);

    CInstance* lone = room_.CreateInstanceDepth(100, 0, 0, 0);
    const int32_t lone_layer = lone->m_layerId;
    lone->m_depth = 130;
    // lone is alone on its layer, but 30 is beyond the limit, so the instance moves. It joins the
    // layer already at 130, in front of mover, and its emptied layer is deleted.
    CLayerManager::InstanceDepthChanged(&room_, lone);
    EXPECT_EQ(lone->m_layerId, at130->m_id);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, lone_layer), nullptr);
    EXPECT_EQ(LayerInstances(at130), (std::vector<CInstance*>{lone, mover}));
}

}  // namespace
