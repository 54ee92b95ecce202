// The script call stack as debug_get_callstack gives it. Interim until the interpreter and the
// debugger keep call stacks: always an empty array.
#pragma once

#include "core/object_base.h"

void VMDebug_GetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
