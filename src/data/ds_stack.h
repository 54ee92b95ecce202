// CDS_Stack: the container behind the ds_stack built-ins; slot 0 is the bottom.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    // Copies the value on top; a full stack grows to count + 16 slots.
    void Push(const RValue& value);
    // The former top slot, or null when empty. The caller copies the value out (and does not
    // release it): the slot keeps it until the stack's next change.
    RValue* Pop();
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

    // Releases the values, frees the storage and detaches the proxy.
    void Clear();
    // Null clears; otherwise this becomes a copy of the source with the source's capacity.
    void CopyFrom(const CDS_Stack* source);

    // The hexadecimal text of the stack (MemoryManager::Free): id 103, the count, the values
    // bottom first.
    char* WriteText() const;
    // Replaces the contents with those of a text; false, with the stack unchanged, when the text
    // is refused.
    bool ReadText(const char* text, bool legacy);

    // The collector's root pass: marks the objects of the held values.
    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    // What the proxy marks: the same values, for the running collection.
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }

private:
    // The slots holding values: the live ones and the one Pop handed out.
    int32_t HeldCount() const { return m_handedOut >= 0 ? m_handedOut + 1 : m_count; }
    void ReleaseHandedOut();

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    DS_GCProxy* m_proxy = nullptr;
    int32_t m_handedOut = -1;  // the slot Pop returned, released at the next change
};
