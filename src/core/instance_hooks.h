// What the core reads of the instances: the room's active-instance list, the instance-id map, an
// instance's flag byte and the instances of an object.
// Interim: the run loop's instances install these when they land; until then every hook answers
// "no instance" (tests install their own lists).
#pragma once

#include <cstdint>

class CInstance;

// Flag-byte bits of an instance.
constexpr uint32_t kInstanceDeactivated = 1;
constexpr uint32_t kInstanceDestroyed = 2;

// The length of the room's active-instance list (0 when there is no room).
extern int32_t (*Room_GetActiveInstanceCount)();
// Writes the instances of the room's active list whose deactivated and destroyed flags are both
// clear, in list order, at most `capacity`; answers how many it wrote.
extern int32_t (*Room_CollectActiveInstances)(CInstance** out, int32_t capacity);
// The instance with this id in the instance-id map; null when none.
extern CInstance* (*CInstance_FindById)(int32_t id);
// The instance's flag byte.
extern uint32_t (*CInstance_GetFlags)(const CInstance* instance);
// The instances an object index designates (its instance list and those queued to change object
// or activation), in collection order; null with count 0 when the object does not exist.
extern CInstance* const* (*Object_GetInstances)(int32_t object_index, int32_t* count);

inline bool CInstance_IsActive(const CInstance* instance) {
    return instance && (CInstance_GetFlags(instance) & (kInstanceDeactivated | kInstanceDestroyed)) == 0;
}
