// The work the collector thread leaves for the main thread: value nodes to return to the free-node
// list, string and array values whose counts only the main thread may drop, and arrays to delete.
// The collector thread fills them while it frees a batch; GC_ProcessFreeLists (gc_thread.h)
// empties them on the main thread.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

struct GCDeferredLists {
    // Value nodes linked through their first word.
    RValue* nodeHead = nullptr;
    RValue* nodeTail = nullptr;
    int64_t nodeCount = 0;
    // Values to release, each with its "return node" flag.
    RValue** decrements = nullptr;
    uint8_t* returnNode = nullptr;
    int32_t decrementCapacity = 0;
    int32_t decrementCount = 0;
    RefDynamicArrayOfRValue** arrays = nullptr;
    int32_t arrayCapacity = 0;
    int32_t arrayCount = 0;

    void PushNode(RValue* node);
    void AddDecrement(RValue* value, bool return_node);
    void AddArray(RefDynamicArrayOfRValue* array);
};
