/*
 * Gathers the contact reports of a step into one record per fixture pair and hands the records out
 * from the newest back. Push looks for the pair first at the hint and then through the hash chains
 * of Locate, which appends a record when none is found. m_records and m_pairs share one index:
 * reports go into the first, while the fixtures and the count stay in the second until ReadOut
 * copies them across for At or Pop. The listener feeds sensor and solid contacts into the world's
 * stack. The functions at the end keep 32-bit filter words in the fixtures' user data and decide
 * from them which pairs may collide.
 */
#include "physics/physics_contact_stack.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "core/console.h"
#include "core/memory_manager.h"
#include "physics/physics_world.h"

namespace {

// Storage grows by this fixed step, so capacities run 10, 20, 30 and so on.
constexpr int32_t kRecordBlock = 10;
// Passed as the alignment of each array. The layout asserts below speak of offsets within a
// record, and these match real cache lines only when the array itself starts on one.
constexpr size_t kLine = 64;

// With 8-byte pointers the header and its padding take 40 bytes and one report's world data 24, so
// the first ends at 64 exactly. A field added to the header has to come out of the padding.
static_assert(offsetof(PhysicsContactRecord, worldData) + sizeof(PhysicsContactWorldData) <= kLine &&
                  offsetof(PhysicsContactRecord, worldData[1]) == kLine,
              "the first report's world data shares the header's line, the next two the line after");
static_assert(offsetof(PhysicsContactRecord, manifolds) % kLine == 0 && sizeof(b2Manifold) == kLine,
              "a manifold fills one cache line");

// The order of the two fixtures does not matter. A record with a cleared (null) fixture matches no
// live pair.
bool IsPair(const b2Fixture* recordA, const b2Fixture* recordB, const b2Fixture* a, const b2Fixture* b) {
    return (recordA == a && recordB == b) || (recordA == b && recordB == a);
}

// Raw storage without constructors: an entry means something only once it has been written, which
// holds for indices below m_count.
template <typename T>
T* AllocArray(size_t count) {
    return static_cast<T*>(MemoryManager::AllocAligned(sizeof(T) * count, kLine, __FILE__, __LINE__, true));
}

}  // namespace

// The first block is made at once because Locate reads m_buckets without asking whether there are
// any. Ten records give 32 buckets.
PhysicsContactStack::PhysicsContactStack() {
    Grow();
}

PhysicsContactStack::~PhysicsContactStack() {
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_pairs);
    MemoryManager::Free(m_buckets);
}

uint64_t PhysicsContactStack::HashOf(const b2Fixture* a, const b2Fixture* b) {
    // Put in pointer order first, so that (a, b) and (b, a) land in the same bucket, as the
    // either-order match of IsPair needs.
    if (b < a) std::swap(a, b);
    uint64_t h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(b);
    // Buckets are chosen by the low bits alone, and those of aligned addresses hardly vary. The
    // shifts and multiplications spread the high bits down into them.
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}

bool PhysicsContactStack::Grow() {
    return Resize(m_capacity + kRecordBlock);
}

// Everything is allocated before anything is freed, so when an allocation returns null the old
// arrays, count and index remain in use.
bool PhysicsContactStack::Resize(int32_t capacity) {
    const size_t size = static_cast<size_t>(capacity);
    // Doubled until it is at least twice the capacity: 10 records need 20 and get 32, 20 need 40
    // and get 64, and 30 still fit in those 64. A power of two lets a mask replace the division.
    uint32_t bucketCount = 16;
    while (bucketCount < static_cast<uint32_t>(capacity) * 2u) bucketCount <<= 1;
    auto* records = AllocArray<PhysicsContactRecord>(size);
    auto* pairs = AllocArray<Pair>(size);
    // Without a larger bucket count the old index stays valid: the mask is the same and the links
    // are copied along with the pairs.
    auto* buckets = bucketCount > m_bucketCount ? AllocArray<int32_t>(bucketCount) : nullptr;
    if (!records || !pairs || (bucketCount > m_bucketCount && !buckets)) {
        for (void* p : {static_cast<void*>(records), static_cast<void*>(pairs), static_cast<void*>(buckets)})
            MemoryManager::Free(p);
        return false;
    }
    // On the first growth the sources are null, which memcpy must not be given even for zero
    // bytes.
    if (m_count > 0) {
        std::memcpy(records, m_records, sizeof(PhysicsContactRecord) * static_cast<size_t>(m_count));
        std::memcpy(pairs, m_pairs, sizeof(Pair) * static_cast<size_t>(m_count));
    }
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_pairs);
    m_records = records;
    m_pairs = pairs;
    m_capacity = capacity;
    if (buckets) {
        MemoryManager::Free(m_buckets);
        m_buckets = buckets;
        m_bucketCount = bucketCount;
        // Four bytes of 0xFF read as -1, the end of a chain.
        std::memset(m_buckets, 0xFF, sizeof(int32_t) * bucketCount);
        // A new mask moves pairs to other buckets, so all are linked again. Going from oldest to
        // newest leaves the newest at the head, which Unlink relies on.
        for (int32_t i = 0; i < m_count; ++i) {
            int32_t& head = m_buckets[m_pairs[i].hash & (bucketCount - 1)];
            m_pairs[i].next = head;
            head = i;
        }
    }
    return true;
}

int32_t PhysicsContactStack::Locate(b2Fixture* a, b2Fixture* b) {
    const uint64_t hash = HashOf(a, b);
    // A record whose fixture was cleared holds the pair no longer, and is not found.
    for (int32_t at = m_buckets[hash & (m_bucketCount - 1)]; at >= 0; at = m_pairs[at].next) {
        const Pair& pair = m_pairs[at];
        // The full hash weeds out nearly all strangers in the bucket; the pointers decide.
        if (pair.hash == hash && IsPair(pair.fixtureA, pair.fixtureB, a, b)) return at;
    }
    if (m_count == m_capacity && !Grow()) return -1;
    // Looked up only now, since Grow may have replaced the buckets and their count.
    int32_t& head = m_buckets[hash & (m_bucketCount - 1)];
    m_pairs[m_count] = {a, b, hash, 0, head};
    head = m_count;
    return m_count++;
}

// Works only for the newest record, which is the head of its bucket, so the head just moves on to
// the next link. The stored hash finds the bucket even after a fixture was cleared.
void PhysicsContactStack::Unlink(int32_t index) {
    const Pair& pair = m_pairs[index];
    m_buckets[pair.hash & (m_bucketCount - 1)] = pair.next;
}

bool PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // The library reports the pairs of a frame in the same order in every sub-step: the record
    // after the last one pushed to is usually the one, and is checked without a look into the index.
    int32_t at = m_hint;
    // After pairs P, Q, R the hint is 3, past the end, so the next sub-step's P goes through
    // Locate. That sets the hint to 1, and Q and R are then matched directly.
    if (at >= m_count || !IsPair(m_pairs[at].fixtureA, m_pairs[at].fixtureB, a, b)) {
        at = Locate(a, b);
        if (at < 0) return false;
    }
    m_hint = at + 1;
    Pair& pair = m_pairs[at];
    if (pair.manifoldCount >= kContactMaxManifolds) {
        DebugConsole().Output("WARNING: Too many manifolds in collision\n");
        return false;
    }
    const int32_t slot = pair.manifoldCount++;
    PhysicsContactRecord& record = m_records[at];
    // Copied, because the library overwrites a contact's manifold when it next updates the
    // contact.
    record.manifolds[slot] = *contact->GetManifold();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // Both point slots are copied whatever the manifold holds, so a reader must go by its
    // pointCount: a single-point manifold fills only the first slot and a sensor's none.
    record.worldData[slot] = {world.normal.x,    world.normal.y,    world.points[0].x,
                              world.points[0].y, world.points[1].x, world.points[1].y};
    return true;
}

// Until this runs, the header in the record is out of date. It is const because it changes only
// what m_records points to.
PhysicsContactRecord& PhysicsContactStack::ReadOut(int32_t index) const {
    PhysicsContactRecord& record = m_records[index];
    const Pair& pair = m_pairs[index];
    record.manifoldCount = pair.manifoldCount;
    record.fixtureA = pair.fixtureA;
    record.fixtureB = pair.fixtureB;
    return record;
}

const PhysicsContactRecord& PhysicsContactStack::At(int32_t index) const {
    return ReadOut(index);
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    if (m_count <= 0) return nullptr;
    // Taking a record off leaves its storage untouched, so the old top can still be read out
    // below.
    Unlink(--m_count);
    return &ReadOut(m_count);
}

// Only records still on the stack are reached. The pair's hash is kept for Unlink, and a later
// fixture at the same address gets a record of its own.
void PhysicsContactStack::ClearFixture(const b2Fixture* fixture) {
    if (!fixture) return;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_pairs[i].fixtureA == fixture) m_pairs[i].fixtureA = nullptr;
        if (m_pairs[i].fixtureB == fixture) m_pairs[i].fixtureB = nullptr;
    }
}

// With 32 buckets, 3 records (24 < 32) are unlinked singly and 4 or more refill the whole index.
void PhysicsContactStack::Clear() {
    // A few records are unlinked one by one; many make refilling every bucket the cheaper way.
    if (static_cast<uint32_t>(m_count) * 8u < m_bucketCount) {
        while (m_count > 0) Unlink(--m_count);
    } else {
        std::memset(m_buckets, 0xFF, sizeof(int32_t) * m_bucketCount);
        m_count = 0;
    }
    m_hint = 0;
}

// The library is mid-step here: nothing may raise through it, so a report that cannot be stored
// (the memory manager's failure raises a script error) is dropped.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
    // Solid pairs are left to PostSolve. Sensors are not solved, so their beginning is the one
    // report they give.
    if (!contact->GetFixtureA()->IsSensor() && !contact->GetFixtureB()->IsSensor()) return;
    try {
        m_world->m_contacts.Push(contact);
    } catch (...) {
    }
}

void CRunnerContactListener::EndContact(b2Contact*) {}

void CRunnerContactListener::PreSolve(b2Contact*, const b2Manifold*) {}

// Called for each solved step, so a pair that keeps touching over several sub-steps gathers one
// manifold from each.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    try {
        m_world->m_contacts.Push(contact);
    } catch (...) {
    }
}

uint32_t Physics_FixtureCategory(const b2Fixture* fixture) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t Physics_FixtureMask(const b2Fixture* fixture) {
    // Widened to 64 bits first, as shifting a narrower value by 32 would be undefined.
    return static_cast<uint32_t>(
        static_cast<uint64_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) >> 32);
}

void Physics_SetFixtureFilterWords(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    static_assert(sizeof(uintptr_t) >= 8, "the fixture's user data holds both filter words");
    // Category 1 with mask 0xFFFF is stored as 0x0000FFFF00000001. This takes up the whole user
    // data, so nothing else can be kept there.
    fixture->GetUserData().pointer = static_cast<uintptr_t>((static_cast<uint64_t>(mask) << 32) | category);
}

bool Physics_ShouldCollide(const b2Fixture* a, const b2Fixture* b) {
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    // Both sides must agree. With A of category 1 and mask 2, and B of category 2 and mask 4, A
    // accepts B but B refuses A, so they pass through each other.
    return (Physics_FixtureMask(a) & Physics_FixtureCategory(b)) != 0 &&
           (Physics_FixtureMask(b) & Physics_FixtureCategory(a)) != 0;
}
