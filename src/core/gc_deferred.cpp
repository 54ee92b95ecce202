/*
 * Queues work in three lists that only grow here. Nodes are chained through themselves and need no
 * memory, while the other two lists use arrays that double when full.
 */
#include "core/gc_deferred.h"

#include "core/memory_manager.h"

void GCDeferredLists::PushNode(RValue* node) {
    // The link overwrites the node's own value, so that value must be finished with first. Pushing
    // A, B and C leaves C as head and A as tail.
    node->ptr = nodeHead;
    nodeHead = node;
    if (!nodeTail) nodeTail = node;
    ++nodeCount;
}

void GCDeferredLists::AddDecrement(RValue* value, bool return_node) {
    if (decrementCount == decrementCapacity) {
        const int32_t capacity = decrementCapacity ? decrementCapacity * 2 : 1;
        auto* values = static_cast<RValue**>(
            MemoryManager::ReAlloc(decrements, sizeof(RValue*) * capacity, __FILE__, __LINE__));
        if (!values) return;
        // Stored before the flags are grown, because the old block may be gone. The capacity
        // changes only once both arrays have the new size.
        decrements = values;
        auto* flags = static_cast<uint8_t*>(MemoryManager::ReAlloc(returnNode, capacity, __FILE__, __LINE__));
        if (!flags) return;
        returnNode = flags;
        decrementCapacity = capacity;
    }
    decrements[decrementCount] = value;
    returnNode[decrementCount] = return_node ? 1 : 0;
    ++decrementCount;
}

void GCDeferredLists::AddArray(RefDynamicArrayOfRValue* array) {
    if (arrayCount == arrayCapacity) {
        const int32_t capacity = arrayCapacity ? arrayCapacity * 2 : 1;
        auto* grown = static_cast<RefDynamicArrayOfRValue**>(
            MemoryManager::ReAlloc(arrays, sizeof(RefDynamicArrayOfRValue*) * capacity, __FILE__, __LINE__));
        if (!grown) return;
        arrays = grown;
        arrayCapacity = capacity;
    }
    arrays[arrayCount++] = array;
}
