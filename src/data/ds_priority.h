// CDS_Priority: the priority queue behind the ds_priority built-ins. Entries stay in arrival
// order except that a removal moves the last entry into the freed position; the minimum and the
// maximum are found by a linear scan (the lowest index wins among equal priorities). Any value
// kind may be a priority, ordered by Value_Compare at DsPrecision.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Stores copies at the end; full arrays grow to count + 16 slots.
    void Add(const RValue& value, const RValue& priority);
    // Act on the first entry whose value equals the given one; none: no change (or null).
    void ChangePriority(const RValue& value, const RValue& priority);
    RValue* FindPriority(const RValue& value);
    void DeleteValue(const RValue& value);
    // The value slot of the entry with the least (greatest) priority; null when empty.
    RValue* FindMin();
    RValue* FindMax();
    // `out` is released and becomes the number 0, then (unless the queue is empty) a copy of the
    // value FindMin (FindMax) gives, whose entry is removed.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    int32_t Size() const { return m_count; }
    // Entry `index` in storage order, for the debugger's views; null outside 0 to size - 1.
    RValue* ValueAt(int32_t index) { return index >= 0 && index < m_count ? &m_values[index] : nullptr; }
    const RValue* PriorityAt(int32_t index) const {
        return index >= 0 && index < m_count ? &m_priorities[index] : nullptr;
    }
    bool Empty() const { return m_count == 0; }
    int32_t ValueCapacity() const { return m_valueCapacity; }

    // Releases every slot, frees both arrays and detaches the proxy.
    void Clear();
    // Null clears; otherwise this becomes a copy of the source with the source's capacities.
    void CopyFrom(const CDS_Priority* source);

    // Id 503, the count, the count priorities, then the count values.
    char* WriteText() const;
    // False, with the queue unchanged, when the text is refused.
    bool ReadText(const char* text, bool legacy);

    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }

private:
    int32_t FindIndex(const RValue& value) const;
    // The index of the least (sign -1) or greatest (sign 1) priority; -1 when empty.
    int32_t FindExtreme(int sign) const;
    void RemoveAt(int32_t index);
    void DeleteExtreme(RValue* out, int sign);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};
