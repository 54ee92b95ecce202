// The physics record of an instance: its library body in the world that made it, the fixtures
// bound to the body under small per-body ids, the pixel offset from the body origin to the
// instance and the body position before the latest step. The instance owns the record; deleting
// it destroys the body in its own world, never in another room's.
//
// The body operations take world units (pixels already times the scale), radians for the body's
// own angle and degrees where the scripts' variables give them. A value the library would assert
// on (non-finite numbers, impossible mass data) fails the physics check and changes nothing.
#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

#include "core/hash_map.h"

// Degrees and radians convert with the single-precision pi.
constexpr float kPhysicsPi = 3.1415927f;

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

    // 0 for an id not held.
    float GetFixtureFriction(int32_t id) const;
    float GetFixtureDensity(int32_t id) const;
    float GetFixtureRestitution(int32_t id) const;
    // Ids not held are ignored. A new density also recomputes the body's mass from its fixtures.
    void SetFixtureFriction(int32_t id, float value);
    void SetFixtureRestitution(int32_t id, float value);
    void SetFixtureDensity(int32_t id, float value);

    // Moves the body keeping its angle, and wakes it.
    void SetPosition(float x, float y);
    // Turns the body to degrees x pi / 180 radians (its own sign, not the instance's), and wakes it.
    void SetRotation(float degrees);
    // A static body given a non-zero velocity becomes kinematic first; the body is woken in every
    // case.
    void SetLinearVelocity(float vx, float vy);
    // Ignored by static bodies; wakes the body.
    void SetAngularVelocity(float degreesPerSecond);

    // Dynamic bodies only, each woken first; the others neither change nor wake. Points and
    // vectors are world ones, or the body's own for the local forms.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // The library's mass data: mass, local centre and rotational inertia about the body origin.
    void SetMassProperties(float mass, float centreX, float centreY, float inertia);

    void SetBullet(bool on);
    void SetFixedRotation(bool on);
    void SetActive(bool on);

    // The fixtures' outlines and the attached joints' marks in the current colour, every world
    // coordinate times the inverse scale.
    void DrawDebug(float inverseScale) const;

    CPhysicsWorld* m_world;
    b2Body* m_body;
    float m_offsetX = 0, m_offsetY = 0;  // pixels, before rotation
    b2Vec2 m_previousPosition;           // world units
    int32_t m_category = -1;
    int32_t m_nextFixtureId = 0;
    CHash<b2Fixture*, HashKeyInt> m_fixtures{16};

private:
    // A body whose world is not inside a step; the check reports otherwise.
    bool Changeable() const;
    bool Dynamic() const;
    void Wake();
};
