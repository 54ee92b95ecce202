#include "builtins/hooks.h"

int (*Builtins_GetParameterCount)() = [] { return 0; };
const char* (*Builtins_GetParameter)(int index) = [](int) -> const char* { return nullptr; };
