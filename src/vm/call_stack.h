// The script call stack as debug_get_callstack gives it: the compiled functions' frame chain, the
// only frames there are while the interpreter keeps none of its own.
#pragma once

#include "core/object_base.h"

void VMDebug_GetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
