#include "builtins/hooks.h"

int32_t (*Builtins_QueueInput)(const char*, const char*, const char*) = [](const char*, const char*,
                                                                           const char*) { return -1; };
int32_t (*Builtins_QueueQuestion)(const char*, const char*) = [](const char*, const char*) { return -1; };
int32_t (*Builtins_QueueMessage)(const char*, const char*) = [](const char*, const char*) { return -1; };
int32_t (*Builtins_QueueLogin)(const char*, const char*) = [](const char*, const char*) { return -1; };
void (*Builtins_DebugStartThread)() = [] {};
void (*Builtins_DebugStopThread)() = [] {};
int (*Builtins_GetParameterCount)() = [] { return 0; };
const char* (*Builtins_GetParameter)(int index) = [](int) -> const char* { return nullptr; };
