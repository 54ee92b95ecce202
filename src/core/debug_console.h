// The debug console's one output function. Interim: it writes to standard output until the
// consoles land and route it to the debug console.
#pragma once

// printf-like; the line is written and standard output flushed.
void DebugConsole_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
