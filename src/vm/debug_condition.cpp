#include "vm/debug_condition.h"

#include "core/runtime_error.h"

// Interim until watch evaluation lands: every condition fails, so its breakpoint stops.
RValue Debug_EvaluateCondition(Buffer_Standard&) {
    g_RuntimeErrorFlag = true;
    return RValue_Undefined();
}
