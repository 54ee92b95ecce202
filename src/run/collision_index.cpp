#include "run/collision_index.h"

namespace {

InstanceLink& MovedList() {
    static InstanceLink head;
    head.owner = &head;
    return head;
}
int32_t g_movedCount = 0;

}  // namespace

void InstanceLink::LinkBefore(InstanceLink* head) {
    if (owner) Unlink();
    next = head;
    previous = head->previous;
    previous->next = this;
    head->previous = this;
    owner = head;
}

void InstanceLink::Unlink() {
    if (!owner) return;
    previous->next = next;
    next->previous = previous;
    next = previous = this;
    owner = nullptr;
}

void Collision_MarkInstanceMoved(CInstance* instance) {
    if (!instance || instance->m_movedLink.Linked()) return;
    instance->m_movedLink.LinkBefore(&MovedList());
    ++g_movedCount;
}

void Collision_RemoveInstance(CInstance* instance) {
    if (!instance) return;
    if (instance->m_movedLink.Linked()) {
        instance->m_movedLink.Unlink();
        --g_movedCount;
    }
    instance->m_pendingCollisionLink.Unlink();
    instance->m_instanceFlags &= ~kInstanceInTree;
}

int32_t Collision_MovedCount() {
    return g_movedCount;
}

void Collision_RebuildTree(bool) {}
