// Points the lower folders' hooks the built-in library serves at it: the `method` built-in behind
// Method_Call and the other method makers, and the date built-ins' current time and the
// operating-system variables the run loop's built-in variables read. Called at start-up.
#pragma once

void Builtins_InstallHooks();
