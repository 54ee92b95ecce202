// The particle members of the physics family: single particles, region deletes, groups and their
// queries, the system parameters, the export into buffers and the sprite drawing, all on the
// current room's world. Each member checks the world first (after presetting a result it has),
// then reads its arguments in order; script numbers reach the world only as indexes and slots it
// range-checks, and buffers, lists and sprites only through their tables.
#include <algorithm>

#include "core/arg_access.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "draw/sprite.h"
#include "physics/physics_builtins.h"
#include "physics/physics_builtins_detail.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

using physics_builtins::Member;
using physics_builtins::SetReal;

// Reported by NamedBuffer, which the three export members share.
constexpr const char* kIllegalBuffer = "Illegal Buffer Index";

int32_t Int(RValue* args, int index) {
    return Arg_GetInt32(args, index);
}

// Used for flag words and type masks; indexes, slots, categories and colours go through Int
// instead.
uint32_t Unsigned(RValue* args, int index) {
    return Arg_GetUint32(args, index);
}

float Real(RValue* args, int index) {
    return Arg_GetFloat(args, index);
}

// The room's world; null after "<name>() The current room does not have a physics world
// representation", or the common text alone for a null name.
CPhysicsWorld* World(const char* name) {
    // Null is the only failure signal, and the error has already been reported when it is
    // returned, so callers just leave. The null name needs its own branch because it must not
    // reach the %s.
    CPhysicsWorld* world = PhysicsBuiltin_World();
    if (!world) {
        if (name)
            Runtime_Error("%s() %s", name, kPhysicsNoWorld);
        else
            Runtime_ErrorText(kPhysicsNoWorld);
    }
    return world;
}

// Single particles and region deletes.

PHYSICS_HANDLER(F_ParticleCreate) {
    // Set before the world check, so a room without a world gives the script -1.
    SetReal(result, -1);
    CPhysicsWorld* world = World("physics_particle_create");
    if (!world) return;
    const uint32_t flags = Unsigned(args, 0);
    // Arguments are read into locals because C++ leaves the evaluation order of call arguments
    // open. Read directly in the call below, two bad arguments could be reported in either order.
    const float x = Real(args, 1), y = Real(args, 2), vx = Real(args, 3), vy = Real(args, 4);
    const int32_t colour = Int(args, 5);
    const float alpha = Real(args, 6);
    const int32_t category = Int(args, 7);
    // Overwrites the preset with the world's answer, which may itself be a refusal value.
    SetReal(result, world->CreateParticle(flags, x, y, vx, vy, colour, alpha, category));
}

PHYSICS_HANDLER(F_ParticleDelete) {
    // With a single argument there is no order to protect, so it is read inside the call. It is
    // not read at all when the world is missing.
    if (CPhysicsWorld* world = World("physics_particle_delete")) world->DeleteParticle(Int(args, 0));
}

PHYSICS_HANDLER(F_ParticleDeleteRegionCircle) {
    CPhysicsWorld* world = World("physics_particle_delete_region_circle");
    if (!world) return;
    // Declarators separated by commas are evaluated from left to right, so this one line still
    // reads slots 0, 1 and 2 in order.
    const float x = Real(args, 0), y = Real(args, 1), radius = Real(args, 2);
    world->DeleteParticlesInCircle(x, y, radius);
}

PHYSICS_HANDLER(F_ParticleDeleteRegionBox) {
    CPhysicsWorld* world = World("physics_particle_delete_region_box");
    if (!world) return;
    const float x = Real(args, 0), y = Real(args, 1), halfWidth = Real(args, 2), halfHeight = Real(args, 3);
    world->DeleteParticlesInBox(x, y, halfWidth, halfHeight);
}

// The list's numbers as x1, y1, x2, y2 …: the first eight whole points; an odd last number is
// dropped. Entries convert as arguments do; the world refuses points that are not finite.
PHYSICS_HANDLER(F_ParticleDeleteRegionPoly) {
    CPhysicsWorld* world = World("physics_particle_delete_region_poly");
    if (!world) return;
    // An id that names no list ends the member silently; only a missing world is reported as an
    // error here.
    const CDS_List* list = DsList_Get(Int(args, 0));
    if (!list) return;
    // Seven numbers give 7 / 2 = 3 points, and twenty give 10, cut to 8. The cap is also what
    // keeps the loop inside the fixed array below.
    const int32_t count = std::min(list->Size() / 2, b2_maxPolygonVertices);
    // Stops an empty list or one holding a single number. Counts of one and two are still passed
    // on to the world.
    if (count == 0) return;
    b2Vec2 points[b2_maxPolygonVertices];
    // Point i comes from entries 2i and 2i + 1. As count is at most half the size, the last entry
    // read is 2 * count - 1, which is inside the list: for seven numbers, entry 5.
    for (int32_t i = 0; i < count; ++i)
        points[i] = b2Vec2{Arg_GetFloat(list->Values(), 2 * i), Arg_GetFloat(list->Values(), 2 * i + 1)};
    world->DeleteParticlesInPolygon(points, count);
}

PHYSICS_HANDLER(F_ParticleSetFlags) {
    // The null name selects the common text without a member name in front.
    CPhysicsWorld* world = World(nullptr);
    if (!world) return;
    // The index goes into a local first so that slot 0 is converted before the flags in slot 1.
    const int32_t index = Int(args, 0);
    world->SetParticleFlags(index, Unsigned(args, 1));
}

PHYSICS_HANDLER(F_ParticleSetCategoryFlags) {
    CPhysicsWorld* world = World(nullptr);
    if (!world) return;
    // Same pattern as F_ParticleSetFlags, but slot 0 selects by category instead of by particle
    // index.
    const int32_t category = Int(args, 0);
    world->SetCategoryFlags(category, Unsigned(args, 1));
}

// Drawing: nothing for a sprite index the table does not hold.

PHYSICS_HANDLER(F_ParticleDraw) {
    CPhysicsWorld* world = World("physics_particles_draw");
    if (!world) return;
    // All four arguments are read before the sprite is looked up, so a badly typed one is reported
    // even when the sprite index is unknown.
    const uint32_t typeMask = Unsigned(args, 0);
    const int32_t category = Int(args, 1), sprite = Int(args, 2), subimage = Int(args, 3);
    // The world receives the sprite data, not the index, so the lookup and its null check have to
    // happen here.
    if (const CSprite* data = Sprite_Data(sprite)) world->DrawParticles(typeMask, category, data, subimage);
}

PHYSICS_HANDLER(F_ParticleDrawExt) {
    CPhysicsWorld* world = World("physics_particles_draw");
    if (!world) return;
    const uint32_t typeMask = Unsigned(args, 0);
    const int32_t category = Int(args, 1), sprite = Int(args, 2), subimage = Int(args, 3);
    const float xScale = Real(args, 4), yScale = Real(args, 5);
    // The script's angle is in degrees and DrawParticlesExt is given radians: 45 becomes about
    // 0.7854. F_ParticleDraw has no scale, angle, colour or alpha to pass.
    const float angle = Real(args, 6) * kPhysicsPi / 180.0f;
    const int32_t colour = Int(args, 7);
    const float alpha = Real(args, 8);
    if (const CSprite* data = Sprite_Data(sprite))
        world->DrawParticlesExt(typeMask, category, data, subimage, xScale, yScale, angle, colour, alpha);
}

PHYSICS_HANDLER(F_ParticleCount) {
    // Takes no arguments, so the world check is the only step that can leave the -1 in place.
    SetReal(result, -1);
    if (CPhysicsWorld* world = World("physics_particle_count")) SetReal(result, world->GetParticleCount());
}

// Export: the buffer through its table; the result stays -1 whatever was written.
IBuffer* NamedBuffer(RValue* args, int index) {
    // Reports an unknown buffer itself and returns null, so the export members only need to skip
    // their write.
    IBuffer* buffer = Buffer_Get(Int(args, index));
    if (!buffer) Runtime_ErrorText(kIllegalBuffer);
    return buffer;
}

PHYSICS_HANDLER(F_ParticleGetData) {
    // The only write to the result in this member: success and failure both end with -1, so a
    // script cannot tell them apart by the return value.
    SetReal(result, -1);
    CPhysicsWorld* world = World("physics_particle_data");
    if (!world) return;
    IBuffer* buffer = NamedBuffer(args, 0);
    // The second argument is read only once the buffer is found, so an illegal buffer is reported
    // before a bad value in slot 1.
    if (buffer) world->WriteAllParticleData(buffer, Unsigned(args, 1));
}

PHYSICS_HANDLER(F_ParticleGetDataParticle) {
    SetReal(result, -1);
    CPhysicsWorld* world = World("physics_particle_get_data_particle");
    if (!world) return;
    // The script passes the particle index first, yet the world takes it last. Reading it here
    // keeps the script's order, ahead of the buffer lookup.
    const int32_t index = Int(args, 0);
    IBuffer* buffer = NamedBuffer(args, 1);
    if (buffer) world->WriteOneParticleData(buffer, Unsigned(args, 2), index);
}

PHYSICS_HANDLER(F_ParticleGroupGetData) {
    SetReal(result, -1);
    CPhysicsWorld* world = World("physics_particle_group_get_data");
    if (!world) return;
    // Same shape as the single particle export, with a group slot in place of the particle index.
    const int32_t group = Int(args, 0);
    IBuffer* buffer = NamedBuffer(args, 1);
    if (buffer) world->WriteParticleGroupData(buffer, Unsigned(args, 2), group);
}

// The pending group and its end.

PHYSICS_HANDLER(F_ParticleGroupBegin) {
    // The handlers keep nothing between calls: the settings given here, then the shape and points
    // from the following members, are all handed to the world, and F_ParticleGroupEnd fetches the
    // outcome.
    CPhysicsWorld* world = World("physics_particle_group_begin");
    if (!world) return;
    const uint32_t flags = Unsigned(args, 0), groupFlags = Unsigned(args, 1);
    // The angle is passed on as read. Unlike F_ParticleDrawExt, this member converts nothing, so
    // do not add a conversion without checking BeginParticleGroup.
    const float x = Real(args, 2), y = Real(args, 3), angle = Real(args, 4);
    const float vx = Real(args, 5), vy = Real(args, 6), angularVelocity = Real(args, 7);
    const int32_t colour = Int(args, 8);
    const float alpha = Real(args, 9), strength = Real(args, 10);
    const int32_t category = Int(args, 11);
    world->BeginParticleGroup(flags, groupFlags, x, y, angle, vx, vy, angularVelocity, colour, alpha,
                              strength, category);
}

PHYSICS_HANDLER(F_ParticleGroupCircle) {
    // Hands over the circle's one argument; like the other shape members it leaves the result
    // alone.
    if (CPhysicsWorld* world = World("physics_particle_group_circle"))
        world->SetParticleGroupCircle(Real(args, 0));
}

PHYSICS_HANDLER(F_ParticleGroupBox) {
    CPhysicsWorld* world = World("physics_particle_group_box");
    if (!world) return;
    const float halfWidth = Real(args, 0), halfHeight = Real(args, 1);
    world->SetParticleGroupBox(halfWidth, halfHeight);
}

PHYSICS_HANDLER(F_ParticleGroupPolygon) {
    // Takes no arguments because the corners arrive one by one through F_ParticleGroupAddPoint.
    if (CPhysicsWorld* world = World("physics_particle_group_polygon")) world->SetParticleGroupPolygon();
}

PHYSICS_HANDLER(F_ParticleGroupAddPoint) {
    CPhysicsWorld* world = World("physics_particle_group_add_point");
    if (!world) return;
    // One point per call, x before y.
    const float x = Real(args, 0), y = Real(args, 1);
    world->AddParticleGroupPoint(x, y);
}

PHYSICS_HANDLER(F_ParticleGroupEnd) {
    // Of the members that build a group, this is the one that gives a result: -1 without a world,
    // otherwise what EndParticleGroup returns.
    SetReal(result, -1);
    if (CPhysicsWorld* world = World("physics_particle_group_end"))
        SetReal(result, world->EndParticleGroup());
}

PHYSICS_HANDLER(F_ParticleGroupJoin) {
    CPhysicsWorld* world = World("physics_particle_group_join");
    if (!world) return;
    // The order of the two slots is kept in the call; swapping them would change which group the
    // world gets first.
    const int32_t a = Int(args, 0), b = Int(args, 1);
    world->JoinParticleGroups(a, b);
}

PHYSICS_HANDLER(F_ParticleGroupDelete) {
    if (CPhysicsWorld* world = World("physics_particle_group_delete"))
        world->DeleteParticleGroup(Int(args, 0));
}

// A group query: the world's answer for the slot, in pixels, seconds and degrees; null `Name`
// reports the common text alone.
template <auto Query, const char* Name>
PHYSICS_HANDLER(F_ParticleGroupQuery) {
    // Each pair of template arguments makes a separate plain function with the built-in signature,
    // which is what a table row needs.
    SetReal(result, -1);
    // `auto` lets getters with different return types share this body, provided the value converts
    // to double for SetReal. The group slot is the single argument, and its range is checked by
    // the world.
    if (CPhysicsWorld* world = World(Name)) SetReal(result, (world->*Query)(Int(args, 0)));
}

PHYSICS_HANDLER(F_ParticleSetGroupFlags) {
    CPhysicsWorld* world = World(nullptr);
    if (!world) return;
    // Slot first, flags second, as in the other flag setters.
    const int32_t group = Int(args, 0);
    world->SetParticleGroupFlags(group, Unsigned(args, 1));
}

// System parameters.

template <auto Get, const char* Name>
PHYSICS_HANDLER(F_ParticleParameter) {
    // The counterpart of F_ParticleGroupQuery for values of the whole system: the getter takes no
    // slot, so these rows have an argument count of 0.
    SetReal(result, -1);
    if (CPhysicsWorld* world = World(Name)) SetReal(result, (world->*Get)());
}

// For setters that take one float. No result is written, with or without a world.
template <auto Set, const char* Name>
PHYSICS_HANDLER(F_ParticleSetParameter) {
    if (CPhysicsWorld* world = World(Name)) (world->*Set)(Real(args, 0));
}

// Not an instance of F_ParticleSetParameter, because that reads a float, and a float holds whole
// numbers exactly only up to 2^24: 16777217 would become 16777216.
PHYSICS_HANDLER(F_ParticleSetMaxCount) {
    if (CPhysicsWorld* world = World("physics_particle_set_max_count"))
        world->SetParticleMaxCount(Int(args, 0));
}

// These names are arrays because a template argument may not point to a string literal but may
// point to a named static object. They are used only in error texts; the names scripts call are in
// the table below, so changing one here renames no built-in.
constexpr char kGroupCount[] = "physics_particle_group_count";
constexpr char kGroupMass[] = "physics_particle_group_get_mass";
constexpr char kGroupInertia[] = "physics_particle_group_get_inertia";
constexpr char kGroupCentreX[] = "physics_particle_group_get_centre_x";
constexpr char kGroupCentreY[] = "physics_particle_group_get_centre_y";
constexpr char kGroupVelX[] = "physics_particle_group_get_vel_x";
constexpr char kGroupVelY[] = "physics_particle_group_get_vel_y";
constexpr char kGroupX[] = "physics_particle_group_get_x";
constexpr char kGroupY[] = "physics_particle_group_get_y";
constexpr char kGroupAngle[] = "physics_particle_group_get_angle";
constexpr char kMaxCount[] = "physics_particle_max_count";
constexpr char kRadius[] = "physics_particle_radius";
constexpr char kDensity[] = "physics_particle_density";
constexpr char kDamping[] = "physics_particle_damping";
constexpr char kGravityScale[] = "physics_particle_gravity_scale";
constexpr char kSetRadius[] = "physics_particle_set_radius";
constexpr char kSetDamping[] = "physics_particle_set_damping";
constexpr char kSetGravityScale[] = "physics_particle_set_gravity_scale";
// Given as the name, it makes World report the common text alone. It must be constexpr to serve as
// a template argument.
constexpr const char* kCommonText = nullptr;

using W = CPhysicsWorld;

// Rows are registered in this order. Each count must match the slots its handler reads:
// F_ParticleGroupBegin reads up to args[11], hence 12. A new query or parameter normally needs
// just a row and a name constant, not another handler.
const Member kParticleMembers[] = {
    {"physics_particle_create", F_ParticleCreate, 8},
    {"physics_particle_delete", F_ParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_ParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_ParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_ParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_ParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_ParticleDraw, 4},
    {"physics_particle_draw_ext", F_ParticleDrawExt, 9},
    {"physics_particle_count", F_ParticleCount, 0},
    {"physics_particle_get_data", F_ParticleGetData, 2},
    {"physics_particle_get_data_particle", F_ParticleGetDataParticle, 3},
    {"physics_particle_group_begin", F_ParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_ParticleGroupCircle, 1},
    {"physics_particle_group_box", F_ParticleGroupBox, 2},
    {"physics_particle_group_polygon", F_ParticleGroupPolygon, 0},
    {"physics_particle_group_add_point", F_ParticleGroupAddPoint, 2},
    {"physics_particle_group_end", F_ParticleGroupEnd, 0},
    {"physics_particle_group_join", F_ParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_ParticleGroupDelete, 1},
    {"physics_particle_group_count", F_ParticleGroupQuery<&W::GetParticleGroupCount, kGroupCount>, 1},
    {"physics_particle_group_get_data", F_ParticleGroupGetData, 3},
    {"physics_particle_group_get_mass", F_ParticleGroupQuery<&W::GetParticleGroupMass, kGroupMass>, 1},
    {"physics_particle_group_get_inertia", F_ParticleGroupQuery<&W::GetParticleGroupInertia, kGroupInertia>,
     1},
    {"physics_particle_group_get_centre_x", F_ParticleGroupQuery<&W::GetParticleGroupCentreX, kGroupCentreX>,
     1},
    {"physics_particle_group_get_centre_y", F_ParticleGroupQuery<&W::GetParticleGroupCentreY, kGroupCentreY>,
     1},
    {"physics_particle_group_get_vel_x", F_ParticleGroupQuery<&W::GetParticleGroupVelocityX, kGroupVelX>, 1},
    {"physics_particle_group_get_vel_y", F_ParticleGroupQuery<&W::GetParticleGroupVelocityY, kGroupVelY>, 1},
    {"physics_particle_group_get_ang_vel",
     F_ParticleGroupQuery<&W::GetParticleGroupAngularVelocity, kCommonText>, 1},
    {"physics_particle_group_get_x", F_ParticleGroupQuery<&W::GetParticleGroupX, kGroupX>, 1},
    {"physics_particle_group_get_y", F_ParticleGroupQuery<&W::GetParticleGroupY, kGroupY>, 1},
    {"physics_particle_group_get_angle", F_ParticleGroupQuery<&W::GetParticleGroupAngle, kGroupAngle>, 1},
    {"physics_particle_set_group_flags", F_ParticleSetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_ParticleGroupQuery<&W::GetParticleGroupFlags, kCommonText>, 1},
    {"physics_particle_get_max_count", F_ParticleParameter<&W::GetParticleMaxCount, kMaxCount>, 0},
    {"physics_particle_get_radius", F_ParticleParameter<&W::GetParticleRadius, kRadius>, 0},
    {"physics_particle_get_density", F_ParticleParameter<&W::GetParticleDensity, kDensity>, 0},
    {"physics_particle_get_damping", F_ParticleParameter<&W::GetParticleDamping, kDamping>, 0},
    {"physics_particle_get_gravity_scale", F_ParticleParameter<&W::GetParticleGravityScale, kGravityScale>,
     0},
    {"physics_particle_set_max_count", F_ParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_ParticleSetParameter<&W::SetParticleRadius, kSetRadius>, 1},
    {"physics_particle_set_density", F_ParticleSetParameter<&W::SetParticleDensity, kCommonText>, 1},
    {"physics_particle_set_damping", F_ParticleSetParameter<&W::SetParticleDamping, kSetDamping>, 1},
    {"physics_particle_set_gravity_scale",
     F_ParticleSetParameter<&W::SetParticleGravityScale, kSetGravityScale>, 1},
};

}  // namespace

// Refers to the static table without copying it, so the span can be kept for as long as the
// program runs.
std::span<const Member> physics_builtins::ParticleMembers() {
    return kParticleMembers;
}
