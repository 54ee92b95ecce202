#include "vm/call_stack.h"

#include "core/ref_array.h"

void VMDebug_GetCallstack(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
}
