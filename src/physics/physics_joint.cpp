/*
 * Creates the library joints and keeps a record for each, with its id, kind, world, spring
 * settings and the gears built on it. The creators at the end check their arguments, fill a
 * definition in world units and pass through MakeJoint to Joint_Add, which files the record and
 * writes its id into the joint's user data. Reads and writes then go by a selector number and cast
 * the joint by the record's kind. Deletion takes gears before the joints they rest on, because a
 * gear points to both of its base joints.
 */
#include "physics/physics_joint.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

#include "core/hash_map.h"
#include "physics/physics_assert.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

using JointTable = CHash<PhysicsJointRecord*, HashKeyInt>;

// Null before the first joint and after Joint_FreeAll, so each user tests it. The reference lets
// them set the pointer as well.
JointTable*& Table() {
    static JointTable* table = nullptr;
    return table;
}

int32_t& LastId() {
    static int32_t last = 0;
    return last;
}

// Sleeping bodies are not simulated, so a changed motor would show no effect until something else
// woke them.
void WakeBodies(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

bool Is(const PhysicsJointRecord* record, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), record->kind) != kinds.end();
}

// A rod keeps its length exactly; a spring swings about it with the lengths left open.
void ShapeDistance(PhysicsJointRecord* record, float length) {
    auto* joint = static_cast<b2DistanceJoint*>(record->joint);
    // The library raises a length that is too small and returns the one it took. The limits below
    // must be built from that value and not from the argument.
    length = joint->SetLength(length);
    // The frequency in the record picks the mode, so setting it to 0 or back above 0 turns a
    // spring into a rod and the reverse.
    if (record->frequency > 0) {
        float stiffness = 0, damping = 0;
        Joint_Spring(kJointDistance, record->frequency, record->dampingRatio, joint->GetBodyA(),
                     joint->GetBodyB(), &stiffness, &damping);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
        joint->SetMinLength(0);
        joint->SetMaxLength(b2_maxFloat);
    } else {
        joint->SetStiffness(0);
        joint->SetDamping(0);
        // The library keeps the minimum at or below the maximum at each call, so the order
        // matters. Going from 5 to 10, a minimum set first would be held at the old maximum of 5;
        // going from 10 to 5, a maximum set first would be held at the old minimum of 10. Opening
        // the maximum, setting the minimum and then closing the maximum works in both directions.
        joint->SetMaxLength(b2_maxFloat);
        joint->SetMinLength(length);
        joint->SetMaxLength(length);
    }
}

// Works out stiffness and damping anew from the frequency and ratio in the record, which the
// library joint itself does not store. Call it only for distance, wheel and weld joints: whatever
// is neither of the first two is cast to a weld.
void Respring(PhysicsJointRecord* record) {
    b2Joint* joint = record->joint;
    if (record->kind == kJointDistance) {
        // A distance joint needs its limits changed along with its spring, so it takes the longer
        // way with its present rest length.
        ShapeDistance(record, static_cast<b2DistanceJoint*>(joint)->GetLength());
        return;
    }
    float stiffness = 0, damping = 0;
    Joint_Spring(record->kind, record->frequency, record->dampingRatio, joint->GetBodyA(), joint->GetBodyB(),
                 &stiffness, &damping);
    if (record->kind == kJointWheel) {
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
    } else {
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
    }
}

void Forget(std::vector<int32_t>& ids, int32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

}  // namespace

void Joint_Spring(int32_t kind, float frequency, float dampingRatio, const b2Body* a, const b2Body* b,
                  float* stiffness, float* damping) {
    *stiffness = *damping = 0;
    // Zero, negative and NaN frequencies leave both values at 0, which makes a weld rigid.
    if (!(frequency > 0)) return;
    // A weld springs in rotation, so its stiffness comes from the moments of inertia; the others
    // use the masses. For a mass of 1, a frequency of 1 and a ratio of 0.5, the linear stiffness
    // is about 39.5 and the damping about 6.28. Both belong to the masses at the time of the call
    // and do not follow later changes.
    if (kind == kJointWeld)
        b2AngularStiffness(*stiffness, *damping, frequency, dampingRatio, a, b);
    else
        b2LinearStiffness(*stiffness, *damping, frequency, dampingRatio, a, b);
}

// Takes over an existing library joint and returns the id of its new record. The table owns the
// record, while the joint itself still belongs to the library world.
int32_t Joint_Add(CPhysicsWorld* world, b2Joint* joint, int32_t kind, float frequency, float dampingRatio) {
    if (!Table()) Table() = new JointTable(512);
    // The first id is 1, so user data left at 0 leads to no record.
    auto* record = new PhysicsJointRecord{world, joint, ++LastId(), kind, frequency, dampingRatio, {}};
    // The record's id rides with the library joint, so finding it costs one look-up.
    joint->GetUserData().pointer = static_cast<uintptr_t>(record->id);
    Table()->Insert(record->id, record);
    // Each base joint lists the gears resting on it, which is how Joint_Delete knows what must go
    // first. The search before the insertion keeps a gear from being listed twice when both of its
    // joints are the same.
    if (kind == kJointGear) {
        auto* gear = static_cast<b2GearJoint*>(joint);
        for (b2Joint* base : {gear->GetJoint1(), gear->GetJoint2()})
            if (PhysicsJointRecord* on = Joint_FindByLibraryJoint(base))
                if (std::find(on->gears.begin(), on->gears.end(), record->id) == on->gears.end())
                    on->gears.push_back(record->id);
    }
    return record->id;
}

// The record is owned by the table and lasts until Joint_Delete or Joint_FreeAll.
PhysicsJointRecord* Joint_Find(int32_t id) {
    if (!Table()) return nullptr;
    const auto* slot = Table()->Find(id);
    return slot ? slot->value : nullptr;
}

PhysicsJointRecord* Joint_FindByLibraryJoint(const b2Joint* joint) {
    if (!joint) return nullptr;
    const auto id = static_cast<int32_t>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    PhysicsJointRecord* record = Joint_Find(id);
    // The id in the user data is only a claim. Comparing the joint pointer rejects a joint whose
    // number happens to belong to a different record, for instance after the count has started
    // again.
    return record && record->joint == joint ? record : nullptr;
}

bool Joint_Delete(int32_t id) {
    PhysicsJointRecord* record = Joint_Find(id);
    if (!record) return false;
    b2World* world = record->world->GetWorld();
    // The library cannot destroy joints in the middle of a step. The test comes before any change,
    // so a refusal leaves the record, the gears and the table as they were.
    if (!PHYSICS_CHECK(!world->IsLocked())) return false;
    // A gear holds this joint and its first body: it goes first.
    while (!record->gears.empty()) {
        const int32_t gear = record->gears.back();
        // Taken off the list before the recursive call, which itself edits this list through
        // Forget. The loop therefore gets shorter whatever the call returns.
        record->gears.pop_back();
        Joint_Delete(gear);
    }
    // The gear's base joints still exist here, as they cannot go before it. Dropping its id from
    // their lists keeps them from trying to delete it again later.
    if (record->kind == kJointGear) {
        auto* gear = static_cast<b2GearJoint*>(record->joint);
        for (b2Joint* base : {gear->GetJoint1(), gear->GetJoint2()})
            if (PhysicsJointRecord* on = Joint_FindByLibraryJoint(base)) Forget(on->gears, id);
    }
    // The record stays in the table until its gears are gone, because their deletion looks it up
    // through the library joint.
    Table()->Remove(id);
    world->DestroyJoint(record->joint);
    delete record;
    return true;
}

// The library destroys the joints of a body along with the body, but knows nothing of the records.
// Deleting the joints here first keeps records from pointing at freed joints.
void Joint_DeleteAttached(b2Body* body) {
    // A deletion may take further edges of the body with it (gears), so each starts from the head.
    for (b2JointEdge* edge = body->GetJointList(); edge;) {
        PhysicsJointRecord* record = Joint_FindByLibraryJoint(edge->joint);
        // A joint without a record is not ours to delete and is passed over.
        if (!record) {
            edge = edge->next;
            continue;
        }
        // A refusal means the world is locked. Going back to the head would meet the same joint
        // again without end.
        if (!Joint_Delete(record->id)) return;
        edge = body->GetJointList();
    }
}

// Kinds other than these three have no motor and are left alone, with their bodies not woken.
void Joint_EnableMotor(PhysicsJointRecord* record, bool on) {
    if (!record) return;
    b2Joint* joint = record->joint;
    switch (record->kind) {
        case kJointWheel:
            WakeBodies(joint);
            static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
            break;
        case kJointPrismatic:
            WakeBodies(joint);
            static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
            break;
        case kJointRevolute:
            WakeBodies(joint);
            static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
            break;
        default:
            break;
    }
}

// Lengths and positions are returned in pixels, forces and speeds as the library gives them. An
// unknown selector, or one that does not fit the joint's kind, gives 0, which cannot be told from
// a true 0.
float Joint_GetValue(const PhysicsJointRecord* record, int32_t selector) {
    if (!record) return 0;
    b2Joint* joint = record->joint;
    const float k = record->world->GetScale();
    const int32_t speed = record->world->GetUpdateSpeed();
    const float step = speed > 0 ? 1.0f / static_cast<float>(speed) : 0.0f;
    // Each kind's joint is cast to only where the kind has been tested.
    auto revolute = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [joint] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [joint] { return static_cast<b2WheelJoint*>(joint); };
    switch (selector) {
        case 0:
            // An anchor at world x 12.8 reads as 128 with a scale of 0.1.
            return joint->GetAnchorA().x / k;
        case 1:
            return joint->GetAnchorA().y / k;
        case 2:
            return joint->GetAnchorB().x / k;
        case 3:
            return joint->GetAnchorB().y / k;
        case 4:
            return joint->GetReactionForce(step).x;
        case 5:
            return joint->GetReactionForce(step).y;
        case 6:
            return joint->GetReactionTorque(step);
        case 7:
            // The kind is tested before each cast: the casts are unchecked, and a wrong one would
            // read another class's memory.
            if (record->kind == kJointWheel) return wheel()->GetMotorSpeed();
            if (record->kind == kJointPrismatic) return prismatic()->GetMotorSpeed();
            if (record->kind == kJointRevolute) return revolute()->GetMotorSpeed();
            return 0;
        case 8:
            // The weld returns the fixed angle it was made with, the revolute its present angle.
            // Both are in radians, unlike the limits read by 19 and 20.
            if (record->kind == kJointWeld) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
            if (record->kind == kJointRevolute) return revolute()->GetJointAngle();
            return 0;
        case 9:
            if (record->kind == kJointWheel) return wheel()->GetMotorTorque(step);
            if (record->kind == kJointRevolute) return revolute()->GetMotorTorque(step);
            return 0;
        case 10:
            if (record->kind == kJointWheel) return wheel()->GetMaxMotorTorque();
            if (record->kind == kJointRevolute) return revolute()->GetMaxMotorTorque();
            return 0;
        case 11:
            if (record->kind == kJointWheel) return wheel()->GetJointTranslation() / k;
            if (record->kind == kJointPrismatic) return prismatic()->GetJointTranslation() / k;
            return 0;
        case 12:
            // Speeds stay in world units, whereas the translation of selector 11 is converted.
            if (record->kind == kJointWheel) return wheel()->GetJointLinearSpeed();
            if (record->kind == kJointPrismatic) return prismatic()->GetJointSpeed();
            return 0;
        case 13:
            return record->kind == kJointPrismatic ? prismatic()->GetMotorForce(step) : 0;
        case 14:
            return record->kind == kJointPrismatic ? prismatic()->GetMaxMotorForce() : 0;
        case 15:
            // This is the rest length, not the present distance between the anchors.
            if (record->kind == kJointDistance) return static_cast<b2DistanceJoint*>(joint)->GetLength() / k;
            if (record->kind == kJointPulley) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() / k;
            return 0;
        case 16:
            return record->kind == kJointPulley ? static_cast<b2PulleyJoint*>(joint)->GetLengthB() / k : 0;
        case 17:
            // Answered from the record, because the library joint holds only the stiffness and
            // damping derived from these.
            return Is(record, {kJointWeld, kJointWheel, kJointDistance}) ? record->dampingRatio : 0;
        case 18:
            return Is(record, {kJointWeld, kJointWheel, kJointDistance}) ? record->frequency : 0;
        case 19:
            // The library keeps angles in radians: a limit of pi / 2 reads as 90.
            return record->kind == kJointRevolute ? revolute()->GetLowerLimit() * 180.0f / kPhysicsPi : 0;
        case 20:
            return record->kind == kJointRevolute ? revolute()->GetUpperLimit() * 180.0f / kPhysicsPi : 0;
        case 21:
            return record->kind == kJointRevolute && revolute()->IsLimitEnabled() ? 1.0f : 0.0f;
        case 22:
            // A rope is a library distance joint too, but has a kind of its own, so selector 15
            // does not answer for it.
            return record->kind == kJointRope ? static_cast<b2DistanceJoint*>(joint)->GetMaxLength() / k : 0;
        case 23:
            return record->kind == kJointFriction ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0;
        case 24:
            return record->kind == kJointFriction ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0;
        default:
            return 0;
    }
}

// Writes a subset of what Joint_GetValue reads; measured values such as forces and positions have
// no case and are ignored without a message. The units match the reading side, pixels for lengths
// and degrees for limits.
void Joint_SetValue(PhysicsJointRecord* record, int32_t selector, float value) {
    // A NaN or infinity put into a joint would spread to its bodies with the next step, so it is
    // stopped before the selector is looked at.
    if (!record || !PHYSICS_CHECK(std::isfinite(value))) return;
    b2Joint* joint = record->joint;
    const float k = record->world->GetScale();
    auto revolute = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    switch (selector) {
        case 7:
            // Returns before the waking, so that a joint without a motor does not disturb its
            // bodies.
            if (!Is(record, {kJointWheel, kJointPrismatic, kJointRevolute})) return;
            WakeBodies(joint);
            if (record->kind == kJointWheel) static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
            if (record->kind == kJointPrismatic) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
            if (record->kind == kJointRevolute) revolute()->SetMotorSpeed(value);
            return;
        case 10:
            if (record->kind == kJointWheel) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
            if (record->kind == kJointRevolute) revolute()->SetMaxMotorTorque(value);
            return;
        case 14:
            if (record->kind == kJointPrismatic)
                static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
            return;
        case 15:
            // Read in pixels, so written in pixels: a value read and written back keeps the length.
            if (record->kind == kJointDistance) ShapeDistance(record, value * k);
            return;
        case 17:
        case 18:
            // These three kinds have a spring. For a distance joint, writing selector 18 also
            // decides between rod and spring.
            if (!Is(record, {kJointWeld, kJointWheel, kJointDistance})) return;
            (selector == 17 ? record->dampingRatio : record->frequency) = value;
            Respring(record);
            return;
        case 19:
        case 20: {
            if (record->kind != kJointRevolute) return;
            // 90 degrees become about 1.5708.
            const float angle = value * kPhysicsPi / 180.0f;
            // One limit is replaced and the other is read back from the joint.
            const float lower = selector == 19 ? angle : revolute()->GetLowerLimit();
            const float upper = selector == 20 ? angle : revolute()->GetUpperLimit();
            // Each single write must leave the limits in order. To move from 0..30 to 60..90 the
            // upper one has to be set first, since a lower limit of 60 against the old upper of 30
            // is refused.
            if (!PHYSICS_CHECK(lower <= upper)) return;
            revolute()->SetLimits(lower, upper);
            return;
        }
        case 21:
            if (record->kind == kJointRevolute) revolute()->EnableLimit(value > 0.5f);
            return;
        case 22:
            if (record->kind == kJointRope) {
                auto* rope = static_cast<b2DistanceJoint*>(joint);
                // The library returns the maximum it really took, and the rest length follows it
                // so that both stay equal, as at creation. With a scale of 0.1, writing 100 gives
                // 10 world units for each.
                rope->SetLength(rope->SetMaxLength(value * k));
            }
            return;
        case 23:
        case 24: {
            if (record->kind != kJointFriction) return;
            // The library asserts that both limits of a friction joint are not negative.
            if (!PHYSICS_CHECK(value >= 0)) return;
            auto* friction = static_cast<b2FrictionJoint*>(joint);
            if (selector == 23)
                friction->SetMaxTorque(value);
            else
                friction->SetMaxForce(value);
            return;
        }
        default:
            return;
    }
}

// Frees the records and the table but not the library joints, which belong to their worlds. A
// joint that is still there afterwards no longer leads to a record.
void Joint_FreeAll() {
    if (JointTable* table = Table()) {
        // A slot with a hash of 0 is empty and its value must not be freed.
        for (uint32_t i = 0; i < table->Capacity(); ++i)
            if (table->SlotAt(i).hash != 0) delete table->SlotAt(i).value;
        delete table;
        Table() = nullptr;
    }
    // Numbering starts again at 1, so ids kept from before may later name other joints.
    LastId() = 0;
}

// The creators, CPhysicsWorld's own.

namespace {

bool Valid(b2Vec2 v) {
    return v.IsValid();
}

bool Finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// The tests run from left to right and stop at the first failure, so the bodies are looked into
// only after the pointers have passed. A joint needs two different bodies of this very world, and
// the library cannot create one during a step.
bool CPhysicsWorld::Joinable(const CPhysicsObject* a, const CPhysicsObject* b) const {
    return PHYSICS_CHECK(a && b && a->m_body && b->m_body) &&
           PHYSICS_CHECK(a->m_body->GetWorld() == m_world.get() && b->m_body->GetWorld() == m_world.get()) &&
           PHYSICS_CHECK(a->m_body != b->m_body) && PHYSICS_CHECK(!m_world->IsLocked());
}

// The definition must have both bodies set. They are woken so that the new joint acts at once,
// even on bodies at rest. Frequency and ratio go only into the record, the definition already
// holding what was derived from them.
int32_t CPhysicsWorld::MakeJoint(const b2JointDef& def, int32_t kind, float frequency, float dampingRatio) {
    def.bodyA->SetAwake(true);
    def.bodyB->SetAwake(true);
    return Joint_Add(this, m_world->CreateJoint(&def), kind, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA,
                                           b2Vec2 anchorB, bool collide) {
    if (!Joinable(a, b) || !PHYSICS_CHECK(Valid(anchorA) && Valid(anchorB))) return -1;
    b2DistanceJointDef def;
    // The anchors are points in the room, in pixels, and the length follows from the distance
    // between them. Anchors 100 pixels apart at a scale of 0.1 make a rod of 10 units.
    def.Initialize(a->m_body, b->m_body, m_scale * anchorA, m_scale * anchorB);
    // Frequency 0: a rod, which the library makes of equal limits.
    def.minLength = def.maxLength = def.length;
    def.stiffness = def.damping = 0;
    // Decides whether the two joined bodies still collide with each other.
    def.collideConnected = collide;
    return MakeJoint(def, kJointDistance);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                       float maxLength, bool collide) {
    if (!Joinable(a, b) || !PHYSICS_CHECK(Valid(anchorA) && Valid(anchorB) && Finite({maxLength}))) return -1;
    b2DistanceJointDef def;
    def.bodyA = a->m_body;
    def.bodyB = b->m_body;
    // Filled in by hand, because the length here comes from the caller and not from the distance
    // between the anchors. The inverse transform brings each world anchor into the frame of its
    // own body.
    def.localAnchorA = b2MulT(a->m_body->GetTransform(), m_scale * anchorA);
    def.localAnchorB = b2MulT(b->m_body->GetTransform(), m_scale * anchorB);
    // From a minimum of 0 up to the maximum the bodies move freely, as there is no stiffness; the
    // joint pulls only when the rope is taut.
    def.minLength = 0;
    def.length = def.maxLength = maxLength * m_scale;
    def.stiffness = def.damping = 0;
    def.collideConnected = collide;
    return MakeJoint(def, kJointRope);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower,
                                           float upper, bool enableLimit, float maxMotorTorque,
                                           float motorSpeed, bool enableMotor, bool collide) {
    if (!Joinable(a, b) ||
        !PHYSICS_CHECK(Valid(anchor) && Finite({lower, upper, maxMotorTorque, motorSpeed})))
        return -1;
    b2RevoluteJointDef def;
    // The anchor is one shared point, stored in the frame of each body, and the bodies' present
    // relative angle becomes the zero of the joint angle.
    def.Initialize(a->m_body, b->m_body, m_scale * anchor);
    def.enableLimit = enableLimit;
    // The angles go to the library as they come, so they must be in radians here, although
    // Joint_SetValue takes degrees.
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableMotor = enableMotor;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxMotorTorque;
    def.collideConnected = collide;
    return MakeJoint(def, kJointRevolute);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                            float lower, float upper, bool enableLimit, float maxMotorForce,
                                            float motorSpeed, bool enableMotor, bool collide) {
    // The library asserts on limits in the wrong order, so the last test covers them even when
    // enableLimit is false.
    if (!Joinable(a, b) ||
        !PHYSICS_CHECK(Valid(anchor) && Valid(axis) && Finite({lower, upper, maxMotorForce, motorSpeed})) ||
        !PHYSICS_CHECK(lower <= upper))
        return -1;
    b2PrismaticJointDef def;
    // The axis is a direction and is not scaled; only the anchor is a position.
    def.Initialize(a->m_body, b->m_body, m_scale * anchor, axis);
    def.enableLimit = enableLimit;
    // The limits are distances along the axis: -50 and 50 pixels become -5 and 5 units at a scale
    // of 0.1.
    def.lowerTranslation = lower * m_scale;
    def.upperTranslation = upper * m_scale;
    def.enableMotor = enableMotor;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    return MakeJoint(def, kJointPrismatic);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                                         b2Vec2 localA, b2Vec2 localB, float ratio, bool collide) {
    // The joint holds length A plus ratio times length B constant, so the ratio must be clearly
    // above zero. With a ratio of 2, side A gives 2 units for each unit that side B takes.
    if (!Joinable(a, b) ||
        !PHYSICS_CHECK(Valid(groundA) && Valid(groundB) && Valid(localA) && Valid(localB) &&
                       Finite({ratio})) ||
        !PHYSICS_CHECK(ratio > b2_epsilon))
        return -1;
    b2PulleyJointDef def;
    // The body-local anchors are taken as world units as they stand.
    def.Initialize(a->m_body, b->m_body, m_scale * groundA, m_scale * groundB,
                   a->m_body->GetWorldPoint(localA), b->m_body->GetWorldPoint(localB), ratio);
    def.collideConnected = collide;
    return MakeJoint(def, kJointPulley);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                        bool enableMotor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide) {
    if (!Joinable(a, b) || !PHYSICS_CHECK(Valid(anchor) && Valid(axis) &&
                                          Finite({maxMotorTorque, motorSpeed, frequency, dampingRatio})))
        return -1;
    b2WheelJointDef def;
    def.Initialize(a->m_body, b->m_body, m_scale * anchor, axis);
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    // The spring is computed from the bodies' masses as they are now, so masses should be final
    // before the joint is made.
    Joint_Spring(kJointWheel, frequency, dampingRatio, a->m_body, b->m_body, &def.stiffness, &def.damping);
    def.collideConnected = collide;
    // The frequency and ratio are handed on as well, so that selectors 17 and 18 can return them
    // and Respring can start from them.
    return MakeJoint(def, kJointWheel, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                       float referenceAngle, float frequency, float dampingRatio,
                                       bool collide) {
    if (!Joinable(a, b) || !PHYSICS_CHECK(Valid(anchor) && Finite({referenceAngle, frequency, dampingRatio})))
        return -1;
    b2WeldJointDef def;
    def.Initialize(a->m_body, b->m_body, m_scale * anchor);
    // Has to follow Initialize, which writes the bodies' present relative angle into this field.
    // The argument is in degrees: 90 is stored as about 1.5708.
    def.referenceAngle = referenceAngle * kPhysicsPi / 180.0f;
    // A frequency of 0 leaves the stiffness at 0 and so makes a rigid weld.
    Joint_Spring(kJointWeld, frequency, dampingRatio, a->m_body, b->m_body, &def.stiffness, &def.damping);
    def.collideConnected = collide;
    return MakeJoint(def, kJointWeld, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                           float maxForce, float maxTorque, bool collide) {
    if (!Joinable(a, b) || !PHYSICS_CHECK(Valid(anchor) && Finite({maxForce, maxTorque}))) return -1;
    b2FrictionJointDef def;
    // Only the anchor is converted from pixels; force and torque are passed on as given.
    def.Initialize(a->m_body, b->m_body, m_scale * anchor);
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return MakeJoint(def, kJointFriction);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJointRecord* joint1,
                                       PhysicsJointRecord* joint2, float ratio) {
    auto turns = [](const PhysicsJointRecord* r) {
        return r && (r->kind == kJointRevolute || r->kind == kJointPrismatic);
    };
    // Joints of another kind, and null ones, are turned away before the checks with a plain -1.
    // This also makes the dereferences below possible.
    if (!turns(joint1) || !turns(joint2)) return -1;
    // Both base joints must belong to this world. The library takes the bodies that a gear moves
    // from body B of each base joint, which is why those have to be dynamic whatever a and b are.
    if (!Joinable(a, b) || !PHYSICS_CHECK(joint1->world == this && joint2->world == this) ||
        !PHYSICS_CHECK(joint1->joint->GetBodyB()->GetType() == b2_dynamicBody &&
                       joint2->joint->GetBodyB()->GetType() == b2_dynamicBody) ||
        !PHYSICS_CHECK(Finite({ratio})))
        return -1;
    b2GearJointDef def;
    def.bodyA = a->m_body;
    def.bodyB = b->m_body;
    // The gear keeps plain pointers to both joints, so neither may be destroyed before it.
    // Joint_Add notes the gear on each of them for that reason.
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    return MakeJoint(def, kJointGear);
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    return Joint_Delete(id);
}

// Goes through Joint_Delete so that the records go with the joints. Joints without a record are
// stepped over and stay in the world.
void CPhysicsWorld::DestroyAllJoints() {
    for (b2Joint* joint = m_world->GetJointList(); joint;) {
        PhysicsJointRecord* record = Joint_FindByLibraryJoint(joint);
        if (!record) {
            joint = joint->GetNext();
            continue;
        }
        // Gears go with their joints, so the list is walked again from its head.
        if (!Joint_Delete(record->id)) return;
        joint = m_world->GetJointList();
    }
}
