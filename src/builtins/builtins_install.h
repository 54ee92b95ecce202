// Points the core's hooks the built-in library serves at it: the `method` built-in behind
// Method_Call and the other method makers. Called at start-up.
#pragma once

void Builtins_InstallHooks();
