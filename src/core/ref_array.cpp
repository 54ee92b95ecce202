/*
 * Manages the storage and lifetime of script arrays. A new array takes its object from the
 * thread's free list or the heap, registers with the collector and keeps its elements inside
 * itself until Resize moves them to a block. Marking walks the elements; release either destroys
 * the array at once or, on the collector thread with lists, hands counted elements and then the
 * array over for later. Destruction returns the object's storage to the free list of the thread it
 * runs on.
 */
#include "core/ref_array.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "core/gc_deferred.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"

namespace {

// Masks off the other bits of the kind word first. Accessors are marked by the collector but are
// not in this set, so they are not freed through it.
bool IsCounted(uint32_t kind_word) {
    const uint32_t kind = kind_word & kValueKindMask;
    return kind == kValueString || kind == kValueArray || kind == kValueStruct;
}

// A freed array object's storage, linked through its first word. Per thread, so no lock: an
// object freed on a thread is only reused by that thread. In practice that is the main thread,
// since the collector thread hands the arrays it frees back to it.
struct FreeBlock {
    FreeBlock* next;
};
struct ArrayPool {
    FreeBlock* head;
    int32_t count;
};
thread_local ArrayPool t_pool = {nullptr, 0};

// Under the address sanitizer a waiting object is poisoned past its link, so a use after free
// is still reported although the storage was not given back.
void PoisonWaiting([[maybe_unused]] void* block) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock),
                              sizeof(RefDynamicArrayOfRValue) - sizeof(FreeBlock));
#endif
}
void UnpoisonWaiting([[maybe_unused]] void* block) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(RefDynamicArrayOfRValue));
#endif
}

}  // namespace

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectArray;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    // A negative slot means the table gave none, so there is nothing to enter in the generation.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
    for (int32_t i = 0; i < m_length; ++i) {
        if (IsCounted(m_items[i].kind)) RValue_Free(&m_items[i]);
        RValue_MakeUndefined(&m_items[i]);
    }
    // Inline elements are part of the object itself; only a separate block came from the memory
    // manager.
    if (!UsesInlineStorage()) MemoryManager::Free(m_items);
    m_items = m_inline;
    m_length = 0;
    m_capacity = kInlineCapacity;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::New() {
    auto* array = new RefDynamicArrayOfRValue();
    array->m_refCount = 1;
    return array;
}

void* RefDynamicArrayOfRValue::operator new(std::size_t size) {
    ArrayPool& pool = t_pool;
    // A derived class of another size would not fit a waiting block, so it goes to the heap.
    if (FreeBlock* block = pool.head; block && size == sizeof(RefDynamicArrayOfRValue)) {
        pool.head = block->next;
        --pool.count;
        UnpoisonWaiting(block);
        return block;
    }
    return ::operator new(size);
}

void RefDynamicArrayOfRValue::operator delete(void* block, std::size_t size) {
    ArrayPool& pool = t_pool;
    if (!block) return;
    // With 1024 objects already waiting, the next one goes back to the heap, which bounds what an
    // idle thread holds.
    if (size != sizeof(RefDynamicArrayOfRValue) || pool.count >= kPoolLimit) {
        ::operator delete(block);
        return;
    }
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = pool.head;
    pool.head = free_block;
    ++pool.count;
    // Comes after the link is written; the destructor has already run, so nothing else in the
    // block is needed.
    PoisonWaiting(block);
}

void RefDynamicArrayOfRValue::FreePool() {
    ArrayPool& pool = t_pool;
    while (FreeBlock* block = pool.head) {
        pool.head = block->next;
        UnpoisonWaiting(block);
        ::operator delete(block);
    }
    pool.count = 0;
}

int32_t RefDynamicArrayOfRValue::PoolCount() {
    return t_pool.count;
}

bool RefDynamicArrayOfRValue::Resize(int64_t length) {
    if (length < 0) return false;
    if (length > INT32_MAX) {
        MemoryManager_ReportFailure(static_cast<size_t>(length) * sizeof(RValue));
        return false;
    }
    const int32_t old_length = m_length;
    if (length > m_capacity) {
        // Worked out in 64 bits so that the growth cannot overflow. From capacity 4, length 5
        // gives 6 and length 10 gives 10; from 6, length 7 gives 9.
        int64_t capacity = int64_t{m_capacity} + m_capacity / 2;
        if (capacity < length) capacity = length;
        if (capacity > INT32_MAX) capacity = INT32_MAX;
        const size_t bytes = static_cast<size_t>(capacity) * sizeof(RValue);
        RValue* items;
        if (UsesInlineStorage()) {
            items = static_cast<RValue*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
            // A bytewise move: the elements change place without their reference counts changing,
            // and the inline copies are no longer used.
            if (items) std::memcpy(static_cast<void*>(items), m_inline, sizeof(RValue) * old_length);
        } else {
            items = static_cast<RValue*>(MemoryManager::ReAlloc(m_items, bytes, __FILE__, __LINE__));
        }
        // The members change only below this point, so a failed allocation leaves pointer, length
        // and capacity as they were.
        if (!items) return false;
        m_items = items;
        m_capacity = static_cast<int32_t>(capacity);
    }
    // Clears from the old length, not the old capacity, since spare room may hold leftover bytes
    // from a longer length or a fresh block.
    if (length > old_length)
        std::memset(static_cast<void*>(m_items + old_length), 0,
                    static_cast<size_t>(length - old_length) * sizeof(RValue));
    m_length = static_cast<int32_t>(length);
    return true;
}

bool RefDynamicArrayOfRValue::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    if (!HbObjectBase::GCMark(mark_bits, bit_count)) return false;
    // A long array's elements are scattered objects: ask for the line the mark test reads well
    // ahead, so the misses overlap instead of being paid one after another.
    constexpr int32_t kAhead = 32;
    for (int32_t i = 0; i < m_length; ++i) {
        // Of 40 elements, the first 8 rounds prefetch elements 32 to 39 and the rest prefetch
        // nothing. The object is fetched for writing.
        if (i + kAhead < m_length) {
            const RValue& ahead = m_items[i + kAhead];
            const uint32_t kind = ahead.Kind();
            if ((kind == kValueArray || kind == kValueStruct || kind == kValueAccessor) && ahead.obj)
                __builtin_prefetch(&ahead.obj->m_flags, 1);
        }
        const RValue& element = m_items[i];
        const uint32_t kind = element.Kind();
        if (kind == kValueArray || kind == kValueStruct || kind == kValueAccessor)
            GC_MarkObject(element.obj, false);
    }
    return true;
}

void RefDynamicArrayOfRValue::Release(bool clear_map) {
    // The null lists ask for release on the spot; deleting then runs the destructor over the
    // elements and pools the storage.
    FreeContents(clear_map, nullptr);
    delete this;
}

void RefDynamicArrayOfRValue::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    if (!lists) {
        delete this;
        return;
    }
    for (int32_t i = 0; i < m_length; ++i) {
        RValue* element = &m_items[i];
        const uint32_t kind = element->Kind();
        if (kind == kValueString || kind == kValueArray) {
            // Only the main thread may drop these counts.
            lists->AddDecrement(element, false);
        } else {
            // Strings and arrays went the other way, so the only counted kind left here is a
            // struct.
            if (IsCounted(element->kind)) RValue_Free(element);
            RValue_MakeUndefined(element);
        }
    }
    // The listed elements already have their decrement pending; a zero length keeps the destructor
    // from releasing them a second time. The element block stays attached for it to free.
    m_length = 0;
    lists->AddArray(this);
}
