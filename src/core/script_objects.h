// The objects compiled code makes: structs, method objects (function values with an optional
// bound self), the "[[Method]]" prototypes that scripts' statics and method values share, and the
// locals objects of call frames.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CScriptRef;

// value := struct kind holding a new method object without a function.
void RValue_NewScriptRef(RValue* value);
// value := struct kind holding a new method object for `function`, bound to `bound_self` unless
// null. The function of a constructor script makes a constructor whose statics are the script's.
void RValue_NewMethod(RValue* value, CompiledScriptFunction function, CInstance* bound_self);

// Sets the class name the first time only.
void Struct_SetClassName(HbObjectBase* obj, const char* name);
HbObjectBase* Struct_GetPrototype(HbObjectBase* obj);
void Struct_SetPrototype(HbObjectBase* obj, HbObjectBase* prototype);

// A new extensible struct of class "[[Method]]" whose "toString" is the default struct text,
// pinned as a global collector root.
HbObjectBase* CreateMethodPrototype();
// result := "function", or "function" and a blank and the method's name.
void ScriptRef_ToString(RValue* result, const CScriptRef* method);
// A struct of class "Locals" with `slot_count` slots.
HbObjectBase* CreateLocalsObject(int32_t slot_count);

// The prototype every method value shares ("toString" = ScriptRef_ToString): made by
// Script_Prepare, null before.
HbObjectBase* Method_SharedPrototype();
// Creates it on the first call; later calls answer the same object.
HbObjectBase* Method_CreateSharedPrototype();
// Unpins it and forgets it (at shutdown).
void Method_ReleaseSharedPrototype();
