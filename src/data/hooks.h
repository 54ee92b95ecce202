// The calls data makes upward, grouped by the folder that installs them. Each default answers as
// the failure case (nothing registered, nothing to forget), so callers never test for null.
#pragma once

// Net (Net_InstallHooks): the five asynchronous buffer built-ins, registered where the buffer
// family's order puts them; and, once every map is destroyed, forgetting the map async_load names.
extern void (*Net_RegisterBufferAsyncFunctions)();
extern void (*Net_ForgetAsyncLoadMap)();
