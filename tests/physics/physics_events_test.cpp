// Collision events from a real step: who performs which event with whom, the records a resting
// contact and a two-fixture body make, instances destroyed and bodies removed during the event
// pass, and a script error inside an event.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/runtime_error.h"
#include "physics_test_support.h"
#include "run/instance_destroy.h"

namespace {

using physics_test::PhysicsTest;
using run_loop_test::Log;

constexpr int32_t kBox = 0, kGround = 1;

class CollisionEventTest : public PhysicsTest {
protected:
    // oBox and oGround paired both ways; each event runs `on_event` (self, other) after logging
    // "self:other:subtype".
    void Load(std::function<void(CInstance*, CInstance*)> on_event = nullptr) {
        onEvent_ = std::move(on_event);
        auto body = [this](CInstance* self, CInstance* other) {
            Log().push_back(std::to_string(self->m_id) + ":" + std::to_string(other->m_id) + ":" +
                            std::to_string(CurrentEvent().subtype));
            manifolds_.push_back(World().m_currentContact ? World().m_currentContact->manifoldCount : -1);
            points_.push_back(World().GetContactPointCount(self));
            if (onEvent_) onEvent_(self, other);
        };
        auto box = run_test::Object("oBox");
        run_test::Handle(box, kEventCollision, kGround, OnPair(0, body));
        auto ground = run_test::Object("oGround");
        run_test::Handle(ground, kEventCollision, kBox, OnPair(1, body));
        LoadObjectsWithPairs({box, ground});
    }
    // A wide ground at y 100 and boxes of 8 x 8 pixels resting on it, categorised.
    CInstance* Ground(CPhysicsWorld& world) {
        CInstance* ground = Make(kGround, 100001, 100, 104);
        Attach(world, ground, b2_staticBody, 100, 4);
        Categorise(world, ground);
        return ground;
    }
    CInstance* Box(CPhysicsWorld& world, int32_t id, float x) {
        CInstance* box = Make(kBox, id, x, 96);
        Attach(world, box, b2_dynamicBody, 4, 4);
        Categorise(world, box);
        return box;
    }
    // Frames enough for the boxes to come to rest (and too few for them to fall asleep).
    void Settle(CPhysicsWorld& world) {
        for (int i = 0; i < 20; ++i) world.PhysicsWorldUpdate(60, false);
        Log().clear();
        manifolds_.clear();
        points_.clear();
    }
    std::function<void(CInstance*, CInstance*)> onEvent_;
    std::vector<int32_t> manifolds_, points_;
};

TEST_F(CollisionEventTest, ARestingContactRaisesBothEventsOnceWithEachSubSteps) {
    Load();
    CPhysicsWorld& world = NewWorld(180, 0.1f);
    CInstance* ground = Ground(world);
    CInstance* box = Box(world, 100002, 100);
    Settle(world);
    world.PhysicsWorldUpdate(60, false);
    ASSERT_EQ(Log().size(), 2u);
    // A performs with B's object as subtype and B as other, then B with A's.
    const bool box_first = Log()[0].rfind("100002:", 0) == 0;
    const std::vector<std::string> want =
        box_first ? std::vector<std::string>{"100002:100001:1", "100001:100002:0"}
                  : std::vector<std::string>{"100001:100002:0", "100002:100001:1"};
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(manifolds_, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(points_[0], points_[1]);
    EXPECT_GE(points_[0], 3);
    EXPECT_EQ(world.m_currentContact, nullptr);
    EXPECT_EQ(world.m_contacts.Count(), 0);
    (void)ground;
    (void)box;
}

TEST_F(CollisionEventTest, TwoFixturesOnOneBodyGiveTwoRecordsAndTwoPairsOfEvents) {
    Load();
    CPhysicsWorld& world = NewWorld(60, 0.1f);
    Ground(world);
    CInstance* box = Box(world, 100002, 100);
    AddBox(box, 4, 4, 20, 0);
    Categorise(world, box);
    Settle(world);
    world.PhysicsWorldUpdate(60, false);
    EXPECT_EQ(Log().size(), 4u);
    EXPECT_EQ(manifolds_, (std::vector<int32_t>{1, 1, 1, 1}));
}

// A's event destroying B: B performs nothing.
TEST_F(CollisionEventTest, AnInstanceDestroyedByTheFirstEventGetsNoEvent) {
    Load([](CInstance* self, CInstance* other) { Instance_DestroyTarget(self, other, -2, false); });
    CPhysicsWorld& world = NewWorld();
    Ground(world);
    Box(world, 100002, 100);
    world.PhysicsWorldUpdate(60, false);
    EXPECT_EQ(Log().size(), 1u);
}

// A body destroyed during the event pass leaves its records empty-handed: they raise nothing.
TEST_F(CollisionEventTest, ABodyRemovedDuringTheEventPassRaisesNoMoreEvents) {
    std::vector<CInstance*> boxes;
    Load([&boxes](CInstance* self, CInstance* other) {
        CInstance* box = self->m_objectIndex == kBox ? self : other;
        for (CInstance* b : boxes)
            if (b != box) b->DestroyPhysicsBody();
    });
    CPhysicsWorld& world = NewWorld();
    Ground(world);
    boxes = {Box(world, 100002, 60), Box(world, 100003, 140)};
    world.PhysicsWorldUpdate(60, false);
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 2);
}

// Whatever unwinds out of an event (a script error is handled inside the event; a native failure
// is not) leaves no contact in hand and closes the profiler section; the next frame raises its
// events afresh.
TEST_F(CollisionEventTest, AnEventThatThrowsLeavesTheWorldClean) {
    bool raise = true;
    Load([&raise](CInstance*, CInstance*) {
        if (raise) throw std::runtime_error("boom");
    });
    const int32_t recursion = g_EventRecursionDepth;
    CPhysicsWorld& world = NewWorld();
    Ground(world);
    Box(world, 100002, 100);
    CProfiler::Init(&g_Profiler, nullptr, 0);
    CProfiler::SetEnabled(&g_Profiler, true);
    CProfiler::BeginFrame(&g_Profiler);
    ASSERT_TRUE(g_Profiler.active);
    const int32_t depth = g_Profiler.stack.count;
    EXPECT_THROW(world.PhysicsWorldUpdate(60, false), std::runtime_error);
    g_EventRecursionDepth = recursion;
    EXPECT_EQ(g_Profiler.stack.count, depth);
    CProfiler::Shutdown(&g_Profiler);
    EXPECT_EQ(world.m_currentContact, nullptr);
    EXPECT_EQ(world.m_contacts.Count(), 0);
    raise = false;
    Log().clear();
    world.PhysicsWorldUpdate(60, false);
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(CollisionEventTest, ObjectsWithoutCollisionEventsDoNotCollide) {
    LoadObjectsWithPairs({run_test::Object("oBox"), run_test::Object("oGround")});
    CPhysicsWorld& world = NewWorld();
    Ground(world);
    CInstance* box = Box(world, 100002, 100);
    for (int i = 0; i < 10; ++i) world.PhysicsWorldUpdate(60, false);
    EXPECT_GT(box->m_y, 97);  // falling through the ground
    EXPECT_TRUE(Log().empty());
}

}  // namespace
