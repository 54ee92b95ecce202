// The step's stages over a started room: their order and stamps, room changes that cut a step
// short, alarms, timelines, animation, the outside-room and view checks, asynchronous delivery,
// and the frame's handling of the room change it was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/gc_collector.h"
#include "core/timing.h"
#include "draw/draw_state.h"
#include "draw/sprite.h"
#include "pack/timeline_chunk_writer.h"
#include "run/event_stages.h"
#include "run/image_animation.h"
#include "run/object.h"
#include "run/run_loop_fixture.h"
#include "seq/seq_install.h"
#include "seq/timeline.h"
#include "support/test_support.h"

namespace {

using run_loop_test::Bodies;
using run_loop_test::Log;
using run_loop_test::RunLoopTest;

// Adds to the run-loop fixture the state that only the step tests touch: loaded timelines, the
// frame timer's rate, the collector's clock hook and sprites made by hand. The first three are
// global, so TearDown puts them back before the base class ends the run.
class RunStepTest : public RunLoopTest {
protected:
    void TearDown() override {
        TimeLine_Free();
        // A fresh timer has no fixed rate. Without this, the rate one test sets with SetFPS would
        // carry over into the next.
        GameTimer = CFrameTimer{};
        GC_TimeHook = Timing_Time;
        RunLoopTest::TearDown();
    }
    // One room "r" of 640 x 480 with the given instances, started.
    void StartRoomWith(const std::vector<pack::ObjectRecord>& objects,
                       const std::vector<pack::RoomInstanceEntry>& instances, int32_t speed = 60) {
        // Objects are loaded before the rooms because room entries name them by index, and Start
        // already runs their Create events.
        LoadObjectList(objects);
        pack::RoomRecord r;
        r.name = "r";
        r.speed = speed;
        r.instances = instances;
        // The empty second room gives tests that set RequestedRoom to 1 somewhere to go. Its speed
        // is left at the record's default.
        pack::RoomRecord other;
        other.name = "rOther";
        LoadRooms({r, other});
        Start();
    }
    // Registers a 16 x 16 sprite and returns its index. The box edges are inclusive, hence 15.
    // With type 1 the playback speed counts frames per step, with type 0 frames per second, so 15
    // at 60 steps a second moves the index by 0.25.
    int32_t AddSprite(int32_t frames, float playback = 1, int32_t type = 1) {
        auto sprite = std::make_unique<CSprite>();
        sprite->m_preciseMasks = false;
        sprite->m_frameCount = frames;
        sprite->m_width = sprite->m_height = 16;
        sprite->m_bboxRight = sprite->m_bboxBottom = 15;
        sprite->m_playbackSpeed = playback;
        sprite->m_playbackSpeedType = type;
        sprites_.push_back(std::move(sprite));
        return Sprite_AddForTest(sprites_.back().get());
    }
    // Owns the sprites whose raw pointers AddSprite registers. Holding them by unique_ptr keeps
    // each address fixed when the vector grows.
    std::vector<std::unique_ptr<CSprite>> sprites_;
};

TEST_F(RunStepTest, StagesRunInOrderAndANewInstanceWaitsForTheNextStage) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventStep, 1, Logs(0, "begin"));
    run_test::Handle(a, kEventAlarm, 0, Logs(1, "alarm"));
    run_test::Handle(a, kEventStep, 0, On(2, [](CInstance* self) {
                         Log().push_back("step:" + std::to_string(self->m_id));
                         // Ids given out after the start begin at 200001, so only the room's own
                         // instance creates another; one that was itself created never would.
                         if (self->m_id < 200000) Run_Room->CreateInstance(0, 0, 0);
                     }));
    run_test::Handle(a, kEventStep, 2, Logs(3, "end"));
    run_test::Handle(a, kEventDraw, 0, Logs(4, "draw"));
    run_test::Handle(a, kEventCreate, 0, On(5, [](CInstance* self) { self->SetAlarm(0, 1); }));
    StartRoomWith({a}, {Entry(0, 100001)});
    // Set after the start, so that the next instance made gets id 200001, above the limit the Step
    // body tests.
    Room_SetLastInstanceID(200000);
    Log().clear();
    Run_Step();
    // The instance made in Step joins at End Step; draw order is the room's own.
    ASSERT_GE(Log().size(), 5u);
    // Only the first five entries are compared. The draw entries follow them, and their order is
    // not this test's concern.
    EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 5),
              (std::vector<std::string>{"begin:100001", "alarm:100001", "step:100001", "end:100001",
                                        "end:200001"}));
    EXPECT_EQ(Run_StepCounter, 1);
}

TEST_F(RunStepTest, ARoomGotoInBeginStepEndsTheStepAfterItsStage) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventStep, 1, On(0, [](CInstance* self) {
                         Log().push_back("begin:" + std::to_string(self->m_id));
                         RequestedRoom = 1;
                     }));
    run_test::Handle(a, kEventAlarm, 0, Logs(1, "alarm"));
    run_test::Handle(a, kEventStep, 0, Logs(2, "step"));
    run_test::Handle(a, kEventDraw, 0, Logs(3, "draw"));
    run_test::Handle(a, kEventOther, 5, Logs(4, "roomend"));
    // Without layer mode the frame rate comes from the room's speed, which the Run_Frame check
    // below relies on.
    GameDataV2 = false;
    StartRoomWith({a}, {Entry(0, 100001), Entry(0, 100002)});
    // A value of 1 would fire at the next Alarm stage, so finding it still 1 afterwards shows that
    // the stage never ran.
    InstanceIdMap_Find(100001)->SetAlarm(0, 1);
    Log().clear();
    Run_Step();
    // The second instance's Begin Step is not an event the pending change allows.
    EXPECT_EQ(Log(), std::vector<std::string>{"begin:100001"});
    // A step cut short by a room change is not counted.
    EXPECT_EQ(Run_StepCounter, 0);
    EXPECT_EQ(InstanceIdMap_Find(100001)->GetAlarm(0), 1);

    Log().clear();
    GameRunning = true;
    // The frame carries out the pending change. Room End still reaches both instances although a
    // change is pending, and no second begin entry appears.
    EXPECT_EQ(Run_Frame(), 30);  // the second room's speed
    EXPECT_EQ(Run_RoomIndex, 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"roomend:100001", "roomend:100002"}));
    GameRunning = false;
}

TEST_F(RunStepTest, TheStepStageKeepsThePerInstanceRulesOfAPerform) {
    auto a = run_test::Object("a");
    run_test::Handle(
        a, kEventStep, 0, On(0, [](CInstance* self) {
            const CurrentEventState& e = CurrentEvent();
            // The entry reads id, object index, event type, subtype, relative flag, recursion
            // depth. The expected "step:100001:0:3:0:0:1" thus means object 0, event 3 subtype 0,
            // the flag off although it was set before the stage, and one level of nesting.
            Log().push_back("step:" + std::to_string(self->m_id) + ":" + std::to_string(e.objectIndex) + ":" +
                            std::to_string(e.type) + ":" + std::to_string(e.subtype) + ":" +
                            std::to_string(g_ArgumentRelative) + ":" + std::to_string(g_EventRecursionDepth));
            g_ArgumentRelative = true;  // a body may change it; the next still starts off
            if (self->m_id == 100001) RequestedRoom = 1;
        }));
    StartRoomWith({a}, {Entry(0, 100001), Entry(0, 100002), Entry(0, 100003)});
    CurrentEventState& current = CurrentEvent();
    // 7, 8 and 9 differ from the 0, 3 and 0 the stage puts in place, so the checks after it can
    // tell a restored state from a leftover one.
    current.objectIndex = 7;
    current.type = 8;
    current.subtype = 9;
    g_ArgumentRelative = true;
    Log().clear();
    HandleStep(0);
    // Step is not an event a pending room change allows: the request stops the rest of the stage.
    EXPECT_EQ(Log(), (std::vector<std::string>{"step:100001:0:3:0:0:1"}));
    EXPECT_EQ(current.objectIndex, 7);
    EXPECT_EQ(current.type, 8);
    EXPECT_EQ(current.subtype, 9);
    EXPECT_TRUE(g_ArgumentRelative);
    EXPECT_EQ(g_EventRecursionDepth, 0);
    g_ArgumentRelative = false;
    RequestedRoom = kRoomNone;
}

// Three passes over three alarms. Alarm 0 starts at 2, stays silent on the first pass, fires on
// the second and rests at -1 after the third. Alarm 1 starts at 0 and drops to -1 without an
// event. Alarm 2 has no handler, so it keeps its 3.
TEST_F(RunStepTest, AlarmsCountDownOnlyWhereTheObjectHandlesThem) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventAlarm, 0, Logs(0, "alarm0"));
    run_test::Handle(a, kEventAlarm, 1, Logs(1, "alarm1"));
    run_test::Handle(a, kEventCreate, 0, On(2, [](CInstance* self) {
                         self->SetAlarm(0, 2);
                         self->SetAlarm(1, 0);
                         self->SetAlarm(2, 3);
                     }));
    StartRoomWith({a}, {Entry(0, 100001)});
    CInstance* i = InstanceIdMap_Find(100001);
    Log().clear();
    HandleAlarm();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(i->GetAlarm(1), -1);
    HandleAlarm();
    EXPECT_EQ(Log(), std::vector<std::string>{"alarm0:100001"});
    HandleAlarm();
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(i->GetAlarm(0), -1);
    EXPECT_EQ(i->GetAlarm(2), 3);
}

TEST_F(RunStepTest, AnimationAdvancesAndWrapsWithAnimationEnd) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventOther, 7, Logs(0, "end"));
    StartRoomWith({a}, {Entry(0, 100001)});
    CInstance* i = InstanceIdMap_Find(100001);
    // Needed by the cases with type 0, whose playback speed is divided by the step rate.
    GameTimer.SetFPS(60);
    struct Case {
        bool layers;
        int32_t frames;  // 0: no sprite
        float playback;
        int32_t type;
        float speed, from;
        std::vector<float> expected;
        int events;
    };
    // How the rows come out: speed 1 over 4 frames reaches 4 and wraps to 0 with one event; speed
    // -1 from 0 gives -1, and adding 4 makes 3. Without layers the sprite's playback speed is
    // ignored, so the index moves by the image speed alone. With no sprite there is nothing to
    // wrap by: the index keeps growing and each step fires the event.
    const Case cases[] = {
        {true, 4, 1, 1, 1, 0, {1, 2, 3, 0}, 1},
        {true, 4, 1, 1, -1, 0, {3}, 1},
        {true, 4, 15, 0, 1, 0, {0.25f, 0.5f}, 0},
        {true, 4, 2, 1, 1, 0, {2, 0}, 1},
        {false, 4, 3, 0, 1, 0, {1, 2}, 0},
        {true, 0, 1, 1, 1, 0, {1, 2}, 2},
        // Twice the frame count leaves the index outside the frames: it is taken off once.
        {true, 4, 1, 1, 8, 0, {4}, 1},
    };
    for (const Case& c : cases) {
        GameDataV2 = c.layers;
        i->SetSprite(c.frames ? AddSprite(c.frames, c.playback, c.type) : -1);
        i->m_imageSpeed = c.speed;
        i->m_imageIndex = c.from;
        Log().clear();
        std::vector<float> seen;
        for (size_t n = 0; n < c.expected.size(); ++n) {
            Instance_AdvanceAnimation(i);
            seen.push_back(i->m_imageIndex);
        }
        EXPECT_EQ(seen, c.expected) << c.frames << " " << c.speed;
        EXPECT_EQ(static_cast<int>(Log().size()), c.events) << c.frames << " " << c.speed;
    }
}

// Outside fires only on the change from inside to outside, while boundary fires on each pass that
// finds the instance beyond the edge. So -5 gives both, -6 only boundary, 20 rearms the first, and
// 641 in a room 640 wide gives both again.
TEST_F(RunStepTest, OutsideRoomFiresOnceEachTimeTheInstanceLeaves) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventOther, 0, Logs(0, "outside"));
    run_test::Handle(a, kEventOther, 1, Logs(1, "boundary"));
    StartRoomWith({a}, {Entry(0, 100001, 10, 10)});
    CInstance* i = InstanceIdMap_Find(100001);
    const float xs[] = {10, -5, -6, 20, 641};
    std::vector<std::string> all;
    for (float x : xs) {
        i->SetPosition(x, 10);
        Log().clear();
        HandleOther();
        all.push_back(Log().empty() ? "-" : Log()[0] + (Log().size() > 1 ? "+" + Log()[1] : ""));
    }
    EXPECT_EQ(all, (std::vector<std::string>{"-", "outside:100001+boundary:100001", "boundary:100001", "-",
                                             "outside:100001+boundary:100001"}));
}

TEST_F(RunStepTest, ViewOutlinesRoundHalfToEvenAndTurnAboutTheCentre) {
    // Half to even turns 0.5 into 0 and 1.5 into 2. The far edges are rounded from the sums: 100.5
    // becomes 100 and 51.5 becomes 52.
    ViewOutline plain = View_Outline(0.5f, 1.5f, 100, 50, 0);
    EXPECT_EQ(plain.minX, 0);
    EXPECT_EQ(plain.minY, 2);
    EXPECT_EQ(plain.maxX, 100);
    EXPECT_EQ(plain.maxY, 52);
    EXPECT_FALSE(plain.rotated);
    EXPECT_FALSE(View_Outline(0, 0, 10, 10, -30).rotated);

    // A square of 100 turned by 45 degrees about (50, 50) reaches 70.7 from its centre, from -20.7
    // to 120.7. The expected -20 and 120 show that turned bounds are cut toward zero, not rounded.
    ViewOutline turned = View_Outline(0, 0, 100, 100, 45);
    EXPECT_TRUE(turned.rotated);
    EXPECT_EQ(turned.minX, -20);
    EXPECT_EQ(turned.maxX, 120);
}

TEST_F(RunStepTest, RotatedViewsDecideOutsideAndBoundaryByTheirOutline) {
    GameDataV2 = false;
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventOther, 40, Logs(0, "outside"));
    run_test::Handle(a, kEventOther, 50, Logs(1, "boundary"));
    LoadObjectList({a});
    pack::RoomRecord r;
    r.name = "r";
    r.flags = 1;  // views enabled
    pack::RoomViewEntryRecord view;
    view.visible = true;
    view.view_w = 100;
    view.view_h = 100;
    r.views = {view};
    // The turned view is a diamond about (50, 50) with corners 70.7 away. The first instance sits
    // at its centre and gets no event; the third lies far outside.
    r.instances = {Entry(0, 100001, 50, 50), Entry(0, 100002, 0, 20), Entry(0, 100003, 500, 500)};
    LoadRooms({r});
    Start();
    ASSERT_TRUE(Run_Room->m_viewsEnabled);
    Run_Room->m_views[0]->angle = 45;
    const int32_t sprite = AddSprite(1);
    // The box spans (0, 20) to (15, 35). Its first corner is 50 + 30 = 80 from the centre along
    // the axes, beyond 70.7, and its last is 35 + 15 = 50, within it. The unturned view would hold
    // the whole box, so only the real outline gives a boundary event.
    InstanceIdMap_Find(100002)->SetSprite(sprite);  // its box crosses the left corner's edges
    Log().clear();
    HandleOther();
    // Entries are grouped by event, not by instance: the outside check of all instances comes
    // before the boundary check.
    EXPECT_EQ(Log(), (std::vector<std::string>{"outside:100003", "boundary:100002"}));
}

TEST_F(RunStepTest, TimelineMomentsFireOnTheirStepsAndLoop) {
    auto a = run_test::Object("a");
    LoadObjectList({a});
    // Slot 0 empty, slot 1 the timeline read back from its chunk; code 3 is a moment's second
    // action, which does not run.
    const int32_t index = 1;
    int32_t step = 0;
    for (int32_t code : {0, 1, 2})
        On(code, [&step](CInstance*) {
            // Logs the pass, the moment's time, which arrives as the event subtype, and whether
            // the current event is marked as a moment of this timeline.
            Log().push_back(
                std::to_string(step) + ":" + std::to_string(CurrentEvent().subtype) + ":" +
                std::to_string(CurrentEvent().type == 100000 && CurrentEvent().objectIndex == index));
        });
    Logs(3, "second");
    pack::TimelineRecord empty;
    empty.empty = true;
    pack::TimelineRecord record;
    record.name = "tlWaves";
    // Each moment is a time and its action codes. The one at 3 has no action and must pass
    // silently.
    record.moments = {{0, {0, 3}}, {3, {}}, {5, {1}}, {10, {2}}};
    pack::GameDataWriter writer;
    pack::WriteTimelineChunk(writer, {empty, record});
    const std::vector<uint8_t> bytes = writer.Build();
    GameDataChunk chunk;
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "TMLN", &chunk));
    std::string error;
    ASSERT_TRUE(TimeLine_Load(GameDataImage(bytes.data(), bytes.size()), chunk, &error)) << error;
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_STREQ(TimeLine_NameOf(0), "<undefined>");
    ASSERT_TRUE(TimeLine_Exists(index));
    EXPECT_STREQ(TimeLine_NameOf(index), "tlWaves");
    EXPECT_EQ(TimeLine_Find("tlWaves"), index);
    const CTimeLine* timeline = TimeLine_Get(index);
    ASSERT_EQ(timeline->GetCount(), 4);
    EXPECT_EQ(timeline->GetTime(3), 10);
    EXPECT_EQ(timeline->GetEvent(1), 0u);  // a moment without an action
    pack::RoomRecord r;
    r.name = "r";
    r.instances = {Entry(0, 100001)};
    LoadRooms({r});
    Start();
    CInstance* i = InstanceIdMap_Find(100001);
    i->GetPathState()->timelineIndex = index;
    i->m_instanceFlags |= kInstanceTimelineRunning | kInstanceTimelineLoop;
    // The position starts at 0 and moves by one a pass, so the moment at time t fires on pass t +
    // 1: 0, 5 and 10 on passes 1, 6 and 11.
    for (step = 1; step <= 11; ++step) HandleTimelines();
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:0:1", "6:5:1", "11:10:1"}));
    // Past the last moment with loop set: back to 0.
    EXPECT_EQ(i->m_pathState->timelinePosition, 0);

    // A moment that sets the position keeps it.
    Bodies()[0] = [](CInstance* self) { self->m_pathState->timelinePosition = 7; };
    // The position is back at 0, so the moment there fires again; the 7 its body writes must
    // survive the advance that ends the pass.
    HandleTimelines();
    EXPECT_EQ(i->m_pathState->timelinePosition, 7);

    // An error inside a moment names the moment's step and the timeline.
    Seq_InstallHooks();
    Bodies()[2] = [](CInstance*) { Runtime_Error("oops"); };
    std::string report;
    try {
        // From position 7 the passes handle 7, 8, 9 and 10, so the fourth reaches the moment whose
        // body now throws.
        for (int n = 0; n < 4; ++n) HandleTimelines();
    } catch (HbTSKException& e) {
        report = e.LongMessage();
    }
    EXPECT_EQ(report, "ERROR in\naction number 1\nat time step10\nof time line tlWaves:\n\n\noops");
}

TEST_F(RunStepTest, AsyncEventsReachEveryInstanceDespiteARoomGoto) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventOther, 62, On(0, [](CInstance* self) {
                         Log().push_back("http:" + std::to_string(self->m_id));
                         RequestedRoom = 1;
                     }));
    run_test::Handle(a, kEventOther, 65, Logs(1, "never"));
    StartRoomWith({a}, {Entry(0, 100001), Entry(0, 100002)});
    // None of these kinds is delivered, not even 65, for which the object has a handler.
    for (int32_t kind : {59, 65, 76}) Async_DeliverEvent(kind);
    EXPECT_TRUE(Log().empty());
    // The first instance's handler requests a room change, yet the second still gets the event,
    // unlike in the Step stage.
    Async_DeliverEvent(62);
    EXPECT_EQ(Log(), (std::vector<std::string>{"http:100001", "http:100002"}));
    RequestedRoom = kRoomNone;
}

TEST_F(RunStepTest, WithDrawingOffDeletedInstancesAreStillRemoved) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventDraw, 0, Logs(0, "draw"));
    StartRoomWith({a}, {Entry(0, 100001), Entry(0, 100002)});
    // Marks the instance for removal by hand; the flag on it and the global count of pending
    // deletions go together.
    InstanceIdMap_Find(100001)->m_instanceFlags |= kInstanceDeleted;
    ++g_InstancesPendingDeletion;
    Run_DrawEnabled = false;
    Log().clear();
    Run_Step();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100002});
    Run_DrawEnabled = true;
    Run_Step();
    EXPECT_EQ(Log(), std::vector<std::string>{"draw:100002"});
}

TEST_F(RunStepTest, MovementAppliesSpeedAfterFrictionAndGravity) {
    auto a = run_test::Object("a");
    StartRoomWith({a}, {Entry(0, 100001, 10, 10)});
    CInstance* i = InstanceIdMap_Find(100001);
    i->SetHSpeed(3);
    i->m_gravity = 1;  // downwards
    EXPECT_FALSE(HandleInstanceMovement(false));
    // Gravity enters the speed before the position moves: y goes from 10 to 11 in this same call.
    // Applied afterwards, it would leave y at 10.
    EXPECT_FLOAT_EQ(i->m_x, 13);
    EXPECT_FLOAT_EQ(i->m_y, 11);
}

TEST_F(RunStepTest, AStepWithoutARoomLeavesTheRoomAlone) {
    Run_Room = nullptr;
    Run_Step();
    EXPECT_EQ(Run_StepCounter, 0);
}

TEST_F(RunStepTest, TheFrameActsOnTheRequestedRoom) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventOther, 2, Logs(0, "gamestart"));
    GameDataV2 = false;
    StartRoomWith({a}, {Entry(0, 100001)}, 0);
    GameRunning = true;
    // Keeps the frames below from sleeping away their budget. The switch is global, so the end of
    // the test turns it on again.
    Run_FramePacing = false;
    EXPECT_EQ(Run_Frame(), 1);  // a speed of 0 is repaired in the room
    EXPECT_EQ(Run_Room->m_speed, 1);

    Log().clear();
    RequestedRoom = kRoomRestartGame;
    Run_Frame();
    // A restart runs Game Start again and returns to the first room of the order, with the game
    // still running.
    EXPECT_EQ(Log(), std::vector<std::string>{"gamestart:100001"});
    EXPECT_TRUE(GameRunning);
    EXPECT_EQ(Run_RoomIndex, 0);

    RequestedRoom = kRoomEndGame;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_FALSE(GameRunning);
    RequestedRoom = kRoomNone;
    Run_FramePacing = true;
}

TEST_F(RunStepTest, FrameBudgetsAndRates) {
    GameDataV2 = false;
    EXPECT_EQ(Run_TargetFrameRate(), 60);  // no room
    EXPECT_EQ(Run_FrameBudget(60, 0), 16666);
    EXPECT_EQ(Run_FrameBudget(60, 20000), 0);  // a long frame neither sleeps nor frees
    // A negative elapsed time would stretch the budget to 6 seconds; it is capped at one whole
    // frame, 1000000 microseconds at rate 1.
    EXPECT_EQ(Run_FrameBudget(1, -5000000), 1000000);
    GameDataV2 = true;
    GameTimer = CFrameTimer{};
    EXPECT_EQ(Run_TargetFrameRate(), 60);
    EXPECT_EQ(Run_FrameBudget(Run_TargetFrameRate(), 0), 0);  // no fixed rate: back to back
    GameTimer.SetFPS(50);
    EXPECT_EQ(Run_TargetFrameRate(), 50);
    // 1000000 / 50 is 20000 microseconds a frame, less the 1000 already used.
    EXPECT_EQ(Run_FrameBudget(50, 1000), 19000);
}

int64_t g_clock = 0;
int64_t g_clockStep = 0;
// The collector's clock stepped by the test: each reading moves it on by g_clockStep.
int64_t SteppedClock() {
    // Adds before returning, so with the clock at 0 the first reading is already one step on.
    return g_clock += g_clockStep;
}

TEST_F(RunStepTest, SpareTimeFreesPooledObjectsUntilTheBudgetIsSpent) {
    std::vector<HbObjectBase*> made;
    for (int n = 0; n < 40; ++n) {
        RValue value;
        RValue_NewStruct(&value);
        made.push_back(value.obj);
    }
    for (HbObjectBase* obj : made) HbObjectBase::FreeObject(obj, true);
    // Earlier tests may have left objects in the pool, so the count is only bounded from below
    // here and then tracked through each case.
    int32_t pooled = HbObjectBase_PoolCount(kObjectStruct);
    ASSERT_GE(pooled, 40);
    GC_TimeHook = SteppedClock;
    struct Case {
        const char* name;
        int64_t step, budget;
        int32_t freed;
    };
    // Freeing goes on until a reading exceeds the budget. In the second case the readings after 8,
    // 16 and 24 objects are 1, 2 and 3; 2 still equals the budget, so 3 is the first to stop it.
    const Case cases[] = {
        // The clock is read after every 8th object only.
        {"budget spent at the first reading", 1000, 10, 8},
        {"one microsecond per reading, two to spend", 1, 2, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_clock = 0;
        g_clockStep = c.step;
        EXPECT_EQ(Run_FreePooledObjects(0, c.budget), c.freed);
        pooled -= c.freed;
        EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), pooled);
    }
    // While the clock stands still the budget is never spent: the pools empty.
    g_clock = 0;
    g_clockStep = 0;
    // Even a budget of 0 does not stop it, since an elapsed time of 0 is not more than 0.
    EXPECT_EQ(Run_FreePooledObjects(0, 0), pooled);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), 0);
}

}  // namespace
