// "Property" objects (kind 4, class "Property"): an accessor with a bound self, a getter and a
// setter in three ptr slots, through which property and element reads and writes are routed.
#pragma once

#include "core/object_base.h"

constexpr int kPropertySlotSelf = 0;
constexpr int kPropertySlotGetter = 1;
constexpr int kPropertySlotSetter = 2;

// A new "Property" object (object kind 4, extensible, three slots, no prototype).
HbObjectBase* CreatePropertyObject(HbObjectBase* bound_self, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter);

// True for a value referring to a "Property" object.
inline bool RValue_IsPropertyObject(const RValue* value) {
    return value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectProperty;
}

// A "Property" object: its getter's result (self = the bound self, else `self`; argument: the
// index as an int64 value). Anything else is copied into `result`, which must hold a value.
void Property_Get(RValue* result, const RValue* value, HbObjectBase* self, int64_t index);
// A "Property" object: its setter is called with the value and the index; anything else is
// assigned the value (nothing when both are the same value).
void Property_Set(RValue* target, const RValue* value, HbObjectBase* self, int64_t index);
