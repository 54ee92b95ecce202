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
