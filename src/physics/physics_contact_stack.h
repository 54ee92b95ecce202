// The contacts a world step collects: each touching fixture pair becomes one record holding up to
// 8 manifolds (one per report, in arrival order) with their world-space normal and points. The
// world pops the records after the step to raise Collision events; the record being handled is
// the world's current contact, which the contact queries read.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>

class CPhysicsWorld;
class b2Contact;
class b2Fixture;

constexpr int32_t kContactMaxManifolds = 8;

// The world-space normal and both point slots of one manifold, in world units.
struct PhysicsContactWorldData {
    float normalX, normalY;
    float point0X, point0Y;
    float point1X, point1Y;
};

// A report writes a cache line of world data and one of manifold: the header shares its line with
// the first report's world data and is written only when Pop or At hands the record out, and the
// manifolds are line-aligned.
struct PhysicsContactRecord {
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture has been removed
    b2Fixture* fixtureB;
    uint8_t padding[16];
    PhysicsContactWorldData worldData[kContactMaxManifolds];
    alignas(64) b2Manifold manifolds[kContactMaxManifolds];
};

class PhysicsContactStack {
public:
    PhysicsContactStack();
    ~PhysicsContactStack();
    PhysicsContactStack(const PhysicsContactStack&) = delete;
    PhysicsContactStack& operator=(const PhysicsContactStack&) = delete;

    // Merges the contact into the record of its fixture pair (either order), or appends a new
    // record; the ninth report of a pair is dropped with a warning. False when it was dropped.
    bool Push(b2Contact* contact);
    // The last record, taken off the stack; readable until the next push. Null when empty.
    PhysicsContactRecord* Pop();
    // Nulls the fixture in every record (before the fixture is destroyed).
    void ClearFixture(const b2Fixture* fixture);
    // Empties the stack, keeping its storage.
    void Clear();

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    // The record at the index, its header brought up to date.
    const PhysicsContactRecord& At(int32_t index) const;

private:
    // What a push reads and changes of a record, kept apart from the records so that a report
    // writes no more of its record than the manifold and world data it adds. The record's own
    // fixtures and count are written from here when it is read out.
    struct Pair {
        b2Fixture* fixtureA;
        b2Fixture* fixtureB;
        uint64_t hash;  // of the pair in pointer order
        int32_t manifoldCount;
        int32_t next;  // the record before it in its bucket, or -1
    };
    static uint64_t HashOf(const b2Fixture* a, const b2Fixture* b);
    bool Grow();
    bool Resize(int32_t capacity);
    // The record of a pair not at the hint: found, or appended with no manifold yet; -1 when the
    // array cannot grow.
    int32_t Locate(b2Fixture* a, b2Fixture* b);
    void Unlink(int32_t index);
    PhysicsContactRecord& ReadOut(int32_t index) const;

    PhysicsContactRecord* m_records = nullptr;
    Pair* m_pairs = nullptr;  // one per record
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    // The pair index: per hash bucket the last record appended to it, chained through the pairs
    // from newer to older, so the top record is always the first of its bucket.
    int32_t* m_buckets = nullptr;
    uint32_t m_bucketCount = 0;  // a power of two, at least twice the capacity
    int32_t m_hint = 0;          // the record after the one the last push went to
};

// Records sensor contacts when they begin and solid ones after every solver pass they touch in.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    CPhysicsWorld* m_world;
};

// The library's filter words are 16-bit; the category and mask words of ours are 32-bit and live
// in each fixture's user data (category in the low half, mask in the high half).
uint32_t Physics_FixtureCategory(const b2Fixture* fixture);
uint32_t Physics_FixtureMask(const b2Fixture* fixture);
void Physics_SetFixtureFilterWords(b2Fixture* fixture, uint32_t category, uint32_t mask);
// The library's rule on our words: a shared non-zero group collides when positive and never when
// negative; otherwise each mask must hold the other's category.
bool Physics_ShouldCollide(const b2Fixture* a, const b2Fixture* b);

class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return Physics_ShouldCollide(a, b); }
};
