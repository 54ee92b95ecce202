// The world: its defaults and copies, gravity, the sub-steps of a frame, path-driven bodies, the
// bookkeeping before the library step and the write-back of bodies to instances.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/game_state.h"
#include "physics_test_support.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/game_commands.h"

namespace {

using physics_test::PhysicsTest;

// Runs world frames on real library bodies and compares positions, speeds and record links with
// values worked out by hand or by a plain library world stepped alongside. The early tests attach
// bodies themselves, call PhysicsWorldUpdate and look at both sides, the body in metres and the
// instance in pixels. The later ones load room records, so the bodies come from the room code.
// Several loops use the same instance ids on each pass and therefore end by emptying the instance
// map and the room's active list.
constexpr float kPi = 3.1415927f;

class PhysicsWorldTest : public PhysicsTest {
protected:
    // Tests that need other objects free these two with Object_FreeAll before loading their own,
    // so that the object indices start at 0 again.
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjectsWithPairs({run_test::Object("oBox"), run_test::Object("oWall")});
        NewWorld();
    }
};

TEST_F(PhysicsWorldTest, ANewWorldAndItsCopy) {
    CPhysicsWorld& world = NewWorld(45, 0.25f);
    EXPECT_EQ(world.GetWorld()->GetGravity(), b2Vec2(0, 10));
    EXPECT_EQ(world.GetIterations(), 10);
    EXPECT_EQ(world.m_contacts.Capacity(), 10);
    EXPECT_EQ(world.m_contacts.Count(), 0);
    // Off because a force must last through the sub-steps of a frame. The world clears forces
    // itself once the frame is over, as the frame step test below shows.
    EXPECT_FALSE(world.GetWorld()->GetAutoClearForces());
    EXPECT_EQ(world.m_currentContact, nullptr);
    for (int32_t k = 0; k < kPhysicsCategorySlots; ++k) EXPECT_EQ(world.CategorySlot(k).objectIndex, -1);

    // Iterations and gravity move away from the defaults of 10 and (0, 10), so a copy that started
    // afresh would show. The pause flag and the bodies are not carried over.
    world.m_iterations = 4;
    world.m_paused = true;
    world.SetGravity(1, 2);
    Attach(world, Make(0, 100001, 10, 10), b2_dynamicBody, 4, 4);
    const CPhysicsWorld copy(world);
    EXPECT_EQ(copy.GetIterations(), 4);
    EXPECT_EQ(copy.GetUpdateSpeed(), 45);
    EXPECT_EQ(copy.GetScale(), 0.25f);
    EXPECT_EQ(copy.GetWorld()->GetGravity(), b2Vec2(1, 2));
    EXPECT_EQ(copy.GetWorld()->GetBodyCount(), 0);
    EXPECT_FALSE(copy.m_paused);
    EXPECT_FALSE(copy.GetWorld()->GetAutoClearForces());
}

TEST_F(PhysicsWorldTest, GravityWakesSleepingDynamicBodiesOnlyWhenNotZero) {
    struct Case {
        float gx, gy;
        bool woken;
    };
    // The library does not move a sleeping body when gravity changes, so the world wakes the
    // dynamic ones; one axis other than zero is enough. Gravity does not act on kinematic bodies,
    // so they stay asleep.
    for (const Case& c : {Case{0, 0, false}, Case{0, 5, true}, Case{-3, 0, true}}) {
        SCOPED_TRACE(c.gx + c.gy);
        CPhysicsWorld& world = NewWorld();
        b2Body* dynamic = Attach(world, Make(0, 100001), b2_dynamicBody, 4, 4);
        b2Body* kinematic = Attach(world, Make(0, 100002), b2_kinematicBody, 4, 4);
        dynamic->SetAwake(false);
        kinematic->SetAwake(false);
        world.SetGravity(c.gx, c.gy);
        EXPECT_EQ(world.GetWorld()->GetGravity(), b2Vec2(c.gx, c.gy));  // unscaled
        EXPECT_EQ(dynamic->IsAwake(), c.woken);
        EXPECT_FALSE(kinematic->IsAwake());
        // Deleting through the map destroys the instances, so the room's list has to be emptied
        // too, or it would point at dead ones. The next pass can then reuse both ids.
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

// The world's frame against a plain library world stepped by hand the way the frame should.
TEST_F(PhysicsWorldTest, AFrameStepsByUpdateSpeedOverFrameRate) {
    struct Case {
        int32_t update_speed;
        float frame_rate;
        std::vector<float> steps;
    };
    // A frame holds update speed / frame rate steps of 1 / update speed, and a remainder becomes a
    // shorter step. 90 / 60 = 1.5 gives 1/90 and then 0.5/90; 30 / 60 = 0.5 gives a single half
    // step, 0.5/30 = 1/60. The steps add up to 1 / frame rate.
    for (const Case& c : {Case{60, 60, {1 / 60.0f}}, Case{90, 60, {1 / 90.0f, 0.5f / 90.0f}},
                          Case{60, 30, {1 / 60.0f, 1 / 60.0f}}, Case{30, 60, {1 / 60.0f}}}) {
        SCOPED_TRACE(c.update_speed / c.frame_rate);
        CPhysicsWorld& world = NewWorld(c.update_speed, 0.1f);
        CInstance* instance = Make(0, 100001, 100, 100);
        b2Body* body = Attach(world, instance, b2_dynamicBody, 4, 4);
        // A force applied before the frame acts in every sub-step and is gone after it.
        body->ApplyForceToCenter(b2Vec2(3, 0), true);

        b2World plain(b2Vec2(0, 10));
        // With clearing left on, the force would act in the first step only, and the cases with
        // two steps would differ.
        plain.SetAutoClearForces(false);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = body->GetPosition();
        b2Body* twin = plain.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.4f, 0.4f);
        twin->CreateFixture(&box, 1);
        twin->ApplyForceToCenter(b2Vec2(3, 0), true);
        for (const float dt : c.steps) plain.Step(dt, 10, 10);

        world.PhysicsWorldUpdate(c.frame_rate, false);
        // Exact equality needs the same steps in the same order: the position depends on how the
        // time is cut, not just on its sum.
        EXPECT_EQ(body->GetPosition(), twin->GetPosition());
        EXPECT_EQ(body->GetLinearVelocity(), twin->GetLinearVelocity());

        // The second frame has no force left: the sideways speed holds.
        const float vx = body->GetLinearVelocity().x;
        // At 60 frames a second the force of 3 on 0.64 kg (0.8 x 0.8 metres, density 1) gives 3 /
        // 0.64 / 60 = 0.078 m/s in the first frame. A force still in place would add as much again
        // here.
        world.PhysicsWorldUpdate(c.frame_rate, false);
        EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, vx);
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

TEST_F(PhysicsWorldTest, AFrameRateOfZeroOrLessDoesNothing) {
    const int32_t line = Path_Add();
    Path_Get(line)->SetClosed(false);
    Path_Get(line)->AddPoint(0, 0, 100);
    Path_Get(line)->AddPoint(100, 0, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Dividing the update speed by a rate of zero has no finite number of steps. NaN fails every
    // ordered comparison, so a guard written as rate <= 0 would let it through.
    for (const float rate : {0.0f, -30.0f, nan}) {
        SCOPED_TRACE(rate);
        CPhysicsWorld& world = NewWorld();
        CInstance* falling = Make(0, 100001, 50, 50);
        b2Body* body = Attach(world, falling, b2_dynamicBody, 4, 4);
        CInstance* walker = Make(0, 100002, 50, 50);
        walker->StartPath(line, true, 0, 4, 1, 0);
        const b2Vec2 before = body->GetPosition();
        world.PhysicsWorldUpdate(rate, true);
        EXPECT_EQ(body->GetPosition(), before);
        EXPECT_EQ(walker->GetPathState()->pathPosition, 0);
        EXPECT_EQ(falling->m_x, 50);
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

// Instances on paths advance and get their end-of-path event; a static or kinematic body follows
// its instance, a dynamic one does not. A paused world does only this.
TEST_F(PhysicsWorldTest, PathsMoveNonDynamicBodiesEvenWhilePaused) {
    auto box = run_test::Object("oBox");
    run_test::Handle(box, kEventOther, 8, OnPair(0, [](CInstance* self, CInstance* other) {
                         run_loop_test::Log().push_back("end:" + std::to_string(self->m_id) + ":" +
                                                        std::to_string(other->m_id));
                     }));
    // SetUp's objects go first, so that the oBox with the handler becomes object 0, the index
    // passed to Make below.
    Object_FreeAll();
    LoadObjectsWithPairs({box});
    const int32_t line = Path_Add();
    Path_Get(line)->SetClosed(false);
    Path_Get(line)->AddPoint(0, 0, 100);
    // Eight pixels at 4 a frame: x goes 50, 54, 58, and the end is reached on the second frame.
    Path_Get(line)->AddPoint(8, 0, 100);
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        run_loop_test::Log().clear();
        CPhysicsWorld& world = NewWorld();
        // Without gravity the dynamic body stays put in the running world too, so its unchanged
        // position shows that the path did not move it.
        world.SetGravity(0, 0);
        world.m_paused = paused;
        CInstance* kinematic = Make(0, 100001, 50, 50);
        CInstance* dynamic = Make(0, 100002, 50, 80);
        CInstance* plain = Make(0, 100003, 50, 110);
        b2Body* k_body = Attach(world, kinematic, b2_kinematicBody, 4, 4);
        b2Body* d_body = Attach(world, dynamic, b2_dynamicBody, 4, 4);
        for (CInstance* i : {kinematic, dynamic, plain}) i->StartPath(line, true, 0, 4, 1, 0);
        const b2Vec2 d_before = d_body->GetPosition();
        world.PhysicsWorldUpdate(60, true);
        EXPECT_FLOAT_EQ(kinematic->m_x, 54);
        EXPECT_FLOAT_EQ(plain->m_x, 54);
        EXPECT_FLOAT_EQ(k_body->GetPosition().x, 5.4f);
        EXPECT_EQ(d_body->GetPosition(), d_before);
        // The second frame reaches the end: each gets Other 8 with itself as the other.
        world.PhysicsWorldUpdate(60, true);
        std::vector<std::string> ends = run_loop_test::Log();
        // Sorted so that the order in which instances are visited does not matter. Progress along
        // the path is kept apart from m_x, so the dynamic instance ends on the same frame even
        // where its position follows the body.
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(ends,
                  (std::vector<std::string>{"end:100001:100001", "end:100002:100002", "end:100003:100003"}));
        // Paused, the dynamic body's instance keeps its path position: nothing wrote it back.
        if (paused) {
            EXPECT_FLOAT_EQ(dynamic->m_x, 58);
        }
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

TEST_F(PhysicsWorldTest, WriteBackTurnsTheOffsetByTheBodyAngle) {
    struct Case {
        float ox, oy, angle;
        float want_x, want_y, want_image_angle;
    };
    // The body at (10, 15) metres is (20, 30) pixels at scale 0.5, and the offset in pixels is
    // turned by the body's angle and added. (10, 0) turned by pi / 2 is (0, 10), giving (20, 40);
    // (0, -5) turned by pi is (0, 5), giving (20, 35). The image angle is the body angle in
    // degrees with the sign reversed.
    for (const Case& c : {Case{0, 0, 0.7f, 20, 30, 0.7f * -180 / kPi}, Case{10, 0, kPi / 2, 20, 40, -90},
                          Case{10, 0, 0, 30, 30, 0}, Case{0, -5, kPi, 20, 35, -180}}) {
        SCOPED_TRACE(c.ox + c.angle);
        CPhysicsWorld& world = NewWorld(60, 0.5f);
        world.SetGravity(0, 0);
        CInstance* instance = Make(0, 100001, 0, 0);
        b2Body* body = Attach(world, instance, b2_staticBody, 4, 4);
        body->SetTransform(b2Vec2(10, 15), c.angle);
        instance->m_physicsBody->m_offsetX = c.ox;
        instance->m_physicsBody->m_offsetY = c.oy;
        // Cleared so that finding it set afterwards proves the write-back marks the box as out of
        // date.
        instance->m_instanceFlags &= ~kInstanceBBoxDirty;
        world.PhysicsWorldUpdate(60, false);
        EXPECT_NEAR(instance->m_x, c.want_x, 1e-4);
        EXPECT_NEAR(instance->m_y, c.want_y, 1e-4);
        EXPECT_NEAR(instance->m_angle, c.want_image_angle, 1e-3);
        EXPECT_TRUE(instance->m_instanceFlags & kInstanceBBoxDirty);
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
    }
}

TEST_F(PhysicsWorldTest, BookkeepingFreesDeletedInstancesBodiesBeforeTheStep) {
    CPhysicsWorld& world = World();
    CInstance* gone = Make(0, 100001, 10, 10);
    CInstance* kept = Make(0, 100002, 50, 10);
    Attach(world, gone, b2_dynamicBody, 4, 4);
    b2Body* body = Attach(world, kept, b2_dynamicBody, 4, 4);
    const b2Vec2 start = body->GetPosition();
    gone->m_instanceFlags |= kInstanceDeleted;
    world.PhysicsWorldUpdate(60, false);
    EXPECT_EQ(gone->m_physicsBody, nullptr);
    EXPECT_EQ(world.GetWorld()->GetBodyCount(), 1);
    // The previous position is taken before the step, so after one frame it is still the start,
    // and after two it is where the first step ended.
    EXPECT_EQ(kept->m_physicsBody->m_previousPosition, start);
    EXPECT_GT(body->GetPosition().y, start.y);
    world.PhysicsWorldUpdate(60, false);
    EXPECT_GT(kept->m_physicsBody->m_previousPosition.y, start.y);
}

// Every way a record ends frees it, destroys its body in its own world and clears the link.
TEST_F(PhysicsWorldTest, EveryEndOfARecordDestroysItsBodyAndClearsTheLink) {
    struct Case {
        const char* what;
        // The world comes as a reference to the pointer so that the last case can set it to null.
        // The checks below then skip it, and the final delete of null does nothing.
        void (*end)(CInstance* instance, CPhysicsWorld*& world);
    };
    const Case cases[] = {
        {"instance destructor", [](CInstance* i, CPhysicsWorld*&) { delete i; }},
        {"pre-free step", [](CInstance* i, CPhysicsWorld*&) { i->PreFree(); }},
        {"explicit destroy", [](CInstance* i, CPhysicsWorld*&) { i->DestroyPhysicsBody(); }},
        {"world destructor",
         [](CInstance*, CPhysicsWorld*& w) {
             delete w;
             w = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of another room: the current room's world is never the one asked.
        auto* world = new CPhysicsWorld(60, 0.1f);
        CInstance* instance = Loose(0, 100005);
        Attach(*world, instance, b2_dynamicBody, 4, 4);
        ASSERT_EQ(world->GetWorld()->GetBodyCount(), 1);
        const bool deletes_instance = std::string(c.what) == "instance destructor";
        // This case deletes the instance itself, so loose_ has to let go of it first, or it would
        // keep a dead pointer.
        if (deletes_instance) loose_.pop_back();
        c.end(instance, world);
        if (world) {
            EXPECT_EQ(world->GetWorld()->GetBodyCount(), 0);
            EXPECT_EQ(World().GetWorld()->GetBodyCount(), 0);
        }
        if (!deletes_instance) {
            EXPECT_EQ(instance->m_physicsBody, nullptr);
        }
        delete world;
    }
}

TEST_F(PhysicsWorldTest, ARoomEndFreesTheBodiesOfItsInstances) {
    Object_FreeAll();
    LoadObjectList({PhysicsBox("oBox")});
    pack::RoomRecord r;
    r.name = "rPhysics";
    r.speed = 60;
    r.physics = true;
    r.instances = {Entry(0, 100001, 20, 20)};
    pack::RoomRecord other;
    other.name = "rNext";
    Run_Room = nullptr;
    LoadRooms({r, other});
    Start();
    CInstance* instance = Run_Room->m_active.first;
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->m_physicsBody, nullptr);
    ASSERT_EQ(Run_Room->m_physicsWorld->GetWorld()->GetBodyCount(), 1);
    // Made persistent, it leaves with the room change and its body stays behind, destroyed.
    instance->m_instanceFlags |= kInstancePersistent;
    RequestedRoom = 1;
    GameRunning = true;
    Run_FramePacing = false;
    Run_Frame();
    GameRunning = false;
    Run_FramePacing = true;
    EXPECT_EQ(Run_RoomIndex, 1);
    // Being persistent keeps the instance alive through the room change, so its link can still be
    // read.
    EXPECT_EQ(instance->m_physicsBody, nullptr);
    if (const CPhysicsWorld* world = Room_Data(0)->m_physicsWorld) {
        EXPECT_EQ(world->GetWorld()->GetBodyCount(), 0);
    }
}

}  // namespace

namespace {

// A duplicated room gets a world of its own with the source's settings; its instances' bodies
// live there.
TEST_F(PhysicsWorldTest, ADuplicatedRoomCopiesTheWorldsSettings) {
    Object_FreeAll();
    LoadObjectList({PhysicsBox("oBox")});
    pack::RoomRecord r;
    r.name = "rPhysics";
    r.speed = 45;
    r.physics = true;
    r.gravity_x = 2;
    r.gravity_y = 7;
    r.pixel_to_metre = 0.2f;
    r.instances = {Entry(0, 100001, 20, 20)};
    Run_Room = nullptr;
    LoadRooms({r});
    // A value other than the default 10, so the copy must have taken it from the source's world.
    Room_Data(0)->m_physicsWorld->m_iterations = 6;
    CRoom* copy = ExtraRoom();
    copy->Assign(Room_Data(0), false, true);
    const CPhysicsWorld* source = Room_Data(0)->m_physicsWorld;
    const CPhysicsWorld* world = copy->m_physicsWorld;
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world, source);
    EXPECT_EQ(world->GetUpdateSpeed(), source->GetUpdateSpeed());
    EXPECT_EQ(world->GetScale(), 0.2f);
    EXPECT_EQ(world->GetIterations(), 6);
    EXPECT_EQ(world->GetWorld()->GetGravity(), b2Vec2(2, 7));
    ASSERT_NE(copy->m_active.first, nullptr);
    const CPhysicsObject* body = copy->m_active.first->m_physicsBody;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_world, world);
    EXPECT_EQ(world->GetWorld()->GetBodyCount(), 1);
    // The one body went into the copy's world and none into the source's, although the instance
    // came from the source room.
    EXPECT_EQ(source->GetWorld()->GetBodyCount(), 0);
    // The copy's instances die before the copy's world: each takes its body with it.
    InstanceIdMap_DeleteAll();
    copy->m_active = {};
    EXPECT_EQ(world->GetWorld()->GetBodyCount(), 0);
}

// An object with physics gets its body through a bind in offset mode where the instance stands,
// and a change of object replaces the body with one of the new object's shape.
TEST_F(PhysicsWorldTest, ObjectsWithPhysicsGetTheirBodiesFromTheBind) {
    Object_FreeAll();
    pack::ObjectRecord ball = PhysicsBox("oBall");
    ball.shape_kind = 0;
    ball.points = {4, 0, 3, 0};  // centre (4, 0), radius 3 pixels
    LoadObjectList({PhysicsBox("oBox"), ball});
    pack::RoomRecord r;
    r.name = "rPhysics";
    r.speed = 60;
    r.physics = true;
    r.pixel_to_metre = 0.1f;
    pack::RoomInstanceEntry entry = Entry(0, 100001, 20, 30);
    entry.angle = 90;
    r.instances = {entry};
    Run_Room = nullptr;
    LoadRooms({r});
    Start();
    CInstance* instance = Run_Room->m_active.first;
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->m_physicsBody, nullptr);
    const b2Body* box = instance->m_physicsBody->m_body;
    EXPECT_NEAR(box->GetPosition().x, 2, 1e-6);
    EXPECT_NEAR(box->GetPosition().y, 3, 1e-6);
    // The image angle and the body angle run opposite ways: 90 degrees becomes -pi / 2.
    EXPECT_NEAR(box->GetAngle(), -kPi / 2, 1e-6);
    EXPECT_EQ(box->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
    b2World* world = Run_Room->m_physicsWorld->GetWorld();
    ASSERT_EQ(world->GetBodyCount(), 1);

    // The old body is destroyed here, so box must not be used after this call. The count stays at
    // 1 because the new body takes its place.
    instance->ChangeObject(1);
    ASSERT_NE(instance->m_physicsBody, nullptr);
    const b2Body* circle = instance->m_physicsBody->m_body;
    EXPECT_EQ(world->GetBodyCount(), 1);
    EXPECT_EQ(circle->GetFixtureList()->GetShape()->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(circle->GetFixtureList()->GetShape()->m_radius, 0.3f);
    // Offset mode: the offset -(4, 0) pixels stays in the record, and the body sits off the
    // instance by it turned by the angle.
    EXPECT_FLOAT_EQ(instance->m_physicsBody->m_offsetX, -4);
    EXPECT_NEAR(circle->GetPosition().x, 2, 1e-5);
    // The instance stands at the body plus the turned offset. (-4, 0) turned by -pi / 2 is (0, 4),
    // so the body is at (20, 30) - (0, 4) = (20, 26) pixels, or (2, 2.6) metres. The write-back
    // adds the same offset again and so returns the instance to (20, 30).
    EXPECT_NEAR(circle->GetPosition().y, 3 - 0.4f, 1e-5);
}

}  // namespace
