// The slot arrays of the sequence containers: blocks of full 16-byte values from the memory
// manager, whose new slots read as the number 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/rvalue.h"

// Resizes the block to `capacity` slots (counted in 64 bits); a size that cannot be had goes to
// the memory manager's failure report and leaves the block and capacity as they were.
bool DsSlots_Resize(RValue** values, int32_t* capacity, int64_t new_capacity);

// A copy of the source for storing: copied before the storage moves, so a value that lives in
// the container itself stays valid.
inline RValue DsSlots_Copy(const RValue& source) {
    RValue copy;
    RValue_CopyConstruct(&copy, &source);
    return copy;
}

// Overwrites a slot with the number 0 without releasing it (for slots already released or moved).
inline void DsSlot_Zero(RValue* slot) {
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = kValueNumber;
}

// Puts a value in a slot bit for bit, taking over what it holds; the slot's old content is not
// released.
inline void DsSlot_Move(RValue* slot, const RValue* value) {
    std::memcpy(static_cast<void*>(slot), value, sizeof(RValue));
}

// Releases slots [from, to) and leaves them undefined.
void DsSlots_ReleaseRange(RValue* values, int32_t from, int32_t to);

// A block read from a text, owned until it is handed to a container: released values and freed
// storage unless taken.
class CStream;

struct DsSlotBlock {
    RValue* values = nullptr;
    int32_t capacity = 0;
    bool holdsObject = false;  // a value read is an array, struct or accessor

    DsSlotBlock() = default;
    DsSlotBlock(const DsSlotBlock&) = delete;
    DsSlotBlock& operator=(const DsSlotBlock&) = delete;
    ~DsSlotBlock();
    // Hands the block over; this one is empty afterwards.
    RValue* Take();
    // Sizes the block for `count` values and reads them from the stream in the given text version;
    // false when storage cannot be had or a value does not read.
    bool Read(CStream* stream, int version, int32_t count);
    // Sizes the block; false when storage cannot be had.
    bool Reserve(int32_t count) { return DsSlots_Resize(&values, &capacity, count); }
    // Copies the first `count` values (all but slot `skip`) into the reserved block, with `root` on
    // the collector's root stack so each copy's write barrier names it.
    void Copy(const RValue* from, int32_t count, HbObjectBase* root, int32_t skip = -1);
};
