#include "core/ref_array.h"

#include "core/gc_roots.h"
#include "core/memory_manager.h"

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectArray;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue() {
    for (int32_t i = 0; i < m_length; ++i) {
        RValue_Free(&m_items[i]);
        RValue_MakeUndefined(&m_items[i]);
    }
    MemoryManager::Free(m_items);
    m_items = nullptr;
    m_length = 0;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::New() {
    auto* array = new RefDynamicArrayOfRValue();
    array->m_refCount = 1;
    return array;
}

void RefDynamicArrayOfRValue::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}
