// Error objects and the pending exception. A thrown value becomes pending; the raise hands it to
// the innermost try handler of the interpreter or, when none catches it, leaves script code: an
// exception struct of class "HbTSKException" as the native HbTSKException, anything else as a
// runtime error naming it.
// The interpreter's walk to a handler is reached through VM_UnwindToHandler (hooks.h).
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct PendingExceptionState {
    RValue value;  // a counted copy of the thrown value
    bool pending;
    bool unwinding;       // the last raise found an interpreter handler
    void* unwindContext;  // the interpreter context that resumes there
    // The resume state taken from the try record: the stack position and the arguments pointer as
    // distances below the end of the value-stack block, and the argument count as a number.
    int64_t resumeStack;
    RValue resumeValue;
    int64_t resumeStack2;
};
extern PendingExceptionState g_PendingException;

// out := a new error object of the kind ("ReferenceError", "TypeError", ...): class "Error", the
// kind's prototype (null: none), "message" from argument 0's text (else ""), "name" and
// "callstack", all with attributes 0; internal slot 0 a struct whose "constructor" is the object.
void JS_CreateError(const char* kind, HbObjectBase* kind_prototype, RValue* out, int argc, RValue* args);
// A new error object of that kind made pending and raised.
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
// A TypeError is reported as a runtime error; no error object is made.
void JS_ThrowTypeError(const char* message);
// The value becomes pending (the previous pending value released), then the raise.
void JS_ThrowValue(const RValue* value);
void JS_RaisePending();
// When an exception is pending: raise it again, then result := a copy of the pending value.
void JS_FinishFinally(RValue* result);
// Ends a catch block: pending and the unwind target cleared.
void JS_FinishCatch();
// Releases the pending value and clears the whole state (between tests and at shutdown).
void JS_ResetPendingException();
