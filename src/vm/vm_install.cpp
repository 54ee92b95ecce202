#include "vm/vm_install.h"

#include "audio/hooks.h"
#include "core/hooks.h"
#include "gfx/hooks.h"
#include "input/hooks.h"
#include "vm/audio_debug.h"
#include "vm/call_stack.h"
#include "vm/debug_event_log.h"
#include "vm/debug_overlay.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"

void VM_InstallHooks() {
    DebugOverlay_Init = VMOverlay_Init;
    DebugOverlay_BeginFrame = VMOverlay_BeginFrame;
    DebugOverlay_EndFrame = VMOverlay_EndFrame;
    DebugOverlay_BeginMarker = VMOverlay_BeginMarker;
    DebugOverlay_EndMarker = VMOverlay_EndMarker;
    Debug_EventLogActive = VMEventLog_Active;
    Debug_LogEvent = VMEventLog_Add;
    Debug_GetCallstack = VMDebug_GetCallstack;
    Input_BeginWindowDraw = DebugOverlay_SetupRender;
    Input_EndWindowDraw = DebugOverlay_RestoreRender;
    Audio_SetOverlayAudioBits = VMOverlay_SetAudioBits;
    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    VM_InstallInterpreter();
}
