#include "runner/hooks_install.h"

#include "builtins/builtins_install.h"
#include "builtins/hooks.h"
#include "data/data_install.h"
#include "ext/ext_install.h"
#include "ext/hooks.h"
#include "gfx/graphics_core.h"
#include "input/hooks.h"
#include "input/io_state.h"
#include "net/async_load.h"
#include "net/http_request.h"
#include "net/net_install.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"
#include "room/room_install.h"
#include "run/run_install.h"
#include "runner/asset_tags.h"
#include "runner/command_line.h"
#include "runner/dialog_queue.h"
#include "runner/game_data.h"
#include "runner/main_loop.h"
#include "seq/seq_install.h"
#include "vm/debug_game_data.h"
#include "vm/debug_link.h"
#include "vm/vm_install.h"

void Runner_InstallHooks() {
    Dialog_RunModalPump = Window_ProcessModalEvents;
    Input_GetDPIX = Platform_GetDPIX;
    Input_GetDPIY = Platform_GetDPIY;
    Data_InstallHooks();
    Run_InstallHooks();
    Graphics_InstallHooks();
    Room_InstallHooks();
    Input_InstallHooks();
    Builtins_InstallHooks();
    Builtins_GetParameterCount = Runner_GetParameterCount;
    Builtins_GetParameter = Runner_GetParameter;
    Net_InstallHooks();
    Ext_InstallHooks();
    // Extensions and the request list stand on one floor, so neither may name the other: the
    // runner hands extensions the event posters and HTTP requests.
    Extension_PostMapEvent = Async_PostMapEvent;
    Extension_PostMapBufferEvent = Async_PostMapBufferEvent;
    Extension_HttpGet = Http_Get;
    Extension_HttpPost = Http_Post;
    Extension_HttpRequest = Http_Request;
    Extension_AsyncRequestIdAddress = [] { return &g_AsyncRequestId; };
    Builtins_QueueInput = InputQuery_Add;
    Builtins_QueueQuestion = InputQuery_AddQuestion;
    Builtins_QueueMessage = InputQuery_AddMessage;
    Builtins_QueueLogin = InputQuery_AddLogin;
    Tags_InstallBuiltinHooks();
    VM_InstallHooks();
    DebugGameData_InstanceCodeName = Debug_GetInstanceCodeName;
    Debug_SideFileBytes = Debug_GetSideFileBytes;
    // The built-ins and the debugger link share a floor: the runner joins them.
    Builtins_DebugStartThread = Debug_StartThread;
    Builtins_DebugStopThread = Debug_StopThread;
    Seq_InstallHooks();
    // Dialog_InstallHooks (the message and error boxes) waits for the window: Runner_Init calls it
    // just before the window is made, so that start-up messages before it reach the console.
}
