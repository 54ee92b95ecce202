#include "core/weak_ref.h"

#include "core/gc_roots.h"

CWeakRef::CWeakRef() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectWeakRef;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

void CWeakRef::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}
