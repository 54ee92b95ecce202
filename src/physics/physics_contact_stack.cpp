#include "physics/physics_contact_stack.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "physics/physics_world.h"

namespace {

constexpr int32_t kRecordBlock = 10;

uint32_t PairHash(const b2Fixture* lower, const b2Fixture* higher) {
    const auto a = reinterpret_cast<uintptr_t>(lower);
    const auto b = reinterpret_cast<uintptr_t>(higher);
    uint64_t h =
        (static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(b) + (a << 6) + (a >> 2));
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(h >> 32);
}

bool SamePair(const PhysicsContactRecord& record, const b2Fixture* a, const b2Fixture* b) {
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

void FillWorldData(b2Contact* contact, PhysicsContactWorldData* out) {
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    *out = {world.normal.x,    world.normal.y,    world.points[0].x,
            world.points[0].y, world.points[1].x, world.points[1].y};
}

}  // namespace

PhysicsContactStack::PhysicsContactStack() {
    Grow();
}

PhysicsContactStack::~PhysicsContactStack() {
    MemoryManager::Free(m_records);
    MemoryManager::Free(m_index);
}

bool PhysicsContactStack::Grow() {
    const int32_t capacity = m_capacity + kRecordBlock;
    auto* records = static_cast<PhysicsContactRecord*>(MemoryManager::Alloc(
        sizeof(PhysicsContactRecord) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    if (!records) return false;
    if (m_count > 0)
        std::memcpy(records, m_records, sizeof(PhysicsContactRecord) * static_cast<size_t>(m_count));
    MemoryManager::Free(m_records);
    m_records = records;
    m_capacity = capacity;
    return EnsureIndex();
}

bool PhysicsContactStack::EnsureIndex() {
    uint32_t size = 16;
    while (size < static_cast<uint32_t>(m_capacity) * 2u) size <<= 1;
    if (size <= m_indexSize) return true;
    auto* index =
        static_cast<IndexEntry*>(MemoryManager::Alloc(sizeof(IndexEntry) * size, __FILE__, __LINE__, true));
    if (!index) return false;
    MemoryManager::Free(m_index);
    m_index = index;
    m_indexSize = size;
    m_generation = 1;
    RebuildIndex();
    return true;
}

void PhysicsContactStack::ResetIndex() {
    m_indexUsed = 0;
    if (++m_generation == 0) {
        // Once in four billion resets the stamps wrap: start the entries afresh.
        std::memset(m_index, 0, sizeof(IndexEntry) * m_indexSize);
        m_generation = 1;
    }
}

void PhysicsContactStack::RebuildIndex() {
    ResetIndex();
    for (int32_t i = 0; i < m_count; ++i) {
        const PhysicsContactRecord& record = m_records[i];
        if (!record.fixtureA || !record.fixtureB) continue;
        const bool ordered = record.fixtureA < record.fixtureB;
        const b2Fixture* lower = ordered ? record.fixtureA : record.fixtureB;
        const b2Fixture* higher = ordered ? record.fixtureB : record.fixtureA;
        IndexEntry* entry = FindEntry(lower, higher);
        if (entry->generation != m_generation) {
            *entry = {m_generation, i, lower, higher};
            ++m_indexUsed;
        }
    }
}

PhysicsContactStack::IndexEntry* PhysicsContactStack::FindEntry(const b2Fixture* lower,
                                                                const b2Fixture* higher) {
    const uint32_t mask = m_indexSize - 1;
    for (uint32_t at = PairHash(lower, higher) & mask;; at = (at + 1) & mask) {
        IndexEntry& entry = m_index[at];
        if (entry.generation != m_generation || (entry.lower == lower && entry.higher == higher))
            return &entry;
    }
}

bool PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if (m_count == 0 && m_indexUsed != 0) ResetIndex();
    const bool ordered = a < b;
    const b2Fixture* lower = ordered ? a : b;
    const b2Fixture* higher = ordered ? b : a;
    // The library reports contacts in the same order in every sub-step: the record after the last
    // one merged into is usually the one, and is read without a look into the index.
    int32_t found = -1;
    IndexEntry* entry = nullptr;
    if (m_hint < m_count && SamePair(m_records[m_hint], a, b)) {
        found = m_hint;
    } else {
        entry = FindEntry(lower, higher);
        if (entry->generation == m_generation && entry->record < m_count &&
            SamePair(m_records[entry->record], a, b))
            found = entry->record;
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
    if (m_count == m_capacity) {
        if (!Grow()) return false;
        // A larger index was built: the slot found above is not in it.
        entry = FindEntry(lower, higher);
    }
    PhysicsContactRecord& record = m_records[m_count];
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    record.manifolds[0] = *contact->GetManifold();
    FillWorldData(contact, &record.worldData[0]);
    if (entry->generation != m_generation) ++m_indexUsed;
    *entry = {m_generation, m_count, lower, higher};
    m_hint = ++m_count;
    // Entries of popped records linger until the stack empties; keep the table at most half full.
    if (m_indexUsed * 2 > m_indexSize) RebuildIndex();
    return true;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    if (m_count <= 0) return nullptr;
    return &m_records[--m_count];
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
    ResetIndex();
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
