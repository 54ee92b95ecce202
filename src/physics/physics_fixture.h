// Fixture definitions: what scripts and objects describe once (a shape, its points, the fixture's
// material and filter, the body it starts) and bind to any number of instances
// (CPhysicsWorld::BindFixture). They live in one global table under ids that are never reused, from
// their creation until they are deleted or the game ends. Main thread only.
#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_shape.h>

#include <cstdint>
#include <memory>

constexpr int32_t kPhysicsPolygonMaxPoints = 8;

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id) : m_id(id) {}
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Sizes and points in world units, centred on the body origin. Each replaces the shape; the
    // circle and the box drop the points, the edge keeps its two, the polygon and the chain start an
    // empty array for 8.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // True when the point was taken. A chain takes any number; a polygon up to 8 while it stays
    // convex and clockwise on screen (a refused point is dropped); the other shapes none.
    bool AddPoint(float x, float y);

    // The shape made from the points for a bind: a chain through them, a polygon of them. False,
    // with the message naming the object, for a polygon of fewer than 3 points; false after a
    // failed check for points the library would refuse.
    bool FinishShape(int32_t objectIndex);
    // The finished shape passes what the library asserts on (a radius, an edge's length, a
    // polygon's area); false after a failed check. Needs a shape.
    bool CheckShape() const;

    // The library kind of the shape (circle, edge, polygon, chain), or -1 without one.
    int32_t ShapeKind() const { return m_shape ? static_cast<int32_t>(m_shape->GetType()) : -1; }
    b2Shape* Shape() const { return m_shape.get(); }
    const b2Vec2* Points() const { return m_points.get(); }

    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    bool m_kinematic = false;
    bool m_loop = false;
    int32_t m_id;
    // The library fixture's material and filter. The category and mask words are 32 bits wide and
    // reach the library fixture through its user data.
    float m_friction = 0.2f;
    float m_restitution = 0;
    float m_density = 0;
    bool m_sensor = false;
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;
    int16_t m_groupIndex = 0;

private:
    void ReplaceShape(std::unique_ptr<b2Shape> shape);
    void StartPoints(int32_t capacity);
    void DropPoints();

    std::unique_ptr<b2Shape> m_shape;
    std::unique_ptr<b2Vec2[]> m_points;
};

// What the library's polygon set-up asserts on: 3 to 8 valid points that stay 3 after welding and
// span an area.
bool PolygonIsSound(const b2Vec2* points, int32_t count);

// A new definition with the defaults and the next id (the first of a run is 1).
CPhysicsFixture* PhysicsFixture_Create();
// Null for an id the table does not hold.
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
// Frees the definition; library fixtures made from it stay. False for an id not held.
bool PhysicsFixture_Delete(int32_t id);
// The end of the game: every definition goes, and the next run counts from 1 again.
void PhysicsFixture_FreeAll();
