// Script errors: Runtime_Error formats a message and throws it as the script exception
// HbTSKException; while errors are suppressed it only sets the error flag and returns.
// Interim, until runtime errors land: the exception carries the message as a string value (no
// exception struct, header or call stack yet) and nothing catches it above the core.
#pragma once

#include "core/rvalue.h"

// The native script exception; `value` is its payload (interim: the message as a string value).
class HbTSKException {
public:
    RValue value;
};

// While set, Runtime_Error only sets g_RuntimeErrorFlag and returns.
extern bool g_RuntimeErrorsSuppressed;
extern bool g_RuntimeErrorFlag;

// Formats into at most 1024 bytes and throws HbTSKException; returns only while suppressed.
void Runtime_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
