// The built-ins that look at a value's kind or change it: the type tests, typeof, instanceof, the
// conversions real, bool, int64 and ptr, method and its accessors, the weak references and hbAsm.
// InitMathFunctions registers them; Builtins_InstallHooks hands F_Method to Method_Call.
#pragma once

#include "core/object_base.h"

void F_IsBool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNumeric(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMatrix(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsStruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInfinity(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HbAsm(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Typeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Instanceof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Real(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Bool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefAnyAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The index of the script a method calls + 100000, or the built-in table index of a built-in
// function object; -1 when nothing matches.
int32_t Method_GetFunctionIndex(const RValue* method);

// method(self, function): argument 0 undefined (or a struct without object) binds nothing, a
// struct binds it, a number binds the first instance of that target ("Unable to find instance for
// id %d" when none); argument 1 a function object, a built-in index (a function object of that
// built-in, bound to nothing) or a script id or index.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := a new weak reference to the struct argument.
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := whether the weak reference's target is alive; undefined for another argument.
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
