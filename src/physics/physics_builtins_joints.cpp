// The joint members of the physics family: nine creators between the bodies of two instances, and
// the motor switch, the value selectors and the delete of a joint named by its id.
#include <cstdint>

#include "core/arg_access.h"
#include "core/runtime_error.h"
#include "physics/physics_builtins.h"
#include "physics/physics_builtins_detail.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "run/instance.h"
#include "run/variable_access.h"

namespace {

using physics_builtins::Member;
using physics_builtins::SetReal;

// Shared by the gear creator and NamedJoint, so an unknown joint id reads the same wherever these
// two look one up.
constexpr const char* kNoJoint = "A joint does not exist";
// Splits the positive numbers in JointInstance: 99999 is still looked up as an object index,
// 100000 is the first value taken as an instance id.
constexpr int32_t kFirstInstanceId = 100000;

float Real(RValue* args, int index) {
    return Arg_GetFloat(args, index);
}

bool Bool(RValue* args, int index) {
    return Arg_GetBool(args, index);
}

// Braces read x before y.
b2Vec2 Point(RValue* args, int index) {
    // A point takes two argument slots: Point(args, 2) reads slots 2 and 3, so whatever follows it
    // starts at slot 4.
    return b2Vec2{Real(args, index), Real(args, index + 1)};
}

// -1 the caller, -2 the other instance, an object index its first instance, an instance id
// through the id map.
CInstance* JointInstance(int32_t value, CInstance* self, CInstance* other) {
    // Global scope has no instance, so -1 called from there gives null and ends as "Unable to find
    // instance: -1" in ResolveBodies.
    if (value == -1) return PhysicsBuiltin_Caller(self);
    if (value == -2) return PhysicsBuiltin_Caller(other);
    // This test has to come before the object lookup, because an instance id also passes the
    // `value >= 0` check below.
    if (value >= kFirstInstanceId) return InstanceIdMap_Find(value);
    // Other negative targets, such as -3 for all, give null: a joint end must be one definite
    // instance.
    return value >= 0 ? Instance_FindFirst(value) : nullptr;
}

// What a creator works on once its frame has passed.
struct JointEnds {
    // Borrowed pointers. ResolveBodies fills `a` and `b`, RoomWorld fills `world`; a handler uses
    // them only after both steps gave true.
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsWorld* world = nullptr;
};

// The two instances, then their bodies: false once a failure is reported. `name` prefixes the
// message of a missing body while the room has a world.
bool ResolveBodies(CInstance* self, CInstance* other, RValue* args, const char* name, JointEnds* ends) {
    CInstance* instances[2];
    // Argument 0 is read and resolved before argument 1 is touched, so at most one missing
    // instance is reported, and it is the first one.
    for (int k = 0; k < 2; ++k) {
        const int32_t value = Arg_GetInt32(args, k);
        instances[k] = JointInstance(value, self, other);
        if (!instances[k]) {
            Runtime_Error("Unable to find instance: %d", value);
            return false;
        }
    }
    ends->a = instances[0]->m_physicsBody;
    ends->b = instances[1]->m_physicsBody;
    // When a body is missing, the world decides the message: without a world that is the cause
    // reported, otherwise the creator is named. Two existing bodies pass here without any look at
    // the world, which is why RoomWorld follows.
    if (!ends->a || !ends->b) {
        if (PhysicsBuiltin_World())
            Runtime_Error("%s: An instance does not have an associated physics representation", name);
        else
            Runtime_ErrorText(kPhysicsNoWorld);
        return false;
    }
    return true;
}

// Kept apart from ResolveBodies so that the gear creator can place its joint lookups between the
// two.
bool RoomWorld(JointEnds* ends) {
    ends->world = PhysicsBuiltin_World();
    if (!ends->world) Runtime_ErrorText(kPhysicsNoWorld);
    return ends->world != nullptr;
}

// The frame every creator but the gear shares: the result preset, the instances, their bodies and
// the world.
bool CreatorFrame(RValue& result, CInstance* self, CInstance* other, RValue* args, const char* name,
                  JointEnds* ends) {
    // Preset before anything can fail, so each early return leaves -1 as the script's result.
    SetReal(result, -1);
    // The short circuit keeps a failed body check from being followed by a second report about the
    // world.
    return ResolveBodies(self, other, args, name, ends) && RoomWorld(ends);
}

// For example 90 gives 90 * pi / 180, about 1.5708.
constexpr float Radians(float degrees) {
    return degrees * kPhysicsPi / 180.0f;
}

// Each creator reads its arguments into locals first, so they are read (and type-checked) in order.

PHYSICS_HANDLER(F_PhysicsJointDistanceCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_distance_create", &e)) return;
    // Slots 0 and 1 are the two instances in every creator, so own arguments start at 2. Here the
    // anchors fill 2 to 5 and the flag is 6, which makes the seven arguments of the table row.
    const b2Vec2 anchorA = Point(args, 2), anchorB = Point(args, 4);
    const bool collide = Bool(args, 6);
    // Replaces the preset -1 with whatever the world returns for the new joint.
    SetReal(result, e.world->CreateDistanceJoint(e.a, e.b, anchorA, anchorB, collide));
}

PHYSICS_HANDLER(F_PhysicsJointRopeCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_rope_distance_create", &e)) return;
    const b2Vec2 anchorA = Point(args, 2), anchorB = Point(args, 4);
    const float maxLength = Real(args, 6);
    const bool collide = Bool(args, 7);
    SetReal(result, e.world->CreateRopeJoint(e.a, e.b, anchorA, anchorB, maxLength, collide));
}

PHYSICS_HANDLER(F_PhysicsJointRevoluteCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_revolute_create", &e)) return;
    const b2Vec2 anchor = Point(args, 2);
    // Script angles are in degrees and are converted here. Declarators in one declaration are
    // evaluated left to right, so slot 4 is read before slot 5.
    const float lower = Radians(Real(args, 4)), upper = Radians(Real(args, 5));
    const bool limit = Bool(args, 6);
    const float maxTorque = Real(args, 7), speed = Real(args, 8);
    const bool motor = Bool(args, 9), collide = Bool(args, 10);
    SetReal(result, e.world->CreateRevoluteJoint(e.a, e.b, anchor, lower, upper, limit, maxTorque, speed,
                                                 motor, collide));
}

PHYSICS_HANDLER(F_PhysicsJointPrismaticCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_prismatic_create", &e)) return;
    const b2Vec2 anchor = Point(args, 2), axis = Point(args, 4);
    // Unlike the revolute limits, these are passed on as read, with no conversion from degrees.
    const float lower = Real(args, 6), upper = Real(args, 7);
    const bool limit = Bool(args, 8);
    const float maxForce = Real(args, 9), speed = Real(args, 10);
    const bool motor = Bool(args, 11), collide = Bool(args, 12);
    SetReal(result, e.world->CreatePrismaticJoint(e.a, e.b, anchor, axis, lower, upper, limit, maxForce,
                                                  speed, motor, collide));
}

PHYSICS_HANDLER(F_PhysicsJointPulleyCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_pulley_create", &e)) return;
    // Four points in a row fill slots 2 to 9, so the ratio is at 10.
    const b2Vec2 groundA = Point(args, 2), groundB = Point(args, 4);
    const b2Vec2 localA = Point(args, 6), localB = Point(args, 8);
    const float ratio = Real(args, 10);
    const bool collide = Bool(args, 11);
    SetReal(result, e.world->CreatePulleyJoint(e.a, e.b, groundA, groundB, localA, localB, ratio, collide));
}

PHYSICS_HANDLER(F_PhysicsJointWheelCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_wheel_create", &e)) return;
    const b2Vec2 anchor = Point(args, 2), axis = Point(args, 4);
    // The motor switch comes before torque and speed here, while the revolute and prismatic
    // creators read it after them. Keep the slot numbers when copying between creators.
    const bool motor = Bool(args, 6);
    const float maxTorque = Real(args, 7), speed = Real(args, 8);
    const float frequency = Real(args, 9), dampingRatio = Real(args, 10);
    const bool collide = Bool(args, 11);
    SetReal(result, e.world->CreateWheelJoint(e.a, e.b, anchor, axis, motor, maxTorque, speed, frequency,
                                              dampingRatio, collide));
}

// Does the work of CreatorFrame by hand, because the two joints are checked after the bodies but
// before the world.
PHYSICS_HANDLER(F_PhysicsJointGearCreate) {
    SetReal(result, -1);
    JointEnds e;
    if (!ResolveBodies(self, other, args, "physics_joint_gear_create", &e)) return;
    // Both ids are read before either result is tested, so one error covers a missing first joint,
    // second joint or both.
    PhysicsJointRecord* first = Joint_Find(Arg_GetInt32(args, 2));
    PhysicsJointRecord* second = Joint_Find(Arg_GetInt32(args, 3));
    if (!first || !second) return Runtime_ErrorText(kNoJoint);
    if (!RoomWorld(&e)) return;
    // Argument 4 is the only one read inside the call, so evaluation order cannot matter.
    SetReal(result, e.world->CreateGearJoint(e.a, e.b, first, second, Real(args, 4)));
}

PHYSICS_HANDLER(F_PhysicsJointWeldCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_weld_create", &e)) return;
    const b2Vec2 anchor = Point(args, 2);
    const float referenceAngle = Real(args, 4), frequency = Real(args, 5), dampingRatio = Real(args, 6);
    const bool collide = Bool(args, 7);
    SetReal(result,
            e.world->CreateWeldJoint(e.a, e.b, anchor, referenceAngle, frequency, dampingRatio, collide));
}

PHYSICS_HANDLER(F_PhysicsJointFrictionCreate) {
    JointEnds e;
    if (!CreatorFrame(result, self, other, args, "physics_joint_friction_create", &e)) return;
    const b2Vec2 anchor = Point(args, 2);
    const float maxForce = Real(args, 4), maxTorque = Real(args, 5);
    const bool collide = Bool(args, 6);
    SetReal(result, e.world->CreateFrictionJoint(e.a, e.b, anchor, maxForce, maxTorque, collide));
}

// The joint the first argument names; null after the report.
PhysicsJointRecord* NamedJoint(RValue* args) {
    // Looks the joint up by id alone; the members using this do not ask for the room's world.
    PhysicsJointRecord* joint = Joint_Find(Arg_GetInt32(args, 0));
    if (!joint) Runtime_ErrorText(kNoJoint);
    return joint;
}

PHYSICS_HANDLER(F_PhysicsJointEnableMotor) {
    if (PhysicsJointRecord* joint = NamedJoint(args)) Joint_EnableMotor(joint, Bool(args, 1));
}

PHYSICS_HANDLER(F_PhysicsJointGetValue) {
    // There is no preset here: an unknown joint leaves the result exactly as it came in.
    if (PhysicsJointRecord* joint = NamedJoint(args))
        SetReal(result, Joint_GetValue(joint, Arg_GetInt32(args, 1)));
}

PHYSICS_HANDLER(F_PhysicsJointSetValue) {
    PhysicsJointRecord* joint = NamedJoint(args);
    if (!joint) return;
    // Read into a local because C++ does not fix the order in which call arguments are evaluated.
    const int32_t selector = Arg_GetInt32(args, 1);
    Joint_SetValue(joint, selector, Real(args, 2));
}

// Goes through the world rather than NamedJoint, so an id that matches nothing is not reported
// here but left to DeleteJoint.
PHYSICS_HANDLER(F_PhysicsJointDelete) {
    const int32_t id = Arg_GetInt32(args, 0);
    CPhysicsWorld* world = PhysicsBuiltin_World();
    if (!world) return Runtime_ErrorText(kPhysicsNoWorld);
    world->DeleteJoint(id);
}

// The count must be one more than the highest slot the handler reads: the prismatic creator reads
// up to args[12], hence 13. Row order is registration order.
const Member kJointMembers[] = {
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const Member> physics_builtins::JointMembers() {
    return kJointMembers;
}
