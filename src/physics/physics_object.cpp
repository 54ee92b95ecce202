/*
 * Wraps one library body for the game: it keeps the body's fixtures in a table under integer ids
 * and puts checks in front of the library calls that move, push or reshape the body. Setters drop
 * a request when the body is gone or a number is not finite, so such input does not reach the
 * library's own asserts. Changes the library forbids during a step also pass through Changeable.
 * The wrapper and its world work as a pair: destruction goes through the world, and removing a
 * fixture first clears it from the world's contact records.
 */
#include "physics/physics_object.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

#include "draw/primitives.h"
#include "physics/physics_assert.h"
#include "physics/physics_world.h"

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body)
    : m_world(world), m_body(body), m_previousPosition(body ? body->GetPosition() : b2Vec2(0, 0)) {}

// The body pointer is cleared only after the world call, so DestroyBody still finds it set on the
// object it is handed.
CPhysicsObject::~CPhysicsObject() {
    if (m_world && m_body) m_world->DestroyBody(this);
    m_body = nullptr;
}

// An id is used up even when the fixture is null or belongs to another body. The caller then holds
// an id that GetFixture answers with null, and the next fixture gets a fresh number.
int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    const int32_t id = m_nextFixtureId++;
    if (m_body && fixture && fixture->GetBody() == m_body) m_fixtures.Insert(id, fixture);
    return id;
}

b2Fixture* CPhysicsObject::GetFixture(int32_t id) const {
    const auto* slot = m_fixtures.Find(id);
    return slot ? slot->value : nullptr;
}

// The order matters: DestroyFixture frees the fixture, so the contact records and the table must
// let go of the pointer while it is still valid. A refusal leaves all three untouched.
bool CPhysicsObject::RemoveFixture(int32_t id) {
    b2Fixture* fixture = GetFixture(id);
    if (!fixture || !m_body) return false;
    if (!Changeable()) return false;
    if (m_world) m_world->m_contacts.ClearFixture(fixture);
    m_fixtures.Remove(id);
    m_body->DestroyFixture(fixture);
    return true;
}

// An unknown id reads as 0, which a caller can't tell from a real friction of 0.
float CPhysicsObject::GetFixtureFriction(int32_t id) const {
    const b2Fixture* f = GetFixture(id);
    return f ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetFixtureDensity(int32_t id) const {
    const b2Fixture* f = GetFixture(id);
    return f ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFixtureRestitution(int32_t id) const {
    const b2Fixture* f = GetFixture(id);
    return f ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFixtureFriction(int32_t id, float value) {
    if (b2Fixture* f = GetFixture(id)) f->SetFriction(value);
}

void CPhysicsObject::SetFixtureRestitution(int32_t id, float value) {
    if (b2Fixture* f = GetFixture(id)) f->SetRestitution(value);
}

void CPhysicsObject::SetFixtureDensity(int32_t id, float value) {
    b2Fixture* f = GetFixture(id);
    if (!f || !PHYSICS_CHECK(Finite(value) && value >= 0)) return;
    f->SetDensity(value);
    // The library does not recompute the mass when a density changes. This call does so from the
    // fixtures, and so replaces values given earlier through SetMassProperties.
    m_body->ResetMassData();
}

// False without a body, and false while the world is locked, as it is during a step and its
// contact callbacks. Callers may use m_body without another null test once this returns true.
bool CPhysicsObject::Changeable() const {
    return m_body && PHYSICS_CHECK(!m_body->GetWorld()->IsLocked());
}

bool CPhysicsObject::Dynamic() const {
    return m_body && m_body->GetType() == b2_dynamicBody;
}

// Has no null test of its own; callers must have checked m_body.
void CPhysicsObject::Wake() {
    m_body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!m_body) return;
    const b2Vec2 position(x, y);
    if (!PHYSICS_CHECK(position.IsValid()) || !Changeable()) return;
    // SetTransform takes position and angle together, so the current angle is handed back
    // unchanged.
    m_body->SetTransform(position, m_body->GetAngle());
    Wake();
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!m_body) return;
    const float radians = degrees * kPhysicsPi / 180.0f;
    if (!PHYSICS_CHECK(Finite(radians)) || !Changeable()) return;
    m_body->SetTransform(m_body->GetPosition(), radians);
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!m_body) return;
    const b2Vec2 v(vx, vy);
    if (!PHYSICS_CHECK(v.IsValid())) return;
    // A static body can't move, so a non-zero velocity turns it kinematic first: (3, 0) gives 9 >
    // 0 and switches the type, while (0, 0) leaves it static. The lock matters only for this
    // switch, and nothing here turns the body back.
    if (b2Dot(v, v) > 0 && m_body->GetType() == b2_staticBody) {
        if (!Changeable()) return;
        m_body->SetType(b2_kinematicBody);
    }
    // The library stores nothing on a static body and wakes on a non-zero velocity itself.
    m_body->SetLinearVelocity(v);
    Wake();
}

// Unlike the linear setter this never changes the body's type, so a static body stays still.
void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (!m_body) return;
    const float w = degreesPerSecond * kPhysicsPi / 180.0f;
    if (!PHYSICS_CHECK(Finite(w))) return;
    m_body->SetAngularVelocity(w);
    Wake();
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    const b2Vec2 p(px, py), f(fx, fy);
    // Dynamic comes first so that a missing, static or kinematic body leaves quietly, before the
    // check on the numbers.
    if (!Dynamic() || !PHYSICS_CHECK(p.IsValid() && f.IsValid())) return;
    m_body->ApplyForce(f, p, true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    const b2Vec2 p(px, py), i(ix, iy);
    if (!Dynamic() || !PHYSICS_CHECK(p.IsValid() && i.IsValid())) return;
    m_body->ApplyLinearImpulse(i, p, true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    const b2Vec2 p(px, py), f(fx, fy);
    if (!Dynamic() || !PHYSICS_CHECK(p.IsValid() && f.IsValid())) return;
    // The force is only rotated, while the point is rotated and shifted. For a body at (10, 0)
    // turned 90 degrees, local force (1, 0) becomes (0, 1) and local point (1, 0) becomes (10, 1).
    m_body->ApplyForce(m_body->GetWorldVector(f), m_body->GetWorldPoint(p), true);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
    const b2Vec2 p(px, py), i(ix, iy);
    if (!Dynamic() || !PHYSICS_CHECK(p.IsValid() && i.IsValid())) return;
    m_body->ApplyLinearImpulse(m_body->GetWorldVector(i), m_body->GetWorldPoint(p), true);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!Dynamic() || !PHYSICS_CHECK(Finite(torque))) return;
    m_body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!Dynamic() || !PHYSICS_CHECK(Finite(impulse))) return;
    m_body->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
    if (!m_body) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    if (!PHYSICS_CHECK(Finite(mass) && data.center.IsValid() && Finite(inertia))) return;
    // The library moves a positive inertia to the centre of mass and asserts that some is left,
    // with a mass of 0 or less taken as 1.
    const float used_mass = mass > 0 ? mass : 1.0f;
    // The library uses the inertia only for a dynamic body that may rotate, so the test below is
    // skipped for others. With mass 2 and centre (3, 0), the shift takes 2 * 9 = 18: an inertia of
    // 18 is refused, 20 leaves 2.
    const bool derived = inertia > 0 && !m_body->IsFixedRotation() && Dynamic();
    if (derived && !PHYSICS_CHECK(inertia - used_mass * b2Dot(data.center, data.center) > 0)) return;
    if (!Changeable()) return;
    m_body->SetMassData(&data);
}

void CPhysicsObject::SetBullet(bool on) {
    if (m_body) m_body->SetBullet(on);
}

void CPhysicsObject::SetFixedRotation(bool on) {
    // A change of this flag makes the library recompute the mass from the fixtures, which discards
    // values set by SetMassProperties.
    if (m_body) m_body->SetFixedRotation(on);
}

void CPhysicsObject::SetActive(bool on) {
    if (Changeable()) m_body->SetEnabled(on);
}

// World coordinates are multiplied by k just before drawing.
void CPhysicsObject::DrawDebug(float inverseScale) const {
    if (!m_body) return;
    const float k = inverseScale;
    const b2Transform& xf = m_body->GetTransform();
    const b2Vec2 at = m_body->GetPosition();
    auto line = [k](const b2Vec2& a, const b2Vec2& b) { Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k); };
    for (const b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32 n = polygon->m_count;
            // The modulo closes the outline: with 4 vertices, the last edge runs from vertex 3 to
            // vertex 0.
            for (int32 i = 0; i < n; ++i)
                line(b2Mul(xf, polygon->m_vertices[i]), b2Mul(xf, polygon->m_vertices[(i + 1) % n]));
        } else if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            Draw_Ellipse(true, (at.x - r) * k, (at.y - r) * k, (at.x + r) * k, (at.y + r) * k);
        }
    }
    // The list holds the joints attached to this body, so a joint between two drawn bodies is
    // visited once from each.
    for (const b2JointEdge* edge = m_body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        switch (joint->GetType()) {
            case e_revoluteJoint: {
                const b2Vec2 a = joint->GetAnchorA();
                const float x = a.x * k, y = a.y * k;
                // The cross reaches 2 units each way after scaling, so its size does not depend on
                // k.
                Draw_Line(x - 2, y - 2, x + 2, y + 2);
                Draw_Line(x - 2, y + 2, x + 2, y - 2);
                break;
            }
            case e_prismaticJoint:
                line(joint->GetAnchorA(), at);
                break;
            case e_distanceJoint:
                line(joint->GetAnchorA(), joint->GetAnchorB());
                break;
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                // Each body draws its own rope to its ground anchor; the line between the two
                // ground anchors is drawn from either side.
                if (joint->GetBodyA() == m_body)
                    line(joint->GetAnchorA(), pulley->GetGroundAnchorA());
                else
                    line(joint->GetAnchorB(), pulley->GetGroundAnchorB());
                line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
                break;
            }
            default:
                break;
        }
    }
}
