/*
 * Manages raw blocks of values for the containers: resizing, releasing, and filling a new block
 * from another block or a stream. A DsSlotBlock owns its storage until Take, so a fill that fails
 * midway is cleaned up by its destructor.
 */
#include "data/ds_storage.h"

#include "core/memory_manager.h"
#include "data/ds_gc_proxy.h"
#include "data/value_codec.h"

bool DsSlots_Resize(RValue** values, int32_t* capacity, int64_t new_capacity) {
    if (new_capacity < 0 || new_capacity > INT32_MAX) {
        MemoryManager_ReportFailure(static_cast<size_t>(new_capacity) * sizeof(RValue));
        return false;
    }
    // Settled apart because a null from ReAlloc counts as failure below.
    if (new_capacity == 0) {
        MemoryManager::Free(*values);
        *values = nullptr;
        *capacity = 0;
        return true;
    }
    auto* grown = static_cast<RValue*>(MemoryManager::ReAlloc(
        *values, static_cast<size_t>(new_capacity) * sizeof(RValue), __FILE__, __LINE__));
    if (!grown) return false;
    *values = grown;
    *capacity = static_cast<int32_t>(new_capacity);
    return true;
}

void DsSlots_ReleaseRange(RValue* values, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        RValue_Free(&values[i]);
        // Left undefined, so a second release finds nothing to free.
        RValue_MakeUndefined(&values[i]);
    }
}

DsSlotBlock::~DsSlotBlock() {
    // Covers the whole capacity, since no count of filled slots is kept; unfilled slots read as
    // the number 0.
    DsSlots_ReleaseRange(values, 0, capacity);
    MemoryManager::Free(values);
}

RValue* DsSlotBlock::Take() {
    RValue* taken = values;
    values = nullptr;
    capacity = 0;
    return taken;
}

// The block must already have room for count values. Positions are kept: with a count of 4 and
// skip 1, slots 0, 2 and 3 are written.
void DsSlotBlock::Copy(const RValue* from, int32_t count, HbObjectBase* root, int32_t skip) {
    GCRoot_Push(root);
    for (int32_t i = 0; i < count; ++i)
        if (i != skip) RValue_CopyConstruct(&values[i], &from[i]);
    GCRoot_Pop(1);
}

bool DsSlotBlock::Read(CStream* stream, int version, int32_t count) {
    if (!DsSlots_Resize(&values, &capacity, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadValue(&values[i], stream, version)) return false;
        holdsObject |= DsValue_HoldsObject(values[i]);
    }
    return true;
}
