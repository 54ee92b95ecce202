// Points the lower folders' hooks owned by networking at it: the asynchronous buffer built-ins and
// the async_load map (data/hooks.h). Called once at start-up.
#pragma once

void Net_InstallHooks();
