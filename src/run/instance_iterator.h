// Resolves a script target to instances: -5 the global object, -3 the room's active list, -2
// other, -1 self, 100000 and above an instance id, any other value an object with its
// descendants (then the instances queued to change into it or to be activated, then, when asked
// for, the deactivated ones).
#pragma once

#include <cstdint>

#include "core/array_list.h"

class CInstance;
class CObject;

struct InstanceIterator {
    int32_t target = 0;
    int32_t phase = 0;
    bool includeDeactivated = false;
    CInstance* single = nullptr;
    const CObject* object = nullptr;
    SLinkedList<CInstance*>::Node* node = nullptr;
    CInstance* cursor = nullptr;  // room list walks
    int32_t index = 0;            // queue walks
    CInstance* current = nullptr;
};

void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool include_deactivated);
// The instance at the iterator; null at the end.
CInstance* InstanceIterator_Current(const InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);
