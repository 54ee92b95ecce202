// Script arrays on the class side: collected objects (kind 5) holding RValue elements. The
// reference count only decides copy-on-write (the collector decides lifetime); the owner is the
// scope that may write the array in place. Element semantics are in array.h.
#pragma once

#include <cstddef>

#include "core/object_base.h"

class RefDynamicArrayOfRValue : public HbObjectBase {
public:
    RefDynamicArrayOfRValue();
    // Releases string, array and struct elements, then frees the element block.
    ~RefDynamicArrayOfRValue() override;

    // A new empty array with one reference and no owner.
    static RefDynamicArrayOfRValue* New();

    // Literals are made and dropped by the million, so freed array objects wait on a short
    // per-thread free list for the next one instead of going back to the memory manager.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    // Returns the calling thread's waiting objects to the memory manager.
    static void FreePool();
    static int32_t PoolCount();

    // The base marking; when it marked the array, every element too.
    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    // Strings and arrays among the elements go on the deferred decrement list for the main thread,
    // and the array itself on the deferred array list; without lists everything is released now.
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    void IncRef() { ++m_refCount; }
    void DecRef() { --m_refCount; }
    void SetOwnerIfNone() {
        if (m_owner == 0) m_owner = CurrentArrayOwner;
    }
    int32_t Length() const { return m_length; }
    // No bounds check: only for an index already checked against the length.
    RValue* ElementAt(int32_t i) { return &m_items[i]; }
    bool IsImmutable() const { return (m_arrayFlags & kImmutable) != 0; }

    // Sets the length, new elements reading as the number 0. A length above 2^31 - 1 or storage
    // that cannot be had is reported as an allocation failure and leaves the array as it was.
    // Storage grows by half again, so appending at the length costs amortised constant time.
    bool Resize(int64_t length);
    // Appends a copy of the value (strings, arrays and structs with their reference counting); the
    // array is a collector root meanwhile.
    void Push(const RValue& value);

    static constexpr uint32_t kImmutable = 1;
    // Up to this many elements live inside the object; a longer array takes a block of its own.
    static constexpr int32_t kInlineCapacity = 4;
    static constexpr int32_t kPoolLimit = 1024;

    bool UsesInlineStorage() const { return m_items == m_inline; }

    int32_t m_refCount = 0;
    uint32_t m_arrayFlags = 0;
    RValue* m_items = m_inline;  // m_length elements, room for m_capacity
    int64_t m_owner = 0;
    int32_t m_length = 0;
    int32_t m_capacity = kInlineCapacity;
    RValue m_inline[kInlineCapacity];
};
