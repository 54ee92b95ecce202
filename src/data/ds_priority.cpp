/*
 * Keeps values and their priorities in two parallel arrays, where one index names one entry.
 * Lookups by value go through FindIndex, the least and greatest priority through FindExtreme, and
 * removals end in RemoveAt, which keeps the live entries packed in slots 0 to m_count - 1.
 * Operations that replace the whole content build new arrays first and release the old ones only
 * after nothing can fail any more. The proxy stands for the queue towards the garbage collector,
 * so it has to be in place when stored values hold objects.
 */
#include "data/ds_priority.h"

#include <initializer_list>
#include <utility>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"
#include "data/value_compare.h"

namespace {

constexpr int32_t kPriorityTextId = 503;

// Frees a block of slots that hold values up to its capacity.
void ReleaseBlock(RValue** values, int32_t* capacity) {
    // Releases up to the capacity, not the entry count, so slots past the last entry must hold
    // valid values too.
    DsSlots_ReleaseRange(*values, 0, *capacity);
    MemoryManager::Free(*values);
    *values = nullptr;
    *capacity = 0;
}

}  // namespace

CDS_Priority::~CDS_Priority() {
    // The proxy was built with a pointer to this queue, so it must be detached before the object
    // goes away.
    Clear();
}

void CDS_Priority::Add(const RValue& value, const RValue& priority) {
    DsStoreScope store_value(&m_proxy, kDsKindPriority, this, value);
    DsStoreScope store_priority(&m_proxy, kDsKindPriority, this, priority);
    // Both copies are taken before the arrays can move, so an argument that refers to a slot of
    // this queue is still readable here.
    RValue value_copy = DsSlots_Copy(value);
    RValue priority_copy = DsSlots_Copy(priority);
    // The capacities are checked apart because they can differ: if the first resize succeeds and
    // the second fails, only the value array has grown, and the next Add tries again.
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        // With 16 entries in 16 slots this asks for 32. The sum is made in 64 bits so that it
        // cannot overflow near the int32_t limit.
        const int64_t capacity = int64_t{m_count} + 16;
        if (!DsSlots_Resize(&m_values, &m_valueCapacity, capacity) ||
            !DsSlots_Resize(&m_priorities, &m_priorityCapacity, capacity)) {
            RValue_Free(&value_copy);
            RValue_Free(&priority_copy);
            return;
        }
    }
    DsSlot_Move(&m_values[m_count], &value_copy);
    DsSlot_Move(&m_priorities[m_count], &priority_copy);
    // Counted last, so an Add that fails above leaves the entries as they were.
    ++m_count;
}

int32_t CDS_Priority::FindIndex(const RValue& value) const {
    // Stops at the lowest index, so of several equal values only the first is ever found; equality
    // is a comparison result of 0, not identity.
    for (int32_t i = 0; i < m_count; ++i)
        if (Value_Compare(&m_values[i], &value, false, DsPrecision) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority) {
    const int32_t index = FindIndex(value);
    if (index < 0) return;
    // Reached only for an entry that exists, so a value that is not found never touches the proxy.
    DsStoreScope store(&m_proxy, kDsKindPriority, this, priority);
    // Copied before the old priority is freed, because the argument may be that very slot, as
    // FindPriority hands out pointers to it.
    RValue copy = DsSlots_Copy(priority);
    RValue_Free(&m_priorities[index]);
    DsSlot_Move(&m_priorities[index], &copy);
}

RValue* CDS_Priority::FindPriority(const RValue& value) {
    const int32_t index = FindIndex(value);
    return index >= 0 ? &m_priorities[index] : nullptr;
}

// The index must lie in 0 to m_count - 1; it is not checked here, and both callers test for -1
// first. With 4 entries, removing index 1 moves entry 3 into slot 1 and zeroes slot 3. Removing
// the last entry skips the move.
void CDS_Priority::RemoveAt(int32_t index) {
    RValue_Free(&m_values[index]);
    RValue_Free(&m_priorities[index]);
    const int32_t last = --m_count;
    if (index != last) {
        DsSlot_Move(&m_values[index], &m_values[last]);
        DsSlot_Move(&m_priorities[index], &m_priorities[last]);
    }
    // The vacated slot held a value that now lives elsewhere (or was released).
    DsSlot_Zero(&m_values[last]);
    DsSlot_Zero(&m_priorities[last]);
}

void CDS_Priority::DeleteValue(const RValue& value) {
    const int32_t index = FindIndex(value);
    if (index >= 0) RemoveAt(index);
}

int32_t CDS_Priority::FindExtreme(int sign) const {
    if (m_count == 0) return -1;
    const double precision = DsPrecision;
    int32_t best = 0;
    // The sign turns one test into both searches. For priorities 5, 2, 2, 9 and sign -1, index 1
    // replaces index 0; index 2 compares equal and the strict test keeps index 1, which is the
    // result.
    for (int32_t i = 1; i < m_count; ++i)
        if (Value_Compare(&m_priorities[i], &m_priorities[best], false, precision) * sign > 0) best = i;
    return best;
}

RValue* CDS_Priority::FindMin() {
    const int32_t index = FindExtreme(-1);
    return index >= 0 ? &m_values[index] : nullptr;
}

RValue* CDS_Priority::FindMax() {
    const int32_t index = FindExtreme(1);
    return index >= 0 ? &m_values[index] : nullptr;
}

void CDS_Priority::DeleteExtreme(RValue* out, int sign) {
    // The output is freed before it is set, so the caller must pass an initialised value.
    RValue_Free(out);
    DsSlot_Zero(out);
    const int32_t index = FindExtreme(sign);
    if (index < 0) return;
    // The copy has to come before RemoveAt, which frees the slot it is made from.
    RValue_CopyConstruct(out, &m_values[index]);
    RemoveAt(index);
}

void CDS_Priority::DeleteMin(RValue* out) {
    DeleteExtreme(out, -1);
}

void CDS_Priority::DeleteMax(RValue* out) {
    DeleteExtreme(out, 1);
}

void CDS_Priority::Clear() {
    ReleaseBlock(&m_values, &m_valueCapacity);
    ReleaseBlock(&m_priorities, &m_priorityCapacity);
    m_count = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Priority::CopyFrom(const CDS_Priority* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    DsSlotBlock values, priorities;
    // Both arrays are obtained before anything of this queue changes, so a failed allocation keeps
    // the old content.
    if (!DsSlots_Resize(&values.values, &values.capacity, source->m_valueCapacity) ||
        !DsSlots_Resize(&priorities.values, &priorities.capacity, source->m_priorityCapacity))
        return;
    if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindPriority, this);
    // The proxy stays rooted through both copy loops. The pop below matches this one push, so no
    // return may be added between them.
    GCRoot_Push(m_proxy);
    for (int32_t i = 0; i < values.capacity; ++i)
        RValue_CopyConstruct(&values.values[i], &source->m_values[i]);
    for (int32_t i = 0; i < priorities.capacity; ++i)
        RValue_CopyConstruct(&priorities.values[i], &source->m_priorities[i]);
    GCRoot_Pop(1);
    ReleaseBlock(&m_values, &m_valueCapacity);
    ReleaseBlock(&m_priorities, &m_priorityCapacity);
    // The capacity is read before Take hands the array over, so the order holds whatever Take does
    // to the block.
    m_valueCapacity = values.capacity;
    m_values = values.Take();
    m_priorityCapacity = priorities.capacity;
    m_priorities = priorities.Take();
    m_count = source->m_count;
}

char* CDS_Priority::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kPriorityTextId);
    stream.WriteInteger(m_count);
    // The priorities go first; ReadText fills its blocks in the same order, so the two must change
    // together.
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&stream, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&stream, &m_values[i]);
    return stream.ConvertToString();
}

bool CDS_Priority::ReadText(const char* text, bool legacy) {
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kPriorityTextId, legacy);
    if (version < 0) return false;
    const int32_t count = stream.ReadInteger();
    // An entry needs two values, so the bytes left limit the count before any memory is requested.
    // If a value took at least 4 bytes, 80 bytes left would allow 10 entries.
    if (count < 0 || count > DsStream_BytesLeft(&stream) / (2 * DsFormat_MinValueBytes(version)))
        return false;
    DsSlotBlock priorities, values;
    if (!DsSlots_Resize(&priorities.values, &priorities.capacity, count) ||
        !DsSlots_Resize(&values.values, &values.capacity, count))
        return false;
    bool holds_object = false;
    for (DsSlotBlock* block : {&priorities, &values}) {
        for (int32_t i = 0; i < count; ++i) {
            if (!ReadValue(&block->values[i], &stream, version)) return false;
            holds_object |= DsValue_HoldsObject(block->values[i]);
        }
    }
    // Nothing below can refuse the text, so the old content is given up only here.
    Clear();
    m_priorityCapacity = priorities.capacity;
    m_priorities = priorities.Take();
    m_valueCapacity = values.capacity;
    m_values = values.Take();
    m_count = count;
    if (holds_object) {
        m_proxy = new DS_GCProxy(kDsKindPriority, this);
        // The values were read before this proxy existed, so each object is reported to the
        // collector now.
        for (int32_t i = 0; i < m_count; ++i) {
            if (DsValue_HoldsObject(m_values[i])) GC_WriteBarrier(m_proxy, m_values[i].obj);
            if (DsValue_HoldsObject(m_priorities[i])) GC_WriteBarrier(m_proxy, m_priorities[i].obj);
        }
    }
    return true;
}

void CDS_Priority::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    // Covers the full capacity of each array, whose sizes may differ, rather than the entry count.
    DsValues_MarkObjects(m_values, m_valueCapacity, mark_bits, bit_count);
    DsValues_MarkObjects(m_priorities, m_priorityCapacity, mark_bits, bit_count);
}

void CDS_Priority::MarkHeld() const {
    for (int32_t i = 0; i < m_valueCapacity; ++i) DsValue_Mark(m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) DsValue_Mark(m_priorities[i]);
}
