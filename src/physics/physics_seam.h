// What the instances need of physics: a room's world with its pixels-to-metres scale, fixtures
// built from an object's shape and properties, and the bodies the world makes for instances.
// Interim: a recording fake world (it keeps its frame rate, scale and gravity and the fixtures it
// was given, and simulates nothing)
// until the physics issue brings the worlds over the physics library.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// A fixture description: one shape and the body properties.
struct CPhysicsFixture {
    enum class Shape { None, Polygon, Circle };
    Shape shape = Shape::None;
    std::vector<float> points;  // polygon points as x, y pairs, in metres
    float radius = 0, offsetX = 0, offsetY = 0;
    float linearDamping = 0, angularDamping = 0, density = 0, restitution = 0, friction = 0;
    int32_t collisionGroup = 0;
    bool sensor = false, awake = true, kinematic = false;

    void AddPolygonPoint(float x, float y);
    void SetCircle(float r, float x, float y);
};

// The physics object of an instance: its body.
class CPhysicsObject {
public:
    CInstance* m_instance = nullptr;
    CPhysicsFixture m_fixture;
};

class CPhysicsWorld {
public:
    explicit CPhysicsWorld(float pixel_to_metre) : m_pixelToMetre(pixel_to_metre) {}
    // A room's world, stepped `frame_rate` times a second.
    CPhysicsWorld(int32_t frame_rate, float pixel_to_metre)
        : m_pixelToMetre(pixel_to_metre), m_frameRate(frame_rate) {}
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // A body for the instance with a copy of the fixture.
    CPhysicsObject* CreateBody(const CPhysicsFixture& fixture, CInstance* instance);
    void DestroyBody(CPhysicsObject* body);
    void SetGravity(float x, float y) {
        m_gravityX = x;
        m_gravityY = y;
    }

    float m_pixelToMetre;
    int32_t m_frameRate = 30;
    float m_gravityX = 0, m_gravityY = 0;
    std::vector<CPhysicsObject*> m_bodies;  // live bodies, in creation order
    int32_t m_destroyedCount = 0;
};
