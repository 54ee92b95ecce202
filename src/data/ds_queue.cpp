/*
 * Holds a first-in, first-out run of values in one array, with the head index advancing on each
 * Dequeue and the tail on each Enqueue. Dequeue returns a pointer into the array, so the release
 * of that slot is put off: m_handedOut remembers it until the next Enqueue, Dequeue or Clear.
 * Slots outside the live range can still own values, which is why storage-wide work runs over the
 * capacity.
 */
#include "data/ds_queue.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"

namespace {
constexpr int32_t kQueueTextId = 203;
// Dequeuing compacts once the head has passed this many slots and half of the used storage.
constexpr int32_t kCompactAfter = 16;
}  // namespace

CDS_Queue::~CDS_Queue() {
    Clear();
}

// Must run before Enqueue or Dequeue touches the storage. Zeroing after the free keeps a later
// release of the same slot from freeing the value twice.
void CDS_Queue::ReleaseHandedOut() {
    if (m_handedOut < 0) return;
    RValue_Free(&m_values[m_handedOut]);
    DsSlot_Zero(&m_values[m_handedOut]);
    m_handedOut = -1;
}

const RValue* CDS_Queue::Slot(int32_t index) const {
    return index >= 0 && index < m_capacity ? &m_values[index] : nullptr;
}

void CDS_Queue::Enqueue(const RValue& value) {
    ReleaseHandedOut();
    DsStoreScope store(&m_proxy, kDsKindQueue, this, value);
    // Copied before the resize, which may move the array the argument could point into.
    RValue copy = DsSlots_Copy(value);
    if (m_tail >= m_capacity && !DsSlots_Resize(&m_values, &m_capacity, int64_t{m_tail} + 16)) {
        RValue_Free(&copy);
        return;
    }
    // A slot at or past the tail can still hold a value read from a text.
    RValue_Free(&m_values[m_tail]);
    DsSlot_Move(&m_values[m_tail++], &copy);
}

RValue* CDS_Queue::Dequeue() {
    ReleaseHandedOut();
    // Tested after the release above, so a Dequeue on an empty queue still gives up the value
    // returned before.
    if (m_head == m_tail) return nullptr;
    const int32_t h = m_head++;
    const int32_t t = m_tail;
    // With h = 16 and t = 20, 16 >= 10 holds: slots 17 to 19 move to 0 to 2, the head becomes 0
    // and the tail 3.
    if (h >= kCompactAfter && h >= t / 2) {
        // Slots h + 1 .. t - 1 move to 0 .. t - h - 2, all below h, so slot h keeps the value
        // handed out.
        const int32_t live = t - h - 1;
        // Slots before the head can own values loaded by ReadText, so they are released before
        // being overwritten.
        DsSlots_ReleaseRange(m_values, 0, live);
        std::memcpy(static_cast<void*>(m_values), &m_values[h + 1],
                    sizeof(RValue) * static_cast<size_t>(live));
        // The values were moved as raw bytes, so the old slots must not own them as well.
        for (int32_t i = h + 1; i < t; ++i) DsSlot_Zero(&m_values[i]);
        m_head = 0;
        m_tail = live;
    }
    m_handedOut = h;
    return &m_values[h];
}

RValue* CDS_Queue::Head() {
    return m_head < m_tail ? &m_values[m_head] : nullptr;
}

RValue* CDS_Queue::Tail() {
    return m_head < m_tail ? &m_values[m_tail - 1] : nullptr;
}

void CDS_Queue::Clear() {
    m_handedOut = -1;  // released with every other slot
    DsSlots_ReleaseRange(m_values, 0, m_capacity);
    MemoryManager::Free(m_values);
    m_values = nullptr;
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Queue::CopyFrom(const CDS_Queue* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    DsSlotBlock block;
    if (!block.Reserve(source->m_capacity)) return;
    if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindQueue, this);
    // The source's handed-out index goes along because that slot is no longer a live entry, while
    // m_handedOut of this queue is -1 after the Clear below.
    block.Copy(source->m_values, source->m_capacity, m_proxy, source->m_handedOut);
    DS_GCProxy* proxy = m_proxy;
    m_proxy = nullptr;  // kept across the clear
    Clear();
    m_proxy = proxy;
    m_capacity = block.capacity;
    m_values = block.Take();
    m_head = source->m_head;
    m_tail = source->m_tail;
}

char* CDS_Queue::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kQueueTextId);
    stream.WriteInteger(m_tail);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) WriteValue(&stream, &m_values[i]);
    return stream.ConvertToString();
}

bool CDS_Queue::ReadText(const char* text, bool legacy) {
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kQueueTextId, legacy);
    if (version < 0) return false;
    const int32_t tail = stream.ReadInteger();
    const int32_t head = stream.ReadInteger();
    const int32_t capacity = stream.ReadInteger();
    // The chain 0 <= head <= tail <= capacity also rules out a negative tail or capacity. The
    // capacity is then limited by what the remaining bytes can hold, before memory is reserved.
    if (head < 0 || head > tail || tail > capacity ||
        capacity > DsStream_BytesLeft(&stream) / DsFormat_MinValueBytes(version))
        return false;
    DsSlotBlock block;
    if (!block.Read(&stream, version, capacity)) return false;
    Clear();
    m_capacity = block.capacity;
    m_values = block.Take();
    m_head = head;
    m_tail = tail;
    if (block.holdsObject) DsProxy_AttachForValues(&m_proxy, kDsKindQueue, this, m_values, m_capacity);
    return true;
}

void CDS_Queue::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    DsValues_MarkObjects(m_values, m_capacity, mark_bits, bit_count);
}

void CDS_Queue::MarkHeld() const {
    // Includes the handed-out slot, whose value the caller may still be about to copy.
    for (int32_t i = 0; i < m_capacity; ++i) DsValue_Mark(m_values[i]);
}
