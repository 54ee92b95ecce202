#include "net/net_install.h"

#include "data/hooks.h"
#include "input/hooks.h"
#include "net/async_load.h"
#include "net/buffer_async.h"

void Net_InstallHooks() {
    Net_RegisterBufferAsyncFunctions = InitBufferAsyncFunctions;
    Net_ForgetAsyncLoadMap = [] { AsyncLoadMapId = -1; };
    Input_PostMapEvent = Async_PostMapEvent;
}
