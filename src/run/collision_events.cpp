#include "run/collision_events.h"

#include "core/hooks.h"
#include "draw/sprite.h"
#include "run/collision_index.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

bool IsDeletedOrDeactivated(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceDeleted) || instance->IsDeactivated();
}

bool IsSolid(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceSolid) != 0;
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

void Collision_HandlePair(const CollisionPair& pair) {
    CInstance* a = pair.first;
    CInstance* b = pair.second;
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
    const ProfilerSection section(kProfilerHandleCollision);
    Collision_ClearPairs();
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
                                    &Collision_PairCallback, instance);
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
    for (int32_t i = 0; i < Collision_PairCount(); ++i) Collision_HandlePair(Collision_Pairs()[i]);
}
