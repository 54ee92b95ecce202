/*
 * Routes reads and writes through accessor objects and lets plain values pass straight through.
 * Creation stores a self and two functions as raw pointers in slots; a read or write tests the
 * value's kind, fetches its function from the slot, picks the self and makes the call. An accessor
 * without the needed function, or with no self to run on, raises a runtime error and nothing is
 * called.
 */
#include "core/property_object.h"

#include "core/gc_roots.h"
#include "core/runtime_error.h"

namespace {

void SetPtr(RValue* slot, void* ptr) {
    slot->ptr = ptr;
    slot->flags = 0;
    slot->kind = kValuePtr;
}

// The function in a slot of a "Property" object, null when there is none.
CompiledScriptFunction SlotFunction(const HbObjectBase* property, int slot) {
    // The capacity must exceed the slot number: the setter in slot 2 needs room for at least
    // three.
    if (!property->m_slots || property->m_slotCapacity <= slot) return nullptr;
    const RValue& value = property->m_slots[slot];
    // A slot holding another kind counts as having no function, so its bits are not called as
    // code.
    return value.Kind() == kValuePtr ? reinterpret_cast<CompiledScriptFunction>(value.ptr) : nullptr;
}

// The bound self, else the caller's self; null (after the error) when there is neither.
CInstance* CallSelf(const HbObjectBase* property, HbObjectBase* self) {
    // Reads the slot unchecked: both callers have already found a function in slot 1 or 2, which
    // proves that slot 0 exists.
    const RValue& bound = property->m_slots[kPropertySlotSelf];
    HbObjectBase* chosen =
        bound.Kind() == kValuePtr && bound.ptr ? static_cast<HbObjectBase*>(bound.ptr) : self;
    if (!chosen) Runtime_Error("Dynamically bound property called with NULL self");
    return reinterpret_cast<CInstance*>(chosen);
}

RValue IndexValue(int64_t index) {
    RValue value;
    value.v64 = index;
    value.flags = 0;
    value.kind = kValueInt64;
    return value;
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

void Property_Get(RValue* result, const RValue* value, HbObjectBase* self, int64_t index) {
    if (!RValue_IsPropertyObject(value)) {
        *result = *value;
        return;
    }
    const HbObjectBase* property = value->obj;
    const CompiledScriptFunction getter = SlotFunction(property, kPropertySlotGetter);
    // After this error, as after a missing self, result keeps what it held.
    if (!getter) {
        Runtime_Error("Unable to get property");
        return;
    }
    CInstance* call_self = CallSelf(property, self);
    if (!call_self) return;
    RValue argument = IndexValue(index);
    RValue* arguments[1] = {&argument};
    getter(call_self, call_self, *result, 1, arguments);
    // The getter may have handed back a collected object, which the write barrier must hear of;
    // results of other kinds skip it.
    const uint32_t kind = result->Kind();
    if (kind == kValueArray || kind == kValueStruct || kind == kValueAccessor)
        GC_WriteBarrier(GCRoot_Top(), result->obj);
}

void Property_Set(RValue* target, const RValue* value, HbObjectBase* self, int64_t index) {
    if (!RValue_IsPropertyObject(target)) {
        if (target != value) *target = *value;
        return;
    }
    const HbObjectBase* property = target->obj;
    const CompiledScriptFunction setter = SlotFunction(property, kPropertySlotSetter);
    if (!setter) {
        Runtime_Error("Unable to set property");
        return;
    }
    CInstance* call_self = CallSelf(property, self);
    if (!call_self) return;
    RValue argument = IndexValue(index);
    RValue* arguments[2] = {const_cast<RValue*>(value), &argument};
    // Receives the setter's return value, which is dropped, and freed so that a string or array in
    // it does not leak.
    RValue scratch = RValue_Undefined();
    setter(call_self, call_self, scratch, 1, arguments);
    RValue_Free(&scratch);
}
