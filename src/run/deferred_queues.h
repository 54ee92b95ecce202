// The deferred instance queues that the run loop empties after each stage: activation changes,
// object changes and depth changes. Each holds an instance at most once.
// UpdateActiveLists (room_flow.h) carries them out.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceQueue {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    bool Contains(const CInstance* instance) const;
    // Appends unless already held; the array starts at `first_capacity` and doubles.
    void AddOnce(CInstance* instance, int32_t first_capacity);
    void Remove(const CInstance* instance);
    void Clear();
};

InstanceQueue& Run_ActivationQueue();
InstanceQueue& Run_ObjectChangeQueue();
InstanceQueue& Run_DepthQueue();
// The persistent instances carried from the room being left into the next one.
InstanceQueue& Run_PersistentInstances();
// Takes the instance out of all three.
void Run_RemoveFromQueues(const CInstance* instance);
// Empties all four and frees their arrays.
void Run_FreeQueues();
