// CDS_Queue: the container behind the ds_queue built-ins. The live values are slots head to
// tail - 1; the front is compacted once at least half of the storage has been dequeued.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    // Copies the value in at the tail; a full queue grows to tail + 16 slots.
    void Enqueue(const RValue& value);
    // The head slot, or null when empty. The caller copies the value out (and does not release
    // it): the slot keeps it until the queue's next change.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_head == m_tail; }
    int32_t Size() const { return m_tail - m_head; }
    int32_t HeadIndex() const { return m_head; }
    int32_t TailIndex() const { return m_tail; }
    int32_t Capacity() const { return m_capacity; }
    // A storage slot, for tests and the debugger's views; null outside the storage.
    const RValue* Slot(int32_t index) const;

    // Head and tail 0, every slot released, the storage freed, the proxy detached.
    void Clear();
    // Null clears; otherwise this becomes a copy of the source with the source's capacity.
    void CopyFrom(const CDS_Queue* source);

    // Id 203, tail, head, capacity, then every storage slot.
    char* WriteText() const;
    // False, with the queue unchanged, when the text is refused (also when it does not have
    // 0 <= head <= tail <= capacity).
    bool ReadText(const char* text, bool legacy);

    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }

private:
    void ReleaseHandedOut();

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;
    int32_t m_handedOut = -1;  // the slot Dequeue returned, released at the next change
};
