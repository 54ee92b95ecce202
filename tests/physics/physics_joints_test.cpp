// Joints on real library bodies stepped in a real world: the creators and what they hand the
// library, the selector table, the motion the joints hold, their lifetime with bodies and worlds
// (gears first), and the checks that keep what the library would assert on away from it.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "physics/physics_assert.h"
#include "physics_test_support.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::Reported;

// Builds joints between boxes in a Box2D world scaled at 0.1 metre per pixel and compares what the
// library then holds with the pixel and degree values passed in. A creator on the world returns an
// integer id, or -1 when it refuses; Joint_Find turns the id into a record, and the record leads
// to the library's joint. The tests read both ends, the record through its selectors and the joint
// through Box2D's getters. Failed physics checks go to a handler that stores their text in
// Reported, so a test can demand that list be empty or hold exactly one entry.
constexpr float kPi = 3.1415927f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every test starts with a new world and an empty report list. The helpers place bodies so that
// the usual pair sits at (100, 100) and (200, 100) pixels, which is (10, 10) and (20, 10) metres,
// with the shared anchor at (150, 100) midway between them.
class JointTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjectsWithPairs({run_test::Object("oBox")});
        NewWorld(60, 0.1f);
        // Emptied after the base set-up and the new world, so a test sees only reports raised by
        // its own body. The lambda below captures nothing and reaches the list through the
        // Reported function.
        Reported().clear();
        Physics_AssertHandler = [](int, const wchar_t* expression) { Reported().push_back(expression); };
    }
    void TearDown() override {
        // Removed before the base class tears down, so nothing the base does there runs under the
        // recording handler.
        Physics_AssertHandler = nullptr;
        PhysicsTest::TearDown();
    }
    // A 2 x 2 metre box at (x, y) pixels.
    CPhysicsObject* Body(float x, float y, b2BodyType type = b2_dynamicBody) {
        // Ids rise for the whole life of the fixture, so a test that clears its instances midway
        // and makes more does not meet an id it used before.
        CInstance* instance = Make(0, next_id_++, x, y);
        Attach(World(), instance, type, 10, 10);
        // Dynamic bodies are put to sleep so that finding one awake later shows the joint call
        // woke it. Without this the waking checks would pass whatever the creators did.
        instance->m_physicsBody->m_body->SetAwake(false);
        return instance->m_physicsBody;
    }
    // Null when the id has no record, as after the joint was deleted.
    b2Joint* Library(int32_t id) {
        const PhysicsJointRecord* record = Joint_Find(id);
        return record ? record->joint : nullptr;
    }
    // An unchecked downcast: the id must belong to a joint whose library type is T. Ropes are
    // asked for as b2DistanceJoint, since that is the library type behind them. An unknown id
    // gives a null pointer.
    template <typename T>
    T* As(int32_t id) {
        return static_cast<T*>(Library(id));
    }
    // The update speed of 60 fixes the 1/60 step that the selector test uses when it asks the
    // library for reactions; change the two together.
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) World().PhysicsWorldUpdate(60, false);
    }
    // Limits are in radians and enabled, the greatest motor torque is 5 and the motor speed 2, but
    // the motor itself is off and the bodies do not collide. Other tests check these exact values.
    int32_t Revolute(CPhysicsObject* a, CPhysicsObject* b, float lower = -1, float upper = 1) {
        return World().CreateRevoluteJoint(a, b, b2Vec2(150, 100), lower, upper, true, 5, 2, false, false);
    }
    // The axis (0, 2) is deliberately not a unit vector, and the limits -10 and 20 are pixels, so
    // they arrive as -1 and 2 metres. Unlike the revolute helper, this one turns the motor on and
    // lets the bodies collide.
    int32_t Prismatic(CPhysicsObject* a, CPhysicsObject* b) {
        return World().CreatePrismaticJoint(a, b, b2Vec2(150, 100), b2Vec2(0, 2), -10, 20, true, 7, 3, true,
                                            true);
    }
    int32_t next_id_ = 100001;
};

TEST_F(JointTest, IdsCountFromOneAndAreNeverReused) {
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    EXPECT_EQ(World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), false), 1);
    EXPECT_TRUE(Joint_Delete(1));
    EXPECT_FALSE(Joint_Delete(1));
    EXPECT_EQ(Joint_Find(1), nullptr);
    // The deleted id 1 is not handed out again: the next joint gets 2. A stale id therefore finds
    // nothing instead of somebody else's joint.
    EXPECT_EQ(Revolute(a, b), 2);
    EXPECT_EQ(Joint_FindByLibraryJoint(Library(2)), Joint_Find(2));
    EXPECT_EQ(Joint_FindByLibraryJoint(nullptr), nullptr);
    EXPECT_EQ(World().GetWorld()->GetJointCount(), 1);
    // An id that was never issued is reported as false, not treated as an error; the same holds
    // for an id already deleted.
    EXPECT_FALSE(World().DeleteJoint(7));
    EXPECT_TRUE(World().DeleteJoint(2));
}

TEST_F(JointTest, EveryCreatorWakesBothBodiesAndTakesTheCollideFlag) {
    // One row per creator, with the library type and the record's own kind kept apart because they
    // do not map one to one: distance and rope are both e_distanceJoint and differ only in kind.
    // The collide column mixes true and false so that a creator ignoring the flag would fail.
    struct Row {
        const char* what;
        std::function<int32_t(CPhysicsObject*, CPhysicsObject*)> create;
        b2JointType type;
        int32_t kind;
        bool collide;
    };
    const Row rows[] = {
        {"distance",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), true);
         },
         e_distanceJoint, kJointDistance, true},
        {"rope",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreateRopeJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), 150, false);
         },
         e_distanceJoint, kJointRope, false},
        {"revolute", [this](CPhysicsObject* a, CPhysicsObject* b) { return Revolute(a, b); }, e_revoluteJoint,
         kJointRevolute, false},
        {"prismatic", [this](CPhysicsObject* a, CPhysicsObject* b) { return Prismatic(a, b); },
         e_prismaticJoint, kJointPrismatic, true},
        {"pulley",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreatePulleyJoint(a, b, b2Vec2(100, 0), b2Vec2(200, 0), b2Vec2(0, 0),
                                              b2Vec2(0, 0), 1, true);
         },
         e_pulleyJoint, kJointPulley, true},
        {"wheel",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreateWheelJoint(a, b, b2Vec2(200, 100), b2Vec2(0, 1), true, 4, 1, 2, 0.5f,
                                             false);
         },
         e_wheelJoint, kJointWheel, false},
        {"weld",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreateWeldJoint(a, b, b2Vec2(150, 100), 30, 0, 0, true);
         },
         e_weldJoint, kJointWeld, true},
        {"friction",
         [this](CPhysicsObject* a, CPhysicsObject* b) {
             return World().CreateFrictionJoint(a, b, b2Vec2(150, 100), 3, 4, true);
         },
         e_frictionJoint, kJointFriction, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh sleeping bodies for each row. Reusing a pair would leave them awake from the
        // previous creator, and the last two checks would prove nothing.
        CPhysicsObject* a = Body(100, 100);
        CPhysicsObject* b = Body(200, 100);
        const int32_t id = row.create(a, b);
        ASSERT_GT(id, 0);
        const PhysicsJointRecord* record = Joint_Find(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, row.kind);
        EXPECT_EQ(record->world, &World());
        EXPECT_EQ(record->joint->GetType(), row.type);
        EXPECT_EQ(record->joint->GetCollideConnected(), row.collide);
        EXPECT_EQ(record->joint->GetBodyA(), a->m_body);
        EXPECT_EQ(record->joint->GetBodyB(), b->m_body);
        EXPECT_TRUE(a->m_body->IsAwake());
        EXPECT_TRUE(b->m_body->IsAwake());
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(JointTest, CreatorsScalePixelsAndLeaveTheRest) {
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    // Turning A by a quarter makes its local frame differ from the world's, so an anchor or axis
    // stored without the inverse rotation shows up as a wrong number.
    a->m_body->SetTransform(a->m_body->GetPosition(), kPi / 2);

    auto* distance =
        As<b2DistanceJoint>(World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), false));
    EXPECT_NEAR(distance->GetLength(), 10, 1e-5);
    // A rod: the library holds it rigid only between equal limits.
    EXPECT_EQ(distance->GetMinLength(), distance->GetLength());
    EXPECT_EQ(distance->GetMaxLength(), distance->GetLength());
    EXPECT_EQ(distance->GetStiffness(), 0);

    auto* rope =
        As<b2DistanceJoint>(World().CreateRopeJoint(a, b, b2Vec2(110, 100), b2Vec2(200, 90), 150, false));
    // 150 pixels at 0.1 give 15 metres. The lower limit is tested as nearly zero, not as zero,
    // because Box2D raises a minimum length to its small linear slop.
    EXPECT_NEAR(rope->GetMaxLength(), 15, 1e-5);
    EXPECT_LT(rope->GetMinLength(), 0.01f);
    // Local anchors through the inverse body transforms: A's body is turned a quarter.
    EXPECT_NEAR(rope->GetLocalAnchorA().x, 0, 1e-5);
    // Anchor A is (11, 10) metres and the body is at (10, 10), an offset of (1, 0). Undoing the
    // quarter turn makes that (0, -1). B is not turned, so (20, 9) against (20, 10) is (0, -1)
    // directly.
    EXPECT_NEAR(rope->GetLocalAnchorA().y, -1, 1e-5);
    EXPECT_NEAR(rope->GetLocalAnchorB().y, -1, 1e-5);

    auto* revolute = As<b2RevoluteJoint>(Revolute(a, b, -0.5f, 0.75f));
    EXPECT_FLOAT_EQ(revolute->GetLowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 0.75f);
    EXPECT_TRUE(revolute->IsLimitEnabled());
    EXPECT_FLOAT_EQ(revolute->GetMaxMotorTorque(), 5);
    EXPECT_FLOAT_EQ(revolute->GetMotorSpeed(), 2);
    EXPECT_FALSE(revolute->IsMotorEnabled());
    EXPECT_NEAR(revolute->GetAnchorA().x, 15, 1e-5);

    auto* prismatic = As<b2PrismaticJoint>(Prismatic(a, b));
    // Only lengths are scaled: the limits -10 and 20 become -1 and 2, while the force 7 and the
    // speed 3 reach the library as given.
    EXPECT_FLOAT_EQ(prismatic->GetLowerLimit(), -1);
    EXPECT_FLOAT_EQ(prismatic->GetUpperLimit(), 2);
    EXPECT_FLOAT_EQ(prismatic->GetMaxMotorForce(), 7);
    EXPECT_FLOAT_EQ(prismatic->GetMotorSpeed(), 3);
    EXPECT_TRUE(prismatic->IsMotorEnabled());
    // The axis goes in unscaled (the library makes it a unit vector in A's frame).
    const b2Vec2 axis = a->m_body->GetWorldVector(prismatic->GetLocalAxisA());
    EXPECT_NEAR(axis.x, 0, 1e-5);
    EXPECT_NEAR(axis.y, 1, 1e-5);

    // The pulley's body-local anchors become world points as they stand, unscaled.
    auto* pulley = As<b2PulleyJoint>(World().CreatePulleyJoint(a, b, b2Vec2(100, 0), b2Vec2(200, 0),
                                                               b2Vec2(1, 0), b2Vec2(0, 2), 2, false));
    EXPECT_NEAR(pulley->GetGroundAnchorA().x, 10, 1e-5);
    EXPECT_NEAR(pulley->GetGroundAnchorB().x, 20, 1e-5);
    // A's local anchor (1, 0) is one metre, not one pixel. Turned by a quarter it is (0, 1), which
    // puts the world point at (10, 11). B's (0, 2) is added unturned to (20, 10) and gives a y of
    // 12.
    EXPECT_NEAR(pulley->GetAnchorA().x, 10, 1e-5);
    EXPECT_NEAR(pulley->GetAnchorA().y, 11, 1e-5);
    EXPECT_NEAR(pulley->GetAnchorB().y, 12, 1e-5);
    EXPECT_FLOAT_EQ(pulley->GetRatio(), 2);

    // Springs from the bodies' masses: a wheel's linear, a weld's angular.
    float stiffness = 0, damping = 0;
    auto* wheel = As<b2WheelJoint>(
        World().CreateWheelJoint(a, b, b2Vec2(200, 100), b2Vec2(0, 1), true, 4, 1, 2, 0.5f, false));
    // The expected values come from the library's own helper, fed with frequency 2 and damping
    // ratio 0.5. It uses the masses of both bodies, so no fixed number is written here.
    b2LinearStiffness(stiffness, damping, 2, 0.5f, a->m_body, b->m_body);
    EXPECT_FLOAT_EQ(wheel->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(wheel->GetDamping(), damping);
    EXPECT_FLOAT_EQ(wheel->GetMaxMotorTorque(), 4);
    auto* weld = As<b2WeldJoint>(World().CreateWeldJoint(a, b, b2Vec2(150, 100), 30, 3, 0.25f, false));
    b2AngularStiffness(stiffness, damping, 3, 0.25f, a->m_body, b->m_body);
    EXPECT_FLOAT_EQ(weld->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(weld->GetDamping(), damping);
    // The angle is passed in degrees and kept in radians, 30 becoming about 0.524. It is the value
    // given, not the bodies' present relative angle, which is a quarter turn because of A.
    EXPECT_FLOAT_EQ(weld->GetReferenceAngle(), 30 * kPi / 180);

    auto* friction = As<b2FrictionJoint>(World().CreateFrictionJoint(a, b, b2Vec2(150, 100), 3, 4, false));
    EXPECT_FLOAT_EQ(friction->GetMaxForce(), 3);
    EXPECT_FLOAT_EQ(friction->GetMaxTorque(), 4);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(JointTest, AGearNeedsTwoRevoluteOrPrismaticJoints) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    // Both joints to be geared run from the static ground to a moving body. A gear acts on the
    // second body of each joint, and that body has to be dynamic.
    const int32_t revolute = Revolute(ground, a);
    const int32_t prismatic = Prismatic(ground, b);
    const int32_t distance = World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), false);
    const int32_t joints = World().GetWorld()->GetJointCount();
    EXPECT_EQ(World().CreateGearJoint(a, b, Joint_Find(distance), Joint_Find(revolute), 1), -1);
    EXPECT_EQ(World().CreateGearJoint(a, b, Joint_Find(revolute), nullptr, 1), -1);
    // A refused gear must leave no half-made joint behind in the library.
    EXPECT_EQ(World().GetWorld()->GetJointCount(), joints);
    const int32_t gear = World().CreateGearJoint(a, b, Joint_Find(revolute), Joint_Find(prismatic), 2);
    // The refusals use up no id either: the three joints took 1, 2 and 3, so the first gear
    // accepted is 4.
    ASSERT_EQ(gear, distance + 1);
    EXPECT_EQ(Library(gear)->GetType(), e_gearJoint);
    EXPECT_FALSE(Library(gear)->GetCollideConnected());
    EXPECT_FLOAT_EQ(As<b2GearJoint>(gear)->GetRatio(), 2);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(JointTest, SelectorsReadAndWriteByTheRecordsKind) {
    CPhysicsObject* a = Body(30, 40);
    CPhysicsObject* b = Body(200, 100);
    const int32_t revolute =
        World().CreateRevoluteJoint(a, b, b2Vec2(30, 40), 0, kPi / 2, false, 5, 2, false, false);
    PhysicsJointRecord* r = Joint_Find(revolute);
    // Anchor A at world (3, 4), scale 0.1.
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 0), 30);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 1), 40);
    // Selector 19 is the lower limit in degrees, 45 becoming a quarter of pi. Box2D sets both
    // limits in one call, so the write has to carry the current upper limit along, which the next
    // lines check.
    Joint_SetValue(r, 19, 45);
    EXPECT_FLOAT_EQ(As<b2RevoluteJoint>(revolute)->GetLowerLimit(), kPi / 4);
    EXPECT_FLOAT_EQ(As<b2RevoluteJoint>(revolute)->GetUpperLimit(), kPi / 2);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 19), 45);
    Joint_SetValue(r, 20, 60);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 20), 60);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 19), 45);
    // A switch with its threshold at one half: 0.6 reads back as 1, while exactly 0.5 counts as
    // off and reads back as 0.
    Joint_SetValue(r, 21, 0.6f);
    EXPECT_EQ(Joint_GetValue(r, 21), 1);
    Joint_SetValue(r, 21, 0.5f);
    EXPECT_EQ(Joint_GetValue(r, 21), 0);
    Joint_SetValue(r, 7, 3);
    EXPECT_EQ(Joint_GetValue(r, 7), 3);
    Joint_SetValue(r, 10, 9);
    EXPECT_EQ(Joint_GetValue(r, 10), 9);
    for (const int32_t outside : {-1, 25, 30}) EXPECT_EQ(Joint_GetValue(r, outside), 0) << outside;
    // Selectors of other kinds read 0 here.
    for (const int32_t other : {11, 12, 13, 14, 15, 16, 17, 18, 22, 23, 24})
        EXPECT_EQ(Joint_GetValue(r, other), 0) << other;

    // A distance joint has no motor; a rope has no length of its own.
    PhysicsJointRecord* distance =
        Joint_Find(World().CreateDistanceJoint(a, b, b2Vec2(30, 40), b2Vec2(200, 100), false));
    // A write through a selector the joint's kind does not have is dropped silently, and reading
    // it gives 0. Nothing is reported, as the empty list at the end of the test confirms.
    Joint_SetValue(distance, 7, 5);
    EXPECT_EQ(Joint_GetValue(distance, 7), 0);
    PhysicsJointRecord* rope =
        Joint_Find(World().CreateRopeJoint(a, b, b2Vec2(30, 40), b2Vec2(200, 100), 300, false));
    // Taken straight from the library before the write, because selector 15 reads 0 on a rope
    // whether or not the write did damage.
    const float max_length = static_cast<b2DistanceJoint*>(rope->joint)->GetMaxLength();
    Joint_SetValue(rope, 15, 10);
    EXPECT_EQ(Joint_GetValue(rope, 15), 0);
    EXPECT_EQ(static_cast<b2DistanceJoint*>(rope->joint)->GetMaxLength(), max_length);

    // Lengths read in pixels are written in pixels: writing back what was read changes nothing.
    EXPECT_NEAR(Joint_GetValue(rope, 22), 300, 1e-3);
    // The pair must convert in opposite directions. If the write skipped the scale, 300 read back
    // in would become 300 metres instead of 30.
    Joint_SetValue(rope, 22, Joint_GetValue(rope, 22));
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(rope->joint)->GetMaxLength(), 30, 1e-4);
    const float length = Joint_GetValue(distance, 15);
    Joint_SetValue(distance, 15, length);
    EXPECT_NEAR(Joint_GetValue(distance, 15), length, 1e-3);
    Joint_SetValue(distance, 15, 50);
    // 50 pixels are 5 metres, and both limits have to move with the length. Left at their old
    // value, they would still hold the rod at that distance.
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(distance->joint)->GetLength(), 5, 1e-5);
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(distance->joint)->GetMinLength(), 5, 1e-5);
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(distance->joint)->GetMaxLength(), 5, 1e-5);

    // Reaction and motor values are the library's with 1 / the update speed.
    Frames(3);
    const float step = 1.0f / 60;
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 4), r->joint->GetReactionForce(step).x);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 5), r->joint->GetReactionForce(step).y);
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 6), r->joint->GetReactionTorque(step));
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 9), As<b2RevoluteJoint>(revolute)->GetMotorTorque(step));
    // Selector 8 gives the angle in radians, as the library does, although the limits on 19 and 20
    // are in degrees.
    EXPECT_FLOAT_EQ(Joint_GetValue(r, 8), As<b2RevoluteJoint>(revolute)->GetJointAngle());
    // A swinging rod pulls: its reaction is the library's, not 0.
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* bob = Body(100, 0);
    PhysicsJointRecord* rod =
        Joint_Find(World().CreateDistanceJoint(ground, bob, b2Vec2(0, 0), b2Vec2(100, 0), false));
    Frames(10);
    // The non-zero check gives the two comparisons after it their worth, since they would also
    // agree if both sides were 0.
    EXPECT_NE(Joint_GetValue(rod, 4), 0);
    EXPECT_FLOAT_EQ(Joint_GetValue(rod, 4), rod->joint->GetReactionForce(step).x);
    EXPECT_FLOAT_EQ(Joint_GetValue(rod, 5), rod->joint->GetReactionForce(step).y);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(JointTest, SpringsComeFromFrequencyAndDampingRatio) {
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    PhysicsJointRecord* distance =
        Joint_Find(World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), false));
    // This pointer is used across all the writes below, so a selector write has to change the
    // joint in place; replacing the library joint would leave it dangling.
    auto* joint = static_cast<b2DistanceJoint*>(distance->joint);
    Joint_SetValue(distance, 17, 0.5f);
    // At frequency 0 both stiffness and damping come out as 0, so the ratio cannot be worked back
    // from the library's values. It has to be remembered for the frequency write that follows.
    EXPECT_EQ(Joint_GetValue(distance, 17), 0.5f);
    EXPECT_EQ(joint->GetStiffness(), 0);  // frequency 0: still a rod
    Joint_SetValue(distance, 18, 4);
    EXPECT_EQ(Joint_GetValue(distance, 18), 4);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, 4, 0.5f, a->m_body, b->m_body);
    EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(joint->GetDamping(), damping);
    // The limits must open around the length, because Box2D ignores the spring of a distance joint
    // whose limits are equal.
    EXPECT_LT(joint->GetMinLength(), joint->GetLength());
    EXPECT_GT(joint->GetMaxLength(), joint->GetLength());
    EXPECT_NEAR(joint->GetLength(), 10, 1e-5);
    // Back to frequency 0: the rod again, at the same length.
    Joint_SetValue(distance, 18, 0);
    EXPECT_EQ(joint->GetStiffness(), 0);
    EXPECT_NEAR(joint->GetMinLength(), 10, 1e-5);
    EXPECT_NEAR(joint->GetMaxLength(), 10, 1e-5);

    // A weld's spring follows the bodies' mass at the time of the write.
    PhysicsJointRecord* weld = Joint_Find(World().CreateWeldJoint(a, b, b2Vec2(150, 100), -90, 1, 1, false));
    EXPECT_FLOAT_EQ(Joint_GetValue(weld, 8), -kPi / 2);
    b->m_body->GetFixtureList()->SetDensity(4);
    // Changing a fixture's density does not alter the body's mass until this call. The write after
    // it must then compute the spring from the new mass, keeping the damping ratio 1 given at
    // creation.
    b->m_body->ResetMassData();
    Joint_SetValue(weld, 18, 2);
    b2AngularStiffness(stiffness, damping, 2, 1, a->m_body, b->m_body);
    EXPECT_FLOAT_EQ(static_cast<b2WeldJoint*>(weld->joint)->GetStiffness(), stiffness);
    EXPECT_EQ(Joint_GetValue(weld, 18), 2);
    EXPECT_EQ(Joint_GetValue(weld, 17), 1);
}

TEST_F(JointTest, JointsHoldWhileTheWorldSteps) {
    World().SetGravity(0, 10);
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);

    // A rod from the ground to a swinging box keeps its length within 1%.
    CPhysicsObject* bob = Body(100, 0);
    const int32_t rod = World().CreateDistanceJoint(ground, bob, b2Vec2(0, 0), b2Vec2(100, 0), false);
    // A rope lets its box fall until it is taut, and never further.
    CPhysicsObject* hanging = Body(300, 0);
    const int32_t rope =
        World().CreateRopeJoint(ground, hanging, b2Vec2(300, -50), b2Vec2(300, 0), 100, false);
    // A limited hinge stops its box's swing.
    CPhysicsObject* door = Body(600, 0);
    const int32_t hinge =
        World().CreateRevoluteJoint(ground, door, b2Vec2(550, 0), -0.25f, 0.25f, true, 0, 0, false, false);
    // A motor turns its wheel against nothing but the wheel's inertia.
    World().SetGravity(0, 10);
    CPhysicsObject* wheel = Body(900, 0);
    // Anchored at the wheel's own centre, so gravity has no lever on it. The limits are 0 and 0
    // but switched off; enabled, they would lock the wheel.
    const int32_t motor =
        World().CreateRevoluteJoint(ground, wheel, b2Vec2(900, 0), 0, 0, false, 1000, 2, true, false);
    ASSERT_TRUE(Reported().empty());

    float longest_rope = 0;
    for (int32_t frame = 0; frame < 180; ++frame) {
        Frames(1);
        const float rod_length = b2Distance(bob->m_body->GetPosition(), ground->m_body->GetPosition());
        ASSERT_NEAR(rod_length, 10, 0.1f) << frame;
        const float rope_length = b2Distance(hanging->m_body->GetPosition(), b2Vec2(30, -5));
        // The largest value over the run is kept because the box may bounce back up, leaving the
        // last frame's length short of taut.
        longest_rope = std::max(longest_rope, rope_length);
        ASSERT_LE(rope_length, 10 * 1.01f) << frame;
        // The solver lets a limit be overrun slightly, hence the extra 0.04 radian here and the 1%
        // on the two lengths.
        ASSERT_LE(std::fabs(As<b2RevoluteJoint>(hinge)->GetJointAngle()), 0.25f + 0.04f) << frame;
    }
    EXPECT_GT(longest_rope, 9.9f);                  // it did fall until taut
    EXPECT_LT(bob->m_body->GetPosition().x, 9.5f);  // the rod swung
    EXPECT_NEAR(wheel->m_body->GetAngularVelocity(), 2, 0.01f);
    // 180 frames of 1/60 second are 3 seconds, and 2 radians per second make about 6 radians, so 5
    // leaves room for the start.
    EXPECT_GT(wheel->m_body->GetAngle(), 5);
    EXPECT_NE(Joint_Find(rod), nullptr);
    EXPECT_NE(Joint_Find(rope), nullptr);
    EXPECT_NE(Joint_Find(motor), nullptr);
}

TEST_F(JointTest, TheMotorSwitchActsOnMotorisedKindsOnly) {
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    const int32_t revolute = Revolute(a, b);
    const int32_t prismatic = Prismatic(a, b);
    const int32_t wheel =
        World().CreateWheelJoint(a, b, b2Vec2(200, 100), b2Vec2(0, 1), false, 4, 1, 0, 0, false);
    const int32_t weld = World().CreateWeldJoint(a, b, b2Vec2(150, 100), 0, 0, 0, false);
    for (const bool on : {true, false}) {
        for (const int32_t id : {revolute, prismatic, wheel}) {
            a->m_body->SetAwake(false);
            b->m_body->SetAwake(false);
            // Prismatic joints from the helper start with the motor on, so the first write changes
            // nothing for that one, and its bodies must wake all the same.
            Joint_EnableMotor(Joint_Find(id), on);
            EXPECT_TRUE(a->m_body->IsAwake());
            EXPECT_TRUE(b->m_body->IsAwake());
        }
        EXPECT_EQ(As<b2RevoluteJoint>(revolute)->IsMotorEnabled(), on);
        EXPECT_EQ(As<b2PrismaticJoint>(prismatic)->IsMotorEnabled(), on);
        EXPECT_EQ(As<b2WheelJoint>(wheel)->IsMotorEnabled(), on);
    }
    a->m_body->SetAwake(false);
    Joint_EnableMotor(Joint_Find(weld), true);
    // On a weld the call does nothing at all, not even waking the bodies. The null record below
    // has to be tolerated in the same way; returning is the whole check.
    EXPECT_FALSE(a->m_body->IsAwake());
    Joint_EnableMotor(nullptr, true);
}

TEST_F(JointTest, ABodyTakesItsJointsRecordsWithItHoweverItGoes) {
    // The ways a body can disappear: destroyed through the world, through its instance, by the
    // world's update after the instance is flagged as deleted, or along with the whole world. Each
    // must remove the same joint records.
    struct Way {
        const char* what;
        std::function<void(CInstance*)> destroy;
    };
    const Way ways[] = {
        {"directly", [this](CInstance* i) { World().DestroyBody(i->m_physicsBody); }},
        {"with its record", [](CInstance* i) { i->DestroyPhysicsBody(); }},
        {"in the bookkeeping",
         [this](CInstance* i) {
             i->m_instanceFlags |= kInstanceDeleted;
             Frames(1);
             EXPECT_EQ(i->m_physicsBody, nullptr);
         }},
        {"with its world", [this](CInstance*) { NewWorld(60, 0.1f); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        CPhysicsObject* ground = Body(0, 0, b2_staticBody);
        CPhysicsObject* a = Body(100, 100);
        CPhysicsObject* b = Body(200, 100);
        CInstance* doomed = CPhysicsWorld::InstanceOf(a->m_body);
        const int32_t revolute = Revolute(ground, a);
        const int32_t prismatic = Prismatic(ground, b);
        // The gear ties a and b together through the other two joints and refers to both of them.
        // Destroying a takes the revolute joint away, so the gear has to be gone by then.
        const int32_t gear = World().CreateGearJoint(a, b, Joint_Find(revolute), Joint_Find(prismatic), 1);
        const int32_t distance = World().CreateDistanceJoint(a, b, b2Vec2(100, 100), b2Vec2(200, 100), false);
        const int32_t spare = World().CreateWeldJoint(ground, b, b2Vec2(0, 0), 0, 0, 0, false);
        ASSERT_GT(gear, 0);
        way.destroy(doomed);
        // The gear went with the revolute joint it was built on, before the library could free it.
        for (const int32_t id : {revolute, gear, distance}) EXPECT_FALSE(Joint_Delete(id)) << id;
        if (std::string(way.what) == "with its world") {
            EXPECT_FALSE(Joint_Delete(spare));
            EXPECT_FALSE(Joint_Delete(prismatic));
        } else {
            // Of five joints, the revolute, the gear and the distance joint touch the doomed body.
            // The prismatic and the spare weld join only the ground and b, so two remain, and
            // stepping must still work with them.
            EXPECT_EQ(World().GetWorld()->GetJointCount(), 2);
            Frames(2);
            EXPECT_TRUE(Joint_Delete(prismatic));
            EXPECT_TRUE(Joint_Delete(spare));
        }
        // Clears this round's instances and the room's active list before the next way begins. The
        // count of 0 shows that no joint is carried over.
        InstanceIdMap_DeleteAll();
        room_.m_active = {};
        EXPECT_EQ(World().GetWorld()->GetJointCount(), 0);
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(JointTest, DeletingAJointDeletesTheGearsBuiltOnItFirst) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    const int32_t revolute = Revolute(ground, a);
    const int32_t prismatic = Prismatic(ground, b);
    const int32_t first = World().CreateGearJoint(a, b, Joint_Find(revolute), Joint_Find(prismatic), 1);
    const int32_t second = World().CreateGearJoint(a, b, Joint_Find(revolute), Joint_Find(prismatic), 2);
    // Deleting one gear leaves the other registered with both joints.
    EXPECT_TRUE(Joint_Delete(first));
    // Each joint's record lists the ids of the gears built on it. Deleting a gear has to strike
    // its id from both lists, or a later delete would follow an id that no longer exists.
    EXPECT_EQ(Joint_Find(revolute)->gears, std::vector<int32_t>{second});
    EXPECT_EQ(Joint_Find(prismatic)->gears, std::vector<int32_t>{second});
    // Deleting the prismatic joint removes the second gear first, and that in turn clears the gear
    // from the revolute joint's list. Only the revolute joint is left to step.
    EXPECT_TRUE(Joint_Delete(prismatic));
    EXPECT_EQ(Joint_Find(second), nullptr);
    EXPECT_TRUE(Joint_Find(revolute)->gears.empty());
    Frames(2);
    EXPECT_EQ(World().GetWorld()->GetJointCount(), 1);
}

// Each of these would end the process inside the library: here nothing is made or changed.
TEST_F(JointTest, WhatTheLibraryWouldAssertOnIsRefused) {
    CPhysicsObject* ground = Body(0, 0, b2_staticBody);
    CPhysicsObject* a = Body(100, 100);
    CPhysicsObject* b = Body(200, 100);
    CPhysicsObject* still = Body(300, 100, b2_staticBody);
    const int32_t revolute = Revolute(ground, a, -0.5f, 0.5f);
    const int32_t prismatic = Prismatic(ground, b);
    // A hinge between two static bodies is accepted by itself; it is made here so that a gear can
    // be tried on it, which must be refused because the second body cannot move.
    const int32_t to_static = Revolute(ground, still);
    const int32_t friction = World().CreateFrictionJoint(a, b, b2Vec2(150, 100), 3, 4, false);
    // Counted after the valid joints are made, as the figure every refused creation has to leave
    // unchanged.
    const int32_t joints = World().GetWorld()->GetJointCount();
    ASSERT_TRUE(Reported().empty());
    struct Row {
        const char* what;
        std::function<int32_t()> create;
    };
    CPhysicsWorld& w = World();
    const Row rows[] = {
        {"one body twice", [&] { return w.CreateDistanceJoint(a, a, b2Vec2(0, 0), b2Vec2(10, 0), false); }},
        {"no body", [&] { return w.CreateWeldJoint(a, nullptr, b2Vec2(0, 0), 0, 0, 0, false); }},
        {"anchor not a number",
         [&] { return w.CreateDistanceJoint(a, b, b2Vec2(kNaN, 0), b2Vec2(10, 0), false); }},
        {"rope length not a number",
         [&] { return w.CreateRopeJoint(a, b, b2Vec2(0, 0), b2Vec2(10, 0), kNaN, false); }},
        {"prismatic limits the wrong way",
         [&] {
             return w.CreatePrismaticJoint(a, b, b2Vec2(0, 0), b2Vec2(1, 0), 5, -5, true, 0, 0, false, false);
         }},
        {"pulley ratio 0",
         [&] {
             return w.CreatePulleyJoint(a, b, b2Vec2(0, 0), b2Vec2(10, 0), b2Vec2(0, 0), b2Vec2(0, 0), 0,
                                        false);
         }},
        {"gear on a static second body",
         [&] { return w.CreateGearJoint(a, still, Joint_Find(revolute), Joint_Find(to_static), 1); }},
        {"gear ratio not a number",
         [&] { return w.CreateGearJoint(a, b, Joint_Find(revolute), Joint_Find(prismatic), kNaN); }},
        {"wheel frequency not a number",
         [&] { return w.CreateWheelJoint(a, b, b2Vec2(0, 0), b2Vec2(0, 1), false, 0, 0, kNaN, 0, false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reported().clear();
        EXPECT_EQ(row.create(), -1);
        // Exactly one report per refusal: none would mean the call failed silently, and more would
        // mean it went on past the first failed check. The list is cleared for each row for this
        // reason.
        EXPECT_EQ(Reported().size(), 1u);
        EXPECT_EQ(World().GetWorld()->GetJointCount(), joints);
    }
    // Writes that the library would assert on change nothing.
    struct Write {
        int32_t joint, selector;
        float value;
    };
    // The hinge's limits are -0.5 and 0.5 radian, about -28.6 and 28.6 degrees. A lower limit of
    // 60 or an upper limit of -60 would cross the other one. The remaining rows try a value that
    // is not a number and two negative friction maxima.
    for (const Write& write : {Write{revolute, 19, 60}, Write{revolute, 20, -60}, Write{revolute, 7, kNaN},
                               Write{friction, 23, -1}, Write{friction, 24, -1}}) {
        SCOPED_TRACE(write.selector);
        Reported().clear();
        PhysicsJointRecord* record = Joint_Find(write.joint);
        const float before = Joint_GetValue(record, write.selector);
        Joint_SetValue(record, write.selector, write.value);
        EXPECT_EQ(Reported().size(), 1u);
        // Exact equality also catches a stored NaN, which would not compare equal to anything.
        EXPECT_EQ(Joint_GetValue(record, write.selector), before);
    }
    // The world must still step normally after all the refused calls.
    Frames(2);
}

}  // namespace
