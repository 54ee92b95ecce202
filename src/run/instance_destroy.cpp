#include "run/instance_destroy.h"

#include <vector>

#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/instance_iterator.h"
#include "run/object.h"

int32_t g_InstancesPendingDeletion = 0;

namespace {

void CleanUpOnly(CInstance* instance) {
    // Marked destroyed first, so a destroy from its Clean Up event (or any later one) runs nothing.
    instance->m_instanceFlags |= kInstanceFlagDestroyed;
    Perform_Event(instance, instance, kEventCleanUp, 0);
    instance->m_instanceFlags |= kInstanceDeleted;
    ++g_InstancesPendingDeletion;
    if (instance->IsDeactivated())
        g_ActivationDeactivatedListStale = true;
    else
        g_ActivationLiveListStale = true;
}

}  // namespace

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool with_events) {
    // Collected before any event runs: a Destroy event may create or destroy other instances.
    std::vector<CInstance*> found;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance; (instance = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) {
        if (instance->m_kind != kObjectInstance) continue;
        if (instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) continue;
        found.push_back(instance);
    }
    for (CInstance* instance : found) {
        if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceDeleted)) continue;
        if (with_events)
            CInstance::Destroy(instance);
        else
            CleanUpOnly(instance);
    }
}
