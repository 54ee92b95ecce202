// How compiled code calls out: built-in functions by table index, methods (function values with an
// optional bound self, or numbers naming a built-in or a script) and native extension functions by
// id (500000 + extension function index).
// Interim seams, each replaced by its owner: Method_Builtin is the `method` built-in's handler,
// installed when the built-in library registers it (null: a numeric callee is no method); the
// native-extension hooks do nothing until the extensions land.
#pragma once

#include "core/object_base.h"

// The argument values reach the handler as plain 16-byte copies without reference counts: a
// handler that keeps an argument must copy it (RValue_CopyConstruct); it must not release one.
// An index outside the table raises "attempting to call invalid function with script index %d".
RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int index, RValue** args);
// Calls a method value (or a built-in index or script id, made into an unbound method first).
RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                    RValue** args);
// Calls native extension function `id` - 500000 with counted copies of the arguments.
RValue& Extension_CallFunction(CInstance* self, CInstance* other, RValue& result, int argc, int id,
                               RValue** args);

// The `method` built-in (argument 0 the self to bind, argument 1 the function).
extern BuiltinHandler Method_Builtin;

// Native extensions: the call kind of extension function `index` (0 native, 2 through its script
// index, anything else not callable), writing its native index. Interim: -1.
extern int (*Extension_GetCallKind)(int index, int* native_index);
// Calls a bound native library function (call kind 0). Interim: does nothing.
extern void (*External_Call)(CInstance* self, CInstance* other, int native_index, int argc, RValue* args,
                             RValue* result);
// The second call path (call kind 2). Interim: does nothing.
extern void (*Extension_CallByScriptIndex)(CInstance* self, CInstance* other, int index, int argc,
                                           RValue* args, RValue* result);
