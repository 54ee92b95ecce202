/*
 * Keeps a growable array of values in which popping copies nothing: Pop lowers the count and hands
 * out a pointer to the slot, which the stack still owns. Every change therefore releases that slot
 * before touching the array, and both marking passes still include it. CopyFrom and ReadText build
 * their new contents in a DsSlotBlock and swap it in only when it is complete, so a failure leaves
 * the old values in place.
 */
#include "data/ds_stack.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"

namespace {
constexpr int32_t kStackTextId = 103;
}

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::ReleaseHandedOut() {
    if (m_handedOut < 0) return;
    RValue_Free(&m_values[m_handedOut]);
    DsSlot_Zero(&m_values[m_handedOut]);
    m_handedOut = -1;
}

void CDS_Stack::Push(const RValue& value) {
    // After a Pop the handed-out slot is the one at m_count, which this push fills; DsSlot_Move
    // would overwrite it unreleased.
    ReleaseHandedOut();
    DsStoreScope store(&m_proxy, kDsKindStack, this, value);
    RValue copy = DsSlots_Copy(value);
    // The first push makes 16 slots and the 17th makes 32. The sum is 64-bit, so it cannot
    // overflow before DsSlots_Resize rejects it.
    if (m_count >= m_capacity && !DsSlots_Resize(&m_values, &m_capacity, int64_t{m_count} + 16)) {
        RValue_Free(&copy);
        return;
    }
    DsSlot_Move(&m_values[m_count++], &copy);
}

RValue* CDS_Stack::Pop() {
    ReleaseHandedOut();
    if (m_count == 0) return nullptr;
    // With 3 values, m_handedOut and m_count both become 2, while HeldCount still gives 3.
    m_handedOut = --m_count;
    return &m_values[m_count];
}

RValue* CDS_Stack::Top() {
    return m_count > 0 ? &m_values[m_count - 1] : nullptr;
}

void CDS_Stack::Clear() {
    // The range below ends at m_count and would miss the handed-out slot.
    ReleaseHandedOut();
    DsSlots_ReleaseRange(m_values, 0, m_count);
    MemoryManager::Free(m_values);
    m_values = nullptr;
    m_count = 0;
    m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Stack::CopyFrom(const CDS_Stack* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    DsSlotBlock block;
    if (!block.Reserve(source->m_capacity)) return;
    if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindStack, this);
    block.Copy(source->m_values, source->m_count, m_proxy);
    ReleaseHandedOut();
    DsSlots_ReleaseRange(m_values, 0, m_count);
    MemoryManager::Free(m_values);
    // Read before Take, which sets the block's capacity to 0.
    m_capacity = block.capacity;
    m_values = block.Take();
    m_count = source->m_count;
}

char* CDS_Stack::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kStackTextId);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&stream, &m_values[i]);
    return stream.ConvertToString();
}

bool CDS_Stack::ReadText(const char* text, bool legacy) {
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kStackTextId, legacy);
    if (version < 0) return false;
    const int32_t count = stream.ReadInteger();
    // Refuses a count that the remaining bytes could not hold, before any storage is requested for
    // it.
    if (count < 0 || count > DsStream_BytesLeft(&stream) / DsFormat_MinValueBytes(version)) return false;
    DsSlotBlock block;
    if (!block.Read(&stream, version, count)) return false;
    Clear();
    m_capacity = block.capacity;
    m_values = block.Take();
    m_count = count;
    // Comes after Clear, which detaches the proxy; Take leaves holdsObject as it was.
    if (block.holdsObject) DsProxy_AttachForValues(&m_proxy, kDsKindStack, this, m_values, m_count);
    return true;
}

void CDS_Stack::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    DsValues_MarkObjects(m_values, HeldCount(), mark_bits, bit_count);
}

void CDS_Stack::MarkHeld() const {
    for (int32_t i = 0, n = HeldCount(); i < n; ++i) DsValue_Mark(m_values[i]);
}
