/*
 * Holds the fixture definitions and prepares their shapes for binding. A setter picks the shape
 * and AddPoint gathers points for polygons and chains; FinishShape then builds the library shape
 * from those points, and CheckShape tests the result. Points are checked before they reach the
 * library, whose own set-up asserts on bad ones. Definitions are owned by one global table that is
 * made with the first of them and freed by PhysicsFixture_FreeAll.
 */
#include "physics/physics_fixture.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/hash_map.h"
#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "run/object.h"

namespace {

using FixtureTable = CHash<CPhysicsFixture*, HashKeyInt>;

// Returns a reference to the pointer so that callers can create the table and null it again. It is
// null before the first definition and after PhysicsFixture_FreeAll.
FixtureTable*& Table() {
    static FixtureTable* table = nullptr;
    return table;
}

int32_t& LastId() {
    static int32_t last = 0;
    return last;
}

}  // namespace

// What the library's polygon set-up asserts on: 3 to 8 points that stay 3 after welding and span
// an area. Its convexity test lets collinear and repeated points through.
bool PolygonIsSound(const b2Vec2* points, int32_t count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    std::vector<b2Vec2> welded;
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2& p = points[i];
        if (!p.IsValid()) return false;
        const bool near = std::any_of(welded.begin(), welded.end(), [&](const b2Vec2& q) {
            // Points closer than half the slop count as one; with a slop of 0.005 that is 0.0025.
            // Squares are compared to save the root.
            return b2DistanceSquared(p, q) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        });
        if (!near) welded.push_back(p);
    }
    // Four points of which two coincide still pass as a triangle; three points of which two
    // coincide do not.
    if (welded.size() < 3) return false;
    // Twice the area of the hull, through the largest triangle: collinear points give none.
    float largest = 0;
    // At most 8 points means at most 56 triangles. The absolute value makes the order of the
    // points irrelevant.
    for (size_t i = 0; i < welded.size(); ++i)
        for (size_t j = i + 1; j < welded.size(); ++j)
            for (size_t k = j + 1; k < welded.size(); ++k)
                largest = std::max(largest, std::fabs(b2Cross(welded[j] - welded[i], welded[k] - welded[i])));
    return largest > 4.0f * b2_epsilon;
}

namespace {

// The library welds nothing in a chain: each link must be longer than its slop, the closing one of
// a loop too.
bool ChainIsSound(const b2Vec2* points, int32_t count, bool loop) {
    if (count < (loop ? 3 : 2)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!points[i].IsValid()) return false;
    // Four points make 4 links in a loop, the last one from point 3 back to point 0, but only 3 in
    // an open chain.
    const int32_t links = loop ? count : count - 1;
    for (int32_t i = 0; i < links; ++i)
        if (!(b2DistanceSquared(points[i], points[(i + 1) % count]) > b2_linearSlop * b2_linearSlop))
            return false;
    return true;
}

// A finished polygon the library can take: 3 or more valid vertices spanning an area, each normal
// pointing out of its edge (a box of negative extents has them pointing in).
bool PolygonShapeIsSound(const b2PolygonShape& polygon) {
    const int32_t n = polygon.m_count;
    if (n < 3) return false;
    float area = 0;
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2& a = polygon.m_vertices[i];
        const b2Vec2& b = polygon.m_vertices[(i + 1) % n];
        if (!a.IsValid() || !polygon.m_normals[i].IsValid()) return false;
        // The cross product turns the edge a quarter turn to the outside of an anticlockwise
        // polygon. The bottom edge (2, 0) of a box gives (0, -2), which agrees with its normal (0,
        // -1). With a negative half width that edge is (-2, 0) and gives (0, 2), so the box is
        // refused.
        if (!(b2Dot(b2Cross(b - a, 1.0f), polygon.m_normals[i]) > 0)) return false;
        // Adds up to twice the signed area, which is positive for anticlockwise vertices.
        area += b2Cross(a, b);
    }
    return area > 2.0f * b2_epsilon;
}

}  // namespace

// Frees the old shape, so a pointer obtained earlier from Shape() is no longer valid.
void CPhysicsFixture::ReplaceShape(std::unique_ptr<b2Shape> shape) {
    m_shape.reset();
    m_shape = std::move(shape);
}

void CPhysicsFixture::StartPoints(int32_t capacity) {
    m_points = std::make_unique<b2Vec2[]>(static_cast<size_t>(capacity));
    m_pointCount = 0;
    m_pointCapacity = capacity;
}

// Null points are the sign of a shape that needs no building: FinishShape leaves it alone and
// AddPoint refuses it.
void CPhysicsFixture::DropPoints() {
    m_points.reset();
    m_pointCount = 0;
    m_pointCapacity = 0;
}

// The radius is stored unchecked; CheckShape refuses one that is not finite and positive.
void CPhysicsFixture::SetCircleShape(float radius) {
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    ReplaceShape(std::move(circle));
    DropPoints();
}

// A box has the same library type as a scripted polygon. Only the missing points tell them apart
// and keep FinishShape from rebuilding the box.
void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    ReplaceShape(std::move(box));
    DropPoints();
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    ReplaceShape(std::move(edge));
    // The edge is complete already; its two points are kept so that Points() can return them.
    StartPoints(2);
    m_points[0].Set(x1, y1);
    m_points[1].Set(x2, y2);
    m_pointCount = 2;
}

// The shape has no vertices until FinishShape sets them from the points.
void CPhysicsFixture::SetPolygonShape() {
    ReplaceShape(std::make_unique<b2PolygonShape>());
    StartPoints(kPhysicsPolygonMaxPoints);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    m_loop = loop;
    ReplaceShape(std::make_unique<b2ChainShape>());
    StartPoints(kPhysicsPolygonMaxPoints);
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (!m_shape) {
        Runtime_Error("physics_fixture_add_point called without shape having been set");
        return false;
    }
    const b2Shape::Type type = m_shape->GetType();
    if (type == b2Shape::e_chain && m_points) {
        if (m_pointCount >= m_pointCapacity) {
            // Grows by half, 8 to 12 to 18. The second term guarantees room for one more when the
            // count is too small for half of it to matter.
            const int32_t capacity = std::max(m_pointCount * 3 / 2, m_pointCount + 1);
            auto grown = std::make_unique<b2Vec2[]>(static_cast<size_t>(capacity));
            std::copy(m_points.get(), m_points.get() + m_pointCount, grown.get());
            m_points = std::move(grown);
            m_pointCapacity = capacity;
        }
        m_points[m_pointCount++].Set(x, y);
        return true;
    }
    if (type != b2Shape::e_polygon || !m_points || m_pointCount >= kPhysicsPolygonMaxPoints) return false;
    m_points[m_pointCount++].Set(x, y);
    const int32_t n = m_pointCount;
    if (n < 3) return true;
    // Each edge is tested against the vertices not on it, again for each point from the third on,
    // so a bad point is noticed when it is added.
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 e = m_points[(i + 1) % n] - m_points[i];
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2 d = m_points[j] - m_points[i];
            // The sign tells on which side of the edge the vertex lies. (0,0), (1,0), (1,1) gives
            // 1 and is kept; (0,0), (1,1), (1,0) gives -1 and is refused. The small tolerance
            // admits collinear points, and the negation refuses NaN.
            if (!(e.x * d.y - e.y * d.x > -0.00001f)) {
                // A kept point would make every later bind build the concave polygon.
                --m_pointCount;
                Runtime_Error("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              m_id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::FinishShape(int32_t objectIndex) {
    // Circles and boxes are complete as they stand. The result is also true without any shape, so
    // it does not prove that CheckShape may be called.
    if (!m_shape || !m_points) return true;
    if (m_shape->GetType() == b2Shape::e_chain) {
        if (!PHYSICS_CHECK(ChainIsSound(m_points.get(), m_pointCount, m_loop))) return false;
        auto* chain = static_cast<b2ChainShape*>(m_shape.get());
        // The library builds a chain only once.
        chain->Clear();
        if (m_loop) {
            chain->CreateLoop(m_points.get(), m_pointCount);
        } else {
            // For (0,0), (1,0), (1,1) the ghosts are (-1,0) and (1,2). ChainIsSound has made sure
            // of the two points this needs.
            const b2Vec2* p = m_points.get();
            const int32_t n = m_pointCount;
            // Open ends: the ghost vertices carry the end links straight on.
            chain->CreateChain(p, n, p[0] + (p[0] - p[1]), p[n - 1] + (p[n - 1] - p[n - 2]));
        }
        return true;
    }
    if (m_shape->GetType() == b2Shape::e_polygon) {
        // Tested apart from the soundness check so that the message can name the object.
        if (m_pointCount < 3) {
            Runtime_Error("Too few vertices in polygon shape fixture for %s", Object_Name(objectIndex));
            return false;
        }
        if (!PHYSICS_CHECK(PolygonIsSound(m_points.get(), m_pointCount))) return false;
        // The library computes a hull, so its vertices may be fewer than the points or ordered
        // differently. The points themselves stay as they were, ready for the next build.
        static_cast<b2PolygonShape*>(m_shape.get())->Set(m_points.get(), m_pointCount);
    }
    return true;
}

bool CPhysicsFixture::CheckShape() const {
    switch (m_shape->GetType()) {
        case b2Shape::e_circle: {
            const auto* circle = static_cast<const b2CircleShape*>(m_shape.get());
            // Both tests are needed: infinity is greater than zero, and a finite radius may be
            // negative.
            return PHYSICS_CHECK(std::isfinite(circle->m_radius) && circle->m_radius > 0 &&
                                 circle->m_p.IsValid());
        }
        case b2Shape::e_edge: {
            const auto* edge = static_cast<const b2EdgeShape*>(m_shape.get());
            return PHYSICS_CHECK(edge->m_vertex1.IsValid() && edge->m_vertex2.IsValid() &&
                                 b2DistanceSquared(edge->m_vertex1, edge->m_vertex2) >
                                     b2_epsilon * b2_epsilon);
        }
        case b2Shape::e_polygon:
            // For a box this is the first look at its extents.
            return PHYSICS_CHECK(PolygonShapeIsSound(*static_cast<const b2PolygonShape*>(m_shape.get())));
        case b2Shape::e_chain:
            return PHYSICS_CHECK(static_cast<const b2ChainShape*>(m_shape.get())->m_count >= 2);
        default:
            return false;
    }
}

CPhysicsFixture* PhysicsFixture_Create() {
    if (!Table()) Table() = new FixtureTable(1024);
    // The counter is raised before use, so 0 is not the id of any definition.
    auto* fixture = new CPhysicsFixture(++LastId());
    Table()->Insert(fixture->m_id, fixture);
    return fixture;
}

// The table keeps ownership; the pointer is good until the definition is deleted or all are freed.
CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
    if (!Table()) return nullptr;
    const auto* slot = Table()->Find(id);
    return slot ? slot->value : nullptr;
}

bool PhysicsFixture_Delete(int32_t id) {
    CPhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (!fixture) return false;
    // Taken out of the table before it is freed, so no look-up can return a dead pointer.
    Table()->Remove(id);
    delete fixture;
    return true;
}

void PhysicsFixture_FreeAll() {
    if (FixtureTable* table = Table()) {
        // Walks the raw slots, where a hash of 0 marks an empty one.
        for (uint32_t i = 0; i < table->Capacity(); ++i)
            if (table->SlotAt(i).hash != 0) delete table->SlotAt(i).value;
        delete table;
        Table() = nullptr;
    }
    // Ids from before now may name new definitions, so none may be kept past this call.
    LastId() = 0;
}
