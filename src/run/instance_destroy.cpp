#include "run/instance_destroy.h"

#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

int32_t g_InstancesPendingDeletion = 0;

void Instance_DestroyTarget(CInstance*, CInstance*, int32_t target, bool with_events) {
    CInstance* instance = InstanceIdMap_Find(target);
    if (!instance || (instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated))) return;
    if (with_events) {
        CInstance::Destroy(instance);
        return;
    }
    // Marked destroyed too, so a later destroy never runs its events.
    instance->m_instanceFlags |= kInstanceFlagDestroyed | kInstanceDeleted;
    ++g_InstancesPendingDeletion;
}
