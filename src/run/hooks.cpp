/*
 * Defines the hook pointers with captureless lambdas as defaults, so callers need no null test
 * before an owner installs its own.
 */
#include "run/hooks.h"

std::tm (*BuiltinVar_CurrentTime)() = [] {
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    localtime_r(&now, &broken);
    return broken;
};
void (*BuiltinVar_RegisterOSVariables)() = [] {};
void (*Run_PauseEventUpdate)() = [] {};
void (*Run_DebugTick)() = [] {};
void (*Run_DebugAfterRestart)() = [] {};
bool (*Run_DebugWaitingForDebugger)() = [] { return false; };
