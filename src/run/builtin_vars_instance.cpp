// The instance family: ids 0 .. 88, registered first. Setters that change position, motion,
// sprite, mask, scale or angle go through the instance's own operations so that the box, the
// collision index and the coupled motion values stay consistent.
#include <box2d/b2_body.h>

#include <cmath>
#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_variables.h"
#include "core/game_header.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "net/async_load.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "run/builtin_vars.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/run_frame.h"

namespace {

using G = bool (*)(CInstance*, int32_t, RValue*);
using S = bool (*)(CInstance*, int32_t, RValue*);

bool Out(RValue* out, double value) {
    BuiltinVar_OutReal(out, value);
    return true;
}
// Callers pass a masked flag word straight in. The conversion to bool turns any nonzero mask
// result into true, so it does not matter which bit the flag occupies.
bool OutFlag(RValue* out, bool value) {
    BuiltinVar_OutTruth(out, value);
    return true;
}
// The answer for a value that does not exist, as opposed to one that is zero. It still returns
// true, because the read itself succeeded.
bool OutUndefined(RValue* out) {
    // Release comes first, while the slot still describes the value it holds; once it is marked
    // undefined, nothing is left to say what had to be freed.
    RValue_Free(out);
    RValue_MakeUndefined(out);
    return true;
}

// Touches just the bits in the mask and has no side effects: the box is not marked dirty and the
// collision index is not told. That suits visible, persistent and the timeline flags, but not
// solid, which has its own setter.
void SetFlag(CInstance* self, uint32_t flag, bool on) {
    if (on)
        self->m_instanceFlags |= flag;
    else
        self->m_instanceFlags &= ~flag;
}

// Truth from the value narrowed to single precision and rounded.
bool FloatTruth(const RValue* value) {
    // Under the default rounding mode ties go to the even number, so 0.5 and -0.5 are false, 0.6
    // is true and -1 is true. Narrowing happens before rounding: 0.50000001 becomes exactly 0.5f
    // and is therefore false.
    return std::nearbyint(BuiltinVar_ReadFloat(value)) != 0.0f;
}

// Toward zero, as alarms and layer ids take their values.
int32_t Truncated(const RValue* value) {
    // A value of 2.9 gives 2 here, where FloatTruth and the timeline flags would round it.
    return Real_ToInt32(BuiltinVar_ReadReal(value));
}

// Looks the sprite up again by index on each call instead of keeping a pointer in the instance.
// The result can be null, so callers test it.
const CSprite* SpriteOf(const CInstance* self) {
    return Sprite_Data(self->m_spriteIndex);
}

// The box is computed lazily: a change marks it dirty and the next read pays for the computation
// once. Anything that reads m_bbox must call this first or it may see the box from before the
// change. A bbox getter can thus modify the instance.
void PrepareBox(CInstance* self) {
    if (self->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(self, true);
}

// Right and bottom edges are exclusive with fractional boxes: read a hair inside.
double InnerEdge(float edge) {
    // The edge is widened before the subtraction because a float could not hold the result: near
    // 1024 neighbouring floats are about 0.00012 apart, so taking off 0.00001 would change
    // nothing. In double, an edge of 32 reads as about 31.99999. In compatibility mode the edge is
    // returned unchanged.
    return CollisionCompatibilityMode ? edge : static_cast<double>(edge) - static_cast<double>(1e-5f);
}

// Solidity decides whether the instance has to be in the collision index, so both directions deal
// with the index as well as the bit.
bool SetSolid(CInstance* self, int32_t, RValue* value) {
    if (FloatTruth(value)) {
        // The box is marked dirty together with the solid bit, and before the index is told, so
        // that the index does not work from an old box.
        self->m_instanceFlags |= kInstanceSolid | kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(self);
        return true;
    }
    self->m_instanceFlags &= ~kInstanceSolid;
    const CObject* object = self->m_object;
    // A non-solid instance still stays indexed when the index holds everything, or when its object
    // is flagged solid, as having collisions or as queried. With no object, the global setting
    // alone decides.
    const bool kept = CollisionTreeHoldsAll ||
                      (object && (object->m_flags & (kObjectSolid | kObjectHasCollisions | kObjectQueried)));
    if (!kept) Collision_RemoveInstance(self);
    return true;
}

bool SetDepth(CInstance* self, int32_t, RValue* value) {
    const float depth = BuiltinVar_ReadFloat(value);
    // Writing the depth it already has ends here, so scripts that assign the same depth on each
    // step queue no work. The comparison is made in single precision, after the value has been
    // narrowed to the field's type.
    if (depth == self->m_depth) return true;
    // The field changes at once and a getter sees the new depth straight away; what else follows
    // from the change is left to the queue.
    self->m_depth = depth;
    Run_DepthQueue().AddOnce(self, 32);
    return true;
}

// Combines frame and speed in one value. Writing 3 selects frame 3 and stops the animation;
// writing -1 leaves the frame alone and restarts the animation at speed 1, whatever the speed was
// before. The getter mirrors this by giving -1 while the speed is not zero.
bool SetImageSingle(CInstance* self, int32_t, RValue* value) {
    const float single = BuiltinVar_ReadFloat(value);
    if (single < 0) {
        self->m_imageSpeed = 1.0f;
    } else {
        self->SetImageIndex(single);
        self->m_imageSpeed = 0;
    }
    return true;
}

// The pointer to member lets one function serve width, height and both origins. The sign of the
// scale is kept, so a sprite 32 wide at scale -0.5 gives -16. An instance without a sprite gives
// 0.
float ScaledSpriteValue(const CInstance* self, int32_t CSprite::*field, float scale) {
    const CSprite* sprite = SpriteOf(self);
    return sprite ? static_cast<float>(sprite->*field) * scale : 0.0f;
}

// The layer's id unless it is one made at run time for a depth.
bool GetLayer(CInstance* self, int32_t, RValue* out) {
    // The flag is tested before the stored id, because m_layerId keeps its value even when it
    // names no layer of the room.
    if (!(self->m_instanceFlags & kInstanceOnLayer)) return Out(out, -1);
    const CLayer* layer = Run_Room ? CLayerManager::GetLayerFromID(Run_Room, self->m_layerId) : nullptr;
    // The condition groups as (layer found and not dynamic), and then picks the id or -1. With no
    // room, the lookup above gives null and the result is -1 too.
    return Out(out, layer && !layer->m_dynamic ? self->m_layerId : -1);
}

// Off its layer, then onto the layer the new id names when the current room has one; the id is
// kept either way.
bool SetLayer(CInstance* self, int32_t, RValue* value) {
    CRoom* room = Run_Room;
    // Removal comes before m_layerId is overwritten, since afterwards the instance no longer
    // records which layer it was on.
    CLayerManager::RemoveInstance(room, self);
    self->m_layerId = Truncated(value);
    // If the room has no such layer, the instance ends up on none. The getter's own lookup then
    // fails as well, so the property reads -1 although m_layerId holds the number written.
    if (CLayer* layer = CLayerManager::GetLayerFromID(room, self->m_layerId))
        CLayerManager::AddInstanceToLayer(room, layer, self);
    return true;
}

// Physics: the instance's body, and for the "world" rows the current room's world with its
// scale. Without a body every getter gives undefined.
const char* ObjectNameOf(const CInstance* self) {
    // The pointer borrows the object's own string and is good for immediate use in a message, not
    // for keeping. The placeholder ensures that %s has a string to print when there is no object.
    return self->m_object ? self->m_object->m_name.c_str() : "<undefined>";
}

// Returns false so that a setter can report and fail in one statement. False means the write was
// not carried out.
bool RefusePhysics(CInstance* self) {
    Runtime_Error(
        "Can not set the physics property for object \"%s\", as physics have not been enabled for this "
        "object.",
        ObjectNameOf(self));
    return false;
}

// Gives the record just when it also has a library body. Setters go through this check, which is
// what lets B and the row functions dereference m_body without testing it again.
CPhysicsObject* BodyRecordOf(const CInstance* self) {
    CPhysicsObject* record = self->m_physicsBody;
    return record && record->m_body ? record : nullptr;
}

// Null covers two cases, no current room and a room without physics. Getters treat them alike;
// WorldSet needs to tell them apart and so reads the room itself.
CPhysicsWorld* RoomWorld() {
    return Run_Room ? Run_Room->m_physicsWorld : nullptr;
}

// Box2D keeps angles in radians, while the script side reads degrees: an angle of half pi comes
// out as about 90.
constexpr float kToDegrees = 180.0f / kPhysicsPi;

// kRead(record, scale) gives the value and kWrite(record, value, scale) stores it, with the world's
// scale for the world rows and 1 for the others.
// The body comes from the instance's own copy of the link, so a read of the body's state costs no
// load of the record; the record is only touched by the rows that need it.
struct BodyView {
    // Holds references and owns nothing. It is built for one read and must not outlive the body or
    // the record.
    const b2Body& body;
    const CPhysicsObject& record;
};

// The row's function is a template argument, so each row becomes a plain function of the getter
// signature, with no closure to store beside the table entry.
template <auto kRead>
bool BodyGet(CInstance* self, int32_t, RValue* out) {
    const b2Body* body = self->m_physicsLibraryBody;
    // This tests the instance's copy of the body link, yet the return below also dereferences
    // m_physicsBody. The two links must therefore be set and cleared together.
    if (!body) return OutUndefined(out);
    return Out(out, kRead(BodyView{*body, *self->m_physicsBody}, 1.0f));
}

template <auto kRead>
bool WorldGet(CInstance* self, int32_t, RValue* out) {
    const b2Body* body = self->m_physicsLibraryBody;
    const CPhysicsWorld* world = RoomWorld();
    // World rows need a scale as well as a body, so a missing world also gives undefined. With a
    // scale of 0.1, a body at 3.2 in library units reads as position 32.
    if (!body || !world) return OutUndefined(out);
    return Out(out, kRead(BodyView{*body, *self->m_physicsBody}, world->GetScale()));
}

template <auto kWrite>
bool BodySet(CInstance* self, int32_t, RValue* value) {
    // The body is checked before the value is read, so a refused write does not convert its
    // argument.
    CPhysicsObject* record = BodyRecordOf(self);
    if (!record) return RefusePhysics(self);
    kWrite(*record, BuiltinVar_ReadFloat(value), 1.0f);
    return true;
}

// Position, velocity and speed need the room's world first.
template <auto kWrite>
bool WorldSet(CInstance* self, int32_t, RValue* value) {
    // With no current room the write is dropped and still counts as success, unlike the two
    // refusals below, which raise an error and return false.
    if (!Run_Room) return true;
    CPhysicsWorld* world = Run_Room->m_physicsWorld;
    // The world is checked before the body, so in a room without physics the message is about the
    // room, not about the object.
    if (!world) {
        Runtime_Error("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    CPhysicsObject* record = BodyRecordOf(self);
    if (!record) return RefusePhysics(self);
    kWrite(*record, BuiltinVar_ReadFloat(value), world->GetScale());
    return true;
}

// Overloaded for the record and the view so that getter and setter rows can both write B(r). This
// version requires a non-null m_body, which BodyRecordOf has already established for the setters.
const b2Body& B(const CPhysicsObject& r) {
    return *r.m_body;
}
const b2Body& B(const BodyView& r) {
    return r.body;
}

// Undoes the world scale and then divides by the step rate, turning distance per second into
// distance per step. A velocity of 6 with scale 0.1 and rate 60 gives 6 / 0.1 / 60 = 1.
float SpeedX(const BodyView& r, float k) {
    return B(r).GetLinearVelocity().x / k / Run_PhysicsStepRate();
}
float SpeedY(const BodyView& r, float k) {
    return B(r).GetLinearVelocity().y / k / Run_PhysicsStepRate();
}
// The library sets both components together, so the other one is read back and passed through. It
// is already in library units; vx must be too, which is why the callers multiply by the scale
// first.
void SetVelocityX(CPhysicsObject& r, float vx) {
    r.SetLinearVelocity(vx, B(r).GetLinearVelocity().y);
}
void SetVelocityY(CPhysicsObject& r, float vy) {
    r.SetLinearVelocity(B(r).GetLinearVelocity().x, vy);
}

// A contact point (pixels) or the normal of its manifold, by its index over the manifolds.
template <const char* kName, bool kNormal, bool kX>
bool ContactGet(CInstance* self, int32_t index, RValue* out) {
    // A read without an index means the first contact. This has to precede the range check so that
    // the no-index marker is not judged as an index itself.
    if (index == static_cast<int32_t>(kArrayNoIndex)) index = 0;
    if (index < 0) {
        Runtime_Error("Invalid index passed to %s %d", kName, index);
        return false;
    }
    const CPhysicsWorld* world = RoomWorld();
    // The index has been checked by now, so a negative index is an error even on an instance
    // without physics.
    if (!BodyRecordOf(self) || !world) return OutUndefined(out);
    float x = 0, y = 0;
    // Either call fills both components, and kX then picks the one this row reports.
    const bool found =
        kNormal ? world->GetContactNormal(self, index, &x, &y) : world->GetContactPoint(self, index, &x, &y);
    // A point the collision does not have leaves the value unset.
    if (found) BuiltinVar_OutReal(out, kX ? x : y);
    return true;
}

// The names are arrays with static storage because a string literal cannot be a template argument.
// The same array registers the row and appears in its error text, so the two cannot drift apart.
constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

// Row order matters here as in the caller: adding, removing or moving a row shifts the id of each
// row registered after it. Rows registered with nullptr have no setter.
void RegisterPhysics() {
    // The getter converts radians to degrees, while the setter hands the script's value to
    // SetRotation unconverted; any change of unit on writing belongs to the record.
    BuiltinVar_Register("phy_rotation",
                        BodyGet<[](const BodyView& r, float) { return B(r).GetAngle() * kToDegrees; }>,
                        BodySet<[](CPhysicsObject& r, float v, float) { r.SetRotation(v); }>);
    // SetPosition takes both coordinates in library units. The new x is scaled, but y comes from
    // the body and is already in those units; scaling it too would move the body. With scale 0.1,
    // writing 50 stores 5 and leaves y as it was.
    BuiltinVar_Register(
        "phy_position_x", WorldGet<[](const BodyView& r, float k) { return B(r).GetPosition().x / k; }>,
        WorldSet<[](CPhysicsObject& r, float v, float k) { r.SetPosition(v * k, B(r).GetPosition().y); }>);
    BuiltinVar_Register(
        "phy_position_y", WorldGet<[](const BodyView& r, float k) { return B(r).GetPosition().y / k; }>,
        WorldSet<[](CPhysicsObject& r, float v, float k) { r.SetPosition(B(r).GetPosition().x, v * k); }>);
    BuiltinVar_Register(
        "phy_angular_velocity",
        BodyGet<[](const BodyView& r, float) { return B(r).GetAngularVelocity() * kToDegrees; }>,
        BodySet<[](CPhysicsObject& r, float v, float) { r.SetAngularVelocity(v); }>);
    // Velocity here is per second, while the phy_speed rows are per step; the step rate is the
    // sole difference between the pairs.
    BuiltinVar_Register("phy_linear_velocity_x",
                        WorldGet<[](const BodyView& r, float k) { return B(r).GetLinearVelocity().x / k; }>,
                        WorldSet<[](CPhysicsObject& r, float v, float k) { SetVelocityX(r, v * k); }>);
    BuiltinVar_Register("phy_linear_velocity_y",
                        WorldGet<[](const BodyView& r, float k) { return B(r).GetLinearVelocity().y / k; }>,
                        WorldSet<[](CPhysicsObject& r, float v, float k) { SetVelocityY(r, v * k); }>);
    // The exact inverse of SpeedX. With scale 0.1 and rate 60, writing 2 stores 2 * 0.1 * 60 = 12,
    // and reading gives 12 / 0.1 / 60 = 2. The body keeps the velocity, so a later change of step
    // rate changes what this row reads.
    BuiltinVar_Register("phy_speed_x", WorldGet<SpeedX>, WorldSet<[](CPhysicsObject& r, float v, float k) {
                            SetVelocityX(r, v * k * Run_PhysicsStepRate());
                        }>);
    BuiltinVar_Register("phy_speed_y", WorldGet<SpeedY>, WorldSet<[](CPhysicsObject& r, float v, float k) {
                            SetVelocityY(r, v * k * Run_PhysicsStepRate());
                        }>);
    // Both damping rows write to the library body directly instead of through a method of the
    // record; BodySet has already checked that the body exists.
    BuiltinVar_Register("phy_angular_damping",
                        BodyGet<[](const BodyView& r, float) { return B(r).GetAngularDamping(); }>,
                        BodySet<[](CPhysicsObject& r, float v, float) { r.m_body->SetAngularDamping(v); }>);
    BuiltinVar_Register("phy_linear_damping",
                        BodyGet<[](const BodyView& r, float) { return B(r).GetLinearDamping(); }>,
                        BodySet<[](CPhysicsObject& r, float v, float) { r.m_body->SetLinearDamping(v); }>);
    // The on/off rows use a plain threshold, not FloatTruth: 0.5 is off, 0.6 is on, and -1 is off,
    // although it would count as true for solid or visible.
    BuiltinVar_Register("phy_bullet",
                        BodyGet<[](const BodyView& r, float) { return B(r).IsBullet() ? 1.0f : 0.0f; }>,
                        BodySet<[](CPhysicsObject& r, float v, float) { r.SetBullet(v > 0.5f); }>);
    BuiltinVar_Register(
        "phy_fixed_rotation",
        BodyGet<[](const BodyView& r, float) { return B(r).IsFixedRotation() ? 1.0f : 0.0f; }>,
        BodySet<[](CPhysicsObject& r, float v, float) { r.SetFixedRotation(v > 0.5f); }>);
    BuiltinVar_Register("phy_active",
                        BodyGet<[](const BodyView& r, float) { return B(r).IsEnabled() ? 1.0f : 0.0f; }>,
                        BodySet<[](CPhysicsObject& r, float v, float) { r.SetActive(v > 0.5f); }>);
    BuiltinVar_Register("phy_mass", BodyGet<[](const BodyView& r, float) { return B(r).GetMass(); }>,
                        nullptr);
    // About the body origin: the library adds mass x |centre|^2 to the inertia about the centre.
    BuiltinVar_Register("phy_inertia", BodyGet<[](const BodyView& r, float) { return B(r).GetInertia(); }>,
                        nullptr);
    BuiltinVar_Register("phy_com_x",
                        WorldGet<[](const BodyView& r, float k) { return B(r).GetWorldCenter().x / k; }>,
                        nullptr);
    BuiltinVar_Register("phy_com_y",
                        WorldGet<[](const BodyView& r, float k) { return B(r).GetWorldCenter().y / k; }>,
                        nullptr);
    // The length of the per-step speed vector, so components 3 and 4 give 5, and the result is not
    // negative.
    BuiltinVar_Register(
        "phy_speed",
        WorldGet<[](const BodyView& r, float k) { return std::hypot(SpeedX(r, k), SpeedY(r, k)); }>, nullptr);
    // This and phy_kinematic test for one body type each. A static body reads 0 from both.
    BuiltinVar_Register(
        "phy_dynamic",
        BodyGet<[](const BodyView& r, float) { return B(r).GetType() == b2_dynamicBody ? 1.0f : 0.0f; }>,
        nullptr);
    BuiltinVar_Register(
        "phy_kinematic",
        BodyGet<[](const BodyView& r, float) { return B(r).GetType() == b2_kinematicBody ? 1.0f : 0.0f; }>,
        nullptr);
    // The library reports awake, so the sense is inverted here.
    BuiltinVar_Register("phy_sleeping",
                        BodyGet<[](const BodyView& r, float) { return B(r).IsAwake() ? 0.0f : 1.0f; }>,
                        nullptr);
    // The previous position is kept by the record, not by the library body. These two rows are the
    // ones that need the record half of BodyView. It is stored in library units and so is divided
    // by the scale like the current position.
    BuiltinVar_Register(
        "phy_position_xprevious",
        WorldGet<[](const BodyView& r, float k) { return r.record.m_previousPosition.x / k; }>, nullptr);
    BuiltinVar_Register(
        "phy_position_yprevious",
        WorldGet<[](const BodyView& r, float k) { return r.record.m_previousPosition.y / k; }>, nullptr);
    // Gives undefined, not 0, when there is no body or world, so that a script can tell missing
    // physics from a body that touches nothing.
    BuiltinVar_Register(
        "phy_collision_points",
        [](CInstance* s, int32_t, RValue* o) {
            const CPhysicsWorld* world = RoomWorld();
            if (!BodyRecordOf(s) || !world) return OutUndefined(o);
            return Out(o, world->GetContactPointCount(s));
        },
        nullptr);
    // The two flags after the name choose normal or point, and x or y. They must match the name,
    // since nothing else ties a row to the component it returns.
    BuiltinVar_Register(kCollisionX, ContactGet<kCollisionX, false, true>, nullptr);
    BuiltinVar_Register(kCollisionY, ContactGet<kCollisionY, false, false>, nullptr);
    BuiltinVar_Register(kNormalX, ContactGet<kNormalX, true, true>, nullptr);
    BuiltinVar_Register(kNormalY, ContactGet<kNormalY, true, false>, nullptr);
}

}  // namespace

// Fills the first part of the variable table. Ids follow the order of the calls, so new rows
// cannot be slipped in without renumbering what comes after. The lambdas capture nothing, which is
// what allows them to be passed as plain function pointers; state must come from the instance
// argument or from globals.
void Run_RegisterInstanceVars() {
    // Position and motion.
    BuiltinVar_Register(
        "x", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_x); },
        [](CInstance* s, int32_t, RValue* v) {
            // Goes through SetPosition with y unchanged. Writing m_x directly would leave the box
            // and the collision index at the old place.
            s->SetPosition(BuiltinVar_ReadFloat(v), s->m_y);
            return true;
        });
    BuiltinVar_Register(
        "y", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_y); },
        [](CInstance* s, int32_t, RValue* v) {
            s->SetPosition(s->m_x, BuiltinVar_ReadFloat(v));
            return true;
        });
    // The previous and start positions are plain stores. The comma expression assigns first and
    // then yields true as the setter's result.
    BuiltinVar_Register(
        "xprevious", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_xPrevious); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_xPrevious = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "yprevious", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_yPrevious); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_yPrevious = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "xstart", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_xStart); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_xStart = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "ystart", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_yStart); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_yStart = BuiltinVar_ReadFloat(v)), true; });
    // The horizontal and vertical speeds, direction and speed describe one vector, so each of the
    // four has a method instead of a plain store. With hspeed 3 and vspeed 4, for instance, speed
    // has to be 5.
    BuiltinVar_Register(
        "hspeed", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_hspeed); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetHSpeed(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "vspeed", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_vspeed); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetVSpeed(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "direction", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_direction); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetDirection(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "speed", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_speed); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetSpeed(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "friction", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_friction); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_friction = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "gravity", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_gravity); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_gravity = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "gravity_direction", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_gravityDirection); },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->m_gravityDirection = BuiltinVar_ReadFloat(v)), true;
        });

    // Identity and flags.
    BuiltinVar_Register(
        "in_collision_tree",
        [](CInstance* s, int32_t, RValue* o) { return OutFlag(o, s->m_instanceFlags & kInstanceInTree); },
        nullptr);
    BuiltinVar_Register(
        "object_index", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_objectIndex); }, nullptr);
    BuiltinVar_Register(
        "id",
        [](CInstance* s, int32_t, RValue* o) {
            // An instance whose class name is exactly "Object" has no id to show and reads -1. The
            // null test must come first, as strcmp does not accept a null pointer.
            const bool plain = s->m_className && std::strcmp(s->m_className, "Object") == 0;
            return Out(o, plain ? -1 : s->m_id);
        },
        nullptr);
    BuiltinVar_Register(
        "alarm",
        [](CInstance* s, int32_t i, RValue* o) {
            // Getter and setter pass the index through the same function with the same limit of
            // 12, so an index reaches the same alarm in both.
            return Out(o, s->GetAlarm(static_cast<int32_t>(BuiltinVar_FixedIndex(i, 12))));
        },
        [](CInstance* s, int32_t i, RValue* v) {
            s->SetAlarm(static_cast<int32_t>(BuiltinVar_FixedIndex(i, 12)), Truncated(v));
            return true;
        });
    BuiltinVar_Register(
        "solid",
        [](CInstance* s, int32_t, RValue* o) { return OutFlag(o, s->m_instanceFlags & kInstanceSolid); },
        SetSolid);
    BuiltinVar_Register(
        "visible",
        [](CInstance* s, int32_t, RValue* o) { return OutFlag(o, s->m_instanceFlags & kInstanceVisible); },
        [](CInstance* s, int32_t, RValue* v) { return SetFlag(s, kInstanceVisible, FloatTruth(v)), true; });
    BuiltinVar_Register(
        "persistent",
        [](CInstance* s, int32_t, RValue* o) { return OutFlag(o, s->m_instanceFlags & kInstancePersistent); },
        [](CInstance* s, int32_t, RValue* v) {
            return SetFlag(s, kInstancePersistent, FloatTruth(v)), true;
        });
    BuiltinVar_Register(
        "depth", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_depth); }, SetDepth);

    // Bounding box.
    BuiltinVar_Register(
        "bbox_left", [](CInstance* s, int32_t, RValue* o) { return PrepareBox(s), Out(o, s->m_bbox[0]); },
        nullptr);
    // The comma operator finishes PrepareBox before m_bbox is read. The array runs left, top,
    // right, bottom, so the right edge is element 2.
    BuiltinVar_Register(
        "bbox_right",
        [](CInstance* s, int32_t, RValue* o) { return PrepareBox(s), Out(o, InnerEdge(s->m_bbox[2])); },
        nullptr);
    BuiltinVar_Register(
        "bbox_top", [](CInstance* s, int32_t, RValue* o) { return PrepareBox(s), Out(o, s->m_bbox[1]); },
        nullptr);
    BuiltinVar_Register(
        "bbox_bottom",
        [](CInstance* s, int32_t, RValue* o) { return PrepareBox(s), Out(o, InnerEdge(s->m_bbox[3])); },
        nullptr);

    // Sprite, image and mask.
    BuiltinVar_Register(
        "sprite_index", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_spriteIndex); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetSprite(RValue_ToInt32(v)), true; });
    BuiltinVar_Register(
        "image_index", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->GetImageIndex()); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetImageIndex(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "image_single",
        [](CInstance* s, int32_t, RValue* o) {
            // The test is on the speed alone, so setting image_speed to 0 also makes this row
            // report the current frame instead of -1.
            return Out(o, s->m_imageSpeed != 0 ? -1.0f : s->GetImageIndex());
        },
        SetImageSingle);
    BuiltinVar_Register(
        "image_number", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->GetImageNumber()); },
        nullptr);
    // The unrotated size times the scale; image_angle has no influence here, unlike on the
    // bounding box rows.
    BuiltinVar_Register(
        "sprite_width",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, ScaledSpriteValue(s, &CSprite::m_width, s->m_xScale));
        },
        nullptr);
    BuiltinVar_Register(
        "sprite_height",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, ScaledSpriteValue(s, &CSprite::m_height, s->m_yScale));
        },
        nullptr);
    // The origin follows the scale in the same way: an origin of 8 at scale -1 gives -8.
    BuiltinVar_Register(
        "sprite_xoffset",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, ScaledSpriteValue(s, &CSprite::m_xOrigin, s->m_xScale));
        },
        nullptr);
    BuiltinVar_Register(
        "sprite_yoffset",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, ScaledSpriteValue(s, &CSprite::m_yOrigin, s->m_yScale));
        },
        nullptr);
    BuiltinVar_Register(
        "image_xscale", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_xScale); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetImageXScale(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "image_yscale", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_yScale); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetImageYScale(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "image_angle", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_angle); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetImageAngle(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "image_alpha", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_alpha); },
        [](CInstance* s, int32_t, RValue* v) {
            s->m_alpha = BuiltinVar_ReadFloat(v);
            // Called after the store so that it works from the new alpha. The blend setter follows
            // the same order.
            s->UpdateSimpleTransform();
            return true;
        });
    BuiltinVar_Register(
        "image_blend", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_blend); },
        [](CInstance* s, int32_t, RValue* v) {
            // Read as an unsigned 32-bit value, with v treated as an argument list of which
            // element 0 is taken.
            s->m_blend = Arg_GetUint32(v, 0);
            s->UpdateSimpleTransform();
            return true;
        });
    BuiltinVar_Register(
        "image_speed", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_imageSpeed); },
        [](CInstance* s, int32_t, RValue* v) { return (s->m_imageSpeed = BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "mask_index", [](CInstance* s, int32_t, RValue* o) { return Out(o, s->m_maskIndex); },
        [](CInstance* s, int32_t, RValue* v) { return s->SetMaskIndex(BuiltinVar_ReadInt(v)), true; });

    // Paths and timelines: the record is made by the first setter; getters read its defaults.
    BuiltinVar_Register(
        "path_index",
        [](CInstance* s, int32_t, RValue* o) {
            // Getters test m_pathState directly instead of calling GetPathState, so reading does
            // not create a record. Without one, path_index and the three timeline values read -1,
            // and the other path values 0.
            return Out(o, s->m_pathState ? s->m_pathState->pathIndex : -1);
        },
        nullptr);
    BuiltinVar_Register(
        "path_position",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathPosition : 0);
        },
        [](CInstance* s, int32_t, RValue* v) { return s->SetPathPosition(BuiltinVar_ReadFloat(v)), true; });
    BuiltinVar_Register(
        "path_positionprevious",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathPositionPrevious : 0);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return s->SetPathPositionPrevious(BuiltinVar_ReadFloat(v)), true;
        });
    BuiltinVar_Register(
        "path_speed",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathSpeed : 0);
        },
        [](CInstance* s, int32_t, RValue* v) {
            // GetPathState supplies the record, creating it if needed, so the result can be
            // written through without a null test.
            return (s->GetPathState()->pathSpeed = BuiltinVar_ReadFloat(v)), true;
        });
    BuiltinVar_Register(
        "path_scale",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathScale : 0);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->pathScale = BuiltinVar_ReadFloat(v)), true;
        });
    BuiltinVar_Register(
        "path_orientation",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathOrientation : 0);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->pathOrientation = BuiltinVar_ReadFloat(v)), true;
        });
    BuiltinVar_Register(
        "path_endaction",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->pathEndAction : 0);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->pathEndAction = BuiltinVar_ReadInt(v)), true;
        });
    BuiltinVar_Register(
        "timeline_index",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->timelineIndex : -1);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->timelineIndex = BuiltinVar_ReadInt(v)), true;
        });
    BuiltinVar_Register(
        "timeline_position",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->timelinePosition : -1);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->timelinePosition = BuiltinVar_ReadFloat(v)), true;
        });
    BuiltinVar_Register(
        "timeline_speed",
        [](CInstance* s, int32_t, RValue* o) {
            return Out(o, s->m_pathState ? s->m_pathState->timelineSpeed : -1);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return (s->GetPathState()->timelineSpeed = BuiltinVar_ReadFloat(v)), true;
        });
    // The running and loop states live in the instance flags, so they work without a path record.
    BuiltinVar_Register(
        "timeline_running",
        [](CInstance* s, int32_t, RValue* o) {
            return OutFlag(o, s->m_instanceFlags & kInstanceTimelineRunning);
        },
        [](CInstance* s, int32_t, RValue* v) {
            // Rounded and then compared with 1, so 0.5 is off, 0.6 is on and, unlike in
            // FloatTruth, negative values are off.
            return SetFlag(s, kInstanceTimelineRunning, std::nearbyint(BuiltinVar_ReadReal(v)) >= 1), true;
        });
    BuiltinVar_Register(
        "timeline_loop",
        [](CInstance* s, int32_t, RValue* o) {
            return OutFlag(o, s->m_instanceFlags & kInstanceTimelineLoop);
        },
        [](CInstance* s, int32_t, RValue* v) {
            return SetFlag(s, kInstanceTimelineLoop, std::nearbyint(BuiltinVar_ReadReal(v)) >= 1), true;
        });

    // Engine-wide values kept in this family.
    BuiltinVar_Register(
        "async_load", [](CInstance*, int32_t, RValue* o) { return Out(o, AsyncLoadMapId); }, nullptr);
    BuiltinVar_Register(
        "event_data", [](CInstance*, int32_t, RValue* o) { return Out(o, EventDataMapId); }, nullptr);
    BuiltinVar_Register(
        "iap_data", [](CInstance*, int32_t, RValue* o) { return Out(o, -1); }, nullptr);

    // Must stay at this point: 55 rows precede it and it adds 28, which makes phy_rotation id 55
    // and display_aa id 83.
    RegisterPhysics();

    BuiltinVar_Register(
        "display_aa", [](CInstance*, int32_t, RValue* o) { return Out(o, 0); }, nullptr);
    BuiltinVar_Register(
        "delta_time",
        [](CInstance*, int32_t, RValue* o) { return Out(o, static_cast<double>(Run_DeltaTime)); }, nullptr);
    BuiltinVar_Register(
        "webgl_enabled", [](CInstance*, int32_t, RValue* o) { return Out(o, 1); }, nullptr);

    // Layers and sequences.
    BuiltinVar_Register("layer", GetLayer, SetLayer);
    BuiltinVar_Register(
        "in_sequence",
        [](CInstance* s, int32_t, RValue* o) { return OutFlag(o, s->m_instanceFlags & kInstanceInSequence); },
        nullptr);
    BuiltinVar_Register(
        "sequence_instance",
        [](CInstance* s, int32_t, RValue* o) {
            if (!s->m_sequenceInstance) return OutUndefined(o);
            // The old value is released before its fields are overwritten; afterwards its pointer
            // would be lost.
            RValue_Free(o);
            // The instance's pointer is stored as it is; no copy is made here and no count is
            // raised.
            o->obj = s->m_sequenceInstance;
            // All three fields are written by hand, so flags left from the earlier value have to
            // be cleared, and the kind must say struct for the pointer to be read as one.
            o->flags = 0;
            o->kind = kValueStruct;
            return true;
        },
        nullptr);
}
