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

struct PhysicsContactRecord {
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture has been removed
    b2Fixture* fixtureB;
    b2Manifold manifolds[kContactMaxManifolds];
    PhysicsContactWorldData worldData[kContactMaxManifolds];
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
    const PhysicsContactRecord& At(int32_t index) const { return m_records[index]; }

private:
    // A record's fixture pair in pointer order and its hash, kept beside the records so that
    // indexing them never reads the records themselves.
    struct PairKey {
        const b2Fixture* lower;
        const b2Fixture* higher;
        uint64_t hash;
    };
    // The pair index: open addressing over the keys, each entry naming a record. Entries of an
    // older generation count as empty, so a reset costs nothing.
    struct IndexEntry {
        uint32_t generation;
        int32_t record;
        const b2Fixture* lower;
        const b2Fixture* higher;
    };
    static PairKey KeyOf(const b2Fixture* a, const b2Fixture* b);
    bool Grow();
    bool Resize(int32_t capacity);
    void Reset();
    // The record holding the key's pair, or -1; indexes the records appended since the last look.
    int32_t Find(const PairKey& key);
    IndexEntry* FindEntry(const PairKey& key);
    bool MayHold(uint64_t hash) const;
    void Mark(uint64_t hash);

    PhysicsContactRecord* m_records = nullptr;
    PairKey* m_keys = nullptr;  // one per record
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    IndexEntry* m_index = nullptr;
    uint32_t m_indexSize = 0;  // a power of two, at least twice the capacity
    uint32_t m_indexUsed = 0;
    uint32_t m_generation = 1;
    int32_t m_indexed = 0;  // records [0, m_indexed) are in the index
    // A bit per hash of the pairs pushed since the last reset: a clear bit means a new pair, which
    // is appended without a look into the index (the library reports most pairs once a sub-step,
    // so most of a frame's first reports are new).
    uint64_t* m_filter = nullptr;
    uint32_t m_filterBits = 0;  // a power of two, 32 per record of capacity
    int32_t m_hint = 0;         // the record after the one the last push went to
    bool m_dirty = false;       // anything pushed since the last reset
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
