/*
 * Forwards the call stack request, arguments unchanged, to debug_get_callstack.
 */
#include "vm/call_stack.h"

#include "core/runtime_error.h"

void VMDebug_GetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    debug_get_callstack(result, self, other, argc, args);
}
