/*
 * Small pointer arrays hold instances in the order they were added, without duplicates, and own
 * the array but not the instances. Each accessor hands out one function-local static queue, built
 * on first use. Clear puts a queue back in its starting state, so it can fill again.
 */
#include "run/deferred_queues.h"

#include "core/memory_manager.h"

bool InstanceQueue::Contains(const CInstance* instance) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == instance) return true;
    return false;
}

void InstanceQueue::AddOnce(CInstance* instance, int32_t first_capacity) {
    if (Contains(instance)) return;
    if (count == capacity) {
        // first_capacity counts only while nothing is allocated and must be above zero; with 4 the
        // sizes run 4, 8, 16.
        const int32_t grown = capacity ? capacity * 2 : first_capacity;
        auto* array = static_cast<CInstance**>(MemoryManager::ReAlloc(
            items, sizeof(CInstance*) * static_cast<size_t>(grown), __FILE__, __LINE__));
        // A null result leaves array and count as they were, and the instance is not queued.
        if (!array) return;
        items = array;
        capacity = grown;
    }
    items[count++] = instance;
}

void InstanceQueue::Remove(const CInstance* instance) {
    // Survivors slide down in place, so order is kept: removing B from A, B, C leaves A, C.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != instance) items[kept++] = items[i];
    count = kept;
}

void InstanceQueue::Clear() {
    MemoryManager::Free(items);
    *this = InstanceQueue{};
}

InstanceQueue& Run_ActivationQueue() {
    static InstanceQueue queue;
    return queue;
}

InstanceQueue& Run_ObjectChangeQueue() {
    static InstanceQueue queue;
    return queue;
}

InstanceQueue& Run_DepthQueue() {
    static InstanceQueue queue;
    return queue;
}

InstanceQueue& Run_PersistentInstances() {
    static InstanceQueue queue;
    return queue;
}

void Run_RemoveFromQueues(const CInstance* instance) {
    Run_ActivationQueue().Remove(instance);
    Run_ObjectChangeQueue().Remove(instance);
    Run_DepthQueue().Remove(instance);
}

void Run_FreeQueues() {
    Run_ActivationQueue().Clear();
    Run_ObjectChangeQueue().Clear();
    Run_DepthQueue().Clear();
    Run_PersistentInstances().Clear();
}
