// "Property" objects: an accessor with a bound self, a getter and a setter in three ptr slots,
// through which property and element reads and writes are routed.
// Interim, until the arrays and "Property" objects land: creation only.
#pragma once

#include "core/object_base.h"

constexpr int kPropertySlotSelf = 0;
constexpr int kPropertySlotGetter = 1;
constexpr int kPropertySlotSetter = 2;

// A new "Property" object (object kind 4, three slots, no prototype).
HbObjectBase* CreatePropertyObject(HbObjectBase* bound_self, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter);
