#include "physics/physics_world.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/hooks.h"
#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics/physics_object.h"
#include "physics/physics_seam.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int32_t kOtherEndOfPath = 8;

// (x, y) turned by the angle; (0, 0) is never turned.
b2Vec2 Rotated(float x, float y, float angle) {
    if (x == 0 && y == 0) return b2Vec2(0, 0);
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(x * c - y * s, x * s + y * c);
}

// What the library's polygon set-up asserts on: 3 to 8 points that stay 3 after welding and span
// an area.
bool PolygonIsSound(const std::vector<b2Vec2>& points) {
    if (points.size() < 3 || points.size() > static_cast<size_t>(b2_maxPolygonVertices)) return false;
    std::vector<b2Vec2> welded;
    for (const b2Vec2& p : points) {
        if (!p.IsValid()) return false;
        const bool near = std::any_of(welded.begin(), welded.end(), [&](const b2Vec2& q) {
            return b2DistanceSquared(p, q) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        });
        if (!near) welded.push_back(p);
    }
    if (welded.size() < 3) return false;
    // Twice the area of the hull, through the largest triangle: collinear points give none.
    float largest = 0;
    for (size_t i = 0; i < welded.size(); ++i)
        for (size_t j = i + 1; j < welded.size(); ++j)
            for (size_t k = j + 1; k < welded.size(); ++k)
                largest = std::max(largest, std::fabs(b2Cross(welded[j] - welded[i], welded[k] - welded[i])));
    return largest > 4.0f * b2_epsilon;
}

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

CPhysicsWorld::CPhysicsWorld(int32_t updateSpeed, float scale)
    : m_updateSpeed(updateSpeed), m_world(std::make_unique<b2World>(b2Vec2(0, 10))), m_scale(scale) {
    Init();
}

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
    m_listener = std::make_unique<CRunnerContactListener>(this);
    m_world->SetContactListener(m_listener.get());
    m_world->SetContactFilter(&m_filter);
    // Forces applied before a frame act in every one of its sub-steps; the step clears them once.
    m_world->SetAutoClearForces(false);
    for (PhysicsCategorySlot& slot : m_categories) slot = PhysicsCategorySlot{};
}

CPhysicsWorld::~CPhysicsWorld() {
    m_world->SetContactListener(nullptr);
    m_listener.reset();
    // Every instance whose body lives here loses its record, current room or not.
    for (b2Body* body = m_world->GetBodyList(); body;) {
        b2Body* next = body->GetNext();
        if (CInstance* instance = InstanceOf(body))
            if (instance->m_physicsBody && instance->m_physicsBody->m_body == body)
                instance->DestroyPhysicsBody();
        body = next;
    }
    m_world.reset();
}

CInstance* CPhysicsWorld::InstanceOf(const b2Body* body) {
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    m_world->SetGravity(b2Vec2(gx, gy));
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
        ~EventPassEnd() {
            world->m_currentContact = nullptr;
            world->m_contacts.Clear();
        }
    } pass_end{this};
    if (!(frameRate > 0)) return;
    if (followPaths) UpdatePathBodies();
    if (m_paused) return;
    Bookkeeping();
    float d = static_cast<float>(m_updateSpeed) / frameRate;
    const float speed = static_cast<float>(m_updateSpeed);
    while (d > 0) {
        m_world->Step(d > 1 ? 1.0f / speed : d / speed, m_iterations, m_iterations);
        d -= 1;
    }
    m_world->ClearForces();
    SyncInstances();
    RaiseCollisionEvents();
}

void CPhysicsWorld::UpdatePathBodies() {
    if (!Run_Room) return;
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        if (instance->m_pathState) {
            if (instance->AdvancePath()) Perform_Event(instance, instance, kEventOther, kOtherEndOfPath);
            // The event may have taken the body away or changed it.
            CPhysicsObject* object = instance->m_physicsBody;
            if (object && object->m_world == this && object->m_body &&
                object->m_body->GetType() != b2_dynamicBody)
                object->SetPosition(instance->m_x * m_scale, instance->m_y * m_scale);
        }
        instance = next;
    }
}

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
        instance->SetImageAngle(a * -180.0f / kPhysicsPi);
        instance->m_instanceFlags |= kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(instance);
    }
}

void CPhysicsWorld::RaiseCollisionEvents() {
    while (const PhysicsContactRecord* record = m_contacts.Pop()) {
        if (!record->fixtureA || !record->fixtureB) continue;
        const b2Body* body_a = record->fixtureA->GetBody();
        const b2Body* body_b = record->fixtureB->GetBody();
        if (!body_a || !body_b) continue;
        m_currentContact = record;
        CInstance* a = InstanceOf(body_a);
        CInstance* b = InstanceOf(body_b);
        if (a && b && !(a->m_instanceFlags & kInstanceDeleted) && !(b->m_instanceFlags & kInstanceDeleted)) {
            Perform_Event(a, b, kEventCollision, b->m_objectIndex);
            // A's event may have destroyed B.
            if (!(b->m_instanceFlags & kInstanceDeleted))
                Perform_Event(b, a, kEventCollision, a->m_objectIndex);
        }
        m_currentContact = nullptr;
    }
}

CPhysicsObject* CPhysicsWorld::CreateBody(const CPhysicsFixture& fixture, CInstance* instance) {
    if (!instance) return nullptr;
    if (!PHYSICS_CHECK(!m_world->IsLocked())) return nullptr;
    std::string failure;
    const int32_t category = GetCollisionCategory(instance->m_objectIndex, &failure);

    const float theta = instance->m_angle * -kPhysicsPi / 180.0f;
    const b2Vec2 e = Rotated(fixture.offsetX, fixture.offsetY, theta);
    b2BodyDef def;
    def.type = fixture.density > 0 ? b2_dynamicBody : fixture.kinematic ? b2_kinematicBody : b2_staticBody;
    def.position.Set((instance->m_x - e.x) * m_scale, (instance->m_y - e.y) * m_scale);
    def.angle = theta;
    def.linearDamping = fixture.linearDamping;
    def.angularDamping = fixture.angularDamping;
    def.allowSleep = true;
    def.awake = fixture.awake;
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);

    b2PolygonShape polygon;
    b2CircleShape circle;
    b2Shape* shape = nullptr;
    if (fixture.shape == CPhysicsFixture::Shape::Polygon) {
        std::vector<b2Vec2> points;
        for (size_t i = 0; i + 1 < fixture.points.size(); i += 2)
            points.emplace_back(fixture.points[i], fixture.points[i + 1]);
        if (!PHYSICS_CHECK(PolygonIsSound(points))) return nullptr;
        polygon.Set(points.data(), static_cast<int32>(points.size()));
        shape = &polygon;
    } else if (fixture.shape == CPhysicsFixture::Shape::Circle) {
        if (!PHYSICS_CHECK(Finite(fixture.radius) && fixture.radius > 0)) return nullptr;
        circle.m_radius = fixture.radius;
        shape = &circle;
    } else {
        return nullptr;
    }
    if (!PHYSICS_CHECK(def.position.IsValid() && Finite(def.angle)) ||
        !PHYSICS_CHECK(Finite(def.linearDamping) && def.linearDamping >= 0) ||
        !PHYSICS_CHECK(Finite(def.angularDamping) && def.angularDamping >= 0) ||
        !PHYSICS_CHECK(Finite(fixture.density) && Finite(fixture.friction) && fixture.friction >= 0))
        return nullptr;

    b2FixtureDef fixture_def;
    fixture_def.shape = shape;
    fixture_def.density = fixture.density;
    fixture_def.friction = fixture.friction;
    fixture_def.restitution = fixture.restitution;
    fixture_def.isSensor = fixture.sensor;
    fixture_def.filter.groupIndex = static_cast<int16>(fixture.collisionGroup);

    b2Body* body = m_world->CreateBody(&def);
    b2Fixture* made = body->CreateFixture(&fixture_def);
    const PhysicsCategorySlot none;
    const PhysicsCategorySlot& slot = category >= 0 ? m_categories[category] : none;
    Physics_SetFixtureFilterWords(made, slot.category, slot.mask);

    instance->DestroyPhysicsBody();
    auto* object = new CPhysicsObject(this, body);
    object->m_offsetX = fixture.offsetX;
    object->m_offsetY = fixture.offsetY;
    object->m_category = category;
    object->AddFixture(made);
    instance->m_physicsBody = object;
    RefreshFilters();
    if (!failure.empty()) Runtime_ErrorText(failure.c_str());
    return object;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object || !object->m_body) return;
    b2Body* body = object->m_body;
    object->m_body = nullptr;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) m_contacts.ClearFixture(f);
    if (!PHYSICS_CHECK(!m_world->IsLocked())) {
        body->GetUserData().pointer = 0;
        return;
    }
    m_world->DestroyBody(body);
}

int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex, std::string* failure) {
    int32_t n = 0;
    Object_ForEachCollisionPartner(objectIndex, [&](int32_t) { ++n; });
    if (n == 0) return -1;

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

    int32_t slot = -1;
    for (int32_t k = 0; k < kPhysicsCategorySlots && slot < 0; ++k)
        if (m_categories[k].objectIndex == root) slot = k;
    for (int32_t k = 0; k < kPhysicsCategorySlots && slot < 0; ++k)
        if (m_categories[k].objectIndex == -1) {
            slot = k;
            m_categories[k] = {root, 1u << k, 0};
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
    if (!PHYSICS_CHECK(!m_world->IsLocked())) return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CInstance* instance = InstanceOf(body);
        const CPhysicsObject* object = instance ? instance->m_physicsBody : nullptr;
        if (!object || object->m_body != body || object->m_category < 0) continue;
        const PhysicsCategorySlot& slot = m_categories[object->m_category];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (Physics_FixtureCategory(f) == slot.category && Physics_FixtureMask(f) == slot.mask) continue;
            Physics_SetFixtureFilterWords(f, slot.category, slot.mask);
            f->Refilter();
        }
    }
}

const PhysicsContactRecord* CPhysicsWorld::CurrentContactOf(const CInstance* instance) const {
    const PhysicsContactRecord* record = m_currentContact;
    if (!record || !instance) return nullptr;
    const bool of_a = record->fixtureA && InstanceOf(record->fixtureA->GetBody()) == instance;
    const bool of_b = record->fixtureB && InstanceOf(record->fixtureB->GetBody()) == instance;
    return of_a || of_b ? record : nullptr;
}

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
    const b2Transform placed(at, b2Rot(angle));
    const b2Transform& there = b->m_body->GetTransform();
    for (const b2Fixture* fa = a->m_body->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->m_body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, there)) return true;
    return false;
}

bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t index, float* nx, float* ny) const {
    int32_t m = 0, p = 0;
    if (!FindContactPoint(instance, index, &m, &p)) return false;
    *nx = m_currentContact->worldData[m].normalX;
    *ny = m_currentContact->worldData[m].normalY;
    return true;
}
