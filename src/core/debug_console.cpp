/*
 * Formats the variable arguments to standard output and flushes, so text appears before a later
 * crash.
 */
#include "core/debug_console.h"

#include <cstdarg>
#include <cstdio>

void DebugConsole_Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}
