// The phy_ built-in variables with real bodies behind them, read and written through the registry
// as compiled code reaches them: units and scale, the steps per second, the world rows without a
// room or world, and the contact rows inside a Collision event the world raises.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "physics_test_support.h"
#include "run/variable_test_support.h"

namespace {

using physics_test::PhysicsTest;
using variable_test::RegistryAccess;

// Drives real library bodies from both sides: state set on a body is read back by its phy_ name,
// and values written by name are checked on the body. A test loads objects, makes a world and then
// attaches bodies, since a body needs both an instance and a world. The scale of 0.1 metres a
// pixel links the two sides, so pixel 30 is metre 3. The contact fixture at the end reads inside
// the event handlers and compares the results after the frame.
constexpr float kScale = 0.1f;
constexpr float kHalfPi = 3.1415927f / 2;
constexpr int32_t kBox = 0, kGround = 1;

class PhysicsVariablesTest : public PhysicsTest, public RegistryAccess {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Run_InstallHooks();
        Builtins_InstallHooks();
        Game_InitRunState();
        GlobalVars_Reset();
        BuiltinVar_Init();
        room_.m_speed = 60;
        // The room's speed gives the steps per second unless a test says otherwise.
        GameDataV2 = false;
    }
    // Undoes SetUp in reverse: registry, run state, then the base fixture. The globals go back
    // too, as the read test leaves the timer at 30, which would carry over into later tests.
    void TearDown() override {
        GameDataV2 = false;
        GameTimer.SetFPS(0);
        BuiltinVar_Clear();
        Game_FreeRunState();
        PhysicsTest::TearDown();
    }
    // A 2 x 2 metre box of density 1 (mass 4) at (x, y) pixels.
    CInstance* Body(b2BodyType type, float x = 30, float y = 40, int32_t id = 100001, int32_t object = kBox) {
        // The position is in pixels and Attach takes half sizes in pixels: at kScale 10 is 1
        // metre, so the box is 2 metres wide. Two bodies in one test need different ids, so the
        // caller passes them.
        CInstance* instance = Make(object, id, x, y);
        Attach(World(), instance, type, 10, 10);
        return instance;
    }
    static b2Body* B(CInstance* instance) { return instance->m_physicsBody->m_body; }
};

TEST_F(PhysicsVariablesTest, ReadsGiveTheBodyInScriptUnits) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    NewWorld(60, kScale).SetGravity(0, 0);
    CInstance* self = Body(b2_dynamicBody);
    b2Body* body = B(self);
    // Mass data first: moving the centre of mass changes the velocity the library keeps.
    b2MassData mass{2, b2Vec2(0.5f, 0), 3};
    // The third number is the inertia about the body's origin. The library keeps 3 - 2 x 0.5 x 0.5
    // = 2.5 about the centre of mass and adds the difference back when asked, so phy_inertia reads
    // 3.
    body->SetMassData(&mass);
    body->SetTransform(body->GetPosition(), 0.5f);
    // 1 m/s is 1 / 0.1 = 10 pixels a second for phy_linear_velocity_x and 10 / 60 = 0.1667 pixels
    // a step for phy_speed_x. Both are the speed of the centre of mass, so the spin set next adds
    // nothing to them.
    body->SetLinearVelocity(b2Vec2(1, 2));
    body->SetAngularVelocity(kHalfPi);
    body->SetLinearDamping(0.25f);
    body->SetAngularDamping(0.75f);
    body->SetBullet(true);
    self->m_physicsBody->m_previousPosition.Set(1, 2);
    const struct {
        const char* name;
        double value;
    } reads[] = {
        {"phy_position_x", 30},
        {"phy_position_y", 40},
        {"phy_rotation", 0.5f * 180.0f / 3.1415927f},
        {"phy_angular_velocity", 90},
        {"phy_linear_velocity_x", 10},
        {"phy_linear_velocity_y", 20},
        {"phy_speed_x", 1 / kScale / 60},
        {"phy_speed_y", 2 / kScale / 60},
        {"phy_speed", std::hypot(1 / kScale / 60, 2 / kScale / 60)},
        {"phy_linear_damping", 0.25},
        {"phy_angular_damping", 0.75},
        {"phy_bullet", 1},
        {"phy_fixed_rotation", 0},
        {"phy_active", 1},
        {"phy_mass", 2},
        {"phy_inertia", 3},
        // The centre of mass turned by the body's half radian.
        {"phy_com_x", (3 + 0.5f * std::cos(0.5f)) / kScale},
        {"phy_com_y", (4 + 0.5f * std::sin(0.5f)) / kScale},
        {"phy_dynamic", 1},
        {"phy_kinematic", 0},
        {"phy_sleeping", 0},
        {"phy_position_xprevious", 10},
        {"phy_position_yprevious", 20},
        {"phy_collision_points", 0},
    };
    for (const auto& r : reads) EXPECT_NEAR(GetReal(self, r.name), r.value, 1e-4) << r.name;

    // Under GameDataV2 the steps per second are the game timer's.
    GameDataV2 = true;
    // The room's speed stays 60, so a result of 10 / 30 = 0.333 instead of 0.1667 has to come from
    // the timer.
    GameTimer.SetFPS(30);
    EXPECT_FLOAT_EQ(GetReal(self, "phy_speed_x"), 1 / kScale / 30);
    GameDataV2 = false;

    // The type changes before the body is put to sleep because SetType wakes it. Sleep waits until
    // after the speed checks since it also zeroes the velocities.
    body->SetType(b2_kinematicBody);
    body->SetAwake(false);
    EXPECT_EQ(GetReal(self, "phy_sleeping"), 1);
    EXPECT_EQ(GetReal(self, "phy_kinematic"), 1);
    EXPECT_EQ(GetReal(self, "phy_dynamic"), 0);
}

TEST_F(PhysicsVariablesTest, WritesGoThroughTheBodyOperations) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    NewWorld(60, kScale).SetGravity(0, 0);
    CInstance* self = Body(b2_dynamicBody);
    b2Body* body = B(self);

    EXPECT_TRUE(Set(self, "phy_rotation", 90));
    EXPECT_FLOAT_EQ(body->GetAngle(), kHalfPi);
    EXPECT_TRUE(Set(self, "phy_angular_velocity", -90));
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), -kHalfPi);
    EXPECT_TRUE(Set(self, "phy_position_x", 50));
    EXPECT_EQ(body->GetPosition(), b2Vec2(5, 4));
    EXPECT_TRUE(Set(self, "phy_position_y", 70));
    EXPECT_EQ(body->GetPosition(), b2Vec2(5, 7));
    EXPECT_TRUE(Set(self, "phy_linear_velocity_x", 10));
    EXPECT_TRUE(Set(self, "phy_linear_velocity_y", 20));
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(1, 2));
    EXPECT_TRUE(Set(self, "phy_speed_x", 1));  // 1 pixel a step: 0.1 m x 60 a second
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 2);
    // -0.5 pixels x 0.1 x 60 = -3 m/s, the reverse of the read, which divides by both.
    EXPECT_TRUE(Set(self, "phy_speed_y", -0.5));
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -3);
    EXPECT_TRUE(Set(self, "phy_linear_damping", 0.5));
    EXPECT_TRUE(Set(self, "phy_angular_damping", 2));
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 2);

    // The flags are set above 0.5.
    const struct {
        const char* name;
        bool (b2Body::*read)() const;
    } flags[] = {
        {"phy_bullet", &b2Body::IsBullet},
        {"phy_fixed_rotation", &b2Body::IsFixedRotation},
        {"phy_active", &b2Body::IsEnabled},
    };
    for (const auto& f : flags) {
        // The values switch between on and off, so a write that did nothing would show at the next
        // one. The limit itself, 0.5, counts as off, and so does -3.
        for (const auto& [value, on] : {std::pair{0.6, true}, {0.5, false}, {1.0, true}, {-3.0, false}}) {
            EXPECT_TRUE(Set(self, f.name, value));
            EXPECT_EQ((body->*f.read)(), on) << f.name << " = " << value;
            EXPECT_EQ(GetReal(self, f.name), on ? 1 : 0);
        }
    }
    // Read-only rows are refused by the registry.
    for (const char* name : {"phy_mass", "phy_speed", "phy_sleeping", "phy_collision_points"})
        EXPECT_FALSE(Set(self, name, 1)) << name;
}

// The library ignores a velocity given to a static body, so the write has to change the type
// first. A velocity of zero asks for no movement and leaves the body static.
TEST_F(PhysicsVariablesTest, AStaticBodyGivenAVelocityTurnsKinematicAndMoves) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    NewWorld(60, kScale).SetGravity(0, 0);
    CInstance* still = Body(b2_staticBody, 30, 40, 100001);
    CInstance* mover = Body(b2_staticBody, 100, 40, 100002);
    EXPECT_TRUE(Set(still, "phy_linear_velocity_x", 0));
    EXPECT_TRUE(Set(mover, "phy_linear_velocity_x", 5));
    EXPECT_EQ(B(still)->GetType(), b2_staticBody);
    EXPECT_EQ(B(mover)->GetType(), b2_kinematicBody);
    for (int i = 0; i < 6; ++i) World().PhysicsWorldUpdate(60, false);
    // 5 pixels a second (0.5 m/s) for a tenth of a second.
    EXPECT_NEAR(GetReal(mover, "phy_position_x"), 100.5, 1e-4);
    EXPECT_NEAR(mover->m_x, 100.5, 1e-4);
    // The previous position is the one before the last of the six steps, so it lies 5 / 60 pixels
    // back.
    EXPECT_NEAR(GetReal(mover, "phy_position_xprevious"), 100.5 - 5.0 / 60, 1e-4);
    EXPECT_EQ(GetReal(still, "phy_position_x"), 30);
}

TEST_F(PhysicsVariablesTest, WithoutAWorldOrRoomTheWorldRowsGiveUndefined) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    NewWorld(60, kScale);
    CInstance* self = Body(b2_dynamicBody);
    CPhysicsWorld* world = room_.m_physicsWorld;
    // These rows depend on something the world or the room holds, such as the scale or the current
    // contact. The next group needs nothing but the body.
    const char* world_rows[] = {
        "phy_position_x", "phy_linear_velocity_y",  "phy_speed_x",          "phy_speed",
        "phy_com_y",      "phy_position_xprevious", "phy_collision_points", "phy_collision_x"};
    const char* body_rows[] = {"phy_rotation", "phy_mass", "phy_dynamic", "phy_sleeping", "phy_inertia"};
    for (const bool no_room : {false, true}) {
        SCOPED_TRACE(no_room ? "no room" : "no world");
        room_.m_physicsWorld = nullptr;
        if (no_room) Run_Room = nullptr;
        for (const char* name : world_rows) EXPECT_EQ(Get(self, name).Kind(), kValueUndefined) << name;
        for (const char* name : body_rows) EXPECT_EQ(Get(self, name).Kind(), kValueNumber) << name;
        // The rows that need no world still write.
        EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Set(self, "phy_rotation", 90)); }), "");
        EXPECT_FLOAT_EQ(B(self)->GetAngle(), kHalfPi);
        // A room without a world reports an error on a write, while having no room at all is
        // passed over silently.
        const std::string world_error =
            no_room ? "" : "Can not set any physics properties as physics has not been in this room.";
        for (const char* name : {"phy_position_x", "phy_linear_velocity_y", "phy_speed_x"})
            EXPECT_EQ(ErrorOf([&] { Set(self, name, 1); }), world_error) << name;
        EXPECT_EQ(B(self)->GetPosition(), b2Vec2(3, 4));
        EXPECT_EQ(B(self)->GetLinearVelocity(), b2Vec2(0, 0));
        Run_Room = &room_;
        room_.m_physicsWorld = world;
    }
}

// However the body goes, the rows read as no body at all, and a body attached later reads as
// itself: the reads take the body from beside the instance's link, never a freed one.
TEST_F(PhysicsVariablesTest, ABodyThatIsGoneReadsAsNoBody) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    struct Way {
        const char* what;
        std::function<void(CInstance*)> remove;
    };
    const Way ways[] = {
        {"destroyed by its world", [this](CInstance* i) { World().DestroyBody(i->m_physicsBody); }},
        {"record freed", [](CInstance* i) { i->DestroyPhysicsBody(); }},
        {"world deleted", [this](CInstance*) { NewWorld(60, kScale); }},
    };
    const char* rows[] = {"phy_position_x", "phy_position_y", "phy_rotation",
                          "phy_speed",      "phy_mass",       "phy_position_xprevious"};
    int32_t id = 100001;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        NewWorld(60, kScale).SetGravity(0, 0);
        CInstance* self = Body(b2_dynamicBody, 30, 40, id++);
        ASSERT_EQ(GetReal(self, "phy_position_x"), 30);
        way.remove(self);
        for (const char* name : rows) EXPECT_EQ(Get(self, name).Kind(), kValueUndefined) << name;
        // A way may leave a record linked to the instance; it is freed so that Attach starts
        // without one.
        if (self->m_physicsBody) self->DestroyPhysicsBody();
        // Moving the instance makes the new body's 70 differ from the old body's 30, so a stale
        // read would be noticed.
        self->m_x = 70;
        Attach(World(), self, b2_dynamicBody, 10, 10);
        EXPECT_EQ(GetReal(self, "phy_position_x"), 70);
        EXPECT_EQ(GetReal(self, "phy_position_y"), 40);
    }
}

// Contacts: oBox and oGround paired both ways; the box rests on the ground.
class ContactVariablesTest : public PhysicsVariablesTest {
protected:
    struct Seen {
        double points;
        std::vector<RValue> x, y, nx, ny;
        std::string error;
    };
    // Both objects share one reading handler. It has to read while the event runs, as the contact
    // rows are empty afterwards, so it stores what it sees for the test to compare later.
    void Load() {
        auto read = [this](CInstance* self, CInstance*) {
            Seen seen;
            seen.points = GetReal(self, "phy_collision_points");
            // One past the points, to see it left unset.
            for (int32_t n = 0; n <= static_cast<int32_t>(seen.points); ++n) {
                seen.x.push_back(Get(self, "phy_collision_x", n));
                seen.y.push_back(Get(self, "phy_collision_y", n));
                seen.nx.push_back(Get(self, "phy_col_normal_x", n));
                seen.ny.push_back(Get(self, "phy_col_normal_y", n));
            }
            for (const char* name :
                 {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"})
                seen.error += ErrorOf([&] { Get(self, name, -2); }) + ";";
            seen_.push_back(std::move(seen));
            // Copied by value because the world's pointer is of use just during the event. Both
            // handlers see the same record, so the second copy changes nothing.
            record_ = *World().m_currentContact;
        };
        auto box = run_test::Object("oBox");
        run_test::Handle(box, kEventCollision, kGround, OnPair(0, read));
        auto ground = run_test::Object("oGround");
        run_test::Handle(ground, kEventCollision, kBox, OnPair(1, read));
        // The order gives the object indices: oBox becomes kBox, 0, and oGround becomes kGround,
        // 1, the numbers the handlers above were registered with.
        LoadObjectsWithPairs({box, ground});
    }
    std::vector<Seen> seen_;
    PhysicsContactRecord record_{};
};

TEST_F(ContactVariablesTest, TheCollisionBeingHandledGivesItsPointsAndNormals) {
    Load();
    CPhysicsWorld& world = NewWorld(60, kScale);
    // Centred at y 120 with a half size of 10, the ground has its top at 110. The box centred at
    // 100 ends there too, so the two touch from the start.
    CInstance* ground = Body(b2_staticBody, 100, 120, 100001, kGround);
    Categorise(world, ground);
    CInstance* box = Body(b2_dynamicBody, 100, 100, 100002, kBox);
    Categorise(world, box);
    // Resting on the ground: the first frame that solves the contact raises the pair.
    for (int frame = 0; frame < 30 && seen_.empty(); ++frame) world.PhysicsWorldUpdate(60, false);
    ASSERT_EQ(seen_.size(), 2u) << "both events of the one record";
    for (const Seen& seen : seen_) {
        ASSERT_GE(seen.points, 1);
        int32_t n = 0;
        // The index given to the variables runs on across manifolds: with two points in the first,
        // n is 0 and 1 there, and the second manifold starts at 2.
        for (int32_t m = 0; m < record_.manifoldCount; ++m) {
            const PhysicsContactWorldData& data = record_.worldData[m];
            for (int32_t p = 0; p < record_.manifolds[m].pointCount; ++p, ++n) {
                EXPECT_FLOAT_EQ(seen.x[n].real, (p == 0 ? data.point0X : data.point1X) / kScale) << n;
                EXPECT_FLOAT_EQ(seen.y[n].real, (p == 0 ? data.point0Y : data.point1Y) / kScale) << n;
                // A normal is a direction, and the points of one manifold share it.
                EXPECT_FLOAT_EQ(seen.nx[n].real, data.normalX) << "unscaled";
                EXPECT_FLOAT_EQ(seen.ny[n].real, data.normalY);
            }
        }
        ASSERT_EQ(n, static_cast<int32_t>(seen.points));
        // Points in pixels, along the ground's top edge at y 110.
        EXPECT_NEAR(seen.y[0].real, 110, 1);
        // The sign depends on which of the two bodies the library treats as the first, so just the
        // size is checked.
        EXPECT_EQ(std::fabs(seen.ny[0].real), 1);
        for (const auto* values : {&seen.x, &seen.y, &seen.nx, &seen.ny})
            EXPECT_EQ(values->back().Kind(), kValueUnset) << "no such point";
        EXPECT_EQ(seen.error,
                  "Invalid index passed to phy_collision_x -2;Invalid index passed to phy_collision_y -2;"
                  "Invalid index passed to phy_col_normal_x -2;Invalid index passed to phy_col_normal_y -2;");
    }
    // After the event pass there is no collision being handled.
    EXPECT_EQ(GetReal(box, "phy_collision_points"), 0);
    // With no points, index 0 is already past the end. It reads as unset and not as undefined
    // because the world is still there.
    EXPECT_EQ(Get(box, "phy_collision_x", 0).Kind(), kValueUnset);
}

}  // namespace
