/*
 * Runs the instance commands (create, destroy, change, and the ones that act at a point) against a
 * test room and checks which events ran, in what order. The fixture registers eight native
 * functions as scripts and ties object events to them by code index, so that running an event
 * appends a string to Ran(). Tests compare that list with strings built by Event(), and usually
 * clear it after their setup so that only the command under test shows. The other checks read
 * instance flags, the pending-deletion count and the stale-list flags, which are globals that
 * several tests reset by hand.
 */
#include <functional>
#include <string>
#include <vector>

#include "core/gc_collector.h"
#include "room/room_test_fixture.h"
#include "run/instance_commands.h"
#include "run/instance_destroy.h"

namespace {

using run_test::Handle;
using run_test::Object;
using run_test::Ran;

std::string RaisedMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const HbTSKException& e) {
        return e.Message();
    }
    return "<none>";
}

// A Destroy event that destroys its own instance again.
void DestroySelfAgain(CInstance* self, CInstance*) {
    // Logged before the nested call, so a second run of the event would show up as a second
    // "again:" entry.
    Ran().push_back("again:" + std::to_string(self->m_id));
    CInstance::Destroy(self);
}

// A Create event that creates an instance of object 1 and records what it saw.
CInstance* g_madeInCreate = nullptr;
// The entry is written before the creation, so the new instance's own events must follow it in
// Ran(). The result goes into a global because an event function has no way to return it to the
// test.
void CreateAnother(CInstance* self, CInstance*) {
    Ran().push_back("spawn:" + std::to_string(self->m_id));
    g_madeInCreate = Instance_Create(1, self->m_x, self->m_y);
}

// The values are the positions of the objects in the list SetUp loads, so the two must keep the
// same order. CreateAnother also relies on this with its literal 1, which is kBullet.
enum TestObject : int32_t { kEnemy = 0, kBullet = 1, kStubborn = 2, kPlain = 3, kSpawner = 4 };

class InstanceCommandsTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        // A row's position is the code index that Handle() refers to below. Rows 0 to 5 use Record
        // with the same number, so a logged code names its row. Static storage keeps the table
        // valid after SetUp returns.
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_pre", reinterpret_cast<void*>(&run_test::Record<0>), nullptr},
            {"tsk_Object_create", reinterpret_cast<void*>(&run_test::Record<1>), nullptr},
            {"tsk_Object_destroy", reinterpret_cast<void*>(&run_test::Record<2>), nullptr},
            {"tsk_Object_cleanup", reinterpret_cast<void*>(&run_test::Record<3>), nullptr},
            {"tsk_Object_bullet_pre", reinterpret_cast<void*>(&run_test::Record<4>), nullptr},
            {"tsk_Object_bullet_create", reinterpret_cast<void*>(&run_test::Record<5>), nullptr},
            {"tsk_Object_again", reinterpret_cast<void*>(&DestroySelfAgain), nullptr},
            {"tsk_Object_spawn", reinterpret_cast<void*>(&CreateAnother), nullptr},
        };
        // SetUp runs before each test, so the code table of the test before is dropped first. The
        // 8 in the next calls must equal the number of rows in the table.
        Code_DestroyTable();
        GameCode_SetScriptTable(table, 8);
        Code_InitTable(8);
        for (int i = 0; i < 8; ++i) Code_Add(i, 0);

        std::vector<pack::ObjectRecord> objects = {Object("oEnemy"), Object("oBullet"), Object("oStubborn"),
                                                   Object("oPlain"), Object("oSpawner")};
        // The last argument is the code index. Enemy and bullet use separate codes, so an entry
        // shows which object's handler ran. The stubborn object shares Clean Up code 3 with the
        // enemy, and there the object part of the entry tells them apart. kPlain has no events at
        // all.
        Handle(objects[kEnemy], kEventPreCreate, 0, 0);
        Handle(objects[kEnemy], kEventCreate, 0, 1);
        Handle(objects[kEnemy], kEventDestroy, 0, 2);
        Handle(objects[kEnemy], kEventCleanUp, 0, 3);
        Handle(objects[kBullet], kEventPreCreate, 0, 4);
        Handle(objects[kBullet], kEventCreate, 0, 5);
        Handle(objects[kStubborn], kEventDestroy, 0, 6);
        Handle(objects[kStubborn], kEventCleanUp, 0, 3);
        Handle(objects[kSpawner], kEventCreate, 0, 7);
        // An empty string means the objects loaded. A fatal failure here keeps the test body from
        // running against missing objects.
        ASSERT_EQ(run_test::LoadObjects(objects), "");
        // The global outlives a test, so a pointer left by an earlier one is cleared.
        g_madeInCreate = nullptr;
    }

    // The square sprite of the collision suites, 32 x 32 around the origin.
    int32_t SquareSprite() {
        // Right and bottom are the last covered pixel, hence 31 for a width of 32. With the origin
        // at 16, an unscaled instance at x = 100 covers 84 to 115.
        square_.m_preciseMasks = false;
        square_.m_frameCount = 1;
        square_.m_width = square_.m_height = 32;
        square_.m_bboxRight = square_.m_bboxBottom = 31;
        square_.m_xOrigin = square_.m_yOrigin = 16;
        return Sprite_AddForTest(&square_);
    }

    // Builds the entry expected from Record. The object is passed in and not read from the
    // instance, so a test can state which object an event ran as even after the instance has
    // changed: Event(2, a, kEnemy) ends in ":0" whatever a is now.
    static std::string Event(int code, const CInstance* i, int object) {
        return std::to_string(code) + ":" + std::to_string(i->m_id) + ":" + std::to_string(object);
    }

    // Registered by address, so it is a member that lives as long as the test and not a local of
    // SquareSprite().
    CSprite square_;
};

TEST_F(InstanceCommandsTest, CreationRunsPreCreateThenCreateAtOnceAndMarksTheInstanceCreated) {
    CInstance* a = Instance_Create(kEnemy, 10, 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Ran(), (std::vector<std::string>{Event(0, a, kEnemy), Event(1, a, kEnemy)}));
    EXPECT_TRUE(a->m_instanceFlags & kInstanceCreated);
    EXPECT_EQ(a->m_x, 10);
    EXPECT_EQ(InstanceIdMap_Find(a->m_id), a);

    CInstance* deep = Instance_CreateDepth(kBullet, -50, nullptr, 1, 2);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->m_depth, -50);
    // The active list runs in ascending depth, so -50 goes ahead of the enemy that was created
    // first.
    EXPECT_EQ(room_.m_active.first, deep);

    CLayer* layer = CLayerManager::AddLayer(&room_, 70, "Bullets");
    CInstance* by_id = Instance_CreateLayer(kBullet, layer->m_id, nullptr, 0, 0);
    CInstance* by_name = Instance_CreateLayer(kBullet, "BULLETS", nullptr, 0, 0);  // names match in any case
    ASSERT_NE(by_id, nullptr);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_id->m_layerId, layer->m_id);
    EXPECT_EQ(by_name->m_layerId, layer->m_id);
    // An instance created on a layer takes the layer's depth, 70 here.
    EXPECT_EQ(by_name->m_depth, 70);
    EXPECT_EQ(Ran().back(), Event(5, by_name, kBullet));
    // Without a sequence element neither sequence flag may be set.
    EXPECT_FALSE(by_id->m_instanceFlags & (kInstanceSequenceCreated | kInstanceInSequence));
}

TEST_F(InstanceCommandsTest, AnInstanceCreatedInACreateEventHasItsOwnEventsFirst) {
    CInstance* spawner = Instance_Create(kSpawner, 5, 5);
    ASSERT_NE(g_madeInCreate, nullptr);
    // Creation runs the events before it returns. The bullet's Pre-Create and Create are therefore
    // complete while the spawner's own Create event is still running.
    EXPECT_EQ(Ran(), (std::vector<std::string>{"spawn:" + std::to_string(spawner->m_id),
                                               Event(4, g_madeInCreate, kBullet),
                                               Event(5, g_madeInCreate, kBullet)}));
    EXPECT_TRUE(g_madeInCreate->m_instanceFlags & kInstanceCreated);
    EXPECT_TRUE(spawner->m_instanceFlags & kInstanceCreated);
}

TEST_F(InstanceCommandsTest, CreationFailuresReportAndGiveNoInstance) {
    EXPECT_EQ(RaisedMessage([] { Instance_Create(42, 0, 0); }),
              "Creating instance for non-existing object: 42");
    EXPECT_EQ(RaisedMessage([] { Instance_CreateDepth(-1, 0, nullptr, 0, 0); }),
              "Creating instance for non-existing object: -1");
    // This test adds no layer 0 either, yet the message names the object: the object is checked
    // before the layer.
    EXPECT_EQ(RaisedMessage([] { Instance_CreateLayer(42, 0, nullptr, 0, 0); }),
              "Creating instance for non-existing object: 42");
    EXPECT_EQ(RaisedMessage([] { Instance_CreateLayer(kBullet, "Nowhere", nullptr, 0, 0); }),
              "instance_create_layer :: specified layer \"Nowhere\" does not exist");

    // An unknown layer id only prints a console line and gives null, while an unknown layer name
    // raises an error.
    run_test::Console().clear();
    EXPECT_EQ(Instance_CreateLayer(kBullet, 12345, nullptr, 0, 0), nullptr);
    EXPECT_EQ(run_test::Console(), "Specified layer does not exist\n");

    // With errors suppressed, the same failure sets the flag and gives null instead of throwing.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Instance_Create(42, 0, 0), nullptr);
    EXPECT_TRUE(g_RuntimeErrorFlag);

    // kBullet exists, so the absent room is what stops these two creations.
    Run_Room = nullptr;
    EXPECT_EQ(Instance_Create(kBullet, 0, 0), nullptr);
    EXPECT_EQ(Instance_CreateDepth(kBullet, 0, nullptr, 0, 0), nullptr);
    Run_Room = &room_;
    // None of the failed attempts may have run an event or left an instance in the room.
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(room_.m_active.count, 0);
}

TEST_F(InstanceCommandsTest, ASequenceElementIsKeptAndMarksTheInstance) {
    HbObjectBase* element = gc_test::NewStruct();
    // The weak reference does not keep the element alive, so it can show after the collection
    // whether the instances did.
    CWeakRef* watch = gc_test::Watch(element);
    CLayer* layer = CLayerManager::AddLayer(&room_, 10, "Seq");
    CInstance* on_layer = Instance_CreateLayer(kBullet, layer->m_id, element, 0, 0);
    CInstance* at_depth = Instance_CreateDepth(kBullet, 3, element, 0, 0);
    for (CInstance* i : {on_layer, at_depth}) {
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->m_sequenceInstance, element);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceSequenceCreated);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceInSequence);
    }
    // Only the instances hold the element: it lives as long as they do.
    GC_CollectAll();
    EXPECT_TRUE(gc_test::Alive(watch));
}

TEST_F(InstanceCommandsTest, DestroyRunsDestroyAndCleanUpOnceAndLeavesTheInstanceReadable) {
    CInstance* a = Instance_Create(kEnemy, 7, 8);
    Ran().clear();
    // Creating the instance may have touched these flags, so they are cleared to show what Destroy
    // alone sets.
    g_ActivationLiveListStale = g_ActivationDeactivatedListStale = false;
    CInstance::Destroy(a);
    CInstance::Destroy(a);
    EXPECT_EQ(Ran(), (std::vector<std::string>{Event(2, a, kEnemy), Event(3, a, kEnemy)}));
    EXPECT_TRUE(a->m_instanceFlags & kInstanceFlagDestroyed);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDeleted);
    EXPECT_EQ(g_InstancesPendingDeletion, 1);
    EXPECT_TRUE(g_ActivationLiveListStale);
    // The instance was active, so only the live list has to be rebuilt.
    EXPECT_FALSE(g_ActivationDeactivatedListStale);
    // Still in the room and readable until the room removes it; whole-room events pass it over.
    EXPECT_TRUE(room_.HoldsInstance(a));
    EXPECT_EQ(a->m_x, 7);
    Perform_Event_All(kEventCreate, 0);
    // The enemy has a Create handler, so visiting the destroyed instance would have added a third
    // entry.
    EXPECT_EQ(Ran().size(), 2u);
    room_.RemoveMarkedInstances();
    EXPECT_FALSE(room_.HoldsInstance(a));
}

TEST_F(InstanceCommandsTest, DestroyFromItsOwnDestroyEventRunsOnce) {
    CInstance* stubborn = Instance_Create(kStubborn, 0, 0);
    CInstance::Destroy(stubborn);
    // The inner call must neither start the Destroy event again, which would recurse without end,
    // nor add a second Clean Up.
    EXPECT_EQ(Ran(), (std::vector<std::string>{"again:" + std::to_string(stubborn->m_id),
                                               Event(3, stubborn, kStubborn)}));
    EXPECT_EQ(g_InstancesPendingDeletion, 1);
}

TEST_F(InstanceCommandsTest, DestroyByIdAndThenDirectlyRunsTheEventsOnce) {
    CInstance* a = Instance_Create(kEnemy, 0, 0);
    CInstance* b = Instance_Create(kEnemy, 0, 0);
    Ran().clear();
    Instance_DestroyTarget(nullptr, nullptr, a->m_id, true);
    CInstance::Destroy(a);
    // Without the Destroy event only Clean Up runs.
    Instance_DestroyTarget(nullptr, nullptr, b->m_id, false);
    // The earlier call skipped b's Destroy event, and this one must not make up for it: the
    // expected list holds only code 3 for b.
    CInstance::Destroy(b);
    EXPECT_EQ(Ran(),
              (std::vector<std::string>{Event(2, a, kEnemy), Event(3, a, kEnemy), Event(3, b, kEnemy)}));
    EXPECT_EQ(g_InstancesPendingDeletion, 2);
}

TEST_F(InstanceCommandsTest, DestroyingADeactivatedInstanceMarksTheDeactivatedListStale) {
    CInstance* a = Instance_Create(kBullet, 0, 0);
    a->SetDeactivated(true);
    room_.ApplyActivationChanges();
    // Cleared after the instance has moved to the deactivated list, so the move itself cannot
    // satisfy the checks below.
    g_ActivationLiveListStale = g_ActivationDeactivatedListStale = false;
    CInstance::Destroy(a);
    EXPECT_TRUE(g_ActivationDeactivatedListStale);
    EXPECT_FALSE(g_ActivationLiveListStale);
}

TEST_F(InstanceCommandsTest, OnlyInstancesCanBeDestroyedOrChanged) {
    HbObjectBase* plain_struct = gc_test::NewStruct();
    gc_test::Keep("s", plain_struct);
    // Both commands accept the base object type, so the compiler lets a struct through and the
    // kind has to be checked at run time. Null gives the same message and is not quietly ignored.
    EXPECT_EQ(RaisedMessage([&] { CInstance::Destroy(plain_struct); }), "not an instance");
    EXPECT_EQ(RaisedMessage([&] { Instance_Change(plain_struct, kBullet, true); }), "not an instance");
    EXPECT_EQ(RaisedMessage([] { CInstance::Destroy(nullptr); }), "not an instance");
}

TEST_F(InstanceCommandsTest, ChangeWithEventsSaysGoodbyeAsTheOldObjectAndHelloAsTheNew) {
    CInstance* a = Instance_Create(kEnemy, 0, 0);
    Ran().clear();
    Instance_Change(a, kBullet, true);
    EXPECT_EQ(Ran(), (std::vector<std::string>{Event(2, a, kEnemy), Event(3, a, kEnemy), Event(4, a, kBullet),
                                               Event(5, a, kBullet)}));
    EXPECT_EQ(a->m_objectIndex, kBullet);
    // The old object's Destroy and Clean Up ran, but as part of a change: the instance itself
    // lives on and must not be marked for removal.
    EXPECT_FALSE(a->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceDeleted));
    EXPECT_TRUE(a->m_instanceFlags & kInstanceObjectChange);  // the step's list update finishes it
}

TEST_F(InstanceCommandsTest, ChangeWithoutEventsOrToTheSameObjectRunsNothing) {
    CInstance* a = Instance_Create(kEnemy, 0, 0);
    Ran().clear();
    // Changing to the object it already has does nothing, even with events requested.
    Instance_Change(a, kEnemy, true);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceObjectChange);
    Instance_Change(a, kBullet, false);
    EXPECT_EQ(a->m_objectIndex, kBullet);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceObjectChange);
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(RaisedMessage([&] { Instance_Change(a, 99, true); }),
              "Asking to change into non-existing object: 99");
    // The failed change leaves the object from the last successful one.
    EXPECT_EQ(a->m_objectIndex, kBullet);
}

TEST_F(InstanceCommandsTest, ChangingADestroyedInstanceSkipsTheOldObjectsEvents) {
    CInstance* a = Instance_Create(kEnemy, 0, 0);
    CInstance::Destroy(a);
    Ran().clear();
    Instance_Change(a, kBullet, true);
    // Destroy already ran the enemy's Destroy and Clean Up, so the change adds only the new
    // object's two events.
    EXPECT_EQ(Ran(), (std::vector<std::string>{Event(4, a, kBullet), Event(5, a, kBullet)}));
}

TEST_F(InstanceCommandsTest, PointCommandsActOnTheInstancesCoveringThePoint) {
    const int32_t sprite = SquareSprite();
    CInstance* hit_a = Instance_Create(kEnemy, 100, 100);
    CInstance* hit_b = Instance_Create(kPlain, 110, 100);
    CInstance* miss = Instance_Create(kEnemy, 300, 300);
    // The loaded objects have no sprite, so the instances cover no point until they get one.
    for (CInstance* i : {hit_a, hit_b, miss}) Instance_SetSprite(i, sprite);

    EXPECT_TRUE(Instance_AtPosition(kEnemy, 100, 100));
    // Target -3 matches instances of all objects.
    EXPECT_TRUE(Instance_AtPosition(-3, 300, 300));
    EXPECT_FALSE(Instance_AtPosition(kEnemy, 200, 200));
    EXPECT_FALSE(Instance_AtPosition(kBullet, 100, 100));

    Ran().clear();
    // With the square sprite hit_a covers x from 84 to 115 and hit_b from 94 to 125, so 105 lies
    // in both. The command takes no object filter, and so the enemy and the plain instance both
    // change.
    Instance_ChangeAtPosition(kBullet, false, 105, 100);
    EXPECT_EQ(hit_a->m_objectIndex, kBullet);
    EXPECT_EQ(hit_b->m_objectIndex, kBullet);
    EXPECT_EQ(miss->m_objectIndex, kEnemy);
    // Nothing covers 0, 0, so the error shows that the object is checked whether or not an
    // instance would be hit.
    EXPECT_EQ(RaisedMessage([] { Instance_ChangeAtPosition(77, true, 0, 0); }),
              "Asking to change into non-existing object: 77");

    // The new object brings its own sprite (none): give them the square again.
    for (CInstance* i : {hit_a, hit_b}) Instance_SetSprite(i, sprite);
    Instance_DestroyAtPosition(105, 100);
    EXPECT_TRUE(hit_a->m_instanceFlags & kInstanceDeleted);
    EXPECT_TRUE(hit_b->m_instanceFlags & kInstanceDeleted);
    EXPECT_FALSE(miss->m_instanceFlags & kInstanceDeleted);
    EXPECT_EQ(g_InstancesPendingDeletion, 2);
    EXPECT_FALSE(Instance_AtPosition(-3, 105, 100));  // destroyed instances are no longer found
}

TEST_F(InstanceCommandsTest, SetSpriteRefusesAMissingSprite) {
    CInstance* a = Instance_Create(kPlain, 0, 0);
    const int32_t sprite = SquareSprite();
    Instance_SetSprite(a, sprite);
    EXPECT_EQ(a->m_spriteIndex, sprite);
    EXPECT_EQ(RaisedMessage([&] { Instance_SetSprite(a, 55); }),
              "Setting instance to non-existing sprite: 55");
    // The refused call must leave the earlier sprite in place.
    EXPECT_EQ(a->m_spriteIndex, sprite);
}

}  // namespace
