// The joint built-ins as compiled code calls them: how the creators resolve their two instances
// and what they report for a miss, a missing body or a missing world; the arguments reaching the
// library joints in order and in the right units; the gear's joint lookups; and the members that
// work on a joint by its id.
#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_builtins_fixture.h"

namespace {

using namespace physics_builtins_test;

// 45 degrees in radians; doubled, it is the 90 degrees given to the weld.
constexpr float kQuarterPi = 3.1415927f / 4;

// Two instances with bodies, 100 pixels apart, and one without a body are enough to reach both the
// success and the failure paths of the creators.
class PhysicsJointBuiltinsTest : public PhysicsBuiltinsTest {
public:
    void SetUp() override {
        PhysicsBuiltinsTest::SetUp();
        // Made before the other balls, so the object index kBall resolves to this instance.
        a_ = WithBody(kBall, 100001, 100, 100);
        b_ = WithBody(kBall, 100002, 200, 100);
        // Made without binding a fixture, so it has no body and triggers the missing-body report.
        bare_ = Make(kBall, 100003, 300, 100);
    }

    // The library joint of an id.
    template <typename Joint>
    static Joint* Library(double id) {
        PhysicsJointRecord* record = Joint_Find(static_cast<int32_t>(id));
        // The check records a failure but does not stop the test, so a null still comes back to
        // the caller.
        EXPECT_NE(record, nullptr) << id;
        // The cast is unchecked: Joint must be the type that the creator of this id makes.
        return record ? static_cast<Joint*>(record->joint) : nullptr;
    }
    // As Call, with `other` as the other instance.
    static double CallWithOther(CInstance* self, CInstance* other, const char* name, const Args& args) {
        g_RuntimeErrorsSuppressed = true;
        int32_t id = -1;
        // The call goes by table id, so the name is looked up first. The shared Call helper takes
        // no other instance, which is why -2 needs this one.
        EXPECT_TRUE(Builtin_FindId(name, &id));
        std::vector<RValue> values = Values(args);
        std::vector<RValue*> pointers;
        // The pointers go into the vector of values, so it must be complete before this loop and
        // must not grow until the call returns.
        for (RValue& v : values) pointers.push_back(&v);
        RValue result = RValue_Unset();
        Builtin_Call(self, other, result, static_cast<int>(values.size()), id, pointers.data());
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        // Read before the result is freed. NaN stands for a member that left no number.
        const double value = result.kind == kValueNumber ? result.real : kNaN;
        RValue_Free(&result);
        return value;
    }
    // A revolute joint between a and b at a's centre.
    double Revolute() {
        // The limits, motor and collision flag are all zero, so the joint starts with its motor
        // off, as the motor test expects. The first argument, -1, names the caller.
        return Call(a_, "physics_joint_revolute_create", {-1, 100002, 100, 100, 0, 0, 0, 0, 0, 0, 0});
    }

    CInstance* a_ = nullptr;
    CInstance* b_ = nullptr;
    CInstance* bare_ = nullptr;
};

// Each creator's arguments after the two instances, and the name its missing-body message carries.
struct Creator {
    // Called by this name; the report for a missing body may carry a different one.
    const char* name;
    // Differs from the called name only for the rope, whose report says
    // physics_rope_distance_create.
    const char* body_message_name;
    // Starts at the third argument, since With puts the two instances in front.
    Args rest;
};

// One valid argument list per creator. The failure test uses the same lists, so a failure there
// comes from the instances or the world and not from the rest of the arguments.
const Creator kCreators[] = {
    {"physics_joint_distance_create", "physics_joint_distance_create", {100, 100, 200, 100, 0}},
    {"physics_joint_rope_create", "physics_rope_distance_create", {100, 100, 200, 100, 150, 0}},
    {"physics_joint_revolute_create", "physics_joint_revolute_create", {150, 100, -45, 45, 1, 10, 1, 1, 0}},
    {"physics_joint_prismatic_create",
     "physics_joint_prismatic_create",
     {150, 100, 1, 0, -10, 10, 1, 5, 1, 1, 0}},
    {"physics_joint_pulley_create", "physics_joint_pulley_create", {100, 0, 200, 0, 0, 0, 0, 0, 1, 0}},
    {"physics_joint_wheel_create", "physics_joint_wheel_create", {150, 100, 0, 1, 1, 10, 2, 4, 0.5, 0}},
    {"physics_joint_weld_create", "physics_joint_weld_create", {150, 100, 30, 2, 0.5, 0}},
    {"physics_joint_friction_create", "physics_joint_friction_create", {150, 100, 3, 4, 0}},
};

// For example, With(100001, 100002, {150, 100, 3, 4, 0}) gives the seven arguments of the friction
// creator.
Args With(double first, double second, const Args& rest) {
    Args args{first, second};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

TEST_F(PhysicsJointBuiltinsTest, CreatorsResolveTheirInstancesAndReportEachFailure) {
    // One way for a creator to fail, run against each creator in the table.
    struct Failure {
        const char* what;
        double first, second;
        // A function rather than a string, because the missing-body text starts with the creator's
        // own message name.
        std::string (*message)(const Creator&);
        // False takes the room's world away for the length of the case.
        bool world;
    };
    // The rows also fix the order of the checks. With both a body and the world missing, the
    // report is the missing world, so these creators look for the world before the bodies. An
    // instance that cannot be found is reported with its number as passed, be it an object index,
    // a negative value or an id.
    const Failure failures[] = {
        {"an object with no instances", kWall, 100002,
         [](const Creator&) { return std::string("Unable to find instance: 1"); }, true},
        {"an object that does not exist", 7, 100002,
         [](const Creator&) { return std::string("Unable to find instance: 7"); }, true},
        {"a negative value that is not self or other", -3, 100002,
         [](const Creator&) { return std::string("Unable to find instance: -3"); }, true},
        {"an id the map does not hold, second", 100001, 100099,
         [](const Creator&) { return std::string("Unable to find instance: 100099"); }, true},
        {"an instance without a body", 100001, 100003,
         [](const Creator& c) {
             return std::string(c.body_message_name) +
                    ": An instance does not have an associated physics representation";
         },
         true},
        {"an instance without a body, no world", 100003, 100001,
         [](const Creator&) { return std::string(kPhysicsNoWorld); }, false},
        {"both bodies, no world", 100001, 100002, [](const Creator&) { return std::string(kPhysicsNoWorld); },
         false},
    };
    for (const Creator& c : kCreators) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(c.name) + ": " + f.what);
            const Args args = With(f.first, f.second, c.rest);
            CPhysicsWorld* world = room_.m_physicsWorld;
            if (!f.world) room_.m_physicsWorld = nullptr;
            // The same failure is run twice: here with errors raised, to read the message, and
            // below with errors suppressed, to read the result.
            EXPECT_EQ(Raised(a_, c.name, args), f.message(c));
            bool reported = false;
            // The creator sets its result to -1 before its checks, so a suppressed error leaves -1
            // and not an unset value.
            EXPECT_EQ(Call(a_, c.name, args, &reported), -1) << "the preset result";
            EXPECT_TRUE(reported);
            // Put back before World() is used below and before the next case. The checks in
            // between do not leave the loop early, so this line is reached.
            room_.m_physicsWorld = world;
            EXPECT_EQ(World().GetWorld()->GetJointCount(), 0);
        }
    }
    // Every creator makes its joint: ids count on from 1.
    double expected = 1;
    for (const Creator& c : kCreators) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(a_, c.name, With(100001, 100002, c.rest)), "");
        // Ids begin at 1 even after all the failed calls above, so a refused creation uses up no
        // id.
        EXPECT_NE(Joint_Find(static_cast<int32_t>(expected)), nullptr);
        ++expected;
    }
    EXPECT_EQ(World().GetWorld()->GetJointCount(), static_cast<int32_t>(std::size(kCreators)));
}

TEST_F(PhysicsJointBuiltinsTest, SelfOtherAndAnObjectNameTheirInstances) {
    // -1 the caller, -2 the other instance, an object index its first instance.
    const double id = CallWithOther(a_, b_, "physics_joint_distance_create", {-1, -2, 100, 100, 200, 100, 0});
    // Stops the test here if no joint was made, because the next line dereferences the record of
    // joint 1.
    ASSERT_EQ(id, 1);
    b2Joint* joint = Joint_Find(1)->joint;
    // The first instance argument becomes body A and the second body B.
    EXPECT_EQ(joint->GetBodyA(), a_->m_physicsBody->m_body);
    EXPECT_EQ(joint->GetBodyB(), b_->m_physicsBody->m_body);

    // Now b_ is the caller, so -1 means b_, while kBall picks a_ out of the three balls.
    EXPECT_EQ(Call(b_, "physics_joint_distance_create", {double(kBall), -1, 100, 100, 200, 100, 0}), 2);
    EXPECT_EQ(Joint_Find(2)->joint->GetBodyA(), a_->m_physicsBody->m_body) << "the object's first instance";
    EXPECT_EQ(Joint_Find(2)->joint->GetBodyB(), b_->m_physicsBody->m_body);
}

TEST_F(PhysicsJointBuiltinsTest, CreatorsHandTheirArgumentsOverInOrderAndInLibraryUnits) {
    // Metres per pixel, 0.1 here: lengths and positions must reach the library multiplied by it.
    const float k = World().GetScale();

    const double distance = Call(a_, "physics_joint_distance_create", {-1, 100002, 100, 100, 200, 100, 1});
    auto* d = Library<b2DistanceJoint>(distance);
    EXPECT_NEAR(d->GetAnchorA().x, 100 * k, 1e-5);
    EXPECT_NEAR(d->GetAnchorB().x, 200 * k, 1e-5);
    // 100 pixels between the anchors is a length of 10 metres.
    EXPECT_NEAR(d->GetLength(), 100 * k, 1e-5);
    EXPECT_TRUE(d->GetCollideConnected());

    const double rope = Call(a_, "physics_joint_rope_create", {-1, 100002, 100, 100, 200, 100, 150, 0});
    // The rope is a library distance joint too, told apart by its maximum length: 150 pixels, or
    // 15 metres.
    EXPECT_NEAR(Library<b2DistanceJoint>(rope)->GetMaxLength(), 150 * k, 1e-5);
    EXPECT_FALSE(Library<b2DistanceJoint>(rope)->GetCollideConnected());

    // Degrees become radians without a change of sign.
    const double revolute =
        Call(a_, "physics_joint_revolute_create", {-1, 100002, 150, 100, -45, 45, 1, 10, 2, 1, 0});
    auto* r = Library<b2RevoluteJoint>(revolute);
    // -45 degrees arrives as about -0.785. A flipped sign would also swap the lower and upper
    // limits.
    EXPECT_NEAR(r->GetLowerLimit(), -kQuarterPi, 1e-6);
    EXPECT_NEAR(r->GetUpperLimit(), kQuarterPi, 1e-6);
    EXPECT_TRUE(r->IsLimitEnabled());
    // Torque and speed are passed on unscaled. The values 10 and 2 differ, so handing them over in
    // the wrong order would show.
    EXPECT_FLOAT_EQ(r->GetMaxMotorTorque(), 10);
    EXPECT_FLOAT_EQ(r->GetMotorSpeed(), 2);
    EXPECT_TRUE(r->IsMotorEnabled());
    EXPECT_NEAR(r->GetAnchorA().x, 150 * k, 1e-5);

    const double prismatic =
        Call(a_, "physics_joint_prismatic_create", {-1, 100002, 150, 100, 0, 1, -10, 20, 1, 5, 3, 1, 0});
    auto* p = Library<b2PrismaticJoint>(prismatic);
    EXPECT_NEAR(p->GetLocalAxisA().y, 1, 1e-6);
    // A prismatic limit is a distance, so it is scaled, -10 pixels to -1 metre, where the revolute
    // limits were angles.
    EXPECT_NEAR(p->GetLowerLimit(), -10 * k, 1e-5);
    EXPECT_NEAR(p->GetUpperLimit(), 20 * k, 1e-5);
    EXPECT_TRUE(p->IsLimitEnabled());
    // Unlike the limits, the motor force and speed keep their numbers.
    EXPECT_FLOAT_EQ(p->GetMaxMotorForce(), 5);
    EXPECT_FLOAT_EQ(p->GetMotorSpeed(), 3);
    EXPECT_TRUE(p->IsMotorEnabled());

    const double pulley =
        Call(a_, "physics_joint_pulley_create", {-1, 100002, 100, 0, 200, 0, 0, 0, 0, 0, 2, 0});
    auto* u = Library<b2PulleyJoint>(pulley);
    EXPECT_NEAR(u->GetGroundAnchorA().x, 100 * k, 1e-5);
    EXPECT_NEAR(u->GetGroundAnchorB().x, 200 * k, 1e-5);
    // The ratio has no unit and goes through unchanged.
    EXPECT_FLOAT_EQ(u->GetRatio(), 2);

    const double wheel =
        Call(a_, "physics_joint_wheel_create", {-1, 100002, 150, 100, 0, 1, 1, 10, 2, 4, 0.5, 0});
    auto* w = Library<b2WheelJoint>(wheel);
    EXPECT_TRUE(w->IsMotorEnabled());
    EXPECT_FLOAT_EQ(w->GetMaxMotorTorque(), 10);
    EXPECT_FLOAT_EQ(w->GetMotorSpeed(), 2);
    // Frequency and damping ratio are read from the joint record rather than from the library
    // joint.
    EXPECT_FLOAT_EQ(Joint_Find(static_cast<int32_t>(wheel))->frequency, 4);
    EXPECT_FLOAT_EQ(Joint_Find(static_cast<int32_t>(wheel))->dampingRatio, 0.5f);

    const double weld = Call(a_, "physics_joint_weld_create", {-1, 100002, 150, 100, 90, 2, 0.25, 0});
    // 90 degrees, again without a change of sign.
    EXPECT_NEAR(Library<b2WeldJoint>(weld)->GetReferenceAngle(), 2 * kQuarterPi, 1e-5);
    EXPECT_FLOAT_EQ(Joint_Find(static_cast<int32_t>(weld))->frequency, 2);
    EXPECT_FLOAT_EQ(Joint_Find(static_cast<int32_t>(weld))->dampingRatio, 0.25f);

    const double friction = Call(a_, "physics_joint_friction_create", {-1, 100002, 150, 100, 3, 4, 0});
    EXPECT_FLOAT_EQ(Library<b2FrictionJoint>(friction)->GetMaxForce(), 3);
    EXPECT_FLOAT_EQ(Library<b2FrictionJoint>(friction)->GetMaxTorque(), 4);

    // The creators share one id counter, so the ids follow the order of the calls above whatever
    // the kind of joint.
    EXPECT_EQ(std::vector<double>({distance, rope, revolute, prismatic, pulley, wheel, weld, friction}),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(PhysicsJointBuiltinsTest, TheGearLooksItsJointsUpAfterTheBodies) {
    // Gets id 1, the distance joint 2 and the prismatic one 3. Id 99 used below is therefore free.
    const double revolute = Revolute();
    const double distance = Call(a_, "physics_joint_distance_create", {-1, 100002, 100, 100, 200, 100, 0});
    const double prismatic =
        Call(a_, "physics_joint_prismatic_create", {-1, 100002, 100, 100, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(World().GetWorld()->GetJointCount(), 3);

    struct Case {
        const char* what;
        Args args;
        bool world;
        std::string message;
    };
    const std::string no_body =
        "physics_joint_gear_create: An instance does not have an associated physics representation";
    // The gear checks in its own order: bodies, then joints, then the world. The third row has
    // both a missing body and missing joints and reports the body; the last has a missing joint
    // and no world and reports the joint.
    const Case cases[] = {
        {"a missing first joint", {-1, 100002, 99, revolute, 1}, true, "A joint does not exist"},
        {"a missing second joint", {-1, 100002, revolute, 99, 1}, true, "A joint does not exist"},
        {"the body check comes first", {-1, 100003, 99, 99, 1}, true, no_body},
        {"then the world check", {-1, 100002, revolute, prismatic, 1}, false, kPhysicsNoWorld},
        {"the joints before the world", {-1, 100002, revolute, 99, 1}, false, "A joint does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPhysicsWorld* world = room_.m_physicsWorld;
        if (!c.world) room_.m_physicsWorld = nullptr;
        EXPECT_EQ(Raised(a_, "physics_joint_gear_create", c.args), c.message);
        // Like the other creators, a refused gear leaves -1 as its result.
        EXPECT_EQ(Call(a_, "physics_joint_gear_create", c.args), -1);
        room_.m_physicsWorld = world;
    }

    // A distance joint cannot drive a gear; a revolute and a prismatic one can.
    EXPECT_EQ(Call(a_, "physics_joint_gear_create", {-1, 100002, distance, revolute, 1}), -1);
    // The refused gear added nothing to the world.
    EXPECT_EQ(World().GetWorld()->GetJointCount(), 3);
    const double gear = Call(a_, "physics_joint_gear_create", {-1, 100002, revolute, prismatic, 2});
    // The next id after the three joints, so none of the refusals above used one up.
    EXPECT_EQ(gear, 4);
    EXPECT_FLOAT_EQ(Library<b2GearJoint>(gear)->GetRatio(), 2);
}

TEST_F(PhysicsJointBuiltinsTest, MembersOnAJointIdReportAMissingJoint) {
    const double missing = 99;
    struct Case {
        const char* name;
        Args args;
        const char* message;
    };
    // Deleting a missing joint is silent, while the other three members report it.
    const Case cases[] = {
        {"physics_joint_enable_motor", {missing, 1}, "A joint does not exist"},
        {"physics_joint_get_value", {missing, 8}, "A joint does not exist"},
        {"physics_joint_set_value", {missing, 7, 1}, "A joint does not exist"},
        {"physics_joint_delete", {missing}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(a_, c.name, c.args), c.message);
        // These members set no result of their own before the lookup, unlike the creators with
        // their -1, so the helper reads NaN.
        EXPECT_TRUE(std::isnan(Call(a_, c.name, c.args))) << "the result is left as it stood";
    }
    // The delete needs the world even for a missing id.
    WorldAway away(room_);
    // The world is put back when the guard goes out of scope, before the fixture's teardown runs.
    EXPECT_EQ(Raised(a_, "physics_joint_delete", {missing}), kPhysicsNoWorld);
}

TEST_F(PhysicsJointBuiltinsTest, MotorSelectorsAndDelete) {
    const double id = Revolute();
    // Owned by the world and valid only until the delete below; after that the joint is looked up
    // by id again.
    auto* r = Library<b2RevoluteJoint>(id);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsMotorEnabled());
    EXPECT_EQ(Raised(a_, "physics_joint_enable_motor", {id, 1}), "");
    EXPECT_TRUE(r->IsMotorEnabled());
    EXPECT_EQ(Raised(a_, "physics_joint_enable_motor", {id, 0}), "");
    EXPECT_FALSE(r->IsMotorEnabled());

    // The selector is an integer and the value a real.
    EXPECT_EQ(Raised(a_, "physics_joint_set_value", {id, 7.9, 2.5}), "");
    // 7.9 is cut to selector 7, not rounded to 8, while the value keeps its fraction.
    EXPECT_FLOAT_EQ(r->GetMotorSpeed(), 2.5f);
    EXPECT_EQ(Call(a_, "physics_joint_get_value", {id, 7}), 2.5);
    EXPECT_EQ(Call(a_, "physics_joint_get_value", {id, 7.9}), 2.5);
    // This selector reads as the number 0 for a revolute joint, not as an unset result.
    EXPECT_EQ(Call(a_, "physics_joint_get_value", {id, 30}), 0);
    EXPECT_TRUE(std::isnan(Call(a_, "physics_joint_set_value", {id, 19, -30}))) << "no result";
    // Compared with a tolerance because the value does not have to come back bit for bit the same.
    EXPECT_NEAR(Call(a_, "physics_joint_get_value", {id, 19}), -30, 1e-4);

    EXPECT_EQ(Raised(a_, "physics_joint_delete", {id}), "");
    // The record goes together with the library joint, so the id finds nothing and cannot lead to
    // a destroyed joint.
    EXPECT_EQ(Joint_Find(static_cast<int32_t>(id)), nullptr);
    EXPECT_EQ(World().GetWorld()->GetJointCount(), 0);
    // The id of a deleted joint is reported just like one that never existed.
    EXPECT_EQ(Raised(a_, "physics_joint_get_value", {id, 7}), "A joint does not exist");
}

}  // namespace
