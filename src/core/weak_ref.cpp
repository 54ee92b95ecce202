/*
 * Implements a struct whose "ref" property gives the target, or undefined once there is none. The
 * target keeps a list of the weak references to it, and Detach takes this object out of that list
 * and forgets the target.
 */
#include "core/weak_ref.h"

#include "core/gc_roots.h"
#include "core/plain_object.h"
#include "core/property_object.h"
#include "core/runtime_error.h"

CWeakRef::CWeakRef() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectWeakRef;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    Init();
}

void CWeakRef::Init() {
    Object_InitPlain(this);
    m_className = "WeakRef";
    HbObjectBase* property = CreatePropertyObject(this, &CWeakRef::GetRef, nullptr);
    // The getter alone is supplied; the setter is null.
    if (IsExtensible()) DefineObject("ref", property, 0);
}

void CWeakRef::Detach() {
    if (!m_target) return;
    HbObjectBase* target = m_target;
    for (int32_t i = 0; i < target->m_weakRefCount; ++i) {
        if (target->m_weakRefs[i] != this) continue;
        // The last entry fills the gap, so removal shifts nothing but does not keep the order.
        target->m_weakRefs[i] = target->m_weakRefs[--target->m_weakRefCount];
        break;
    }
    m_target = nullptr;
}

void CWeakRef::SetTarget(HbObjectBase* target) {
    // The old target's list must drop this object before the pointer changes. No entry is added to
    // the new target's list here.
    if (m_target != target) Detach();
    m_target = target;
}

RValue& CWeakRef::GetRef(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const int64_t index = argc > 0 && args && args[0] ? args[0]->v64 : kArrayNoIndex;
    if (index != kArrayNoIndex) {
        Runtime_Error("trying to index a property which is not an array");
        return result;
    }
    const auto* weak = reinterpret_cast<const CWeakRef*>(self);
    result.flags = 0;
    if (weak && weak->m_target) {
        result.obj = weak->m_target;
        result.kind = kValueStruct;
    } else {
        result.v64 = 0;
        result.kind = kValueUndefined;
    }
    return result;
}

void CWeakRef::Release(bool clear_map) {
    // Must precede the delete, or the target's list would keep a dead pointer.
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

void CWeakRef::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

void CWeakRef::ClearWeakRefs() {
    Detach();
    HbObjectBase::ClearWeakRefs();
}
