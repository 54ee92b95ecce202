#include "physics/physics_contact_stack.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cstring>
#include <utility>

#include "core/console.h"
#include "core/memory_manager.h"
#include "physics/physics_world.h"

namespace {

constexpr int32_t kRecordBlock = 10;

bool SamePair(const PhysicsContactRecord& record, const b2Fixture* a, const b2Fixture* b) {
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

void FillWorldData(b2Contact* contact, PhysicsContactWorldData* out) {
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    *out = {world.normal.x,    world.normal.y,    world.points[0].x,
            world.points[0].y, world.points[1].x, world.points[1].y};
}

template <typename T>
T* AllocArray(size_t count) {
    return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * count, __FILE__, __LINE__, true));
}

}  // namespace

PhysicsContactStack::PhysicsContactStack() {
    Grow();
}

PhysicsContactStack::~PhysicsContactStack() {
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_keys);
    MemoryManager::Free(m_index);
    MemoryManager::Free(m_filter);
}

PhysicsContactStack::PairKey PhysicsContactStack::KeyOf(const b2Fixture* a, const b2Fixture* b) {
    if (b < a) std::swap(a, b);
    uint64_t h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(b);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return {a, b, h};
}

bool PhysicsContactStack::Grow() {
    return Resize(m_capacity + kRecordBlock);
}

bool PhysicsContactStack::Resize(int32_t capacity) {
    const size_t size = static_cast<size_t>(capacity);
    uint32_t indexSize = 16;
    while (indexSize < static_cast<uint32_t>(capacity) * 2u) indexSize <<= 1;
    uint32_t filterBits = 64;
    while (filterBits < static_cast<uint32_t>(capacity) * 32u) filterBits <<= 1;
    auto* records = AllocArray<PhysicsContactRecord>(size);
    auto* keys = AllocArray<PairKey>(size);
    auto* index = indexSize > m_indexSize ? AllocArray<IndexEntry>(indexSize) : nullptr;
    auto* filter = filterBits > m_filterBits ? AllocArray<uint64_t>(filterBits / 64) : nullptr;
    if (!records || !keys || (indexSize > m_indexSize && !index) || (filterBits > m_filterBits && !filter)) {
        for (void* p : {static_cast<void*>(records), static_cast<void*>(keys), static_cast<void*>(index),
                        static_cast<void*>(filter)})
            MemoryManager::Free(p);
        return false;
    }
    if (m_count > 0) {
        std::memcpy(records, m_records, sizeof(PhysicsContactRecord) * static_cast<size_t>(m_count));
        std::memcpy(keys, m_keys, sizeof(PairKey) * static_cast<size_t>(m_count));
    }
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_keys);
    m_records = records;
    m_keys = keys;
    m_capacity = capacity;
    if (index) {
        MemoryManager::Free(m_index);
        m_index = index;
        m_indexSize = indexSize;
        m_indexUsed = 0;
        m_generation = 1;
        m_indexed = 0;
    }
    if (filter) {
        MemoryManager::Free(m_filter);
        m_filter = filter;
        m_filterBits = filterBits;
        for (int32_t i = 0; i < m_count; ++i) Mark(m_keys[i].hash);
    }
    return true;
}

bool PhysicsContactStack::MayHold(uint64_t hash) const {
    const uint32_t bit = static_cast<uint32_t>(hash >> 32) & (m_filterBits - 1);
    return (m_filter[bit / 64] >> (bit % 64)) & 1u;
}

void PhysicsContactStack::Mark(uint64_t hash) {
    const uint32_t bit = static_cast<uint32_t>(hash >> 32) & (m_filterBits - 1);
    m_filter[bit / 64] |= uint64_t{1} << (bit % 64);
}

void PhysicsContactStack::Reset() {
    m_dirty = false;
    m_hint = 0;
    m_indexed = 0;
    m_indexUsed = 0;
    std::memset(m_filter, 0, m_filterBits / 8);
    if (++m_generation == 0) {
        // Once in four billion resets the stamps wrap: start the entries afresh.
        std::memset(m_index, 0, sizeof(IndexEntry) * m_indexSize);
        m_generation = 1;
    }
}

PhysicsContactStack::IndexEntry* PhysicsContactStack::FindEntry(const PairKey& key) {
    const uint32_t mask = m_indexSize - 1;
    for (uint32_t at = static_cast<uint32_t>(key.hash) & mask;; at = (at + 1) & mask) {
        IndexEntry& entry = m_index[at];
        if (entry.generation != m_generation || (entry.lower == key.lower && entry.higher == key.higher))
            return &entry;
    }
}

int32_t PhysicsContactStack::Find(const PairKey& key) {
    // Entries of popped records linger until the stack empties; keep the table at most half full.
    if (m_indexUsed + static_cast<uint32_t>(m_count - m_indexed) > m_indexSize / 2) {
        m_indexUsed = 0;
        m_indexed = 0;
        if (++m_generation == 0) {
            std::memset(m_index, 0, sizeof(IndexEntry) * m_indexSize);
            m_generation = 1;
        }
    }
    // The records appended since the last look go in together: their probes do not wait on one
    // another the way one probe per push would.
    for (; m_indexed < m_count; ++m_indexed) {
        const PairKey& k = m_keys[m_indexed];
        IndexEntry* entry = FindEntry(k);
        if (entry->generation != m_generation) ++m_indexUsed;
        *entry = {m_generation, m_indexed, k.lower, k.higher};
    }
    const IndexEntry* entry = FindEntry(key);
    if (entry->generation != m_generation || entry->record >= m_count) return -1;
    return entry->record;
}

bool PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if (m_count == 0 && m_dirty) Reset();
    // The library reports contacts in the same order in every sub-step: the record after the last
    // one merged into is usually the one, and is read without a look into the index.
    int32_t found = -1;
    PairKey key{};
    if (m_hint < m_count && SamePair(m_records[m_hint], a, b)) {
        found = m_hint;
    } else {
        key = KeyOf(a, b);
        if (MayHold(key.hash)) {
            found = Find(key);
            // A record whose fixture was cleared holds the pair no longer.
            if (found >= 0 && !SamePair(m_records[found], a, b)) found = -1;
        }
    }
    if (found >= 0) {
        m_hint = found + 1;
        PhysicsContactRecord& record = m_records[found];
        if (record.manifoldCount >= kContactMaxManifolds) {
            DebugConsole().Output("WARNING: Too many manifolds in collision\n");
            return false;
        }
        record.manifolds[record.manifoldCount] = *contact->GetManifold();
        FillWorldData(contact, &record.worldData[record.manifoldCount]);
        ++record.manifoldCount;
        return true;
    }
    if (m_count == m_capacity && !Grow()) return false;
    PhysicsContactRecord& record = m_records[m_count];
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    record.manifolds[0] = *contact->GetManifold();
    FillWorldData(contact, &record.worldData[0]);
    m_keys[m_count] = key;
    Mark(key.hash);
    m_dirty = true;
    m_hint = ++m_count;
    return true;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    if (m_count <= 0) return nullptr;
    --m_count;
    // Records pushed after a pop land where popped ones were: index them afresh.
    if (m_indexed > m_count) m_indexed = m_count;
    return &m_records[m_count];
}

void PhysicsContactStack::ClearFixture(const b2Fixture* fixture) {
    if (!fixture) return;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_records[i].fixtureA == fixture) m_records[i].fixtureA = nullptr;
        if (m_records[i].fixtureB == fixture) m_records[i].fixtureB = nullptr;
    }
}

void PhysicsContactStack::Clear() {
    m_count = 0;
    if (m_dirty) Reset();
}

// The library is mid-step here: nothing may raise through it, so a report that cannot be stored
// (the memory manager's failure raises a script error) is dropped.
void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (!contact->GetFixtureA()->IsSensor() && !contact->GetFixtureB()->IsSensor()) return;
    try {
        m_world->m_contacts.Push(contact);
    } catch (...) {
    }
}

void CRunnerContactListener::EndContact(b2Contact*) {}

void CRunnerContactListener::PreSolve(b2Contact*, const b2Manifold*) {}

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
    return static_cast<uint32_t>(
        static_cast<uint64_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) >> 32);
}

void Physics_SetFixtureFilterWords(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    static_assert(sizeof(uintptr_t) >= 8, "the fixture's user data holds both filter words");
    fixture->GetUserData().pointer = static_cast<uintptr_t>((static_cast<uint64_t>(mask) << 32) | category);
}

bool Physics_ShouldCollide(const b2Fixture* a, const b2Fixture* b) {
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    return (Physics_FixtureMask(a) & Physics_FixtureCategory(b)) != 0 &&
           (Physics_FixtureMask(b) & Physics_FixtureCategory(a)) != 0;
}
