/*
 * Ties a method object's lifetime to the collector: the constructor enters it in the slot table
 * and the current generation, marking reports what it refers to, and the destructor releases its
 * two values.
 */
#include "core/script_ref.h"

#include <initializer_list>

#include "core/gc_roots.h"

CScriptRef::CScriptRef(int32_t slot_count, uint32_t initial_slot_kind)
    : HbObjectBase(slot_count, initial_slot_kind), m_scope(RValue_Unset()), m_boundSelf(RValue_Unset()) {
    m_kind = kObjectMethod;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    // A negative slot means the table gave none, so no generation records it.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

CScriptRef::~CScriptRef() {
    RValue_Free(&m_scope);
    RValue_Free(&m_boundSelf);
}

void CScriptRef::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    HbObjectBase::GCMarkChildren(mark_bits, bit_count);
    for (const RValue* value : {&m_scope, &m_boundSelf}) {
        const uint32_t kind = value->Kind();
        // Only these kinds carry an object pointer to mark.
        if (kind == kValueStruct || kind == kValueArray || kind == kValueAccessor)
            GC_MarkObject(value->obj, false);
    }
    GC_MarkObject(m_static, false);
}
