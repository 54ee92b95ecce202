// A conditional breakpoint's condition: bytecode sent by the debugger, evaluated to a number.
#pragma once

#include "core/buffer.h"
#include "core/rvalue.h"

// An evaluation error is reported through g_RuntimeErrorFlag (core/runtime_error.h).
RValue Debug_EvaluateCondition(Buffer_Standard& condition);
