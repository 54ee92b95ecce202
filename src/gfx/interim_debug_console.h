// Interim: the rendering code's diagnostics go to standard output until the core's debug console
// (`TConsole` and its printf-like `Output`) lands; then every call moves to it and this file goes.
#pragma once

// Prints one diagnostic line (printf-style) and flushes, so tests and logs see it at once.
void InterimDebugConsole_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
