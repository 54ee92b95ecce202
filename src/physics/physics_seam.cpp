#include "physics/physics_seam.h"

#include <algorithm>

void CPhysicsFixture::AddPolygonPoint(float x, float y) {
    shape = Shape::Polygon;
    points.push_back(x);
    points.push_back(y);
}

void CPhysicsFixture::SetCircle(float r, float x, float y) {
    shape = Shape::Circle;
    radius = r;
    offsetX = x;
    offsetY = y;
}

CPhysicsWorld::~CPhysicsWorld() {
    for (CPhysicsObject* body : m_bodies) delete body;
}

CPhysicsObject* CPhysicsWorld::CreateBody(const CPhysicsFixture& fixture, CInstance* instance) {
    auto* body = new CPhysicsObject;
    body->m_instance = instance;
    body->m_fixture = fixture;
    m_bodies.push_back(body);
    return body;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) {
    auto at = std::find(m_bodies.begin(), m_bodies.end(), body);
    if (at == m_bodies.end()) return;
    m_bodies.erase(at);
    delete body;
    ++m_destroyedCount;
}
