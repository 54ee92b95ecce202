// Starting and ending rooms: the creation order, room changes asked for while a room starts,
// persistent rooms and persistent instances, the game's end and the deferred instance changes.
#include <gtest/gtest.h>

#include "run/game_commands.h"
#include "run/run_loop_fixture.h"

namespace {

using run_loop_test::Log;
using run_loop_test::RunLoopTest;
using run_test::Console;

// Handlers are made by Logs and On, whose first argument is a slot number; within a test each
// handler has its own. Logs writes its label and the instance id, so the log shows both order and
// receiver.
class RoomFlowTest : public RunLoopTest {};

// Each instance is finished before the next begins: pre-create, its pre-create code, create, its
// creation code. Game start then goes to all instances, followed by the room's creation code and
// last room start. Entry 100002 has no code of its own, so it logs only its events.
TEST_F(RoomFlowTest, ARoomStartsInTheCreationOrder) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventPreCreate, 0, Logs(0, "precreate"));
    run_test::Handle(a, kEventCreate, 0, Logs(1, "create"));
    run_test::Handle(a, kEventOther, 2, Logs(2, "gamestart"));
    run_test::Handle(a, kEventOther, 4, Logs(3, "roomstart"));
    LoadObjectList({a});
    pack::RoomRecord r;
    r.name = "rFirst";
    auto first = Entry(0, 100001);
    first.pre_create_code = Logs(4, "precode");
    first.creation_code = Logs(5, "code");
    r.instances = {first, Entry(0, 100002)};
    // The room's code runs with an instance of id 0 as self and with event numbers that belong to
    // no object event.
    r.creation_code = On(6, [](CInstance* self) {
        Log().push_back("room:" + std::to_string(self->m_id) + ":" + std::to_string(CurrentEvent().type) +
                        ":" + std::to_string(CurrentEvent().subtype) + ":" +
                        std::to_string(CurrentEvent().objectIndex));
    });
    LoadRooms({r});

    // Starting a room runs events inside whatever event is current, so the current event must be
    // restored afterwards.
    const int saved_type = CurrentEvent().type;
    Start();
    EXPECT_EQ(Log(), (std::vector<std::string>{"precreate:100001", "precode:100001", "create:100001",
                                               "code:100001", "precreate:100002", "create:100002",
                                               "gamestart:100001", "gamestart:100002", "room:0:-2:-1:-1",
                                               "roomstart:100001", "roomstart:100002"}));
    EXPECT_EQ(RequestedRoom, kRoomNone);
    EXPECT_EQ(Run_RoomIndex, 0);
    EXPECT_EQ(CurrentEvent().type, saved_type);
    EXPECT_TRUE(InstanceIdMap_Find(100001)->m_instanceFlags & kInstanceCreated);
}

// Once Create has asked for room 1, the rest of the first room's start is skipped, including game
// start and room start. Start returns with the second room already running, without waiting for a
// step.
TEST_F(RoomFlowTest, ARoomGotoInCreateSuppressesTheStartEventsAndSwitchesAtOnce) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventCreate, 0, On(0, [](CInstance* self) {
                         Log().push_back("create:" + std::to_string(self->m_id));
                         RequestedRoom = 1;
                     }));
    run_test::Handle(a, kEventOther, 2, Logs(1, "gamestart"));
    run_test::Handle(a, kEventOther, 4, Logs(2, "roomstart"));
    auto b = run_test::Object("b");
    run_test::Handle(b, kEventOther, 4, Logs(3, "roomstart-b"));
    LoadObjectList({a, b});
    pack::RoomRecord first, second;
    first.name = "rFirst";
    first.instances = {Entry(0, 100001), Entry(0, 100002)};
    second.name = "rSecond";
    second.instances = {Entry(1, 100003)};
    LoadRooms({first, second});

    Start();
    // The second instance of the first room gets no Create: the change is pending.
    EXPECT_EQ(Log(), (std::vector<std::string>{"create:100001", "roomstart-b:100003"}));
    EXPECT_EQ(Run_RoomIndex, 1);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100003});
    EXPECT_NE(Console().find("SwitchRoom to rSecond\n"), std::string::npos) << Console();
}

// The new instance is added while the room is still running Create for its entries. It has had its
// Create from the handler, so the room start must not give it a second one.
TEST_F(RoomFlowTest, AnInstanceMadeInCreateGetsOneCreate) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventCreate, 0, On(0, [](CInstance* self) {
                         Log().push_back("create:" + std::to_string(self->m_objectIndex));
                         // Object b inherits this handler from a, so without the check each b
                         // would create another b without end.
                         if (self->m_objectIndex != 0) return;
                         CInstance* made = Run_Room->CreateInstance(1, 5, 5);
                         Perform_Event(made, made, kEventCreate, 0);
                     }));
    auto b = run_test::Object("b", 0);
    LoadObjectList({a, b});
    pack::RoomRecord r;
    r.name = "r";
    r.instances = {Entry(0, 100001)};
    LoadRooms({r});
    // Puts new ids well above the room's own 100001.
    Room_SetLastInstanceID(200000);

    Start();
    EXPECT_EQ(Log(), (std::vector<std::string>{"create:0", "create:1"}));
    EXPECT_EQ(ActiveIds().size(), 2u);
}

// Coming back to a persistent room runs neither Create nor the room's creation code, only room
// start, and the instance still has the x of 77 it was given.
TEST_F(RoomFlowTest, APersistentRoomComesBackWithoutCreateEvents) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventCreate, 0, Logs(0, "create"));
    run_test::Handle(a, kEventOther, 4, Logs(1, "roomstart"));
    run_test::Handle(a, kEventOther, 5, Logs(2, "roomend"));
    LoadObjectList({a});
    pack::RoomRecord kept, other;
    kept.name = "rKept";
    kept.persistent = true;
    kept.instances = {Entry(0, 100001), Entry(0, 100002)};
    kept.creation_code = Logs(3, "roomcode");
    other.name = "rOther";
    LoadRooms({kept, other});

    Start();
    InstanceIdMap_Find(100002)->m_x = 77;
    // Marks the instance as deleted by hand; the flag and the pending count go together. It must
    // be gone by the return, so it gets no room start.
    InstanceIdMap_Find(100001)->m_instanceFlags |= kInstanceDeleted;
    ++g_InstancesPendingDeletion;
    SwitchRoom(1);
    // Instances of a room that is kept but not current can't be found by id, although the room
    // still holds them.
    EXPECT_EQ(InstanceIdMap_Find(100002), nullptr);
    ASSERT_NE(Run_RoomState(0), nullptr);
    EXPECT_EQ(Run_RoomState(1), Run_Room);
    Log().clear();

    SwitchRoom(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"roomstart:100002"}));
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100002});
    ASSERT_NE(InstanceIdMap_Find(100002), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100002)->m_x, 77);
    // The non-persistent room was destroyed when it ended.
    EXPECT_EQ(Run_RoomState(1), nullptr);
}

// The player gets room end in the old room and room start in the new one but no second Create. It
// remains the same object in memory, so pointers to it stay valid across the switch.
TEST_F(RoomFlowTest, APersistentInstanceTravelsWithItsIdAndVariables) {
    auto p = run_test::Object("player");
    p.persistent = true;
    run_test::Handle(p, kEventCreate, 0, Logs(0, "create"));
    run_test::Handle(p, kEventOther, 4, Logs(1, "roomstart"));
    run_test::Handle(p, kEventOther, 5, Logs(2, "roomend"));
    auto e = run_test::Object("enemy");
    LoadObjectList({p, e});
    pack::RoomRecord first, second;
    first.name = "r0";
    first.instances = {Entry(0, 100001), Entry(1, 100002)};
    second.name = "r1";
    // This room lists id 100001 itself, the clash that the carried player causes on arrival.
    second.instances = {Entry(1, 100003), Entry(0, 100001)};
    LoadRooms({first, second});

    Start();
    CInstance* player = InstanceIdMap_Find(100001);
    player->m_x = 40;
    Log().clear();
    SwitchRoom(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"roomend:100001", "roomstart:100001"}));
    EXPECT_EQ(InstanceIdMap_Find(100001), player);
    EXPECT_EQ(player->m_x, 40);
    // The room's own entry with the carried id made no second player.
    EXPECT_EQ(ActiveIds().size(), 2u);
    // The enemy of the first room is not persistent and goes with its room.
    EXPECT_EQ(InstanceIdMap_Find(100002), nullptr);
}

// Persistence carries an instance from room to room but not past the end of the game: it gets room
// end, game end and then clean up, after which no room is left.
TEST_F(RoomFlowTest, TheGameEndsWithRoomEndThenGameEndAndCleanUpOfPersistentInstances) {
    auto a = run_test::Object("a");
    a.persistent = true;
    run_test::Handle(a, kEventOther, 5, Logs(0, "roomend"));
    run_test::Handle(a, kEventOther, 3, Logs(1, "gameend"));
    run_test::Handle(a, kEventCleanUp, 0, Logs(2, "cleanup"));
    LoadObjectList({a});
    pack::RoomRecord r;
    r.name = "r";
    r.instances = {Entry(0, 100001)};
    LoadRooms({r});

    Start();
    // The end events run although the game's end is pending.
    RequestedRoom = kRoomEndGame;
    Run_End();
    EXPECT_EQ(Log(), (std::vector<std::string>{"roomend:100001", "gameend:100001", "cleanup:100001"}));
    // Run_End leaves the request as it was, so the caller can still see why the game ended.
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(Run_RoomStateCount(), 0);
    // The request is a global and would otherwise still be pending in the next test.
    RequestedRoom = kRoomNone;
}

// With one room, index 5 has nothing to switch to. The request and GameRunning change, but room 0
// stays current and its state is kept.
TEST_F(RoomFlowTest, SwitchingToARoomThatDoesNotExistEndsTheGame) {
    LoadObjectList({run_test::Object("a")});
    pack::RoomRecord r;
    r.name = "r";
    LoadRooms({r});
    Start();
    // Set to true first, so that finding it false shows SwitchRoom cleared it.
    GameRunning = true;
    SwitchRoom(5);
    EXPECT_EQ(RequestedRoom, kRoomEndForNewGame);
    EXPECT_FALSE(GameRunning);
    EXPECT_EQ(Run_RoomStateCount(), 1);
    EXPECT_EQ(Run_RoomIndex, 0);
    RequestedRoom = kRoomNone;
}

TEST_F(RoomFlowTest, UpdateActiveListsAppliesDepthAndObjectChanges) {
    GameDataV2 = false;
    LoadObjectList({run_test::Object("a"), run_test::Object("b")});
    pack::RoomRecord r;
    r.name = "r";
    r.instances = {Entry(0, 100001), Entry(0, 100002), Entry(0, 100003)};
    LoadRooms({r});
    Start();
    CInstance* first = InstanceIdMap_Find(100001);
    // Writing the field queues nothing, so the instance is put in the depth queue by hand for the
    // update to place it again.
    first->m_depth = 0;  // equal depth: it goes behind the others
    Run_DepthQueue().AddOnce(first, 4);
    // The change is only queued here; UpdateActiveLists applies it, clears the flag and empties
    // both queues. The untouched 100003 ends up in front of the two that were moved.
    InstanceIdMap_Find(100002)->ChangeObject(1);
    UpdateActiveLists();
    // The object change goes behind its equal depths first, then the depth queue in its order.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100003, 100001, 100002}));
    EXPECT_EQ(InstanceIdMap_Find(100002)->m_object, Object_Data(1));
    EXPECT_FALSE(InstanceIdMap_Find(100002)->m_instanceFlags & kInstanceObjectChange);
    EXPECT_EQ(Run_DepthQueue().count, 0);
    EXPECT_EQ(Run_ObjectChangeQueue().count, 0);
}

// Every field first gets a value other than its default. Lives and the cursor sprite go back to
// -1, not 0, so clearing the whole state to zero would not be enough.
TEST_F(RoomFlowTest, ResettingTheGlobalsClearsScoreLivesAndTheStepCount) {
    g_RunState.score = 5;
    g_RunState.lives = 3;
    g_RunState.cursorSprite = 2;
    g_RunState.transitionKind = 4;
    Run_StepCounter = 9;
    Run_ResetGlobals();
    EXPECT_EQ(g_RunState.score, 0);
    EXPECT_EQ(g_RunState.lives, -1);
    EXPECT_EQ(g_RunState.cursorSprite, -1);
    EXPECT_EQ(g_RunState.transitionKind, 0);
    EXPECT_EQ(Run_StepCounter, 0);
}

}  // namespace
