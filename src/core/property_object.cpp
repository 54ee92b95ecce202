#include "core/property_object.h"

namespace {

void SetPtr(RValue* slot, void* ptr) {
    slot->ptr = ptr;
    slot->flags = 0;
    slot->kind = kValuePtr;
}

}  // namespace

HbObjectBase* CreatePropertyObject(HbObjectBase* bound_self, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter) {
    HbObjectBase* property = HbObjectBase::Alloc(3, kValuePtr, kObjectProperty, true);
    property->m_className = "Property";
    property->m_flags |= kObjectExtensible;
    if (property->m_slots) {
        SetPtr(&property->m_slots[kPropertySlotSelf], bound_self);
        SetPtr(&property->m_slots[kPropertySlotGetter], reinterpret_cast<void*>(getter));
        SetPtr(&property->m_slots[kPropertySlotSetter], reinterpret_cast<void*>(setter));
    }
    return property;
}
