/*
 * Implements the script functions for physics worlds, fixtures and bodies, and registers them
 * together with the joint and particle tables. A handler typically reads its arguments, looks up
 * the fixture, body or world it needs, converts pixels with the world's scale and passes the call
 * on. The lookup helpers report their own failure and give null, so handlers just return. A world
 * has to exist in the current room before shapes with sizes, points or binds can be used, because
 * the scale comes from it.
 */
#include "physics/physics_builtins.h"

#include <cmath>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "physics/physics_assert.h"
#include "physics/physics_builtins_detail.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"

const char* const kPhysicsNoRoom = "No room is available to create a physics world for";
const char* const kPhysicsNoWorld = "The current room does not have a physics world representation";
const char* const kPhysicsNoFixture = "The physics fixture does not exist";
const char* const kPhysicsNoBody = "The instance does not have an associated physics representation";
const char* const kPhysicsBindWithoutWorld =
    "Cannot bind a fixture if no physics world exists for the current room";
const char* const kPhysicsBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
const char* const kPhysicsPauseWithoutWorld =
    "physics_pause_enable() The current room does not have a physics world representation";

// Reports nothing, and gives null both when there is no room and when the room has no world.
CPhysicsWorld* PhysicsBuiltin_World() {
    return Run_Room ? Run_Room->m_physicsWorld : nullptr;
}

// Code may run with the global object as self. It is no instance, so it is turned into null here
// before anyone reads an instance field such as the body pointer through it.
CInstance* PhysicsBuiltin_Caller(CInstance* self) {
    return self == reinterpret_cast<CInstance*>(g_pGlobalObject) ? nullptr : self;
}

namespace {

using physics_builtins::Member;
using physics_builtins::SetReal;

// Returns void so that a handler can report and leave in one statement, as in return Fail(...).
void Fail(const char* message) {
    Runtime_ErrorText(message);
}

int32_t Int(RValue* args, int index) {
    return Arg_GetInt32(args, index);
}

float Real(RValue* args, int index) {
    return Arg_GetFloat(args, index);
}

bool Bool(RValue* args, int index) {
    return Arg_GetBool(args, index);
}

bool Finite(float v) {
    return std::isfinite(v);
}

// The room's world, reporting the room and then the world when either is missing.
CPhysicsWorld* RoomAndWorld() {
    if (!Run_Room) {
        Fail(kPhysicsNoRoom);
        return nullptr;
    }
    CPhysicsWorld* world = Run_Room->m_physicsWorld;
    if (!world) Fail(kPhysicsNoWorld);
    return world;
}

// Unlike RoomAndWorld, a missing room is reported with the same message as a missing world. The
// caller picks the text, so that binding and pausing can name their own operation.
CPhysicsWorld* WorldOr(const char* message) {
    CPhysicsWorld* world = PhysicsBuiltin_World();
    if (!world) Fail(message);
    return world;
}

CPhysicsFixture* Fixture(RValue* args) {
    CPhysicsFixture* fixture = PhysicsFixture_Find(Int(args, 0));
    if (!fixture) Fail(kPhysicsNoFixture);
    return fixture;
}

// Covers two cases with one message: a self that is no instance, and an instance that has no body.
CPhysicsObject* Body(CInstance* self) {
    CInstance* caller = PhysicsBuiltin_Caller(self);
    CPhysicsObject* body = caller ? caller->m_physicsBody : nullptr;
    if (!body) Fail(kPhysicsNoBody);
    return body;
}

// The body, then the room's world for the scale.
bool BodyAndWorld(CInstance* self, CPhysicsObject** body, CPhysicsWorld** world) {
    *body = Body(self);
    // Stopping here keeps it to one report: a caller without a body in a room without a world
    // hears only about the body.
    if (!*body) return false;
    *world = WorldOr(kPhysicsNoWorld);
    return *world != nullptr;
}

// World members.

PHYSICS_HANDLER(F_PhysicsWorldCreate) {
    const float scale = Real(args, 0);
    if (!Run_Room) return Fail(kPhysicsNoRoom);
    // Every conversion divides by the scale.
    if (!PHYSICS_CHECK(Finite(scale) && scale > 0)) return;
    // The two kinds of game data take the step rate from different places: the game timer's frame
    // rate, cut to a whole number, or the room's own speed.
    const int32_t speed =
        GameDataV2 ? TruncateToInt32(static_cast<float>(GameTimer.GetFPS())) : Run_Room->m_speed;
    // An existing world is adjusted in place and not replaced, so calling this twice in a room
    // changes the scale and speed while the world object and pointers to it stay valid.
    if (CPhysicsWorld* world = Run_Room->m_physicsWorld) {
        world->SetScale(scale);
        world->m_updateSpeed = speed;
    } else {
        Run_Room->m_physicsWorld = new CPhysicsWorld(speed, scale);
    }
}

PHYSICS_HANDLER(F_PhysicsWorldGravity) {
    const float gx = Real(args, 0), gy = Real(args, 1);
    CPhysicsWorld* world = RoomAndWorld();
    // The world is tested first, so a missing one gives its own report and no second one about the
    // numbers. An infinite or NaN gravity is reported and never reaches the world.
    if (!world || !PHYSICS_CHECK(Finite(gx) && Finite(gy))) return;
    world->SetGravity(gx, gy);
}

PHYSICS_HANDLER(F_PhysicsWorldUpdateSpeed) {
    const int32_t speed = Int(args, 0);
    if (CPhysicsWorld* world = RoomAndWorld()) world->m_updateSpeed = speed;
}

PHYSICS_HANDLER(F_PhysicsWorldUpdateIterations) {
    const int32_t iterations = Int(args, 0);
    if (CPhysicsWorld* world = RoomAndWorld()) world->m_iterations = iterations;
}

PHYSICS_HANDLER(F_PhysicsWorldDrawDebug) {
    const uint32_t flags = Arg_GetUint32(args, 0);
    if (CPhysicsWorld* world = WorldOr(kPhysicsNoWorld)) world->DrawDebug(flags);
}

PHYSICS_HANDLER(F_PhysicsPauseEnable) {
    const bool pause = Bool(args, 0);
    if (CPhysicsWorld* world = WorldOr(kPhysicsPauseWithoutWorld)) world->m_paused = pause;
}

// Fixture members.

PHYSICS_HANDLER(F_PhysicsFixtureCreate) {
    SetReal(result, PhysicsFixture_Create()->m_id);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetKinematic) {
    // This only ever switches the flag on; the function takes no value that could switch it off.
    if (CPhysicsFixture* f = Fixture(args)) f->m_kinematic = true;
}

PHYSICS_HANDLER(F_PhysicsFixtureSetAwake) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_awake = Bool(args, 1);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetDensity) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_density = Real(args, 1);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetRestitution) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_restitution = Real(args, 1);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetFriction) {
    if (CPhysicsFixture* f = Fixture(args)) {
        const float friction = Real(args, 1);
        // Negative friction becomes 0 without a report. Density and restitution above are stored
        // as given.
        f->m_friction = friction < 0 ? 0 : friction;
    }
}

PHYSICS_HANDLER(F_PhysicsFixtureSetCollisionGroup) {
    // Only the low 16 bits are kept, so 65537 becomes group 1 and 40000 becomes -25536.
    if (CPhysicsFixture* f = Fixture(args)) f->m_groupIndex = static_cast<int16_t>(Int(args, 1));
}

PHYSICS_HANDLER(F_PhysicsFixtureSetSensor) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_sensor = Bool(args, 1);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetLinearDamping) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_linearDamping = Real(args, 1);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetAngularDamping) {
    if (CPhysicsFixture* f = Fixture(args)) f->m_angularDamping = Real(args, 1);
}

// The fixture, then the room's world whose scale the shape's sizes take.
bool FixtureAndWorld(RValue* args, CPhysicsFixture** fixture, float* scale) {
    *fixture = Fixture(args);
    // The outputs are usable only after a true result: a missing fixture or world returns before
    // the scale is written.
    if (!*fixture) return false;
    CPhysicsWorld* world = WorldOr(kPhysicsNoWorld);
    if (!world) return false;
    *scale = world->GetScale();
    return true;
}

PHYSICS_HANDLER(F_PhysicsFixtureSetCircleShape) {
    CPhysicsFixture* f;
    float k;
    // Sizes are converted once, here, with the scale the world has now. With a scale of 0.1, a
    // radius of 32 pixels is stored as 3.2, and a later change of scale does not reach this call's
    // value.
    if (FixtureAndWorld(args, &f, &k)) f->SetCircleShape(Real(args, 1) * k);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetBoxShape) {
    CPhysicsFixture* f;
    float k;
    if (FixtureAndWorld(args, &f, &k)) f->SetBoxShape(Real(args, 1) * k, Real(args, 2) * k);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetEdgeShape) {
    CPhysicsFixture* f;
    float k;
    if (FixtureAndWorld(args, &f, &k))
        f->SetEdgeShape(Real(args, 1) * k, Real(args, 2) * k, Real(args, 3) * k, Real(args, 4) * k);
}

PHYSICS_HANDLER(F_PhysicsFixtureSetPolygonShape) {
    // Needs no world, as no sizes are passed. The points follow through physics_fixture_add_point,
    // which does the scaling.
    if (CPhysicsFixture* f = Fixture(args)) f->SetPolygonShape();
}

PHYSICS_HANDLER(F_PhysicsFixtureSetChainShape) {
    if (CPhysicsFixture* f = Fixture(args)) f->SetChainShape(Bool(args, 1));
}

PHYSICS_HANDLER(F_PhysicsFixtureAddPoint) {
    CPhysicsFixture* f;
    float k;
    if (!FixtureAndWorld(args, &f, &k)) return;
    // A missing shape and a concave point are named by AddPoint itself: one report per failure.
    const bool flagged = g_RuntimeErrorFlag;
    // The error flag is lowered for the length of the call, so that afterwards it tells whether
    // AddPoint itself reported something. Otherwise an error raised earlier would look like
    // AddPoint's own and hide the general message.
    g_RuntimeErrorFlag = false;
    const bool taken = f->AddPoint(Real(args, 1) * k, Real(args, 2) * k);
    const bool reported = g_RuntimeErrorFlag;
    // Puts an earlier error back: with the flag set before and no new report, true || false leaves
    // it set. Assigning only the new value would lose that error.
    g_RuntimeErrorFlag = flagged || reported;
    if (!taken && !reported) Fail(kPhysicsBadPoint);
}

// Binds to every designated instance; the last bind's fixture id, -1 when none was made. The
// target -2 means the caller itself.
void Bind(RValue& result, CInstance* self, RValue* args, float offsetX, float offsetY) {
    // Set before any lookup, so every early return, and a target that matches no instance, leaves
    // the script with -1.
    SetReal(result, -1);
    CPhysicsFixture* fixture = Fixture(args);
    if (!fixture) return;
    CPhysicsWorld* world = WorldOr(kPhysicsBindWithoutWorld);
    if (!world) return;
    // Self is passed in the place of other as well, unlike the overlap and removal functions
    // below. Each bind overwrites the result, so with several targets only the last id is
    // returned.
    PhysicsBuiltin_ForEachTarget(Int(args, 1), self, self, [&](CInstance* instance) {
        SetReal(result, world->BindFixture(fixture, instance, false, offsetX, offsetY));
        return true;
    });
}

PHYSICS_HANDLER(F_PhysicsFixtureBind) {
    Bind(result, self, args, 0, 0);
}

PHYSICS_HANDLER(F_PhysicsFixtureBindExt) {
    // The offsets are passed on as the script gave them, without the scale that shape sizes get in
    // this code.
    Bind(result, self, args, Real(args, 2), Real(args, 3));
}

PHYSICS_HANDLER(F_PhysicsFixtureDelete) {
    // Skips the Fixture lookup used by the setters, so this handler itself does not report an
    // unknown id.
    PhysicsFixture_Delete(Int(args, 0));
}

// Body members.

// A point in pixels and a vector passed unchanged.
struct PointAndVector {
    float px, py, vx, vy;
};

PointAndVector ReadPointAndVector(RValue* args, float scale) {
    // Only the point is a position in pixels and takes the scale. With a scale of 0.1, the
    // arguments (100, 50, 0, 20) become the point (10, 5) and the vector (0, 20).
    return {Real(args, 0) * scale, Real(args, 1) * scale, Real(args, 2), Real(args, 3)};
}

// One body serves the force and impulse functions, in world and local form. The method is a
// template argument, so each table row gets its own plain function that fits the handler type.
template <void (CPhysicsObject::*Apply)(float, float, float, float)>
PHYSICS_HANDLER(F_PhysicsApplyAtPoint) {
    CPhysicsObject* body;
    CPhysicsWorld* world;
    if (!BodyAndWorld(self, &body, &world)) return;
    const PointAndVector a = ReadPointAndVector(args, world->GetScale());
    (body->*Apply)(a.px, a.py, a.vx, a.vy);
}

PHYSICS_HANDLER(F_PhysicsApplyAngularImpulse) {
    CPhysicsObject* body;
    CPhysicsWorld* world;
    // The world is not used for any conversion here, yet it is still required: without one the
    // call is reported and skipped. Torque below asks for the body alone.
    if (BodyAndWorld(self, &body, &world)) body->ApplyAngularImpulse(Real(args, 0));
}

PHYSICS_HANDLER(F_PhysicsApplyTorque) {
    if (CPhysicsObject* body = Body(self)) body->ApplyTorque(Real(args, 0));
}

PHYSICS_HANDLER(F_PhysicsMassProperties) {
    CPhysicsObject* body;
    CPhysicsWorld* world;
    if (!BodyAndWorld(self, &body, &world)) return;
    const float k = world->GetScale();
    // Only the middle two values are positions and take the scale; the first and last are passed
    // on unchanged.
    body->SetMassProperties(Real(args, 0), Real(args, 1) * k, Real(args, 2) * k, Real(args, 3));
}

PHYSICS_HANDLER(F_PhysicsDrawDebug) {
    CPhysicsWorld* world = WorldOr(kPhysicsNoWorld);
    if (!world) return;
    CInstance* caller = PhysicsBuiltin_Caller(self);
    // A caller without a body draws nothing and is not reported, though a missing world is. The
    // inverse scale leads back to pixels: a scale of 0.1 gives a factor of 10.
    if (caller && caller->m_physicsBody) caller->m_physicsBody->DrawDebug(1.0f / world->GetScale());
}

PHYSICS_HANDLER(F_PhysicsTestOverlap) {
    SetReal(result, 0);
    CPhysicsObject* body;
    CPhysicsWorld* world;
    if (!BodyAndWorld(self, &body, &world)) return;
    const float k = world->GetScale();
    const float x = Real(args, 0) * k, y = Real(args, 1) * k;
    // Scripts give degrees while the world takes radians, so 180 becomes pi.
    const float angle = Real(args, 2) * kPhysicsPi / 180.0f;
    CInstance* caller = PhysicsBuiltin_Caller(self);
    // The caller cannot be null here, since the body lookup above has already succeeded through
    // it. The first overlap sets the result to 1 and returns false, as further targets could not
    // change the answer.
    PhysicsBuiltin_ForEachTarget(Int(args, 3), self, other, [&](CInstance* instance) {
        if (!world->TestOverlap(caller, instance, x, y, angle)) return true;
        SetReal(result, 1);
        return false;
    });
}

PHYSICS_HANDLER(F_PhysicsRemoveFixture) {
    SetReal(result, -1);
    // Only the existence of a world matters here, so the pointer is not kept. The message is the
    // one used for binding.
    if (!WorldOr(kPhysicsBindWithoutWorld)) return;
    const int32_t number = Int(args, 1);
    PhysicsBuiltin_ForEachTarget(Int(args, 0), self, other, [&](CInstance* instance) {
        // Targets without a body are skipped and leave the result alone. Among the others the last
        // one decides: removing from one and then failing on the next gives 0, and -1 means no
        // target had a body.
        if (CPhysicsObject* body = instance->m_physicsBody)
            SetReal(result, body->RemoveFixture(number) ? 1 : 0);
        return true;
    });
}

template <float (CPhysicsObject::*Get)(int32_t) const>
PHYSICS_HANDLER(F_PhysicsGetFixtureValue) {
    // A missing body gives -1 along with the report. The fixture number is handed to the body's
    // getter as it is, with no check here.
    SetReal(result, -1);
    if (CPhysicsObject* body = Body(self)) SetReal(result, (body->*Get)(Int(args, 0)));
}

template <void (CPhysicsObject::*Set)(int32_t, float), bool kNotNegative>
PHYSICS_HANDLER(F_PhysicsSetFixtureValue) {
    // The result is 0 whether or not the value was set, so a script cannot tell success from it.
    SetReal(result, 0);
    CPhysicsObject* body = Body(self);
    if (!body) return;
    float value = Real(args, 1);
    // Only the friction row asks for this limit, in line with the fixture setter: -0.5 is stored
    // as 0. Density and restitution pass negative values through to the body.
    if (kNotNegative && value < 0) value = 0;
    (body->*Set)(Int(args, 0), value);
}

// In the family's order: world, fixture, then body members.
const Member kMembers[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},

    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},

    {"physics_apply_force", F_PhysicsApplyAtPoint<&CPhysicsObject::ApplyForce>, 4},
    {"physics_apply_impulse", F_PhysicsApplyAtPoint<&CPhysicsObject::ApplyImpulse>, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyAtPoint<&CPhysicsObject::ApplyLocalForce>, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyAtPoint<&CPhysicsObject::ApplyLocalImpulse>, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureFriction>, 1},
    {"physics_get_density", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureDensity>, 1},
    {"physics_get_restitution", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureRestitution>, 1},
    {"physics_set_friction", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureFriction, true>, 2},
    {"physics_set_density", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureDensity, false>, 2},
    {"physics_set_restitution", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureRestitution, false>, 2},
};

}  // namespace

// Registers this table first, then the joint and the particle members. A new function in this
// family needs a row in kMembers with its exact argument count, since handlers index their
// arguments without checking how many there are.
void Function_Physics_Register() {
    for (const Member& m : kMembers) Builtin_Register(m.name, m.handler, m.argumentCount);
    for (const Member& m : physics_builtins::JointMembers())
        Builtin_Register(m.name, m.handler, m.argumentCount);
    for (const Member& m : physics_builtins::ParticleMembers())
        Builtin_Register(m.name, m.handler, m.argumentCount);
}
