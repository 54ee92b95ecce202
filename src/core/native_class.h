// Native script classes: objects of the engine that scripts see with a class name and a shared
// prototype of accessors (HbObjectBase::SetupNativeClass makes them).
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object_base.h"
#include "core/rvalue.h"

// Unpins every native-class prototype made so far; each leaves its holder when it is collected,
// and the next object of its class makes a new one.
void NativeClass_FreeAll();

// The array index a native-class getter was called with (its only argument).
inline int64_t NativeClass_GetterIndex(int argc, RValue** args) {
    return argc > 0 && args && args[0] ? args[0]->v64 : kArrayNoIndex;
}
// The array index a setter was called with: the second argument, which the count of 1 leaves out.
inline int64_t NativeClass_SetterIndex(RValue** args) {
    return args && args[1] ? args[1]->v64 : kArrayNoIndex;
}
