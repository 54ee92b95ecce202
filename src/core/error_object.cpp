/*
 * Builds error objects and carries thrown values through the one shared g_PendingException. A
 * throw replaces the stored value, sets the pending flag and calls JS_RaisePending, which offers
 * the value to an interpreter handler before turning it into a native exception or a runtime
 * error. JS_FinishCatch and JS_FinishFinally deal with the same state when such a block ends, so
 * it must stay intact between the raise and them.
 */
#include "core/error_object.h"

#include <cstring>

#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/object_model.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"

// Zero bytes: the values read as the number 0 until the first throw.
PendingExceptionState g_PendingException{};

namespace {

constexpr uint32_t kConstructorFlags = kPropertyConfigurable | kPropertyWritable;

// No root is pushed here. JS_CreateError links the struct into its rooted error object before
// defining anything on it.
HbObjectBase* NewPlainStruct(const char* class_name) {
    RValue made;
    made.flags = 0;
    RValue_NewStruct(&made);
    HbObjectBase* obj = made.obj;
    obj->m_className = class_name;
    obj->m_flags |= kObjectExtensible;
    obj->m_getOwnProperty = JS_DefaultGetOwnProperty;
    obj->m_deleteProperty = JS_DefaultDeleteProperty;
    obj->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
    return obj;
}

void ThrowError(const char* kind, const char* message) {
    RValue text = RValue_Undefined();
    RValue_InitString(&text, message);
    RValue error = RValue_Undefined();
    JS_CreateError(kind, nullptr, &error, 1, &text);
    // RValue_CopyConstruct writes over its destination without releasing it, so the previous
    // pending value has to go first.
    RValue_Free(&g_PendingException.value);
    RValue_CopyConstruct(&g_PendingException.value, &error);
    g_PendingException.pending = true;
    // JS_RaisePending can leave by a C++ exception, so a destructor releases the two locals on
    // either way out. The pending state holds its own counted copy by then.
    struct Release {
        RValue* values[2];
        ~Release() {
            for (RValue* value : values) RValue_Free(value);
        }
    } release{{&text, &error}};
    JS_RaisePending();
}

}  // namespace

void JS_CreateError(const char* kind, HbObjectBase* kind_prototype, RValue* out, int argc, RValue* args) {
    HbObjectBase* error = HbObjectBase::Alloc(1, kValueUnset, kObjectStruct, true);
    error->m_className = "Error";
    error->m_flags = kObjectExtensible;
    error->m_getOwnProperty = JS_DefaultGetOwnProperty;
    error->m_deleteProperty = JS_DefaultDeleteProperty;
    error->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
    error->m_prototype = kind_prototype;
    // The old content of out is released before it is overwritten, so callers must pass an
    // initialised value; ThrowError passes undefined.
    RValue_Free(out);
    out->obj = error;
    out->flags = 0;
    out->kind = kValueStruct;
    // Keeps the object rooted while its strings and the holder struct are created; the matching
    // pop is the last statement.
    GCRoot_Push(error);
    RValue message = RValue_Undefined();
    if (argc > 0 && args) JS_ToString(&message, &args[0]);
    // With no argument, or a conversion that yields no string, the property is still defined, as
    // an empty text.
    if (message.Kind() == kValueString)
        error->DefineValue("message", message, 0);
    else
        error->DefineString("message", "", 0);
    RValue_Free(&message);
    error->DefineString("name", kind, 0);
    error->DefineString("callstack", CallStack_GetText(), 0);
    HbObjectBase* holder = NewPlainStruct(nullptr);
    error->m_slots[0].obj = holder;
    error->m_slots[0].flags = 0;
    error->m_slots[0].kind = kValueStruct;
    // The slot was filled by direct assignment, so the collector has to be told of the new
    // reference separately.
    GC_WriteBarrier(error, holder);
    holder->DefineObject("constructor", error, kConstructorFlags);
    GCRoot_Pop(1);
}

void JS_ThrowReferenceError(const char* message) {
    ThrowError("ReferenceError", message);
}

void JS_ThrowSyntaxError(const char* message) {
    ThrowError("SyntaxError", message);
}

void JS_ThrowRangeError(const char* message) {
    ThrowError("RangeError", message);
}

void JS_ThrowTypeError(const char* message) {
    Runtime_ErrorText(message);
}

void JS_ThrowValue(const RValue* value) {
    RValue held;
    // The copy is taken before the old pending value is released, because the argument may be that
    // very value or something it alone keeps alive.
    RValue_CopyConstruct(&held, value);
    RValue_Free(&g_PendingException.value);
    std::memcpy(static_cast<void*>(&g_PendingException.value), &held, sizeof held);  // the reference moves
    g_PendingException.pending = true;
    JS_RaisePending();
}

void JS_RaisePending() {
    // Returning here leaves the pending flag for JS_FinishCatch to clear. A normal return does not
    // prove that a handler was found: the function also returns when the value has no text or when
    // a suppressed error comes back.
    if (VM_UnwindToHandler()) return;
    g_PendingException.unwinding = false;
    const RValue& value = g_PendingException.value;
    if (value.Kind() == kValueStruct && value.obj && value.obj->m_className &&
        std::strcmp(value.obj->m_className, "HbTSKException") == 0)
        throw HbTSKException(value);
    RValue text = RValue_Unset();
    JS_ToString(&text, &value);
    if (text.Kind() != kValueString || !text.str || !text.str->m_text) {
        RValue_Free(&text);
        return;
    }
    // The message must not outlive the raise, which does not return unless errors are suppressed.
    char message[1024];
    // strncpy adds no terminator when the text fills the limit, hence the explicit zero; a text of
    // 1500 bytes is cut to 1023.
    std::strncpy(message, text.str->m_text, sizeof message - 1);
    message[sizeof message - 1] = 0;
    RValue_Free(&text);
    if (value.Kind() == kValueStruct && value.obj && JS_HasProperty(value.obj, "callstack")) {
        RValue stack = RValue_Unset();
        JS_Get(value.obj, &stack, "callstack");
        RValue stack_text = RValue_Unset();
        JS_ToString(&stack_text, &stack);
        char callstack[1024];
        const char* raw = stack_text.Kind() == kValueString && stack_text.str && stack_text.str->m_text
                              ? stack_text.str->m_text
                              : "";
        std::strncpy(callstack, raw, sizeof callstack - 1);
        callstack[sizeof callstack - 1] = 0;
        RValue_Free(&stack);
        RValue_Free(&stack_text);
        Runtime_Error("Unable to find a handler for exception %s\n%s\n", message, callstack);
        return;
    }
    Runtime_Error("Unable to find a handler for exception %s\n", message);
}

void JS_FinishFinally(RValue* result) {
    // A finally block reached without an exception leaves result untouched. Otherwise the raise
    // comes first, so result is written only if the raise returns.
    if (!g_PendingException.pending) return;
    JS_RaisePending();
    *result = g_PendingException.value;
}

// The value itself is not released here; it stays held until the next throw or a reset replaces
// it.
void JS_FinishCatch() {
    g_PendingException.pending = false;
    g_PendingException.unwindContext = nullptr;
}

void JS_ResetPendingException() {
    RValue_Free(&g_PendingException.value);
    RValue_Free(&g_PendingException.resumeValue);
    // Plain bytes: the values are already released.
    std::memset(static_cast<void*>(&g_PendingException), 0, sizeof g_PendingException);
}
