// Calls of function values: the engine calls user callbacks (the unhandled-exception handler,
// dispose methods) through JS_CallValue; the conversions and the text form call "toString" and
// "valueOf" through JS_CallFunctionObject; accessor pairs run their getter and setter through
// JS_CallGetter and JS_CallSetter.
// Interim, until function objects and their calls land: only compiled functions and native
// handlers run (an interpreted function does nothing and leaves the result as it was); a getter or
// setter runs only a native handler. JS_CallValue is a hook the function-object module may
// replace.
#pragma once

#include "core/object_base.h"

// Calls a function object (object kind 3; its bound self, when a struct, replaces self): 2 when a
// script exception is unwinding to an interpreter handler, else 0.
int JS_CallFunctionObject(CInstance* self, CInstance* other, RValue* result, HbObjectBase* function, int argc,
                          RValue* args);

// Calls a function object with self as both self and other: 0 when called, 1 when the callee is
// not a function object (nothing is called and the result is untouched).
extern int (*JS_CallValue)(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args);

// The getter (no arguments) or the setter (one) of an accessor pair held by `accessor`; an unset
// slot makes the getter's result undefined and the setter do nothing.
void JS_CallGetter(CInstance* self, RValue* result, const RValue* accessor);
void JS_CallSetter(CInstance* self, RValue* value, const RValue* accessor);

inline bool JS_IsFunctionObject(const HbObjectBase* obj) {
    return obj && obj->m_kind == kObjectMethod;
}
