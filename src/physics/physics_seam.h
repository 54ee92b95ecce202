// The fixture description an instance's body is built from: one shape and the body properties.
// Interim, until fixture definitions and their binding replace it (CPhysicsWorld::CreateBody turns
// it into a body with one fixture).
#pragma once

#include <cstdint>
#include <vector>

struct CPhysicsFixture {
    enum class Shape { None, Polygon, Circle };
    Shape shape = Shape::None;
    std::vector<float> points;  // polygon points as x, y pairs, in world units
    float radius = 0;
    float offsetX = 0, offsetY = 0;  // pixels from the body origin to the instance (circles)
    float linearDamping = 0, angularDamping = 0, density = 0, restitution = 0, friction = 0;
    int32_t collisionGroup = 0;
    bool sensor = false, awake = true, kinematic = false;

    void AddPolygonPoint(float x, float y);
    void SetCircle(float r, float x, float y);
};
