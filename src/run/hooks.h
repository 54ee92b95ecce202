// What the run loop asks of the floors above it. Each pointer has a default that answers as the
// failure case; its owner installs the real one at start-up.
#pragma once

#include <ctime>

// Owner: the built-in library (Builtins_InstallHooks).
// The current time, broken down, in the date built-ins' time zone, for the calendar variables; by
// default local time.
extern std::tm (*BuiltinVar_CurrentTime)();
// Registers the operating-system variables (os_type, os_version, ...), last of the global family;
// by default there are none.
extern void (*BuiltinVar_RegisterOSVariables)();
// The pause event's per-frame update in the input stage; by default there is no pause event.
extern void (*Run_PauseEventUpdate)();

// Owner: the debugger link (VM_InstallHooks). By default there is no link and nothing happens.
// The link's per-frame poll, last in every frame (the paused one too).
extern void (*Run_DebugTick)();
// After the frame carried out a game restart.
extern void (*Run_DebugAfterRestart)();
// Whether Run_Start holds the run for a debugger to connect; false by default.
extern bool (*Run_DebugWaitingForDebugger)();
