// The physics record of an instance: its library body in the world that made it, the fixtures
// bound to the body under small per-body ids, the pixel offset from the body origin to the
// instance and the body position before the latest step. The instance owns the record; deleting
// it destroys the body in its own world, never in another room's.
#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

#include "core/hash_map.h"

class CPhysicsWorld;
class b2Body;
class b2Fixture;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body);
    // Clears the body's fixtures from the world's contact records, then destroys the body.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // The next id; the fixture is mapped under it when it belongs to the body.
    int32_t AddFixture(b2Fixture* fixture);
    // Clears the fixture from the contact records and destroys it; false for an id not held.
    bool RemoveFixture(int32_t id);
    // The bound fixture; null for an id not held.
    b2Fixture* GetFixture(int32_t id) const;
    // Moves the body (world units) keeping its angle, and wakes it.
    void SetPosition(float x, float y);

    CPhysicsWorld* m_world;
    b2Body* m_body;
    float m_offsetX = 0, m_offsetY = 0;  // pixels, before rotation
    b2Vec2 m_previousPosition;           // world units
    int32_t m_category = -1;
    int32_t m_nextFixtureId = 0;
    CHash<b2Fixture*, HashKeyInt> m_fixtures{16};
};
