#include "core/runtime_error.h"

#include <cstdarg>
#include <cstdio>

bool g_RuntimeErrorsSuppressed = false;
bool g_RuntimeErrorFlag = false;

void Runtime_Error(const char* format, ...) {
    if (g_RuntimeErrorsSuppressed) {
        g_RuntimeErrorFlag = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    HbTSKException exception;
    RValue_InitString(&exception.value, message);
    exception.value.flags = 0;
    throw exception;
}
