#include "physics/physics_object.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "physics/physics_assert.h"
#include "physics/physics_world.h"

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body)
    : m_world(world), m_body(body), m_previousPosition(body ? body->GetPosition() : b2Vec2(0, 0)) {}

CPhysicsObject::~CPhysicsObject() {
    if (m_world && m_body) m_world->DestroyBody(this);
    m_body = nullptr;
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    const int32_t id = m_nextFixtureId++;
    if (m_body && fixture && fixture->GetBody() == m_body) m_fixtures.Insert(id, fixture);
    return id;
}

b2Fixture* CPhysicsObject::GetFixture(int32_t id) const {
    const auto* slot = m_fixtures.Find(id);
    return slot ? slot->value : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    b2Fixture* fixture = GetFixture(id);
    if (!fixture || !m_body) return false;
    if (!PHYSICS_CHECK(!m_body->GetWorld()->IsLocked())) return false;
    if (m_world) m_world->m_contacts.ClearFixture(fixture);
    m_fixtures.Remove(id);
    m_body->DestroyFixture(fixture);
    return true;
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!m_body) return;
    const b2Vec2 position(x, y);
    if (!PHYSICS_CHECK(position.IsValid()) || !PHYSICS_CHECK(!m_body->GetWorld()->IsLocked())) return;
    m_body->SetTransform(position, m_body->GetAngle());
    m_body->SetAwake(true);
}
