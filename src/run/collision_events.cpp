#include "run/collision_events.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "draw/sprite.h"
#include "run/collision_index.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

int32_t CollisionPassNumber = 0;

namespace {

struct PairArray {
    CollisionPair* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Add(CInstance* query, CInstance* found) {
        if (count == capacity) {
            const int32_t grown = std::max(capacity, 32) * 2;
            items = static_cast<CollisionPair*>(MemoryManager::ReAlloc(
                items, sizeof(CollisionPair) * static_cast<size_t>(grown), __FILE__, __LINE__));
            capacity = grown;
        }
        items[count++] = {query, found};
    }
};

// Reused from pass to pass; never freed.
PairArray g_Pairs;

bool IsDeletedOrDeactivated(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceDeleted) || instance->IsDeactivated();
}

bool IsSolid(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceSolid) != 0;
}

bool HasCollisionEventWith(const CInstance* instance, const CInstance* other) {
    return instance->m_object && instance->m_object->FindEvent(kEventCollision, other->m_objectIndex);
}

// An animated precise mask can change the overlap without the instance moving.
bool HasAnimatedPreciseMask(const CInstance* instance) {
    if (!(instance->m_instanceFlags & kInstancePreciseBox)) return false;
    const CSprite* sprite = instance->CollisionSprite();
    return sprite && sprite->m_frameCount > 1;
}

void BackToPrevious(CInstance* instance) {
    instance->SetPosition(instance->m_xPrevious, instance->m_yPrevious);
    if (InstancePathState* path = instance->m_pathState)
        instance->SetPathPosition(path->pathPositionPrevious);
}

void EmptyList(InstanceLink& head) {
    while (head.next != &head) head.next->Unlink();
}

}  // namespace

bool Collision_CollectPair(CInstance* found, void* context) {
    auto* query = static_cast<CInstance*>(context);
    if (found == query) return true;
    // It was a query earlier in this pass: the pair was collected then.
    if (found->m_collisionStamp == CollisionPassNumber) return true;
    if (!HasCollisionEventWith(query, found) && !HasCollisionEventWith(found, query)) return true;
    g_Pairs.Add(query, found);
    return true;
}

void Collision_HandlePair(const CollisionPair& pair) {
    CInstance* a = pair.query;
    CInstance* b = pair.found;
    if (!Collision_Instance(a, b, false)) return;
    if (a->IsDeactivated() || b->IsDeactivated()) return;
    // Tested again next pass, so a pair that stays in contact collides every step.
    if (b->m_object && (b->m_object->m_flags & kObjectHasCollisions))
        b->m_pendingCollisionLink.LinkFirst(&PendingCollisionList());
    if (IsSolid(a) || IsSolid(b)) {
        BackToPrevious(a);
        BackToPrevious(b);
    }
    Perform_Event(a, b, kEventCollision, b->m_objectIndex);
    Perform_Event(b, a, kEventCollision, a->m_objectIndex);
    if (!IsSolid(a) && !IsSolid(b)) return;
    a->AdvancePath();
    b->AdvancePath();
    a->SetPosition(a->m_x + a->m_hspeed, a->m_y + a->m_vspeed);
    b->SetPosition(b->m_x + b->m_hspeed, b->m_y + b->m_vspeed);
    // Deliberately against the boxes as they were before these moves: the moves only marked
    // them dirty, and which solid pairs settle depends on it.
    if (Collision_Instance(a, b, false)) {
        BackToPrevious(a);
        BackToPrevious(b);
    }
}

void HandleCollision() {
    g_Pairs.count = 0;
    InstanceLink local;
    local.owner = &local;
    InstanceLink& pending = PendingCollisionList();
    if (g_CollisionTree) {
        Collision_ProcessMovedInstances();
        for (InstanceLink* link = pending.next; link != &pending;) {
            InstanceLink* next = link->next;
            CInstance* instance = link->instance;
            if (IsDeletedOrDeactivated(instance)) {
                link->Unlink();
                link = next;
                continue;
            }
            g_CollisionTree->Search(Collision_NormalisedBox(instance->m_bbox), nullptr,
                                    &Collision_CollectPair, instance);
            link->Unlink();
            if (HasAnimatedPreciseMask(instance)) link->LinkFirst(&local);
            instance->m_collisionStamp = CollisionPassNumber;
            link = next;
        }
    }
    ++CollisionPassNumber;
    EmptyList(pending);
    while (local.next != &local) local.next->LinkFirst(&pending);
    // The pairs were all collected before any event runs, so events may destroy, deactivate or
    // move the instances of later pairs.
    for (int32_t i = 0; i < g_Pairs.count; ++i) Collision_HandlePair(g_Pairs.items[i]);
}

const CollisionPair* Collision_Pairs() {
    return g_Pairs.items;
}

int32_t Collision_PairCount() {
    return g_Pairs.count;
}

int32_t Collision_PairCapacity() {
    return g_Pairs.capacity;
}
