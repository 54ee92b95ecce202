/*
 * Steps a Box2D world once per game frame and keeps its bodies and the game's instances matched.
 * PhysicsWorldUpdate moves path bodies, advances the library, copies poses back to the instances,
 * then drains the contact stack into Collision events. BindFixture checks a definition, finds the
 * object's collision category, creates body and record on the first bind, and refreshes older
 * bodies whose masks grew. A body's user data points to its instance and the instance's record
 * points back to the body, so loops that use the record check both directions. The contact queries
 * read m_currentContact, which is set around each pair of Collision events.
 */
#include "physics/physics_world.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/hooks.h"
#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int32_t kOtherEndOfPath = 8;

// (x, y) turned by the angle; (0, 0) is never turned.
b2Vec2 Rotated(float x, float y, float angle) {
    // Turning (1, 0) by pi/2 gives (0, 1).
    if (x == 0 && y == 0) return b2Vec2(0, 0);
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(x * c - y * s, x * s + y * c);
}

bool Finite(float v) {
    return std::isfinite(v);
}

// Moves a definition's shape for one bind and puts back exactly what was there, ghost vertices and
// the polygon's centroid included.
class ShapeShift {
public:
    // Edits the definition's own shape in place. CreateFixture clones the shape it is given, so
    // the shift need only last until that call returns. A zero shift saves nothing and leaves the
    // destructor nothing to do.
    ShapeShift(b2Shape* shape, b2Vec2 d) {
        if (d.x == 0 && d.y == 0) return;
        switch (shape->GetType()) {
            case b2Shape::e_circle:
                Move(&static_cast<b2CircleShape*>(shape)->m_p, 1, d);
                break;
            case b2Shape::e_edge: {
                auto* edge = static_cast<b2EdgeShape*>(shape);
                for (b2Vec2* v : {&edge->m_vertex0, &edge->m_vertex1, &edge->m_vertex2, &edge->m_vertex3})
                    Move(v, 1, d);
                break;
            }
            case b2Shape::e_polygon: {
                auto* polygon = static_cast<b2PolygonShape*>(shape);
                // A pure translation leaves the normals and radius as they are, so the vertices
                // and centroid are all that has to move.
                Move(polygon->m_vertices, polygon->m_count, d);
                Move(&polygon->m_centroid, 1, d);
                break;
            }
            case b2Shape::e_chain: {
                auto* chain = static_cast<b2ChainShape*>(shape);
                Move(chain->m_vertices, chain->m_count, d);
                Move(&chain->m_prevVertex, 1, d);
                Move(&chain->m_nextVertex, 1, d);
                break;
            }
            default:
                break;
        }
    }
    ~ShapeShift() {
        // Copies the saved values back instead of subtracting d, because (p + d) - d can differ
        // from p by rounding and a definition bound many times would drift.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            std::copy(it->second.begin(), it->second.end(), it->first);
    }
    ShapeShift(const ShapeShift&) = delete;
    ShapeShift& operator=(const ShapeShift&) = delete;

private:
    void Move(b2Vec2* points, int32_t count, b2Vec2 d) {
        if (count <= 0) return;
        m_saved.emplace_back(points, std::vector<b2Vec2>(points, points + count));
        for (int32_t i = 0; i < count; ++i) points[i] += d;
    }

    // Each entry pairs the address of a run of points with their values before the shift; the
    // shape must outlive this object.
    std::vector<std::pair<b2Vec2*, std::vector<b2Vec2>>> m_saved;
};

}  // namespace

CPhysicsWorld::CPhysicsWorld(int32_t updateSpeed, float scale)
    : m_updateSpeed(updateSpeed), m_world(std::make_unique<b2World>(b2Vec2(0, 10))), m_scale(scale) {
    Init();
}

// Pause state, categories and particle settings are not carried over: the copy gets fresh ones
// from Init and the member initialisers.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_updateSpeed(other.m_updateSpeed),
      m_iterations(other.m_iterations),
      m_world(std::make_unique<b2World>(other.GetGravity())),
      m_scale(other.m_scale) {
    Init();
}

void CPhysicsWorld::Init() {
    m_currentContact = nullptr;
    m_paused = false;
    // The library keeps plain pointers to the listener, filter and debug renderer without owning
    // them, so this object holds all three for as long as the world uses them.
    m_listener = std::make_unique<CRunnerContactListener>(this);
    m_world->SetContactListener(m_listener.get());
    m_world->SetContactFilter(&m_filter);
    m_debugRender = std::make_unique<CPhysicsDebugRender>(this);
    m_world->SetDebugDraw(m_debugRender.get());
    // Forces applied before a frame act in every one of its sub-steps; the step clears them once.
    m_world->SetAutoClearForces(false);
    for (PhysicsCategorySlot& slot : m_categories) slot = PhysicsCategorySlot{};
    m_particleGroups.clear();
    // The callback captures this, so each world needs its own particle system; that is why both
    // constructors go through Init.
    m_particles = std::make_unique<PhysicsParticleSystem>();
    // A group the step destroys leaves its slot empty rather than dangling.
    m_particles->m_groupDestroyed = [this](PhysicsParticleGroup* group) {
        std::replace(m_particleGroups.begin(), m_particleGroups.end(), group,
                     static_cast<PhysicsParticleGroup*>(nullptr));
    };
}

CPhysicsWorld::~CPhysicsWorld() {
    for (PhysicsParticleGroup*& group : m_particleGroups) {
        m_particles->DestroyParticlesInGroup(group);
        group = nullptr;
    }
    // Destroying a body ends its touching contacts, and the library reports that to the listener.
    // Detaching it first keeps the teardown below from calling a freed object.
    m_world->SetContactListener(nullptr);
    m_listener.reset();
    // Every instance whose body lives here loses its record, current room or not.
    for (b2Body* body = m_world->GetBodyList(); body;) {
        // Read before the record goes, because that can destroy this body along with its list
        // link.
        b2Body* next = body->GetNext();
        if (CInstance* instance = InstanceOf(body))
            if (instance->m_physicsBody && instance->m_physicsBody->m_body == body)
                instance->DestroyPhysicsBody();
        body = next;
    }
    // Has to come before the world is reset, since the library joints live inside it.
    DestroyAllJoints();
    m_world.reset();
}

// Translates script bits into library bits through the table: flags 65 (1 + 64) selects shapes and
// pairs, while 16 or 32 matches no row. The renderer's flags go back to 0 afterwards, so they hold
// for this one draw.
void CPhysicsWorld::DrawDebug(uint32_t flags) {
    struct Bit {
        uint32_t script, library;
    };
    static constexpr Bit kBits[] = {{1, b2Draw::e_shapeBit},
                                    {2, b2Draw::e_jointBit},
                                    {4, b2Draw::e_centerOfMassBit},
                                    {8, b2Draw::e_aabbBit},
                                    {64, b2Draw::e_pairBit}};
    uint32_t library = 0;
    for (const Bit& bit : kBits)
        if (flags & bit.script) library |= bit.library;
    m_debugRender->SetFlags(library);
    m_world->DebugDraw();
    m_debugRender->SetFlags(0);
}

// Null when the user data is 0, as in a body that DestroyBody had to leave behind in a locked
// world. The cast is there to reach GetUserData; the body is not changed.
CInstance* CPhysicsWorld::InstanceOf(const b2Body* body) {
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    m_world->SetGravity(b2Vec2(gx, gy));
    // The library does not integrate sleeping bodies, so without the wake-up below they would
    // ignore the new pull. Zero gravity gives a resting body no reason to move, so sleepers are
    // left alone.
    if (gx == 0 && gy == 0) return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

b2Vec2 CPhysicsWorld::GetGravity() const {
    return m_world->GetGravity();
}

void CPhysicsWorld::PhysicsWorldUpdate(float frameRate, bool followPaths) {
    const ProfilerSection section(kProfilerPhysicsWorldUpdate);
    // A Collision or end-of-path event may raise: the world is left with no contact in hand.
    struct EventPassEnd {
        CPhysicsWorld* world;
        // Runs on the early returns as well, so a paused frame also empties the contact stack.
        ~EventPassEnd() {
            world->m_currentContact = nullptr;
            world->m_contacts.Clear();
        }
    } pass_end{this};
    // Written as a negated comparison so that NaN is refused along with zero and negative rates,
    // before the division below.
    if (!(frameRate > 0)) return;
    if (followPaths) UpdatePathBodies();
    if (m_paused) return;
    Bookkeeping();
    // The number of sub-steps in this frame, fractions included. At update speed 60 and 40 frames
    // per second d is 1.5: one step of 1/60 s, then one of 0.5/60 s, which together make the
    // frame's 1/40 s. At 120 frames per second d is 0.5 and a single step of 1/120 s runs.
    float d = static_cast<float>(m_updateSpeed) / frameRate;
    const float speed = static_cast<float>(m_updateSpeed);
    while (d > 0) {
        const float dt = d > 1 ? 1.0f / speed : d / speed;
        // The same count serves as velocity and position iterations. Particles step after the
        // bodies with the same dt, so they meet bodies already moved.
        m_world->Step(dt, m_iterations, m_iterations);
        m_particles->Step(dt, m_world.get());
        d -= 1;
    }
    m_world->ClearForces();
    // Comes before the events so that their code sees instances where the steps left them.
    SyncInstances();
    RaiseCollisionEvents();
}

void CPhysicsWorld::UpdatePathBodies() {
    if (!Run_Room) return;
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        // Read before the event, which may take this instance out of the list.
        CInstance* next = instance->m_roomNext;
        if (instance->m_pathState) {
            if (instance->AdvancePath()) Perform_Event(instance, instance, kEventOther, kOtherEndOfPath);
            // The event may have taken the body away or changed it.
            CPhysicsObject* object = instance->m_physicsBody;
            // Dynamic bodies are left out because the simulation drives them and SyncInstances
            // copies their position to the instance. The world check skips a record whose body
            // lives in another world.
            if (object && object->m_world == this && object->m_body &&
                object->m_body->GetType() != b2_dynamicBody)
                object->SetPosition(instance->m_x * m_scale, instance->m_y * m_scale);
        }
        instance = next;
    }
}

// Runs once before the sub-steps, so m_previousPosition holds the position at the start of the
// frame, not of the last sub-step. Bodies of deleted instances go here, before they can take part
// in another step.
void CPhysicsWorld::Bookkeeping() {
    for (b2Body* body = m_world->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        CInstance* instance = InstanceOf(body);
        CPhysicsObject* object = instance ? instance->m_physicsBody : nullptr;
        if (object && object->m_body == body) {
            if (instance->m_instanceFlags & kInstanceDeleted)
                instance->DestroyPhysicsBody();
            else
                object->m_previousPosition = body->GetPosition();
        }
        body = next;
    }
}

// Reverses the placement made in BindFixture: the stored pixel offset is turned by the body's
// present angle and added to its position in pixels. With scale 0.1, body at (5, 5), offset (10,
// 0) and angle pi/2, the instance lands at (50, 60).
void CPhysicsWorld::SyncInstances() {
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        const CPhysicsObject* object = instance ? instance->m_physicsBody : nullptr;
        if (!object || object->m_body != body) continue;
        const float a = body->GetAngle();
        const b2Vec2 offset = Rotated(object->m_offsetX, object->m_offsetY, a);
        const b2Vec2& p = body->GetPosition();
        instance->m_x = p.x / m_scale + offset.x;
        instance->m_y = p.y / m_scale + offset.y;
        // Instance angles are in degrees and run the opposite way to the library's radians: a body
        // angle of pi/2 becomes -90. BindFixture applies the inverse factor.
        instance->SetImageAngle(a * -180.0f / kPhysicsPi);
        // The position was written straight into the fields, so the bounding box is flagged stale
        // and the collision index told of the move here.
        instance->m_instanceFlags |= kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(instance);
    }
}

void CPhysicsWorld::RaiseCollisionEvents() {
    while (const PhysicsContactRecord* record = m_contacts.Pop()) {
        // DestroyBody clears a dying body's fixtures from the records, so an event earlier in this
        // loop can leave a later record without one.
        if (!record->fixtureA || !record->fixtureB) continue;
        const b2Body* body_a = record->fixtureA->GetBody();
        const b2Body* body_b = record->fixtureB->GetBody();
        if (!body_a || !body_b) continue;
        // Set before both events so that contact queries made inside them find this record, and
        // reset before the next one is popped.
        m_currentContact = record;
        CInstance* a = InstanceOf(body_a);
        CInstance* b = InstanceOf(body_b);
        if (a && b && !(a->m_instanceFlags & kInstanceDeleted) && !(b->m_instanceFlags & kInstanceDeleted)) {
            // Each side gets the event filed under the other's object index, A first.
            Perform_Event(a, b, kEventCollision, b->m_objectIndex);
            // A's event may have destroyed B.
            if (!(b->m_instanceFlags & kInstanceDeleted))
                Perform_Event(b, a, kEventCollision, a->m_objectIndex);
        }
        m_currentContact = nullptr;
    }
}

// The checks that refuse a bind all come before the category lookup, so a refusal leaves the
// world, the category slots and the instance's record as they were. A category failure does not
// refuse: the fixture is made without a category and the error is raised at the end.
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, bool offsetMode,
                                   float offsetX, float offsetY) {
    if (!fixture || !instance) return -1;
    // The library does not allow bodies or fixtures to be created while it is stepping.
    if (!PHYSICS_CHECK(!m_world->IsLocked())) return -1;
    if (!fixture->FinishShape(instance->m_objectIndex)) return -1;
    if (!fixture->Shape()) {
        Runtime_Error("No fixture shape data present for %s\n", Object_Name(instance->m_objectIndex));
        return -1;
    }
    const CPhysicsFixture& f = *fixture;
    if (!f.CheckShape() || !PHYSICS_CHECK(Finite(f.m_density) && f.m_density >= 0) ||
        !PHYSICS_CHECK(Finite(f.m_friction) && Finite(f.m_restitution)) ||
        !PHYSICS_CHECK(Finite(f.m_linearDamping) && f.m_linearDamping >= 0) ||
        !PHYSICS_CHECK(Finite(f.m_angularDamping) && f.m_angularDamping >= 0))
        return -1;
    const float theta = instance->m_angle * -kPhysicsPi / 180.0f;
    if (!PHYSICS_CHECK(Finite(theta) && Finite(offsetX) && Finite(offsetY))) return -1;
    CPhysicsObject* object = instance->m_physicsBody;
    b2Body* body = object ? object->m_body : nullptr;
    if (body && !PHYSICS_CHECK(object->m_world == this)) return -1;
    const b2Vec2 e = offsetMode ? Rotated(offsetX, offsetY, theta) : b2Vec2(0, 0);
    b2BodyDef body_def;
    // With instance (100, 50), offset (10, 0), angle 0 and scale 0.1, offset mode puts the body at
    // (9, 5). An existing body stays where it is, so the position is checked only when a body will
    // be made.
    body_def.position.Set((instance->m_x - e.x) * m_scale, (instance->m_y - e.y) * m_scale);
    if (!body && !PHYSICS_CHECK(body_def.position.IsValid())) return -1;

    std::string failure;
    int32_t category = m_cachedCategory;
    uint32_t changed = 0;
    // A cached answer holds until another slot is taken, since a new slot may belong to a partner
    // of this object and its bit must then enter the masks.
    if (instance->m_objectIndex != m_cachedObject || m_slotsTaken != m_cachedSlotsTaken) {
        // Comparing the masks before and after the lookup shows which slots gained a partner. If
        // new slot 3 is paired with slot 0, both masks change and changed becomes 9 (bits 0 and
        // 3).
        uint32_t masks[kPhysicsCategorySlots];
        for (int32_t k = 0; k < kPhysicsCategorySlots; ++k) masks[k] = m_categories[k].mask;
        category = GetCollisionCategory(instance->m_objectIndex, &failure);
        for (int32_t k = 0; k < kPhysicsCategorySlots; ++k)
            if (m_categories[k].mask != masks[k]) changed |= 1u << k;
        // A failed lookup is not cached, so the next bind asks again. A -1 without a message,
        // meaning no partners, is cached like a slot.
        if (failure.empty()) {
            m_cachedObject = instance->m_objectIndex;
            m_cachedCategory = category;
            m_cachedSlotsTaken = m_slotsTaken;
        }
    }
    // Without a slot both filter words are 0, instead of the library's defaults, which would let
    // the fixture collide widely.
    const PhysicsCategorySlot none;
    const PhysicsCategorySlot& slot = category >= 0 ? m_categories[category] : none;
    fixture->m_categoryBits = slot.category;
    fixture->m_maskBits = slot.mask;
    // Density decides first: a definition with density 0.5 is dynamic even when marked kinematic.
    // The kinematic flag counts only at density 0.
    const b2BodyType type = f.m_density > 0 ? b2_dynamicBody
                            : f.m_kinematic ? b2_kinematicBody
                                            : b2_staticBody;

    b2FixtureDef fixture_def;
    fixture_def.shape = f.Shape();
    fixture_def.friction = f.m_friction;
    fixture_def.restitution = f.m_restitution;
    fixture_def.density = f.m_density;
    fixture_def.isSensor = f.m_sensor;
    fixture_def.filter.groupIndex = f.m_groupIndex;
    const b2Vec2 shift = Rotated(offsetX * m_scale, offsetY * m_scale, theta);
    b2Fixture* made = nullptr;
    int32_t id = -1;
    if (body) {
        // A body that already holds a fixture keeps its type, whatever this definition's density
        // says. Damping and the awake flag are likewise taken from the definition that created the
        // body.
        if (!body->GetFixtureList()) body->SetType(type);
        // The body already has its place, so the offset moves the shape in either mode and the
        // record's own offset stays unchanged.
        const ShapeShift moved(f.Shape(), shift);
        made = body->CreateFixture(&fixture_def);
        // The library's filter words are 16 bits wide and there are 32 slots, so category and mask
        // go through this call instead of fixture_def. It follows creation directly, before a step
        // can pair the fixture.
        Physics_SetFixtureFilterWords(made, slot.category, slot.mask);
        id = object->AddFixture(made);
    } else {
        body_def.type = type;
        body_def.angle = theta;
        body_def.linearDamping = f.m_linearDamping;
        body_def.angularDamping = f.m_angularDamping;
        body_def.allowSleep = true;
        body_def.awake = f.m_awake;
        // One half of the link between body and instance; SetPhysicsBody below makes the other.
        // Until both exist, the loops over bodies pass this one by.
        body_def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
        body = m_world->CreateBody(&body_def);
        {
            // In offset mode the body itself was placed off the instance, so moving the shape too
            // would apply the offset twice. The inner scope restores the definition once the
            // fixture has its copy.
            const ShapeShift moved(f.Shape(), offsetMode ? b2Vec2(0, 0) : shift);
            made = body->CreateFixture(&fixture_def);
        }
        Physics_SetFixtureFilterWords(made, slot.category, slot.mask);
        // A record whose body went while its world was stepping has nothing left to keep.
        instance->DestroyPhysicsBody();
        object = new CPhysicsObject(this, body);
        if (offsetMode) {
            object->m_offsetX = offsetX;
            object->m_offsetY = offsetY;
        }
        // RefreshFilters finds the bodies of a slot by this number and skips those with -1.
        object->m_category = category;
        instance->SetPhysicsBody(object);
        id = object->AddFixture(made);
    }
    // Only a slot that gained a partner changes the words of bodies already bound.
    if (changed) RefreshFilters(changed);
    if (!failure.empty()) Runtime_ErrorText(failure.c_str());
    return id;
}
void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object || !object->m_body) return;
    b2Body* body = object->m_body;
    // Destroying a body also frees its joints in the library, so their records must go first or
    // they would point at freed joints.
    Joint_DeleteAttached(body);
    // Cleared early so that a second call for the same record returns at the first check.
    object->m_body = nullptr;
    if (CInstance* instance = InstanceOf(body); instance && instance->m_physicsBody == object)
        instance->m_physicsLibraryBody = nullptr;
    // Records still waiting in the stack hold fixture pointers that RaiseCollisionEvents would
    // follow after the body is freed.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) m_contacts.ClearFixture(f);
    if (!PHYSICS_CHECK(!m_world->IsLocked())) {
        // A locked world cannot destroy a body, so it stays in the list. With its user data at 0,
        // InstanceOf gives null and the loops over instances skip it.
        body->GetUserData().pointer = 0;
        return;
    }
    m_world->DestroyBody(body);
}

int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex, std::string* failure) {
    int32_t n = 0;
    Object_ForEachCollisionPartner(objectIndex, [&](int32_t) { ++n; });
    if (n == 0) return -1;

    // Climbs to the highest ancestor with the same number of collision partners, so that relatives
    // which add none share one of the 32 slots. A child with 2 partners under a parent with 2 uses
    // the parent's slot; with 3 it stops at itself.
    int32_t root = objectIndex;
    // Parent chains are checked when objects load; the bound only guards against a cycle.
    for (int32_t steps = Object_Count(); steps > 0; --steps) {
        const CObject* object = Object_Data(root);
        const int32_t parent = object ? object->m_parentIndex : -1;
        if (parent < 0 || !Object_Exists(parent)) break;
        int32_t count = 0;
        Object_ForEachCollisionPartner(parent, [&](int32_t) { ++count; });
        if (count != n) break;
        root = parent;
    }

    // An existing slot for the root is looked for first, and a free one is taken only if there is
    // none.
    int32_t slot = -1;
    for (int32_t k = 0; k < kPhysicsCategorySlots && slot < 0; ++k)
        if (m_categories[k].objectIndex == root) slot = k;
    for (int32_t k = 0; k < kPhysicsCategorySlots && slot < 0; ++k)
        if (m_categories[k].objectIndex == -1) {
            slot = k;
            // Slot k owns bit k, so slot 5 has category 32 and the 32 slots fill the word exactly.
            // The mask starts empty and is filled below.
            m_categories[k] = {root, 1u << k, 0};
            // The new count also makes BindFixture's cached answer stale.
            ++m_slotsTaken;
        }
    if (slot < 0) {
        if (failure) {
            char text[1024];
            std::snprintf(text, sizeof text,
                          "Unable to assign a collision category for object %s.\nConsider using parenting to "
                          "reduce collision overheads where possible.",
                          Object_Name(root));
            *failure = text;
        }
        return -1;
    }
    PhysicsCategorySlot& own = m_categories[slot];
    // Updates both sides so that the masks agree: if this slot is 0 and the partner's is 3, this
    // mask gains 8 and the partner's gains 1. Bits are only added, and a partner without a slot
    // matches nothing.
    Object_ForEachCollisionPartner(objectIndex, [&](int32_t partner) {
        for (PhysicsCategorySlot& other : m_categories)
            if (other.objectIndex == partner) {
                own.mask |= other.category;
                other.mask |= own.category;
            }
    });
    return slot;
}

void CPhysicsWorld::RefreshFilters() {
    RefreshFilters(0xFFFFFFFFu);
}

void CPhysicsWorld::RefreshFilters(uint32_t slots) {
    if (!PHYSICS_CHECK(!m_world->IsLocked())) return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CInstance* instance = InstanceOf(body);
        const CPhysicsObject* object = instance ? instance->m_physicsBody : nullptr;
        if (!object || object->m_body != body || object->m_category < 0) continue;
        // The category was found non-negative just above, which keeps this shift valid.
        if (!(slots & (1u << object->m_category))) continue;
        const PhysicsCategorySlot& slot = m_categories[object->m_category];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            // Fixtures whose words already match are skipped to spare the library needless
            // refiltering. For the others, Refilter makes it judge existing contacts again, which
            // new words alone would not do.
            if (Physics_FixtureCategory(f) == slot.category && Physics_FixtureMask(f) == slot.mask) continue;
            Physics_SetFixtureFilterWords(f, slot.category, slot.mask);
            f->Refilter();
        }
    }
}

// An instance outside the current pair gets null even during an event, so its point count reads 0
// and its point queries fail.
const PhysicsContactRecord* CPhysicsWorld::CurrentContactOf(const CInstance* instance) const {
    const PhysicsContactRecord* record = m_currentContact;
    if (!record || !instance) return nullptr;
    const bool of_a = record->fixtureA && InstanceOf(record->fixtureA->GetBody()) == instance;
    const bool of_b = record->fixtureB && InstanceOf(record->fixtureB->GetBody()) == instance;
    return of_a || of_b ? record : nullptr;
}

// Walks the manifolds, taking each one's points off the index until it fits. With manifolds of 2
// and 1 points, index 2 gives manifold 1, point 0, and index 3 fails. The outputs are written only
// on success.
bool CPhysicsWorld::FindContactPoint(const CInstance* instance, int32_t index, int32_t* manifold,
                                     int32_t* point) const {
    const PhysicsContactRecord* record = CurrentContactOf(instance);
    if (!record || index < 0) return false;
    for (int32_t m = 0; m < record->manifoldCount; ++m) {
        const int32_t points = record->manifolds[m].pointCount;
        if (index < points) {
            *manifold = m;
            *point = index;
            return true;
        }
        index -= points;
    }
    return false;
}

// Valid indexes for the point queries run from 0 to this total minus 1.
int32_t CPhysicsWorld::GetContactPointCount(const CInstance* instance) const {
    const PhysicsContactRecord* record = CurrentContactOf(instance);
    if (!record) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < record->manifoldCount; ++m) total += record->manifolds[m].pointCount;
    return total;
}

bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const {
    int32_t m = 0, p = 0;
    if (!FindContactPoint(instance, index, &m, &p)) return false;
    // A successful find means m_currentContact is not null. A library manifold holds at most two
    // points, so p is 0 or 1.
    const PhysicsContactWorldData& data = m_currentContact->worldData[m];
    *x = (p == 0 ? data.point0X : data.point1X) / m_scale;
    *y = (p == 0 ? data.point0Y : data.point1Y) / m_scale;
    return true;
}

bool CPhysicsWorld::TestOverlap(const CInstance* self, const CInstance* other, float x, float y,
                                float angle) const {
    const CPhysicsObject* a = self ? self->m_physicsBody : nullptr;
    const CPhysicsObject* b = other ? other->m_physicsBody : nullptr;
    if (!a || !b || !a->m_body || !b->m_body) return false;
    const b2Vec2 at(x, y);
    if (!PHYSICS_CHECK(at.IsValid() && Finite(angle))) return false;
    // A trial transform stands in for self's own, so the test moves nothing and wakes nothing.
    // Only the other body is taken where it stands, and the first overlapping pair of fixtures
    // ends the search.
    const b2Transform placed(at, b2Rot(angle));
    const b2Transform& there = b->m_body->GetTransform();
    for (const b2Fixture* fa = a->m_body->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->m_body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, there)) return true;
    return false;
}

// The normal belongs to the whole manifold, so both points of one manifold give the same answer.
// As a direction it is not divided by the scale.
bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t index, float* nx, float* ny) const {
    int32_t m = 0, p = 0;
    if (!FindContactPoint(instance, index, &m, &p)) return false;
    *nx = m_currentContact->worldData[m].normalX;
    *ny = m_currentContact->worldData[m].normalY;
    return true;
}
