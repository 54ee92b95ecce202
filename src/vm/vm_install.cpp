/*
 * Fills the function pointers through which the overlay, debugger, run, input and audio code reach
 * the VM, then installs the interpreter; it only assigns pointers before that last call.
 */
#include "vm/vm_install.h"

#include "audio/hooks.h"
#include "core/hooks.h"
#include "gfx/hooks.h"
#include "input/hooks.h"
#include "net/hooks.h"
#include "run/hooks.h"
#include "vm/audio_debug.h"
#include "vm/breakpoints.h"
#include "vm/call_stack.h"
#include "vm/debug_commands.h"
#include "vm/debug_link.h"
#include "vm/debug_overlay.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"

void VM_InstallHooks() {
    DebugOverlay_Init = VMOverlay_Init;
    DebugOverlay_BeginFrame = VMOverlay_BeginFrame;
    DebugOverlay_EndFrame = VMOverlay_EndFrame;
    DebugOverlay_BeginMarker = VMOverlay_BeginMarker;
    DebugOverlay_EndMarker = VMOverlay_EndMarker;
    Debug_EventLogActive = DebugLink_EventLogActive;
    Debug_LogEvent = DebugLink_LogEvent;
    // The debugger link: every entry answers as "off" until the start-up step starts it.
    Debug_IsConnected = DebugLink_IsConnected;
    // Errors, pauses, packets and connection changes all go to the same debugger link, so these
    // entries belong together.
    Debug_SendError = DebugLink_SendError;
    Debug_WaitWhilePaused = DebugLink_WaitWhilePaused;
    ProcessDebugPacket = DebugLink_ProcessPacket;
    Debug_SetConnected = DebugLink_SetConnected;
    Debug_ClientDisconnected = DebugLink_ClientDisconnected;
    DebuggerDestroyIPSocket = DebugLink_DestroyIPSocket;
    Run_DebugTick = Debug_Tick;
    Run_DebugAfterRestart = Debug_AfterRestart;
    Run_DebugWaitingForDebugger = Debug_WaitingForDebugger;
    Script_DebuggerStartupWait = Debug_WaitForDebuggerAtStartup;
    Debug_GetCallstack = VMDebug_GetCallstack;
    // Window drawing is bracketed by the overlay's render set-up and its restore, so the two hooks
    // must be set as a pair.
    Input_BeginWindowDraw = DebugOverlay_SetupRender;
    Input_EndWindowDraw = DebugOverlay_RestoreRender;
    Audio_SetOverlayAudioBits = VMOverlay_SetAudioBits;
    // Lets the buffer code release decoded records without calling the VM by name.
    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    VM_InstallInterpreter();
}
