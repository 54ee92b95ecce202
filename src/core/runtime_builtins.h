// The built-ins with reserved names through which compiled code and the interpreter express
// language constructs: object and array literals, `new`, `this`, `other`, `global`, `typeof`,
// `instanceof`, `delete`, `throw` and the try bookkeeping, the test reporters and the game's
// unhandled-exception handler. Also the text form of a struct's own properties.
// "@@GetInstance@@" asks the run loop's instances through Instance_GetFirstOfTarget (hooks.h).
// Interim: "@@try_hook@@" and "@@try_unhook@@" do nothing while no interpreter frame exists, which
// is always in this build.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// Registers the 27 rows, "@@NewTSKObject@@" first and "@@CopyStatic@@" last, in the built-in
// table; a registered count of 0 limits nothing. Part of the start-up registration of built-ins.
void JS_RegisterRuntimeBuiltins();

// result := a new string "{ name : value, ... }" over the struct's own properties in map order.
void Struct_ToString(RValue* result, HbObjectBase* self);
// Copies every property of the static struct except the reserved id 99999 into the prototype
// (counted copies), then makes it the object's prototype.
void Struct_CopyStatics(HbObjectBase* object, HbObjectBase* prototype, HbObjectBase* statics);

// The handlers, in registration order.
void F_NewTSKObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewTSKArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Global(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Print(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Fail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
