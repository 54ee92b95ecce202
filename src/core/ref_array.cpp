#include "core/ref_array.h"

#include <cstring>

#include "core/gc_deferred.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"

namespace {

bool IsCounted(uint32_t kind_word) {
    const uint32_t kind = kind_word & kValueKindMask;
    return kind == kValueString || kind == kValueArray || kind == kValueStruct;
}

}  // namespace

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectArray;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
    for (int32_t i = 0; i < m_length; ++i) {
        if (IsCounted(m_items[i].kind)) RValue_Free(&m_items[i]);
        RValue_MakeUndefined(&m_items[i]);
    }
    MemoryManager::Free(m_items);
    m_items = nullptr;
    m_length = 0;
    m_capacity = 0;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::New() {
    auto* array = new RefDynamicArrayOfRValue();
    array->m_refCount = 1;
    return array;
}

bool RefDynamicArrayOfRValue::Resize(int64_t length) {
    if (length < 0) return false;
    if (length > INT32_MAX) {
        MemoryManager_ReportFailure(static_cast<size_t>(length) * sizeof(RValue));
        return false;
    }
    const int32_t old_length = m_length;
    if (length > m_capacity || !m_items) {
        int64_t capacity = int64_t{m_capacity} + m_capacity / 2;
        if (capacity < length) capacity = length;
        if (capacity > INT32_MAX) capacity = INT32_MAX;
        auto* items = static_cast<RValue*>(MemoryManager::ReAlloc(
            m_items, static_cast<size_t>(capacity) * sizeof(RValue), __FILE__, __LINE__));
        if (!items && length > 0) return false;
        m_items = items;
        m_capacity = static_cast<int32_t>(capacity);
    }
    if (length > old_length)
        std::memset(static_cast<void*>(m_items + old_length), 0,
                    static_cast<size_t>(length - old_length) * sizeof(RValue));
    m_length = static_cast<int32_t>(length);
    return true;
}

bool RefDynamicArrayOfRValue::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    if (!HbObjectBase::GCMark(mark_bits, bit_count)) return false;
    for (int32_t i = 0; i < m_length; ++i) {
        const RValue& element = m_items[i];
        const uint32_t kind = element.Kind();
        if (kind == kValueArray || kind == kValueStruct || kind == kValueAccessor)
            GC_MarkObject(element.obj, false);
    }
    return true;
}

void RefDynamicArrayOfRValue::Release(bool clear_map) {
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
            if (IsCounted(element->kind)) RValue_Free(element);
            RValue_MakeUndefined(element);
        }
    }
    m_length = 0;
    lists->AddArray(this);
}
