// What the built-in library asks of the runner above it. Each pointer has a default that answers
// as the failure case.
#pragma once

// Owner: runner (Runner_InstallHooks), the command line's parameter list.
// The number of words of the last command line; 0 by default.
extern int (*Builtins_GetParameterCount)();
// A word of that list, null when the index is out of range; null by default.
extern const char* (*Builtins_GetParameter)(int index);
