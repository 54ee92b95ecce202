// CDS_List: the container behind the ds_list built-ins, also used directly by the JSON decoder,
// the collision and placement built-ins, skeleton events and the debugger's container views.
// An entry's kind word may carry kDsMarkList or kDsMarkMap: the entry holds the id of a nested
// list or map, which a clear of this list destroys.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

class CDS_List {
public:
    CDS_List() = default;
    // Clears (destroying nested containers), frees the storage.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy; a full list grows by 16 slots up to a capacity of 127, then by an eighth.
    void Add(const RValue& value) {
        // A value that holds nothing counted or collected is copied bit for bit.
        constexpr uint32_t kNeedsCare = kValueManagedMask | (1u << kValueAccessor);
        if (m_count < m_capacity && !((kNeedsCare >> (value.kind & 31)) & 1)) {
            m_values[m_count++] = value;
            return;
        }
        AddSlow(value);
    }
    // Position 0 to count; any other position changes nothing.
    void Insert(int32_t position, const RValue& value);
    // Stores a copy at the position, extending the list past its end (the slots in between keep
    // what they held: the number 0, or undefined where a clear emptied them). `previous`, when
    // given, is overwritten (not released) with a copy of what the slot held. Returns `previous`;
    // null for a negative position, which is a script error, or storage that cannot be had.
    RValue* Set(int32_t position, const RValue& value, RValue* previous);
    // Positions outside the list change nothing.
    void Replace(int32_t position, const RValue& value);
    // Removes the entry; its nested container, if any, stays alive.
    void Delete(int32_t position);
    // The entry, or null outside the list.
    RValue* Get(int32_t position) {
        return static_cast<uint32_t>(position) < static_cast<uint32_t>(m_count) ? &m_values[position]
                                                                                : nullptr;
    }
    const RValue* Get(int32_t position) const {
        return static_cast<uint32_t>(position) < static_cast<uint32_t>(m_count) ? &m_values[position]
                                                                                : nullptr;
    }
    // The first entry equal to the value within DsPrecision; -1 when none.
    int32_t FindIndex(const RValue& value) const;
    // Orders the entries by Value_Compare, descending when not ascending. Mixed kinds give some
    // permutation of the entries.
    void Sort(bool ascending);
    // 8 x count swaps of two entries drawn with Random_Int, so it follows the script's seed.
    void Shuffle();
    int32_t Size() const { return m_count; }
    // The entries, Size() of them.
    const RValue* Values() const { return m_values; }
    int32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_count == 0; }

    // Under "DsMutex": destroys the nested containers the entries mark, releases every entry
    // (slots become undefined), count 0, proxy detached; the storage stays.
    void Clear();
    // Null clears; otherwise this becomes a copy of the source, marks included (both then name
    // the same nested containers). This list's own nested containers are not destroyed.
    void CopyFrom(const CDS_List* source);

    // Id 303, the count, the entries in order.
    char* WriteText() const;
    // Under "DsMutex"; false, with the list unchanged, when the text is refused.
    bool ReadText(const char* text, bool legacy);

    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }
    // Set while the list is being cleared or destroyed, so a cycle of nested lists ends.
    bool BeingDestroyed() const { return m_destroying; }

private:
    friend struct DsNestedAccess;

    // Capacity := `capacity`, taking a larger block only when the current one is too small.
    bool Reserve(int64_t capacity);
    void AddSlow(const RValue& value);
    // Adopts a block of exactly `capacity` slots.
    void Adopt(RValue* values, int32_t capacity);
    // The clear without the lock; a destructor's clear skips marks that do not convert to an id
    // instead of raising.
    void ClearEntries(bool in_destructor);
    void DestroyNested(bool in_destructor);

    int32_t m_count = 0;
    int32_t m_capacity = 0;   // the slots the list counts as its own, grown in the steps above
    int32_t m_allocated = 0;  // the slots of the block, which grows by doubling
    RValue* m_values = nullptr;
    bool m_destroying = false;
    DS_GCProxy* m_proxy = nullptr;
};
