/*
 * Gathers candidate pairs of instances into one growable array private to this unit. A tree search
 * calls the callback, which weeds out self matches, pairs already met and pairs without a
 * Collision event, then appends the rest. Clearing only resets the count, so a later pass reuses
 * the block.
 */
#include "room/collision_pairs.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

int32_t CollisionPassNumber = 0;

namespace {

struct PairArray {
    CollisionPair* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

PairArray g_Pairs;

bool HasCollisionEventWith(const CInstance* instance, const CInstance* other) {
    return instance->m_object && instance->m_object->FindEvent(kEventCollision, other->m_objectIndex);
}

}  // namespace

void Collision_AddPair(CInstance* first, CInstance* second) {
    PairArray& a = g_Pairs;
    if (a.count == a.capacity) {
        // The first growth gives max(0, 32) * 2 = 64 pairs, the next 128.
        const int32_t grown = std::max(a.capacity, 32) * 2;
        a.items = static_cast<CollisionPair*>(MemoryManager::ReAlloc(
            a.items, sizeof(CollisionPair) * static_cast<size_t>(grown), __FILE__, __LINE__));
        a.capacity = grown;
    }
    a.items[a.count++] = {first, second};
}

bool Collision_PairCallback(CInstance* found, void* searching) {
    auto* query = static_cast<CInstance*>(searching);
    if (found == query) return true;
    // It searched earlier in this pass: the pair was collected then.
    if (found->m_collisionStamp == CollisionPassNumber) return true;
    // Stamps first: the event tables are only looked up for pairs not yet seen.
    if (!HasCollisionEventWith(query, found) && !HasCollisionEventWith(found, query)) return true;
    Collision_AddPair(query, found);
    return true;
}

void Collision_ClearPairs() {
    g_Pairs.count = 0;
}

// Null until the first pair is added. Adding may move the block, so fetch the pointer again
// afterwards.
const CollisionPair* Collision_Pairs() {
    return g_Pairs.items;
}

int32_t Collision_PairCount() {
    return g_Pairs.count;
}

int32_t Collision_PairCapacity() {
    return g_Pairs.capacity;
}
