// Calls of function values: the engine calls user callbacks (the unhandled-exception handler,
// dispose methods) through JS_CallValue.
// Interim, until function objects and their calls land: JS_CallValue is a hook that calls a method
// object's compiled function with self as self and other (at most 16 arguments) and answers 1 for
// every other callee; the function-object module installs the real call.
#pragma once

#include "core/rvalue.h"

class CInstance;

// Calls a function object with self as both self and other: 0 when called, 1 when the callee is
// not a function object (nothing is called and the result is untouched).
extern int (*JS_CallValue)(CInstance* self, RValue* result, RValue* callee, int argc, RValue* args);
