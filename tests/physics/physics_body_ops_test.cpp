// The body operations on real library bodies stepped in a real world: fixture properties,
// placement, velocities, forces and impulses by body type, mass data, the overlap test, and the
// checks that keep script numbers the library would assert on away from it.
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

// Every ordered comparison with NaN is false, so a check written as "less than zero" lets it
// through. That is why the refusal tests pass NaN as well as infinity and negative values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHalfPi = 3.1415927f / 2;

// Bodies here are driven through CPhysicsObject and then read back from the library body behind
// it. Assertion reports land in the shared Reported() list, so an empty list means nothing was
// refused.
class BodyOpsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjectsWithPairs({run_test::Object("oBox")});
        // Without gravity a body moves only by what a test does to it, which the exact velocity
        // and position checks rely on. At scale 0.1 a pixel position of 100 is 10 metres.
        NewWorld(60, 0.1f).SetGravity(0, 0);
        // The list is shared, so it is emptied before the handler goes in and each test counts
        // only its own reports.
        Reported().clear();
        Physics_AssertHandler = [](int, const wchar_t* expression) { Reported().push_back(expression); };
    }
    void TearDown() override {
        // The handler comes out before the base class tears down, so the teardown adds nothing to
        // the list.
        Physics_AssertHandler = nullptr;
        PhysicsTest::TearDown();
    }
    // A 2 x 2 metre box (20 x 20 pixels at scale 0.1) of density 1: mass 4.
    CPhysicsObject& Body(b2BodyType type, float x = 100, float y = 100, int32_t id = 100001) {
        // Object index 0 is oBox. A test that makes several bodies passes a different id for each.
        CInstance* instance = Make(0, id, x, y);
        // The two 10s are half sizes in pixels: 10 x 0.1 is 1 metre each side of the centre, hence
        // the 2 metre box.
        Attach(World(), instance, type, 10, 10);
        return *instance->m_physicsBody;
    }
    // One step of 1/60 s, so 60 calls make one second of motion.
    void Frame() { World().PhysicsWorldUpdate(60, false); }
};

TEST_F(BodyOpsTest, FixturePropertiesByIdAndDensityRecomputesTheMass) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    EXPECT_FLOAT_EQ(object.m_body->GetMass(), 4);
    // Member pointers let one loop body put friction, restitution and density through the same
    // checks.
    struct Row {
        const char* what;
        void (CPhysicsObject::*set)(int32_t, float);
        float (CPhysicsObject::*get)(int32_t) const;
    };
    for (const Row& row :
         {Row{"friction", &CPhysicsObject::SetFixtureFriction, &CPhysicsObject::GetFixtureFriction},
          Row{"restitution", &CPhysicsObject::SetFixtureRestitution, &CPhysicsObject::GetFixtureRestitution},
          Row{"density", &CPhysicsObject::SetFixtureDensity, &CPhysicsObject::GetFixtureDensity}}) {
        SCOPED_TRACE(row.what);
        (object.*row.set)(0, 0.75f);
        EXPECT_FLOAT_EQ((object.*row.get)(0), 0.75f);
        // Ids the map does not hold read 0 and are ignored.
        for (int32_t missing : {1, -1, 1 << 30}) {
            (object.*row.set)(missing, 9);
            EXPECT_EQ((object.*row.get)(missing), 0) << missing;
        }
        // Read again after the writes to missing ids, to show that none of the 9s landed on
        // fixture 0.
        EXPECT_FLOAT_EQ((object.*row.get)(0), 0.75f);
    }
    // The box covers 4 square metres, so density 2 gives mass 8 without any separate call to
    // recompute it.
    object.SetFixtureDensity(0, 2);
    EXPECT_FLOAT_EQ(object.m_body->GetMass(), 8) << "twice the density, twice the mass";
    EXPECT_TRUE(Reported().empty());

    // The library asserts on these densities: refused, nothing changes.
    for (float bad : {-1.0f, kNaN, kInf}) {
        // Cleared on each pass, so the count of 1 below belongs to this density alone.
        Reported().clear();
        object.SetFixtureDensity(0, bad);
        EXPECT_EQ(Reported().size(), 1u) << bad;
        EXPECT_FLOAT_EQ(object.GetFixtureDensity(0), 2);
        EXPECT_FLOAT_EQ(object.m_body->GetMass(), 8);
    }
}

TEST_F(BodyOpsTest, PlacementKeepsTheOtherPartAndWakes) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    b2Body* body = object.m_body;
    // The angle is set on the library body directly, so SetPosition has a nonzero angle it must
    // carry over.
    body->SetTransform(body->GetPosition(), 0.5f);
    // Put to sleep first, so the awake check after the move tests what SetPosition did and not the
    // state the body started in.
    body->SetAwake(false);
    // The position is in metres, not pixels: the library body reads back the same 3 and 4.
    object.SetPosition(3, 4);
    EXPECT_EQ(body->GetPosition(), b2Vec2(3, 4));
    EXPECT_FLOAT_EQ(body->GetAngle(), 0.5f);
    EXPECT_TRUE(body->IsAwake());

    body->SetAwake(false);
    object.SetRotation(90);
    EXPECT_FLOAT_EQ(body->GetAngle(), kHalfPi) << "the body's own sign, not negated";
    EXPECT_EQ(body->GetPosition(), b2Vec2(3, 4));
    EXPECT_TRUE(body->IsAwake());
    // The step copies the body back to its instance, which changes units and sign: 3 metres / 0.1
    // is 30 pixels, and the body's quarter turn of +90 degrees becomes an instance angle of -90.
    Frame();
    CInstance* instance = CPhysicsWorld::InstanceOf(body);
    EXPECT_FLOAT_EQ(instance->m_angle, -90);
    EXPECT_FLOAT_EQ(instance->m_x, 30);
    EXPECT_FLOAT_EQ(instance->m_y, 40);
}

TEST_F(BodyOpsTest, LinearVelocityTurnsAStaticBodyKinematicOnlyWhenNotZero) {
    CPhysicsObject& still = Body(b2_staticBody, 100, 100, 100001);
    // Zero asks for no motion, so the body can stay static. Only a nonzero velocity needs the
    // change of type.
    still.SetLinearVelocity(0, 0);
    EXPECT_EQ(still.m_body->GetType(), b2_staticBody);
    EXPECT_EQ(still.m_body->GetLinearVelocity(), b2Vec2(0, 0));

    CPhysicsObject& mover = Body(b2_staticBody, 200, 100, 100002);
    // The library ignores a velocity set on a static body, so the type has to change before the
    // velocity is handed over. In the other order the read-back below would be 0.
    mover.SetLinearVelocity(6, 0);
    EXPECT_EQ(mover.m_body->GetType(), b2_kinematicBody);
    EXPECT_EQ(mover.m_body->GetLinearVelocity(), b2Vec2(6, 0));
    // 6 m/s over 10 frames of a 60 Hz world: 1 metre, 10 pixels, along the kinematic path.
    for (int i = 0; i < 10; ++i) Frame();
    // The tolerance allows for rounding that builds up over ten float steps.
    EXPECT_NEAR(CPhysicsWorld::InstanceOf(mover.m_body)->m_x, 210, 1e-3);
    EXPECT_FLOAT_EQ(CPhysicsWorld::InstanceOf(still.m_body)->m_x, 100);

    // A zero velocity still wakes a sleeping body.
    CPhysicsObject& sleeper = Body(b2_dynamicBody, 300, 100, 100003);
    sleeper.m_body->SetAwake(false);
    // The library's own setter wakes a body only for a nonzero velocity, so the wake checked here
    // has to be asked for separately.
    sleeper.SetLinearVelocity(0, 0);
    EXPECT_TRUE(sleeper.m_body->IsAwake());
}

TEST_F(BodyOpsTest, AngularVelocityInDegreesUnlessStatic) {
    CPhysicsObject& spinner = Body(b2_kinematicBody, 100, 100, 100001);
    spinner.m_body->SetAwake(false);
    // Degrees per second go in and radians per second reach the library: 90 becomes about 1.5708.
    spinner.SetAngularVelocity(90);
    EXPECT_FLOAT_EQ(spinner.m_body->GetAngularVelocity(), kHalfPi);
    EXPECT_TRUE(spinner.m_body->IsAwake());
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(spinner.m_body->GetAngle(), kHalfPi, 1e-4) << "a quarter turn in a second";

    CPhysicsObject& wall = Body(b2_staticBody, 200, 100, 100002);
    // Unlike a linear velocity, this gives a static body no motion: the library drops the value
    // and the read-back stays 0.
    wall.SetAngularVelocity(90);
    EXPECT_EQ(wall.m_body->GetAngularVelocity(), 0);
}

// Each push on each body type: only dynamic bodies move, and only they are woken.
TEST_F(BodyOpsTest, ForcesAndImpulsesActOnlyOnDynamicBodies) {
    using Push = std::function<void(CPhysicsObject&)>;
    // The force acts at (11, 10) on a body centred at (10, 10), so it both pushes and spins. The
    // other linear pushes act at the centre, and the last two only spin.
    const struct {
        const char* what;
        Push push;
    } pushes[] = {
        {"force", [](CPhysicsObject& o) { o.ApplyForce(11, 10, 0, 10); }},
        {"impulse", [](CPhysicsObject& o) { o.ApplyImpulse(10, 10, 1, 0); }},
        {"local force", [](CPhysicsObject& o) { o.ApplyLocalForce(0, 0, 1, 0); }},
        {"local impulse", [](CPhysicsObject& o) { o.ApplyLocalImpulse(0, 0, 1, 0); }},
        {"torque", [](CPhysicsObject& o) { o.ApplyTorque(5); }},
        {"angular impulse", [](CPhysicsObject& o) { o.ApplyAngularImpulse(5); }},
    };
    // Counts on across both loops, so the 18 bodies get 18 different instance ids.
    int32_t id = 100001;
    for (const auto& p : pushes) {
        for (const b2BodyType type : {b2_staticBody, b2_kinematicBody, b2_dynamicBody}) {
            SCOPED_TRACE(std::string(p.what) + " on type " + std::to_string(type));
            CPhysicsObject& object = Body(type, 100, 100, id++);
            // Asleep before the push, so a body found awake after the frame was woken by the push.
            object.m_body->SetAwake(false);
            p.push(object);
            Frame();
            // Both velocities are looked at because a torque or an angular impulse leaves the
            // linear one at zero.
            const bool moved = object.m_body->GetLinearVelocity() != b2Vec2(0, 0) ||
                               object.m_body->GetAngularVelocity() != 0;
            EXPECT_EQ(moved, type == b2_dynamicBody);
            // The awake flag is compared only for the kinematic and dynamic types; a static body
            // is judged by its lack of motion alone.
            if (type != b2_staticBody) {
                EXPECT_EQ(object.m_body->IsAwake(), type == b2_dynamicBody);
            }
            // Clears the spot, since the next body is made at the same place. The reference must
            // not be used after this.
            object.m_world->DestroyBody(&object);
        }
    }
}

TEST_F(BodyOpsTest, AForceAddsTorqueByItsArmFromTheCentreOfMass) {
    // One frame of 1/60 s: the force's torque shows as inverse inertia x torque x dt of spin.
    CPhysicsObject& centred = Body(b2_dynamicBody, 100, 100, 100001);
    CPhysicsObject& offset = Body(b2_dynamicBody, 300, 100, 100002);
    const b2Vec2 c1 = centred.m_body->GetWorldCenter(), c2 = offset.m_body->GetWorldCenter();
    // The point is the centre exactly as the library reports it, so the arm is exactly zero and
    // the spin can be compared with 0 without a tolerance.
    centred.ApplyForce(c1.x, c1.y, 0, 10);
    // An arm of (1, 0) crossed with the force (0, 10) is a torque of 1 x 10 - 0 x 0 = 10.
    offset.ApplyForce(c2.x + 1, c2.y, 0, 10);
    // Forces are only gathered until a step applies them, so the velocities have to be read after
    // the frame.
    Frame();
    const float dt = 1.0f / 60;
    // The two boxes are alike, so one inertia serves both. For a 2 x 2 metre box of mass 4 it is 4
    // x (4 + 4) / 12, about 2.667, giving a spin of about 0.0625 radians per second.
    const float inv_inertia = 1 / (centred.m_body->GetInertia());
    EXPECT_EQ(centred.m_body->GetAngularVelocity(), 0);
    EXPECT_NEAR(offset.m_body->GetAngularVelocity(), 10 * inv_inertia * dt, 1e-6);
    for (CPhysicsObject* o : {&centred, &offset})
        EXPECT_NEAR(o->m_body->GetLinearVelocity().y, 10 / 4.0f * dt, 1e-6) << "the same push either way";
}

TEST_F(BodyOpsTest, ImpulsesChangeVelocitiesAtOnceAndTheBodyMovesByThem) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    b2Body* body = object.m_body;
    const b2Vec2 c = body->GetWorldCenter();
    const float inv_mass = 0.25f, inv_inertia = 1 / body->GetInertia();
    object.ApplyImpulse(c.x, c.y + 0.5f, 2, 0);
    // Impulse over mass is 2 / 4 = 0.5 metres per second, read with no frame in between because an
    // impulse does not wait for the step.
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(2 * inv_mass, 0));
    // cross((0, 0.5), (2, 0)) = -1.
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), -1 * inv_inertia);
    object.ApplyAngularImpulse(3);
    // The angular impulse adds to the spin already there: -1 + 3 = 2.
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 2 * inv_inertia);
    // The spin is taken away so that only the straight motion remains: from x = 10 at 0.5 metres
    // per second to 10.5.
    body->SetAngularVelocity(0);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(body->GetPosition().x, 10.5f, 1e-4) << "half a metre a second, for a second";
}

TEST_F(BodyOpsTest, LocalPushesAreTurnedByTheBodyAndMovedByItsPosition) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    b2Body* body = object.m_body;
    // A quarter turn maps a local (x, y) to the world (-y, x), which the expected values below
    // follow.
    body->SetTransform(body->GetPosition(), kHalfPi);
    // The local (4, 0) becomes the world (0, 4), and 4 x 0.25 is the speed of 1 expected along y.
    object.ApplyLocalImpulse(0, 0, 4, 0);
    EXPECT_NEAR(body->GetLinearVelocity().x, 0, 1e-6);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 1) << "local +x is world +y";
    EXPECT_NEAR(body->GetAngularVelocity(), 0, 1e-6) << "the body's origin is its centre";
    // Local point (1, 0) is one metre below the centre: a push along local +y (world -x) there
    // spins the body as a world push at that point would.
    body->SetLinearVelocity(b2Vec2(0, 0));
    object.ApplyLocalImpulse(1, 0, 0, 1);
    const float inv_inertia = 1 / body->GetInertia();
    // The point's world arm is (0, 1) and the turned impulse is (-1, 0). Their cross product is 0
    // x 0 - 1 x (-1) = 1, so the spin is positive.
    EXPECT_NEAR(body->GetAngularVelocity(), b2Cross(b2Vec2(0, 1), b2Vec2(-1, 0)) * inv_inertia, 1e-5);

    // A torque's spin after one frame; a local force pushes along the turned axis.
    body->SetAngularVelocity(0);
    body->SetLinearVelocity(b2Vec2(0, 0));
    // Torque and force can share one frame because the force acts at the centre and adds no spin
    // of its own.
    object.ApplyTorque(6);
    object.ApplyLocalForce(0, 0, 60, 0);
    Frame();
    EXPECT_NEAR(body->GetAngularVelocity(), 6 * inv_inertia / 60, 1e-5);
    // A force of 60 for 1/60 s on mass 4 gives 0.25 metres per second, along world +y because the
    // body is still at its quarter turn when the force is applied.
    EXPECT_NEAR(body->GetLinearVelocity().y, 60 * 0.25f / 60, 1e-5);
}

TEST_F(BodyOpsTest, MassPropertiesAndTheInertiaTheLibraryWouldAssertOn) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    b2Body* body = object.m_body;
    // Valid because the inertia left about the centre of mass is positive: 3 - 2 x 0.5 x 0.5 =
    // 2.5.
    object.SetMassProperties(2, 0.5f, 0, 3);
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    EXPECT_EQ(body->GetLocalCenter(), b2Vec2(0.5f, 0));
    EXPECT_FLOAT_EQ(body->GetInertia(), 3) << "about the body origin, as given";
    EXPECT_TRUE(Reported().empty());

    // The first three rows leave no positive inertia about the centre of mass: 2 - 2 x 1 = 0, 1 -
    // 2 x 4 = -7, and 3 - 1 x 4 = -1 with the zero mass counted as 1. The others are not finite.
    const struct {
        const char* what;
        float mass, cx, cy, inertia;
    } bad[] = {
        {"inertia equal to mass x |centre|^2", 2, 1, 0, 2},
        {"inertia below it", 2, 0, 2, 1},
        {"a massless body's centre taken with mass 1", 0, 2, 0, 3},
        {"mass not a number", kNaN, 0, 0, 1},
        {"centre infinite", 1, kInf, 0, 1},
        {"inertia not a number", 1, 0, 0, kNaN},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        Reported().clear();
        object.SetMassProperties(c.mass, c.cx, c.cy, c.inertia);
        EXPECT_EQ(Reported().size(), 1u);
        // Still the values of the valid call above, so a refused call changes neither mass nor
        // inertia.
        EXPECT_FLOAT_EQ(body->GetMass(), 2);
        EXPECT_FLOAT_EQ(body->GetInertia(), 3);
    }
}

// Script numbers the library would assert on, or that would poison the body, change nothing.
TEST_F(BodyOpsTest, NonFiniteNumbersAreRefusedBeforeTheLibrary) {
    CPhysicsObject& object = Body(b2_dynamicBody);
    b2Body* body = object.m_body;
    // The rows share one body, so a bad value that got in would also spoil the rows after it.
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"position", [&] { object.SetPosition(kNaN, 1); }},
        {"rotation", [&] { object.SetRotation(kInf); }},
        {"linear velocity", [&] { object.SetLinearVelocity(1, kNaN); }},
        {"angular velocity", [&] { object.SetAngularVelocity(kNaN); }},
        {"force", [&] { object.ApplyForce(0, 0, kInf, 0); }},
        {"force point", [&] { object.ApplyForce(kNaN, 0, 1, 0); }},
        {"impulse", [&] { object.ApplyImpulse(0, 0, 0, kNaN); }},
        {"local force", [&] { object.ApplyLocalForce(0, kInf, 1, 0); }},
        {"local impulse", [&] { object.ApplyLocalImpulse(0, 0, kNaN, 0); }},
        {"torque", [&] { object.ApplyTorque(kNaN); }},
        {"angular impulse", [&] { object.ApplyAngularImpulse(-kInf); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        Reported().clear();
        c.call();
        EXPECT_EQ(Reported().size(), 1u);
        // A force or torque shows only once a step applies it, so without this frame a bad one
        // that got through would go unnoticed.
        Frame();
        // NaN equals nothing, itself included, so these equality checks also fail if a value
        // turned into NaN.
        EXPECT_EQ(body->GetPosition(), b2Vec2(10, 10));
        EXPECT_EQ(body->GetAngle(), 0);
        EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0, 0));
        EXPECT_EQ(body->GetAngularVelocity(), 0);
    }
}

TEST_F(BodyOpsTest, OverlapOfTheFirstBodyPlacedAgainstTheOtherWhereItStands) {
    CPhysicsObject& a = Body(b2_dynamicBody, 100, 100, 100001);
    CPhysicsObject& b = Body(b2_staticBody, 300, 100, 100002);
    CInstance* ia = CPhysicsWorld::InstanceOf(a.m_body);
    CInstance* ib = CPhysicsWorld::InstanceOf(b.m_body);
    // Made but given no body, so it can stand for either instance in the cases that must answer
    // false.
    CInstance* bodiless = Make(0, 100003, 300, 100);
    CPhysicsWorld& world = World();
    // Places are in metres and angles in radians. The other box's left edge is at 29. Placed at
    // 27.8 the first box reaches 28.8 and misses it; turned 45 degrees its corner reaches 27.8 +
    // 1.414, about 29.21, and overlaps.
    const struct {
        const char* what;
        CInstance *self, *other;
        float x, y, angle;
        bool overlaps;
    } cases[] = {
        {"where it stands, far from the other", ia, ib, 10, 10, 0, false},
        {"placed on the other", ia, ib, 30, 10, 0, true},
        {"edges 0.2 m apart", ia, ib, 27.8f, 10, 0, false},
        {"turned 45 degrees, its corner reaching in", ia, ib, 27.8f, 10, kHalfPi / 2, true},
        {"itself at its own place", ia, ia, 10, 10, 0, true},
        {"the other has no body", ia, bodiless, 30, 10, 0, false},
        {"the first has no body", bodiless, ib, 30, 10, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.TestOverlap(c.self, c.other, c.x, c.y, c.angle), c.overlaps) << c.what;

    // A second fixture of the other body is tried too; a body without fixtures overlaps nothing.
    AddBox(ib, 10, 10, -60, 0);
    // The added box sits 60 pixels, or 6 metres, to the left, centred at 24. The body's first box
    // starts at 29, so only the second can give this overlap.
    EXPECT_TRUE(world.TestOverlap(ia, ib, 24, 10, 0));
    b.RemoveFixture(0);
    // Id 1 still names the second fixture after fixture 0 is gone: removing one does not renumber
    // the rest.
    b.RemoveFixture(1);
    EXPECT_FALSE(world.TestOverlap(ib, ia, 10, 10, 0));
    // The same placement was an overlap in the table above, while the other body still had its
    // fixture.
    EXPECT_FALSE(world.TestOverlap(ia, ib, 30, 10, 0));
    // A place that is not a number is refused rather than tested.
    EXPECT_FALSE(world.TestOverlap(ia, ia, kNaN, 10, 0));
    // The only report of the whole test: the queries on instances without a body, or bodies
    // without fixtures, answered false silently.
    EXPECT_EQ(Reported().size(), 1u);
}

}  // namespace
