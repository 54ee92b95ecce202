/*
 * Covers how event handlers are inherited, gathered into lists and run. Tests load a few object
 * records whose handlers point at numbered code entries, raise events on instances, and compare
 * the log returned by Ran. An entry such as "1:100003:0" holds the code index, the instance id and
 * the object that owns the handler. The recursion and room change tests install their own script
 * tables before loading objects, so that a handler can act on the engine while it runs.
 */
#include "core/hooks.h"
#include "run/event_names.h"
#include "run_test_support.h"

namespace {

using run_test::Handle;
using run_test::LoadObjects;
using run_test::Object;
using run_test::Ran;
using run_test::RunTest;

class EventTest : public RunTest {};

// 0 parent with Step (code 0), Alarm 1 (code 1) and a collision with 3; 1 child overriding Step
// (code 2); 2 grandchild; 3 target with child 4; 5 handles its own collision with 4.
std::vector<pack::ObjectRecord> Family() {
    std::vector<pack::ObjectRecord> o = {Object("oParent"),         Object("oChild", 0),
                                         Object("oGrandchild", 1),  Object("oTarget"),
                                         Object("oTargetChild", 3), Object("oOther")};
    // The last two arguments are the subevent and the code index. For a collision the subevent is
    // the index of the other object.
    Handle(o[0], kEventStep, 0, 0);
    Handle(o[0], kEventAlarm, 1, 1);
    Handle(o[0], kEventCollision, 3, 3);
    Handle(o[1], kEventStep, 0, 2);
    Handle(o[5], kEventCollision, 3, 0);
    Handle(o[5], kEventCollision, 4, 1);
    return o;
}

TEST_F(EventTest, InheritedHandlersKeepTheirOwner) {
    ASSERT_EQ(LoadObjects(Family()), "");
    const CObject* child = Object_Data(1);
    const CObject* grandchild = Object_Data(2);
    EXPECT_EQ(child->GetEvent(kEventStep, 0)->m_owner, 1);
    EXPECT_EQ(child->GetEvent(kEventAlarm, 1)->m_owner, 0);
    EXPECT_EQ(grandchild->GetEvent(kEventStep, 0)->m_owner, 1);  // nearest ancestor wins
    // The same pointer, so an inherited handler is shared with the ancestor and not copied.
    EXPECT_EQ(grandchild->GetEvent(kEventAlarm, 1), Object_Data(0)->GetEvent(kEventAlarm, 1));
    // The merged lookup finds the alarm, while the lookup of own events does not, which is how the
    // two differ.
    EXPECT_EQ(grandchild->GetOwnEvent(kEventAlarm, 1), nullptr);
    EXPECT_TRUE(grandchild->InheritsFrom(0));
    EXPECT_TRUE(grandchild->InheritsFrom(1));
    // An object does not count as its own ancestor.
    EXPECT_FALSE(grandchild->InheritsFrom(2));
    EXPECT_FALSE(Object_Data(0)->InheritsFrom(1));
    // Only direct children are held: the grandchild belongs to object 1's set.
    EXPECT_EQ(Object_Data(0)->m_children.Count(), 1u);
}

TEST_F(EventTest, CollisionHandlersReachDescendantsUnlessOverridden) {
    ASSERT_EQ(LoadObjects(Family()), "");
    // Object 4 descends from 3, so a handler for 3 answers for 4 as well.
    EXPECT_EQ(Object_Data(0)->GetEvent(kEventCollision, 4), Object_Data(0)->GetEvent(kEventCollision, 3));
    // Inherited on both sides: the handler comes from the grandparent and the target is a child of
    // the one it names.
    EXPECT_EQ(Object_Data(2)->GetEvent(kEventCollision, 4)->m_owner, 0);
    ASSERT_NE(Object_Data(5)->GetEvent(kEventCollision, 4)->m_code, nullptr);
    // Object 5 handles 3 with code 0 and 4 with code 1; its own handler for 4 wins over the one
    // that would come down from 3.
    EXPECT_EQ(Object_Data(5)->GetEvent(kEventCollision, 4)->m_code->m_index, 1);
    EXPECT_NE(run_test::Console().find("Collision Event time(microsecs)="), std::string::npos);
}

TEST_F(EventTest, EventListsHoldEveryObjectWithTheMergedHandlerInIndexOrder) {
    ASSERT_EQ(LoadObjects(Family()), "");
    Object_BuildEventLists();
    const ObjectEventList* step = Object_EventList(kEventStep, 0);
    ASSERT_NE(step, nullptr);
    // Object 2 is listed through the Step it inherits from 1; objects without a Step are left out.
    EXPECT_EQ(std::vector<int32_t>(step->objects, step->objects + step->count),
              (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Object_EventList(kEventAlarm, 1)->count, 3);
    EXPECT_EQ(Object_EventList(kEventCollision, 0), nullptr);
    // No object here handles this event, so there is no list at all; callers must expect null.
    EXPECT_EQ(Object_EventList(kEventCleanUp, 0), nullptr);
    EXPECT_EQ(Object_EventList(kEventKeyboard, 200), nullptr);  // keys above the maximum raise nothing
    // Key 128 has a list although no object here handles it.
    EXPECT_NE(Object_EventList(kEventKeyboard, 128), nullptr);
    EXPECT_EQ(Object_EventList(kEventCreate, 1), nullptr);
    // The flag is needed on both sides of a collision: 3 and 4 have no handler and get it as
    // targets.
    for (int32_t i : {0, 2, 3, 4, 5}) EXPECT_TRUE(Object_Data(i)->m_flags & kObjectHasCollisions) << i;
    // A header without words 28-29 asks for the pairs.
    EXPECT_TRUE(Object_HasCollisionPair(3, 0));
    // Here the handler belongs to the second argument, as in the check before it, so the pair is
    // found from the target's side.
    EXPECT_TRUE(Object_HasCollisionPair(4, 5));
    EXPECT_NE(run_test::Console().find("CreateColPairs took "), std::string::npos);

    Object_SetHeaderOptions(0);
    // The options are read when the lists are built, so a change takes effect only after another
    // build.
    Object_BuildEventLists();
    EXPECT_EQ(Object_CollisionPairCount(), 0);
    // With bit 57 set the pairs are made again; with all bits clear there were none.
    Object_SetHeaderOptions(1ull << 57);
    Object_BuildEventLists();
    EXPECT_GT(Object_CollisionPairCount(), 0);
}

TEST_F(EventTest, ChildWithoutItsOwnStepRunsTheParentsAsTheParent) {
    ASSERT_EQ(LoadObjects(Family()), "");
    CInstance* parent = Make(0, 100001);
    CInstance* child = Make(1, 100002);
    CInstance* grandchild = Make(2, 100003);
    Perform_Event(parent, parent, kEventStep, 0);
    Perform_Event(child, child, kEventStep, 0);
    Perform_Event(grandchild, grandchild, kEventAlarm, 1);
    Perform_Event(grandchild, grandchild, kEventAlarm, 2);  // no handler: nothing
    // The child runs its own code 2. The grandchild's alarm runs code 1 with object 0 as owner,
    // not its own index 2.
    EXPECT_EQ(Ran(), (std::vector<std::string>{"0:100001:0", "2:100002:1", "1:100003:0"}));
    // Once an event has finished, no object is left as the current one.
    EXPECT_EQ(CurrentEvent().objectIndex, -1);
    Perform_Event(nullptr, nullptr, kEventStep, 0);
    Run_Room = nullptr;
    Perform_Event(parent, parent, kEventStep, 0);
    // Neither the null instance nor the call without a room added an entry.
    EXPECT_EQ(Ran().size(), 3u);
}

int g_depthSeen = 0;
// A handler that raises its own event again without end, so only the engine's limit can stop it.
// It notes the greatest depth it was run at.
void Recurse(CInstance* self, CInstance* other) {
    g_depthSeen = std::max(g_depthSeen, g_EventRecursionDepth);
    Perform_Event_Object(self, other, self->m_objectIndex, kEventOther, 10);
}

TEST_F(EventTest, RecursionStopsAt32NestedPerforms) {
    static GameCodeScriptEntry table[] = {{"tsk_Object_recurse", reinterpret_cast<void*>(&Recurse), nullptr}};
    GameCode_SetScriptTable(table, 1);
    Code_InitTable(1);
    Code_Add(0, 0);
    pack::ObjectRecord o = Object("oLoop");
    Handle(o, kEventOther, 10, 0);
    ASSERT_EQ(LoadObjects({o}), "");
    CInstance* self = Make(0, 100001);

    // With errors suppressed, the failure at the limit sets the flag and the nested calls return
    // one by one.
    g_RuntimeErrorsSuppressed = true;
    g_depthSeen = 0;
    Perform_Event(self, self, kEventOther, 10);
    EXPECT_EQ(g_depthSeen, 32);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // Every level has to give its step back, or later events would start closer to the limit.
    EXPECT_EQ(g_EventRecursionDepth, 0);

    g_RuntimeErrorsSuppressed = false;
    try {
        Perform_Event_Object(self, self, 0, kEventOther, 10);
        ADD_FAILURE() << "no error";
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message())
                      .find("PerformEvent recursion depth failure - check for infinite loops, "
                            "check objects for parenting"),
                  std::string::npos);
    }
    // The same holds when an exception leaves through all the nested calls at once.
    EXPECT_EQ(g_EventRecursionDepth, 0);
}

TEST_F(EventTest, PendingRoomChangeRestrictsEvents) {
    pack::ObjectRecord o = Object("oThing");
    // One code entry serves every event type, so the log shows only whether the event ran.
    for (int32_t type : {kEventCreate, kEventDestroy, kEventAlarm, kEventStep, kEventOther, kEventDraw,
                         kEventCleanUp, kEventPreCreate})
        Handle(o, type, 0, 0);
    ASSERT_EQ(LoadObjects({o}), "");
    CInstance* plain = Make(0, 100001);
    CInstance* persistent = Make(0, 100002);
    persistent->m_instanceFlags |= kInstancePersistent;
    // From here on a room change is pending, which is what holds the events back.
    RequestedRoom = 3;

    struct Case {
        int32_t type;
        bool plain, persistent;
    };
    // Three groups: Step and Draw run for nobody, CleanUp runs for both, and the rest run only for
    // the persistent instance.
    const Case cases[] = {{kEventStep, false, false},     {kEventDraw, false, false},
                          {kEventCreate, false, true},    {kEventDestroy, false, true},
                          {kEventAlarm, false, true},     {kEventOther, false, true},
                          {kEventPreCreate, false, true}, {kEventCleanUp, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The log keeps growing across events, so it is emptied for each case.
        Ran().clear();
        Perform_Event(plain, plain, c.type, 0);
        Perform_Event(persistent, persistent, c.type, 0);
        std::vector<std::string> expected;
        if (c.plain) expected.push_back("0:100001:0");
        if (c.persistent) expected.push_back("0:100002:0");
        EXPECT_EQ(Ran(), expected);
    }
    Ran().clear();
    // In a persistent room the plain instance gets its alarm too, unlike in the table above.
    room_.m_persistent = true;
    Perform_Event(plain, plain, kEventAlarm, 0);
    EXPECT_EQ(Ran().size(), 1u);
    Ran().clear();
    // A raised error flag stops even CleanUp, which a pending room change lets through.
    g_RuntimeErrorFlag = true;
    Perform_Event(plain, plain, kEventCleanUp, 0);
    EXPECT_TRUE(Ran().empty());
    // Cleared so that the next empty log is due to the pending change and not to the error.
    g_RuntimeErrorFlag = false;
    Perform_Event_All(kEventAlarm, 0);  // returns at once while a change is pending
    EXPECT_TRUE(Ran().empty());
}

// Asks for a room change from inside a handler, so the change becomes pending while events are
// still being raised.
void RequestRoom(CInstance*, CInstance*) {
    Ran().push_back("request");
    RequestedRoom = 1;
}

TEST_F(EventTest, PerformAllSkipsDeletedAndDeactivatedAndHonoursALaterRequest) {
    static GameCodeScriptEntry table[] = {
        {"tsk_Object_go", reinterpret_cast<void*>(&RequestRoom), nullptr},
        {"tsk_Object_b", reinterpret_cast<void*>(&run_test::Record<1>), nullptr}};
    GameCode_SetScriptTable(table, 2);
    Code_InitTable(2);
    Code_Add(0, 0);
    Code_Add(1, 0);
    // Index 0 is visited before index 1, so the request is made before the second object's
    // instances get their turn.
    pack::ObjectRecord first = Object("oFirst");
    Handle(first, kEventOther, 4, 0);
    pack::ObjectRecord later = Object("oLater");
    Handle(later, kEventOther, 4, 1);
    ASSERT_EQ(LoadObjects({first, later}), "");
    Make(1, 100001)->m_instanceFlags |= kInstanceDeleted;
    Make(1, 100002)->m_instanceFlags |= kInstanceFlagDeactivated;
    Make(0, 100003);
    Make(1, 100004);
    Make(1, 100005)->m_instanceFlags |= kInstancePersistent;
    Perform_Event_All(kEventOther, 4);
    // The first two instances of oLater are skipped by their flags. 100004 is held back by the
    // request, and 100005 still runs because it is persistent.
    EXPECT_EQ(Ran(), (std::vector<std::string>{"request", "1:100005:1"}));
}

TEST_F(EventTest, EventTextsForMessages) {
    ASSERT_EQ(LoadObjects({Object("oBeatController")}), "");
    // Pairs of event type and subevent with the exact text, odd spaces included. User events start
    // at subevent 10, so 25 reads as 15. Numbers outside the known ranges must still give a text.
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{0, 0}, "Create Event"},
        {{1, 0}, "Destroy Event"},
        {{2, 5}, "Alarm Event for alarm 5"},
        {{3, 1}, " Step Event1"},
        {{4, 0}, " Step EventoBeatController"},
        {{4, 9}, " Step Event<undefined>"},
        {{5, 0}, "Keyboard Event for <no key> Key"},
        {{5, 1}, "Keyboard Event for <any key> Key"},
        {{5, 65}, "Keyboard Event for A-key Key"},
        {{5, 99}, "Keyboard Event for Keypad-3 Key"},
        {{5, 112}, "Keyboard Event for F1 Key"},
        {{5, 200}, "Keyboard Event for <unknown> Key"},
        {{6, 0}, "Mouse Event for Left Button"},
        {{6, 18}, "Mouse Event for Joystick 1 Up"},
        {{6, 43}, "Mouse Event for Joystick 2 Button 8"},
        {{6, 61}, "Mouse Event for Mouse Wheel Down"},
        {{6, 62}, "Mouse Event for <unknown>"},
        {{7, 4}, "Other Event: Room Start"},
        {{7, 25}, "Other Event: User Defined 15"},
        {{7, 59}, "Other Event: <unknown>"},
        {{7, 62}, "Async Event: HTTP"},
        {{7, 76}, "Async Event: <unknown>"},
        {{8, 0}, "Draw Event"},
        {{9, 37}, "Key Press Event for <Left> Key"},
        {{10, 106}, "Key Release Event for Keypad * Key"},
        {{11, 0}, "<Unknown Event>"},
        {{14, 0}, "PreCreate Event"},
    };
    for (const auto& [event, text] : cases) EXPECT_EQ(Event_Name(event.first, event.second), text);
    // Returns a C string, so the characters are compared and not the pointers.
    EXPECT_STREQ(Event_GetName(3, 2), " Step Event2");
}

}  // namespace
