/*
 * Tests and converts script values, and builds or inspects method objects and weak references.
 * Handlers answer through `result`, and many early returns leave it exactly as the caller passed
 * it, which is how they give no answer. The plain kind tests share the IsKind template, while the
 * NaN and infinity tests share RealQuiet, which borrows the global error flags and puts them back.
 * F_Method resolves its first argument with BoundSelf before it looks at the function, and
 * Method_GetFunctionIndex goes the other way, from a method object back to a table index.
 */
#include "builtins/type_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/js_conversions.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/weak_ref.h"
#include "core/with_iterator.h"
#include "run/instance.h"

namespace {

// The answer is a real 1.0 or 0.0, not a value of kind bool. F_Bool and the weak reference tests
// store kValueBool instead.
void SetBool01(RValue& result, bool value) {
    RValue_Free(&result);
    result = RValue_Real(value ? 1.0 : 0.0);
}

void SetText(RValue& result, const char* text) {
    RValue_AssignString(&result, text);
}

// The raw kind field has to match exactly and nothing is converted, so F_IsReal answers 0 for an
// int32 or int64 value.
template <uint32_t Kind>
void IsKind(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool01(result, args[0].kind == Kind);
}

// The argument as a real with errors kept silent and the error flag as it was.
double RealQuiet(const RValue* value) {
    const bool suppressed = g_RuntimeErrorsSuppressed;
    const bool flag = g_RuntimeErrorFlag;
    // Suppression must be on before the conversion starts, otherwise merely testing a value that
    // cannot be converted could raise an error in the script.
    g_RuntimeErrorsSuppressed = true;
    const double real = RValue_ToReal(value);
    g_RuntimeErrorsSuppressed = suppressed;
    // The flag is read before it is put back, since restoring it would wipe out the sign of a
    // failed conversion. A failure gives 0.0, which is neither NaN nor infinite, so both callers
    // then answer 0.
    const bool failed = g_RuntimeErrorFlag;
    g_RuntimeErrorFlag = flag;
    return failed ? 0.0 : real;
}

// Bools are left out on purpose of the callers' rules: F_IsNumeric adds them itself, while
// F_IsMatrix does not, so an array of 16 bools is no matrix.
bool IsPlainNumberKind(uint32_t kind) {
    return kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64;
}

// The callable test guards the cast. Callers take null to mean that the value is not a method and
// leave their result alone.
const CScriptRef* CallableMethod(const RValue* value) {
    if (!JS_IsCallable(value)) return nullptr;
    return static_cast<const CScriptRef*>(value->obj);
}

}  // namespace

void F_IsBool(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueBool>(r, s, o, n, a);
}
void F_IsReal(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueNumber>(r, s, o, n, a);
}
void F_IsString(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueString>(r, s, o, n, a);
}
void F_IsArray(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueArray>(r, s, o, n, a);
}
void F_IsUndefined(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueUndefined>(r, s, o, n, a);
}
void F_IsInt32(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueInt32>(r, s, o, n, a);
}
void F_IsInt64(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueInt64>(r, s, o, n, a);
}
void F_IsPtr(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValuePtr>(r, s, o, n, a);
}
void F_IsVec3(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueVec3>(r, s, o, n, a);
}
void F_IsVec4(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    IsKind<kValueVec4>(r, s, o, n, a);
}

void F_IsNumeric(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t kind = args[0].Kind();
    SetBool01(result, IsPlainNumberKind(kind) || kind == kValueBool);
}

void F_IsMatrix(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RValue& value = args[0];
    bool matrix = value.Kind() == kValueVec44;
    // An array qualifies only with exactly 16 elements, each a plain number. Once one element
    // fails, the && stops the later ones from being read.
    if (value.Kind() == kValueArray && value.arr && value.arr->Length() == 16) {
        matrix = true;
        for (int32_t i = 0; i < 16; ++i)
            matrix = matrix && IsPlainNumberKind(value.arr->ElementAt(i)->Kind());
    }
    SetBool01(result, matrix);
}

void F_IsStruct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RValue& value = args[0];
    // Instances can also be carried as kValueStruct, so the object's own kind has to be checked
    // too. Methods and weak references are not excluded and count as structs here.
    SetBool01(result, value.kind == kValueStruct && value.obj && value.obj->m_kind != kObjectInstance);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool01(result, args[0].kind == kValueStruct && JS_IsCallable(&args[0]));
}

void F_IsNan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool01(result, std::isnan(RealQuiet(&args[0])));
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool01(result, std::isinf(RealQuiet(&args[0])));
}

// The text is fetched and dropped, and the result is left untouched.
void F_HbAsm(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) (void)Arg_GetString(args, 0);
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (args[0].Kind() == kValueUnset) {
        Runtime_Error("typeof : argument is unset");
        return;
    }
    SetText(result, RValue_KindName(&args[0]));
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_Error("too many arguments to instanceof");
        return;
    }
    const RValue& value = args[0];
    // A value that is not a struct, or a struct without an object, leaves the result untouched and
    // raises no error.
    if (value.Kind() != kValueStruct || !value.obj) return;
    const HbObjectBase* obj = value.obj;
    switch (obj->m_kind) {
        case kObjectStruct: {
            const char* name = obj->m_className;
            // The global object has no distinguishing kind, so it is recognised by its address,
            // and only when it carries no class name.
            if (!name) {
                SetText(result, obj == g_pGlobalObject ? "global" : "<unknown>");
                return;
            }
            constexpr const char kScriptPrefix[] = "tsk_Script_";
            // sizeof counts the terminating zero, hence the - 1: the prefix is 11 characters long,
            // and "tsk_Script_Foo" becomes "Foo".
            if (std::strncmp(name, kScriptPrefix, sizeof kScriptPrefix - 1) == 0)
                name += sizeof kScriptPrefix - 1;
            // This test has to follow the stripping above, so that "tsk_Script____struct___5" is
            // first cut to "___struct___5" and then reported as "struct", just like the bare form.
            constexpr const char kLiteralPrefix[] = "___struct___";
            SetText(result,
                    std::strncmp(name, kLiteralPrefix, sizeof kLiteralPrefix - 1) == 0 ? "struct" : name);
            return;
        }
        case kObjectInstance:
            SetText(result, "instance");
            return;
        case kObjectAccessorPair:
            SetText(result, "accessor");
            return;
        case kObjectMethod:
            SetText(result, "function");
            return;
        case kObjectWeakRef:
            SetText(result, "weakref");
            return;
        // Object kinds not listed above give no answer, so a new kind needs its own case here.
        default:
            return;
    }
}

void F_Real(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (args[0].Kind() == kValueNumber) {
        RValue_Free(&result);
        result = RValue_Real(args[0].real);
        return;
    }
    // The conversion runs before the result is released, an order F_Bool, F_Int64 and F_Ptr keep
    // as well, so the input is still intact if both refer to the same text.
    const double real = RValue_ToReal(&args[0]);
    RValue_Free(&result);
    result = RValue_Real(real);
}

void F_Bool(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const bool value = RValue_ToBool(&args[0]);
    RValue_Free(&result);
    // A bool keeps its value in the real member, so the kind alone tells it apart from a number.
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t value = RValue_ToInt64(&args[0]);
    RValue_Free(&result);
    // The value is stored as an integer and not through a double, so 9007199254740993, which no
    // double can represent, is kept exactly.
    result.v64 = value;
    result.flags = 0;
    result.kind = kValueInt64;
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    void* value = RValue_ToPtr(&args[0]);
    RValue_Free(&result);
    result.ptr = value;
    result.flags = 0;
    result.kind = kValuePtr;
}

int32_t Method_GetFunctionIndex(const RValue* value) {
    if (value->Kind() != kValueStruct || !value->obj || value->obj->m_kind != kObjectMethod) return -1;
    const auto* method = static_cast<const CScriptRef*>(value->obj);
    if (method->m_script || method->m_function) {
        // The search runs from the end, so the highest index wins when several scripts match. A
        // method that carries a script is matched by that pointer, and otherwise by its compiled
        // function.
        for (int32_t i = Script_Count() - 1; i >= 0; --i) {
            const CScript* script = Script_Data(i);
            if (!script) continue;
            const bool match = method->m_script
                                   ? script == method->m_script
                                   : script->m_entry && reinterpret_cast<CompiledScriptFunction>(
                                                            script->m_entry->function) == method->m_function;
            // The third script, at i = 2, is returned as 100002, the form that F_Method accepts as
            // a script id.
            if (match) return i + kFirstScriptId;
        }
        // A method with a script or compiled function that is not found stops here. The built-in
        // table is searched only for methods that have neither.
        return -1;
    }
    if (method->m_builtin) {
        // Several names can share one handler, as the variable_instance and variable_struct
        // built-ins do. The highest matching index is returned, which need not belong to the name
        // the script used.
        for (int32_t i = g_BuiltinTable.count - 1; i >= 0; --i)
            if (g_BuiltinTable.entries[i].handler == method->m_builtin) return i;
    }
    return -1;
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A value that is not callable leaves the result untouched, whereas a callable that matches no
    // table entry returns -1.
    if (!CallableMethod(&args[0])) return;
    const int32_t index = Method_GetFunctionIndex(&args[0]);
    RValue_Free(&result);
    result = RValue_Real(index);
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CScriptRef* method = CallableMethod(&args[0]);
    // A method bound to nothing gives no answer, so the result stays as it was.
    if (!method || method->m_boundSelf.Kind() != kValueStruct || !method->m_boundSelf.obj) return;
    HbObjectBase* bound = method->m_boundSelf.obj;
    RValue_Free(&result);
    // A bound instance is returned as its numeric id, while any other object is returned as the
    // struct value itself.
    if (bound->m_kind == kObjectInstance) {
        result = RValue_Real(static_cast<CInstance*>(bound)->m_id);
        return;
    }
    RValue_CopyConstruct(&result, &method->m_boundSelf);
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        Runtime_Error("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (args[0].Kind() != kValueArray) {
        Runtime_Error("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (!array || !array->m_items) {
        Runtime_Error("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int64_t length = array->Length();
    const int64_t start = argc > 1 ? Arg_GetInt64(args, 1) : 0;
    const int64_t count = argc > 2 ? Arg_GetInt64(args, 2) : length;
    const int64_t first = std::max<int64_t>(start, 0);
    // A start at or past the end leaves the result untouched instead of answering false. An empty
    // array ends here too.
    if (first >= length) return;
    // Computed in 64 bits and cut to the array, so no element outside it is read.
    const int64_t wanted = start + count < length ? count + std::min<int64_t>(start, 0) : length - first;
    // With 10 elements, start -2 and count 5 give first 0 and 5 - 2 = 3 elements, because the part
    // before the array uses up the count. Start 8 and count 5 would reach 13, so only 10 - 8 = 2
    // are taken.
    const int64_t n = std::min(wanted, length - first);
    if (n < 1) return;
    bool alive = false;
    // The loop goes on after a live reference is found, because a later element that is not a weak
    // reference still ends the call without an answer.
    for (int64_t i = first; i < first + n; ++i) {
        const RValue* element = array->ElementAt(static_cast<int32_t>(i));
        if (element->Kind() != kValueStruct || !element->obj || element->obj->m_kind != kObjectWeakRef)
            return;
        alive = alive || static_cast<const CWeakRef*>(element->obj)->m_target != nullptr;
    }
    RValue_Free(&result);
    result.real = alive ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

namespace {

// The object to bind, null for none; false after an error.
bool BoundSelf(const RValue& target, CInstance* self, CInstance* other, CInstance** bound) {
    *bound = nullptr;
    const uint32_t kind = target.Kind();
    if (kind == kValueUndefined || kind == kValueUnset) return true;
    // The object travels as a CInstance pointer whatever its real kind, and Bind casts it back.
    // Nothing specific to instances may be read through it in between.
    if (kind == kValueStruct) {
        *bound = reinterpret_cast<CInstance*>(target.obj);
        return true;
    }
    // -16 names no instance and binds nothing.
    if (RValue_ToInt32(&target) == -16) return true;
    // The iterator is given local copies of self and other, so moving to the first match does not
    // change the caller's pointers.
    WithIterator it;
    CInstance* first_self = self;
    CInstance* first_other = other;
    const int32_t count = WithIterator_Begin(&it, &first_self, &first_other, &target);
    // The match is copied out before WithIterator_End, which receives the address of first_self
    // and may change it. End runs even when nothing matched.
    if (count > 0) *bound = first_self;
    WithIterator_End(&it, &first_self, &first_other);
    if (count <= 0) {
        Runtime_Error("Unable to find instance for id %d", RValue_ToInt32(&target));
        return false;
    }
    return true;
}

// Binding nothing leaves m_boundSelf as the new method was created.
void Bind(CScriptRef* method, CInstance* bound) {
    if (!bound) return;
    auto* obj = reinterpret_cast<HbObjectBase*>(bound);
    method->m_boundSelf.obj = obj;
    method->m_boundSelf.flags = 0;
    method->m_boundSelf.kind = kValueStruct;
    // The collector has to be told of the new reference from the method to the object, so this
    // call must follow any store into m_boundSelf.obj.
    GC_WriteBarrier(method, obj);
}

}  // namespace

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The result becomes undefined at once, so each early return below answers undefined.
    RValue_Free(&result);
    RValue_MakeUndefined(&result);
    if (argc < 2) return;
    CInstance* bound = nullptr;
    // This comes before the function argument is examined, so an instance number that matches
    // nothing fails even when argument 1 is a built-in, which ignores the binding.
    if (!BoundSelf(args[0], self, other, &bound)) return;
    const RValue& function = args[1];
    // An existing method is never rebound in place. A new object takes over its code pointers, and
    // its binding comes from argument 0 alone, so the source's own bound self is not carried over.
    if (function.Kind() == kValueStruct && function.obj && function.obj->m_kind == kObjectMethod) {
        const auto* source = static_cast<const CScriptRef*>(function.obj);
        RValue_NewScriptRef(&result);
        auto* method = static_cast<CScriptRef*>(result.obj);
        method->m_script = source->m_script;
        method->m_function = source->m_function;
        method->m_builtin = source->m_builtin;
        method->m_static = source->m_static;
        method->m_name = source->m_name;
        // Only the constructor bit is copied. The other flags stay as the new object received
        // them.
        method->m_flags |= source->m_flags & kObjectIsConstructor;
        method->m_className = "method";
        method->m_prototype = Method_CreateSharedPrototype();
        Bind(method, bound);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    if (id == -1) return;
    // Masking to 24 bits lets 0x1000005 and 5 name the same built-in. A script id such as 100002
    // passes through unchanged and reaches the script branch as long as the table has fewer
    // entries than that.
    const uint32_t builtin = static_cast<uint32_t>(id) & 0xFFFFFFu;
    if (builtin < static_cast<uint32_t>(g_BuiltinTable.count)) {
        const BuiltinFunction& entry = g_BuiltinTable.entries[builtin];
        CScriptRef* function = JS_CreateBuiltinFunction(entry.handler, entry.argumentCount, false);
        RValue_Free(&result);
        result.obj = function;
        result.flags = 0;
        result.kind = kValueStruct;
        return;
    }
    // An id with bit 24 set that lies past the table is not retried as a script. Small negative
    // ids end here as well: -2 masks to 0xFFFFFE and has the bit set.
    if (static_cast<uint32_t>(id) & 0x1000000u) return;
    // Ids from kFirstScriptId on are positions in the script table, and smaller ones are code
    // indices.
    CScript* script = id >= kFirstScriptId ? Script_Data(id - kFirstScriptId) : Script_FindByCodeIndex(id);
    if (!script) return;
    auto* function_pointer =
        script->m_entry ? reinterpret_cast<CompiledScriptFunction>(script->m_entry->function) : nullptr;
    // The binding is handed over at creation, so Bind is not needed on this path.
    RValue_NewMethod(&result, function_pointer, bound);
    auto* method = static_cast<CScriptRef*>(result.obj);
    // A bytecode script has no compiled function: the method runs its code.
    if (!function_pointer) method->m_script = script;
    method->m_className = "method";
    method->m_static = script->GetStatic();
    method->m_name = script->m_name;
    if (script->IsConstructor()) method->m_flags |= kObjectIsConstructor;
}

void F_WeakRefCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (args[0].Kind() != kValueStruct || !args[0].obj) {
        Runtime_Error("invalid argument passed to weak_ref_create");
        return;
    }
    HbObjectBase* target = args[0].obj;
    auto* weak = new CWeakRef();
    // The link is made in both directions: the alive tests read the target from the weak
    // reference, and AddWeakRef makes the reference known to its target. It is complete before the
    // result's old value is released.
    weak->SetTarget(target);
    target->AddWeakRef(weak);
    RValue_Free(&result);
    result.obj = weak;
    result.flags = 0;
    result.kind = kValueStruct;
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_alive");
        return;
    }
    RValue_Free(&result);
    const RValue& argument = args[0];
    if (argument.Kind() != kValueStruct || !argument.obj || argument.obj->m_kind != kObjectWeakRef) {
        RValue_MakeUndefined(&result);
        return;
    }
    // Being alive means nothing more than a target pointer that is not null. The target itself is
    // not examined.
    result.real = static_cast<const CWeakRef*>(argument.obj)->m_target ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}
