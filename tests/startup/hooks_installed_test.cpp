// Every hook a lower folder offers an upper one, after the runtime has
// started on a real game file in this process: each entry whose owner is built must have been
// installed by it, and each entry still waiting must still give its interim answer. A second test
// reads the headers under src/ so that a hook added without an entry here fails too.
#include <gtest/gtest.h>
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_group.h"
#include "audio/hooks.h"
#include "builtins/hooks.h"
#include "core/builtin_variables.h"
#include "core/call_dispatch.h"
#include "core/console.h"
#include "core/function_object.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/runtime_builtins.h"
#include "core/script.h"
#include "core/thread.h"
#include "core/timing.h"
#include "data/hooks.h"
#include "draw/hooks.h"
#include "ext/hooks.h"
#include "gfx/effects_manager.h"
#include "gfx/hooks.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "input/gesture.h"
#include "input/hooks.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "net/reliable_udp.h"
#include "physics/physics_assert.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"
#include "room/hooks.h"
#include "room/layer_update.h"
#include "room/room_draw.h"
#include "room/room_draw_layers.h"
#include "room/tilemap_draw.h"
#include "room/window_mapping.h"
#include "run/hooks.h"
#include "run/room_flow.h"
#include "runner/command_line.h"
#include "runner/game_data.h"
#include "runner/hooks.h"
#include "runner/startup.h"
#include "seq/hooks.h"
#include "support/in_process_game.h"
#include "support/one_room_game.h"
#include "support/test_support.h"
#include "support/x_display.h"
#include "vm/breakpoints.h"
#include "vm/debug_game_data.h"
#include "vm/debug_link.h"
#include "vm/debug_overlay.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_with.h"

namespace {

// The verdict comes from comparing a hook's pointer before and after start-up. kInstalled needs a
// non-null pointer that changed, kDefault a non-null pointer that did not change, and kWaiting
// only an unchanged one, which may be null. The macros below add `Expect::` themselves, so a table
// row writes the bare enumerator.
enum class Expect {
    kInstalled,  // its owner is built: start-up replaces the default
    kDefault,    // the default is the owner's own answer (a seam for tests, or nothing to do)
    kWaiting,    // its owner is not built yet: the interim answer stays
};

// One row of the audit. It is an aggregate filled in by position, so the field order must match
// the order in which HOOK, MEMBER and INSTALLED_BY write their braces.
struct Entry {
    // Must be spelled exactly as DeclaredHooks() produces it, since the second test compares the
    // two as plain strings: a bare name for a global or an installer, `global.member` for a member
    // of a hook record.
    const char* name;
    // A function rather than a stored pointer, because the same row is read twice: once for the
    // default and again after start-up. Each call looks at the hook's current value. The lambdas
    // in the macros capture nothing, which is what lets them convert to this plain function
    // pointer type.
    const void* (*read)();
    Expect expect;
    // Free text that appears in the messages for failed kInstalled and kWaiting rows. No check
    // depends on it, so a wrong owner here misleads the reader of a failure but does not cause
    // one.
    const char* owner;
};

// Brings hooks of many different signatures to one type so that they can sit in one vector and be
// compared with ==. The result is only compared or tested for null, never called or dereferenced.
template <typename Pointer>
const void* Address(Pointer pointer) {
    // The copy below fills exactly one `void*`. A wider pointer, such as a pointer to member
    // function on the usual Linux ABIs, would overrun it, so it is refused at compile time.
    static_assert(sizeof pointer == sizeof(void*));
    const void* address = nullptr;
    // Copies the bytes instead of casting, because the C++ standard makes a cast from a function
    // pointer to an object pointer only conditionally supported. A null function pointer comes out
    // as a null address on this platform, which the `now &&` checks in the first test rely on.
    std::memcpy(&address, &pointer, sizeof pointer);
    return address;
}

// For a hook that is itself a global function pointer. `HOOK(GC_TimeHook, kDefault, "x")` becomes
// `{"GC_TimeHook", [] { return Address(GC_TimeHook); }, Expect::kDefault, "x"}`. The name is used
// both as text and as code, so a row whose hook has been renamed or removed stops compiling
// instead of going stale.
#define HOOK(name, expect, owner)                                  \
    {                                                              \
#name, [] { return Address(name); }, Expect::expect, owner \
    }
// For a hook stored as a member of a global record. The three adjacent literals join into one, so
// `MEMBER(g_EffectServices, RoomCount, ...)` is named "g_EffectServices.RoomCount", the same form
// DeclaredHooks() builds from a global and its record type.
#define MEMBER(global, member, expect, owner)                                             \
    {                                                                                     \
#global "." #member, [] { return Address(global.member); }, Expect::expect, owner \
    }
// For a handler that is set through a function and read back through a getter. The row carries the
// installer's name, because that is what the header scan finds, but its value comes from calling
// the getter. The installer is only turned into text and never called or looked up, so the
// compiler does not notice a misspelling; the second test does.
#define INSTALLED_BY(installer, getter, expect, owner)                      \
    {                                                                       \
#installer, [] { return Address(getter()); }, Expect::expect, owner \
    }

// The audit: every hook and service, whose it is and what start-up must have done with it.
const std::vector<Entry>& Entries() {
    // Built on the first call and shared by later ones, so a row keeps its index for the whole
    // process. The first test depends on that when it pairs row i with the default it saved at i.
    // The order of the rows has no effect on either test. A new row also needs the header that
    // declares its hook included above.
    static const std::vector<Entry> entries = {
        // core
        HOOK(Script_Find, kDefault, "scripts (core)"),
        HOOK(JS_CallValue, kDefault, "function objects (core)"),
        HOOK(GC_TimeHook, kDefault, "the time base (core)"),
        HOOK(Thread_CreateHook, kDefault, "threads (core)"),
        HOOK(Timing_OsSleepHook, kDefault, "the time base (core)"),
        HOOK(Timing_TimeHook, kDefault, "the time base (core; tests step it)"),
        HOOK(Profiler_GetPlatformType, kInstalled, "platform built-ins (builtins)"),
        INSTALLED_BY(MemoryManager_SetFailureHandler, MemoryManager_GetFailureHandler, kInstalled,
                     "InitGame (runner)"),
        HOOK(Method_Builtin, kInstalled, "the method built-in (builtins)"),
        HOOK(Asset_GetIndexByName, kInstalled, "asset lookup (builtins)"),
        HOOK(VMBadRefsSwitch, kInstalled, "debug_event's switches (builtins)"),
        // data
        HOOK(RValue_Compare, kInstalled, "data"),
        HOOK(DsGrid_Create, kInstalled, "data"),
        HOOK(DsGrid_SetCellText, kInstalled, "data"),
        HOOK(DsGrid_Destroy, kInstalled, "data"),
        HOOK(DsGrid_GetSize, kInstalled, "data"),
        HOOK(DsGrid_GetCellText, kInstalled, "data"),
        HOOK(DsGrid_SelectAccessors, kInstalled, "data"),
        // audio
        HOOK(Audio_CreateMapWithPairs, kInstalled, "maps (data)"),
        HOOK(Audio_PostMapEvent, kInstalled, "asynchronous events (net)"),
        HOOK(Audio_PostMapBufferEvent, kInstalled, "asynchronous events (net)"),
        HOOK(Audio_BufferGet, kInstalled, "buffers (data)"),
        HOOK(Audio_BufferHold, kInstalled, "buffers (data)"),
        HOOK(Audio_BufferRelease, kInstalled, "buffers (data)"),
        HOOK(Audio_BufferCreate, kInstalled, "buffers (data)"),
        HOOK(Audio_SetOverlayAudioBits, kInstalled, "debug overlay bits (vm)"),
        HOOK(AudioGroup_StepHook, kDefault, "audio groups (audio; tests watch the loader)"),
        // input
        HOOK(IO_Clear, kInstalled, "input"),
        HOOK(Input_CreateMapWithPairs, kInstalled, "maps (data)"),
        HOOK(Input_PostMapEvent, kInstalled, "asynchronous events (net)"),
        HOOK(Input_GetPlatformType, kInstalled, "platform built-ins (builtins)"),
        HOOK(Gesture_Clock, kDefault, "the gestures' time base (input; tests step it)"),
        HOOK(Input_MapAddReal, kInstalled, "maps (data)"),
        HOOK(Input_DestroyMap, kInstalled, "maps (data)"),
        HOOK(Input_GetDPIX, kInstalled, "the window's dots per inch (runner)"),
        HOOK(Input_GetDPIY, kInstalled, "the window's dots per inch (runner)"),
        HOOK(Input_WindowToRoom, kInstalled, "window mapping (room)"),
        HOOK(Input_FindViewAtPoint, kInstalled, "window mapping (room)"),
        HOOK(Input_WindowToGUI, kInstalled, "the window-to-GUI mapping (platform built-ins)"),
        HOOK(Input_GestureObjectCount, kInstalled, "per-event object lists (run)"),
        HOOK(Input_GatherGestureInstances, kInstalled, "instances under a point (run)"),
        HOOK(Input_DispatchGestureEvents, kInstalled, "event dispatch (run)"),
        HOOK(Input_BufferCreate, kInstalled, "the buffer table (data)"),
        HOOK(Input_BufferGet, kInstalled, "the buffer table (data)"),
        HOOK(Input_BufferFree, kInstalled, "the buffer table (data)"),
        HOOK(Input_ReserveVertices, kInstalled, "the vertex batch (gfx)"),
        HOOK(Input_GetAppSurfaceRect, kInstalled, "window mapping (room)"),
        HOOK(Input_GetGuiSize, kInstalled, "the GUI size (room)"),
        HOOK(Input_GetClientSize, kInstalled, "the window's client size (room)"),
        HOOK(Input_BeginWindowDraw, kInstalled, "the debug overlay's window-space drawing (vm)"),
        HOOK(Input_EndWindowDraw, kInstalled, "the debug overlay's window-space drawing (vm)"),
        // rendering back end
        HOOK(Graphics_GetDepth, kInstalled, "rendering back end"),
        HOOK(Graphics_PrepareForDialog, kInstalled, "rendering back end (nothing to do in OpenGL)"),
        HOOK(BufferSurface_Exists, kInstalled, "rendering back end (surfaces)"),
        HOOK(BufferSurface_GetWidth, kInstalled, "rendering back end (surfaces)"),
        HOOK(BufferSurface_GetHeight, kInstalled, "rendering back end (surfaces)"),
        HOOK(BufferSurface_ReadPixels, kInstalled, "rendering back end (surfaces)"),
        HOOK(BufferSurface_WritePixels, kInstalled, "rendering back end (surfaces)"),
        HOOK(VertexBuffer_SelectWriters, kInstalled, "rendering back end (vertex buffers)"),
        HOOK(Gfx_BufferGet, kInstalled, "buffers (data)"),
        HOOK(Gfx_BufferCreate, kInstalled, "buffers (data)"),
        HOOK(Gfx_BufferFree, kInstalled, "buffers (data)"),
        HOOK(Gfx_DsLock, kInstalled, "maps (data)"),
        HOOK(Gfx_DsUnlock, kInstalled, "maps (data)"),
        HOOK(Gfx_MapCreate, kInstalled, "maps (data)"),
        HOOK(Gfx_MapAddReal, kInstalled, "maps (data)"),
        HOOK(Gfx_MapForEach, kInstalled, "maps (data)"),
        HOOK(DebugOverlay_Init, kInstalled, "debug overlay (vm)"),
        HOOK(DebugOverlay_BeginFrame, kInstalled, "debug overlay (vm)"),
        HOOK(DebugOverlay_EndFrame, kInstalled, "debug overlay (vm)"),
        HOOK(DebugOverlay_BeginMarker, kInstalled, "debug overlay (vm)"),
        HOOK(DebugOverlay_EndMarker, kInstalled, "debug overlay (vm)"),
        HOOK(Debug_EventLogActive, kInstalled, "debugger link's event log (vm)"),
        HOOK(Debug_LogEvent, kInstalled, "debugger link's event log (vm)"),
        HOOK(Net_RegisterBufferAsyncFunctions, kInstalled, "asynchronous buffers (net)"),
        HOOK(Net_ForgetAsyncLoadMap, kInstalled, "asynchronous loads (net)"),
        HOOK(Extension_PostMapEvent, kInstalled, "asynchronous events (net, wired by the runner)"),
        HOOK(Rely_TimeHook, kDefault, "the reliable-UDP timers' clock (net; tests step it)"),
        // native extensions
        HOOK(Extension_FindFunctionId, kInstalled, "extension packages (ext)"),
        HOOK(Extension_GetArgumentCount, kInstalled, "extension packages (ext)"),
        HOOK(External_Call, kInstalled, "native libraries (ext)"),
        HOOK(Extension_GetCallKind, kInstalled, "extension calls (ext)"),
        HOOK(Extension_CallByScriptIndex, kInstalled, "extension calls (ext)"),
        HOOK(Extension_PostMapBufferEvent, kInstalled, "asynchronous events (net, wired by the runner)"),
        HOOK(Extension_HttpGet, kInstalled, "HTTP requests (net, wired by the runner)"),
        HOOK(Extension_HttpPost, kInstalled, "HTTP requests (net, wired by the runner)"),
        HOOK(Extension_HttpRequest, kInstalled, "HTTP requests (net, wired by the runner)"),
        HOOK(Extension_AsyncRequestIdAddress, kInstalled, "request ids (net, wired by the runner)"),
        HOOK(Builtins_GetParameterCount, kInstalled, "the command line's parameters (runner)"),
        HOOK(Builtins_GetParameter, kInstalled, "the command line's parameters (runner)"),
        HOOK(Extension_PlaceholderObjectIndex, kInstalled, "objects (run)"),
        HOOK(Extension_CreateCallInstance, kInstalled, "instances (run)"),
        HOOK(Extension_ReleaseCallInstance, kInstalled, "instances (run)"),
        HOOK(Window_DecodeIcon, kInstalled, "image codecs (gfx)"),
        HOOK(Window_FreeIcon, kInstalled, "image codecs (gfx)"),
        HOOK(Dialog_RunModalPump, kInstalled, "main loop (runner)"),
        HOOK(Draw_InstancePose, kInstalled, "instances (run loop)"),
        HOOK(Skeleton_PerformEvent, kInstalled, "skeleton events (run loop)"),
        HOOK(Skeleton_SetEventData, kInstalled, "skeleton events (run loop)"),
        HOOK(Skeleton_RoomSpeed, kInstalled, "skeleton frame rates (run loop)"),
        HOOK(Skeleton_FindInstance, kInstalled, "draw_skeleton_instance (run loop)"),
        HOOK(Skeleton_SetImageIndex, kInstalled, "skeleton_animation_set (run loop)"),
        HOOK(Skeleton_DsLock, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_DsUnlock, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_CreateMapWithPairs, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_ListAddString, kInstalled, "skeleton lists (data)"),
        HOOK(Skeleton_ListAddReal, kInstalled, "skeleton lists (data)"),
        HOOK(Skeleton_ListExists, kInstalled, "skeleton list checks (data)"),
        HOOK(Skeleton_ListClear, kInstalled, "skeleton_find_slot (data)"),
        HOOK(Skeleton_MapExists, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_MapClear, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_MapSetReal, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_MapSetString, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_MapFindReal, kInstalled, "skeleton maps (data)"),
        HOOK(Skeleton_MapDestroy, kInstalled, "skeleton maps (data)"),
        HOOK(Draw_FindPath, kInstalled, "paths (run loop)"),
        HOOK(Draw_DrawPath, kInstalled, "paths (run loop)"),
        HOOK(Sprite_InvalidateInstanceBounds, kInstalled, "instance bounds (run loop)"),
        HOOK(Sprite_HttpGet, kInstalled, "image downloads (net)"),
        HOOK(Sprite_ReadHttpReply, kInstalled, "image downloads (net)"),
        HOOK(Sprite_CreateImageLoadedMap, kInstalled, "image downloads (net)"),
        HOOK(Window_RequestDisplayReset, kInstalled, "the display-reset request (run loop)"),
        HOOK(Sprite_LoadSequence, kInstalled, "sequences"),
        HOOK(Sprite_FreeSequence, kInstalled, "sequences"),
        HOOK(Sprite_SequenceInfo, kInstalled, "sequences"),
        HOOK(BuiltinVar_CurrentTime, kInstalled, "date built-ins (builtins)"),
        HOOK(BuiltinVar_RegisterOSVariables, kInstalled, "platform built-ins (builtins)"),
        HOOK(Run_PauseEventUpdate, kInstalled, "the pause event (builtins)"),
        // rooms and views
        HOOK(Draw_RoomToScreen, kInstalled, "window mapping (rooms)"),
        HOOK(Draw_CurrentRoomSize, kInstalled, "window mapping (rooms)"),
        HOOK(Draw_CurrentRoomSpeed, kInstalled, "the effects' time factor (rooms)"),
        HOOK(Draw_AppSurfaceRect, kInstalled, "window mapping (rooms)"),
        HOOK(Draw_MouseInRoom, kInstalled, "window mapping (rooms)"),
        HOOK(Room_SetGuiProjection, kInstalled, "room drawing"),
        HOOK(Room_Name, kInstalled, "rooms"),
        HOOK(GC_GetEngineRoots, kInstalled, "rooms (layers)"),
        HOOK(TiledDraw_ActiveCamera, kInstalled, "view cameras (rooms)"),
        HOOK(Window_CameraMatrices, kInstalled, "view cameras (rooms)"),
        MEMBER(g_EffectServices, RoomCount, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, RoomAt, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, CurrentRoom, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, FirstLayer, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, NextLayer, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, LayerFacts, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, LayerSetup, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, AttachEffect, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, EffectLayerCount, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, EffectLayerAt, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, ClearEffects, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, NewConstructorInstance, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, FreeConstructorInstance, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, SpriteFind, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, SpriteBitmapFrame, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, ActiveCameraView, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, ReapplyActiveCamera, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, ClearAlpha, kInstalled, "layer effects (rooms)"),
        MEMBER(g_EffectServices, DecodeJson, kInstalled, "layer effects (rooms)"),
        HOOK(Surface_SaveActiveCamera, kInstalled, "view cameras (rooms)"),
        HOOK(Surface_RestoreActiveCamera, kInstalled, "view cameras (rooms)"),
        HOOK(Surface_SetupDefaultCamera, kInstalled, "view cameras (rooms)"),
        HOOK(Particle_AddElementAtDepth, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_AddElementToLayer, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_FindTargetLayer, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_FindTargetLayerByName, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_GetElementLayer, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_RemoveElement, kInstalled, "particle elements (rooms)"),
        HOOK(Particle_FindOrAddNamedLayer, kInstalled, "particle elements (rooms)"),
        MEMBER(g_TilemapBatchCalls, reserve, kDefault, "rendering back end"),
        MEMBER(g_TilemapBatchCalls, giveBack, kDefault, "rendering back end"),
        HOOK(Layer_SpriteSequence, kWaiting, "sequences (subsystem 14)"),
        // sequences
        HOOK(GC_AddSequenceRoots, kInstalled, "sequence events (seq)"),
        HOOK(Seq_FindSequenceElement, kInstalled, "sequence elements (rooms)"),
        HOOK(Seq_RoomSequenceElements, kInstalled, "sequence elements (rooms)"),
        HOOK(Seq_AddSequenceElements, kInstalled, "sequence elements (rooms)"),
        HOOK(Seq_CurrentRoom, kInstalled, "run loop"),
        HOOK(Seq_CreateInstance, kInstalled, "instance commands (run)"),
        HOOK(Seq_DestroyInstance, kInstalled, "instance commands (run)"),
        HOOK(Seq_SetInstanceController, kInstalled, "instances (run)"),
        HOOK(Seq_InstanceSprite, kInstalled, "instances (run)"),
        HOOK(Seq_ApplyInstancePose, kInstalled, "instances (run)"),
        HOOK(Seq_SetEventData, kInstalled, "event dispatch (run)"),
        HOOK(Seq_PerformBroadcastEvent, kInstalled, "event dispatch (run)"),
        HOOK(Seq_AsyncLoadVariable, kInstalled, "the built-in variables (run)"),
        HOOK(Seq_EventDataVariable, kInstalled, "the built-in variables (run)"),
        HOOK(Seq_FpsVariable, kInstalled, "the frame loop (run)"),
        HOOK(Seq_FreeTimelineEvent, kInstalled, "timeline actions (run)"),
        HOOK(Seq_LoadTimelineEvent, kInstalled, "timeline actions (run)"),
        HOOK(Particle_FpsVariable, kInstalled, "the frame loop (run)"),
        // instances and the run loop
        HOOK(Room_GetActiveInstanceCount, kInstalled, "run loop"),
        HOOK(Room_CollectActiveInstances, kInstalled, "run loop"),
        HOOK(CInstance_FindById, kInstalled, "run loop"),
        HOOK(CInstance_GetFlags, kInstalled, "run loop"),
        HOOK(Object_GetInstances, kInstalled, "run loop"),
        HOOK(CInstance_GetId, kInstalled, "run loop"),
        HOOK(CInstance_GetDepth, kInstalled, "run loop"),
        HOOK(CInstance_ReleasePhysicsObject, kInstalled, "run loop"),
        HOOK(Instance_GetFirstOfTarget, kInstalled, "run loop"),
        HOOK(Object_GetName, kInstalled, "run loop"),
        HOOK(Event_GetName, kInstalled, "run loop"),
        HOOK(PerformAsyncEvent, kInstalled, "run loop"),
        HOOK(BuiltinVar_RegisterInstanceVars, kInstalled, "run loop"),
        HOOK(BuiltinVar_RegisterGlobals, kInstalled, "run loop"),
        // runner
        HOOK(Window_CurrentRoomSize, kInstalled, "runner over rooms"),
        HOOK(Window_RoomViewVisible, kInstalled, "runner over rooms"),
        HOOK(g_ShowMessageDialog, kInstalled, "modal dialog (runner)"),
        HOOK(g_ErrorFormDialog, kInstalled, "modal dialog (runner)"),
        HOOK(g_DialogWindowCreate, kInstalled, "modal dialog (runner)"),
        HOOK(g_DialogWindowDestroy, kInstalled, "modal dialog (runner)"),
        HOOK(g_DialogWindowHandleEvent, kInstalled, "modal dialog (runner)"),
        HOOK(g_DialogWindowIsVisible, kInstalled, "modal dialog (runner)"),
        HOOK(g_DialogWindowRedraw, kInstalled, "modal dialog (runner)"),
        HOOK(Builtins_QueueInput, kInstalled, "asynchronous dialog queue (runner)"),
        HOOK(Builtins_QueueQuestion, kInstalled, "asynchronous dialog queue (runner)"),
        HOOK(Builtins_QueueMessage, kInstalled, "asynchronous dialog queue (runner)"),
        HOOK(Builtins_QueueLogin, kInstalled, "asynchronous dialog queue (runner)"),
        HOOK(Builtins_TagsGetAssetIds, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsGetAssetNames, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsGetAssetTags, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsAssetHasTags, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsAddAssetTags, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsRemoveAssetTags, kInstalled, "tag manager (runner)"),
        HOOK(Builtins_TagsClearAssetTags, kInstalled, "tag manager (runner)"),
        // owners not built yet
        HOOK(TimeLine_GetName, kInstalled, "timelines (subsystem 14)"),
        HOOK(VM_Execute, kInstalled, "the interpreter (vm)"),
        HOOK(VM_TryHook, kInstalled, "the interpreter (vm)"),
        HOOK(VM_TryUnhook, kInstalled, "the interpreter (vm)"),
        HOOK(VM_UnwindToHandler, kInstalled, "the interpreter (vm)"),
        HOOK(VM_StopActivation, kInstalled, "the interpreter (vm)"),
        HOOK(VM_CurrentErrorPlace, kInstalled, "the interpreter (vm)"),
        HOOK(Debug_WaitWhilePaused, kInstalled, "debugger link (vm)"),
        HOOK(Debug_SideFileBytes, kInstalled, "the loaded side file (runner)"),
        HOOK(DebugGameData_InstanceCodeName, kInstalled, "the side file's instance-code names (runner)"),
        HOOK(DebugOverlay_Clock, kDefault, "debug overlay (vm): Timing_Time, a seam for tests"),
        HOOK(VMBuffer_FreeDecodedHook, kInstalled, "the pre-decoder (vm)"),
        HOOK(g_VMStoreLocalHandler, kInstalled, "interpreter variable instructions (vm)"),
        HOOK(g_VMConvIntToVariableHandler, kInstalled, "the interpreter (vm)"),
        HOOK(g_VMCallBuiltinFastHandler, kInstalled, "the interpreter (vm)"),
        HOOK(g_VMCallScriptFastHandler, kInstalled, "the interpreter (vm)"),
        HOOK(g_VMPushLocalFastHandler, kInstalled, "interpreter variable instructions (vm)"),
        HOOK(g_VMPushArgumentFastHandler, kInstalled, "interpreter variable instructions (vm)"),
        HOOK(g_VMPushSelfFastHandler, kInstalled, "interpreter variable instructions (vm)"),
        HOOK(g_VMPushElementFastHandler, kInstalled, "interpreter variable instructions (vm)"),
        HOOK(g_VMConvVariableToIntHandler, kInstalled, "interpreter conversions (vm)"),
        HOOK(g_VMPopVariableHandler, kInstalled, "the interpreter (vm)"),
        HOOK(Debug_IsConnected, kInstalled, "debugger link (vm)"),
        HOOK(Script_DebuggerStartupWait, kInstalled, "debugger link (vm)"),
        HOOK(Debug_GetCallstack, kInstalled, "call stacks (vm)"),
        HOOK(Debug_SendError, kInstalled, "debugger link (vm)"),
        HOOK(g_DebuggerConsoleOutput, kDefault, "debugger link (vm): its capture only while the link is on"),
        HOOK(Builtins_DebugStartThread, kInstalled, "debugger thread (vm), joined by the runner"),
        HOOK(Builtins_DebugStopThread, kInstalled, "debugger thread (vm), joined by the runner"),
        HOOK(Physics_AssertHandler, kInstalled, "start-up (Physics_SetAssertHandler)"),
        HOOK(ProcessDebugPacket, kInstalled, "debugger commands (vm)"),
        HOOK(Debug_SetConnected, kInstalled, "debugger link (vm)"),
        HOOK(Debug_ClientDisconnected, kInstalled, "debugger link (vm)"),
        HOOK(DebuggerDestroyIPSocket, kInstalled, "debugger link (vm)"),
        HOOK(Run_DebugTick, kInstalled, "debugger link (vm)"),
        HOOK(Run_DebugAfterRestart, kInstalled, "debugger link (vm)"),
        HOOK(Run_DebugWaitingForDebugger, kInstalled, "debugger link (vm)"),
        // the runner
        // Installed by the game program itself (game/), which this suite does not link; the
        // game's own suite checks it.
        HOOK(GameCode_GetInfo, kDefault, "the compiled game (game/, before the runner starts)"),
    };
    // A reference to the static table, so callers can hold references to rows, as the first test
    // does, without the rows going away.
    return entries;
}

// The hooks the headers under src/ declare: function-pointer globals (also through an alias),
// the function-pointer members of hook records that are globals, the loader's services and the
// installers that take a record or handler.
std::set<std::string> DeclaredHooks() {
    // Matches a function-pointer global declared directly: `extern int (*Foo)(int);` gives Foo.
    // The patterns are applied to one line at a time, so `extern` and the `(*Foo)(` part have to
    // stand on the same line, with `extern` in the first column.
    const std::regex pointer(R"(^extern [^;]*\(\*(\w+)\)\s*\()");
    // Matches an alias for a function pointer type: `using FooFn = void (*)(int);` gives FooFn.
    // This is a type and not yet a hook; it counts only once a global of that type turns up.
    const std::regex alias(R"(^using (\w+) = [^;]*\(\*\)\s*\()");
    // Matches a global with a one-word type: `extern FooFn g_Foo;` gives the pair FooFn and g_Foo.
    // Ordinary variables such as `extern int g_Count;` match too, and drop out later because `int`
    // is neither a collected alias nor a collected record.
    const std::regex global(R"(^extern (\w+) (\w+);)");
    // Matches the start of a record definition at the left margin with its brace on the same line.
    // A forward declaration such as `struct Foo;` has no brace and does not match, and neither
    // does an indented, nested struct.
    const std::regex record(R"(^struct (\w+) \{)");
    // Has no anchor, unlike the others, because members are indented. It would also match other
    // function-pointer declarations, so it is tried only while a record is being read.
    const std::regex member(R"(\(\*(\w+)\)\s*\()");
    // Matches a one-parameter installer by its name and its parameter type. In
    // MemoryManager_SetFailureHandler, `\w+_` takes "MemoryManager_" and `Set\w*Handler` takes the
    // rest. The parameter must be a pointer to const or a type whose name ends in Handler, so
    // other setters stay out. Group 1 is the whole name; groups 2 and 3 only serve the match.
    const std::regex installer(R"(^void (\w+_(Install\w*|Set\w*Handler))\((const \w+\*|\w+Handler) \w+\);)");
    // Filled for each struct that has function-pointer members, whether or not a global of that
    // type exists. Only the globals resolved at the end turn these members into hook names.
    std::map<std::string, std::vector<std::string>> records;  // record type -> members
    std::set<std::string> aliases;
    std::vector<std::pair<std::string, std::string>> globals;  // type, name
    // A set, so a hook declared in more than one header is reported once.
    std::set<std::string> found;
    // The iterator visits files in no specified order, so a global may be read before the header
    // that defines its type. For that reason the loop only collects aliases, records and globals,
    // and they are matched up after it. TESSEL_SOURCE_DIR has to be a string literal for it to
    // join with "/src".
    for (const auto& file : std::filesystem::recursive_directory_iterator(TESSEL_SOURCE_DIR "/src")) {
        // Only declarations in headers count. A function pointer that is private to a .cpp file is
        // not something another folder can install, so it needs no row.
        if (file.path().extension() != ".h") continue;
        std::ifstream in(file.path());
        // Empty means that no record is open. It is declared inside the file loop, along with the
        // depth, so each header starts outside any record whatever the previous one ended with.
        std::string current;  // the record being read
        int depth = 0;
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            // The patterns are tried independently, not as alternatives, and each match is filed
            // in its own container. Direct pointers and installers are complete hook names already
            // and go straight into the result.
            if (std::regex_search(line, m, pointer)) found.insert(m[1]);
            if (std::regex_search(line, m, alias)) aliases.insert(m[1]);
            if (std::regex_search(line, m, global)) globals.emplace_back(m[1], m[2]);
            if (std::regex_search(line, m, installer)) found.insert(m[1]);
            // A record is opened only when none is open, so members go on being credited to the
            // outermost one until its closing brace.
            if (current.empty() && std::regex_search(line, m, record)) {
                current = m[1];
                depth = 0;
            }
            // Outside a record the rest of the body must not run: the braces of functions and
            // namespaces would disturb the depth, and function-pointer text elsewhere would be
            // filed under an empty record name.
            if (current.empty()) continue;
            // The line that opened the record is counted here as well, so `struct Foo {` brings
            // the depth to 1 and the closing `};` brings it back to 0. Braces that open and close
            // on one line, as in a default value `{}`, cancel out.
            for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            // Comes before the check that closes the record, so a struct written on a single line
            // still gives up its member although its depth is already back to 0.
            if (std::regex_search(line, m, member)) records[current].push_back(m[1]);
            if (depth == 0) current.clear();
        }
    }
    // Runs only after every header has been read, when the aliases and records are complete. A
    // global of an alias type is a hook under its own name; a global of a record type stands for
    // one hook per function-pointer member.
    for (const auto& [type, name] : globals) {
        if (aliases.count(type)) found.insert(name);
        const auto members = records.find(type);
        // A type has an entry in `records` only if at least one function-pointer member was found
        // in it, so plain data structs and built-in types are skipped here.
        if (members == records.end()) continue;
        // Gives names such as "g_TilemapBatchCalls.reserve", the form MEMBER writes. Two globals
        // of the same record type would each get a full set of names, and each of those would need
        // its own row.
        for (const std::string& m : members->second) found.insert(name + "." + m);
    }
    return found;
}

// Adds nothing to the base fixture. It exists to give the suite its own name, since TEST_F takes
// the suite name from the class.
class HooksInstalled : public tessel_test::SaveAreaTest {};

// Reads the whole table, starts the runtime on a small game, then reads the table again and judges
// each row by whether its pointer moved. The set-up steps use ASSERT because the comparison means
// nothing without a started game; the rows use EXPECT so that one run lists every hook that is
// wrong.
TEST_F(HooksInstalled, StartUpInstallsEveryHookWhoseOwnerIsBuilt) {
    TESSEL_REQUIRE_DISPLAY();
    // The driver stays loaded after the window goes, so its own allocations keep their names.
    ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
    // Each test runs in a process of its own, so nothing has been installed yet.
    std::vector<const void*> defaults;
    // Has to happen before the game starts. If it ran afterwards, both readings would agree, every
    // kInstalled row would fail and every kWaiting row would pass whatever start-up had done.
    // Position i here belongs to row i of Entries().
    for (const Entry& e : Entries()) defaults.push_back(e.read());

    tessel_test::TempDir work;
    // The working directory belongs to the whole process, so from here on any relative path used
    // by the runtime resolves inside the temporary directory. It is changed before start-up so
    // that this holds for start-up too.
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "Hook Audit";
    // This call is what should move the hooks. The table itself installs nothing, so the
    // differences found below come from what ran between the two readings.
    ASSERT_TRUE(tessel_test::StartGameInProcess(tessel_test::OneRoomGame({}, header)));

    // Goes by index because each row has to be compared with the default saved at the same
    // position.
    for (size_t i = 0; i < Entries().size(); ++i) {
        const Entry& e = Entries()[i];
        // Calls the row's function again, so it sees the value the hook has after start-up.
        const void* now = e.read();
        switch (e.expect) {
            case Expect::kInstalled:
                // The pointer has to change as well as be non-null. A hook that starts as null
                // passes once any function is put there, while an owner that installs the very
                // function already in place would still be reported. Graphics_PrepareForDialog
                // shows the effect: its row says there is nothing to do in OpenGL, yet the back
                // end must still replace the default.
                EXPECT_TRUE(now && now != defaults[i]) << e.name << " is not installed by " << e.owner;
                break;
            case Expect::kDefault:
                // The default must be present as well as unchanged, so a hook that is null both
                // before and after fails here, though it would pass as kWaiting. For
                // g_DebuggerConsoleOutput this also checks that an ordinary start leaves the
                // debugger link's capture out, as its row says.
                EXPECT_TRUE(now && now == defaults[i]) << e.name << " should keep its own default";
                break;
            case Expect::kWaiting:
                // Meant to fail on the day an owner begins to install its hook, which forces the
                // row to be moved to kInstalled and checked properly from then on. There is no
                // null test, because a waiting hook may have no default at all.
                // Layer_SpriteSequence is the one row that uses this case.
                EXPECT_EQ(now, defaults[i]) << e.name << " was installed: " << e.owner
                                            << " has landed, so the entry must say kInstalled";
                break;
        }
    }
    // The pass ends as the program's does, so nothing it loaded outlives it.
    tessel_test::EndGameInProcess();
}

// Compares the table with the headers in both directions. It uses plain TEST because it starts no
// game and opens no window; it needs only the source tree on disk at the path built into the test.
TEST(HookAudit, EveryHookDeclaredUnderSrcHasAnEntry) {
    const std::set<std::string> declared = DeclaredHooks();
    // Collects the names into a set, so the comparison ignores the order of the rows. A hook
    // listed twice counts once here, although the first test would check both of its rows.
    std::set<std::string> listed;
    for (const Entry& e : Entries()) listed.insert(e.name);
    // Catches a hook that was added to a header without a row. The cure is a row whose name
    // matches the text in the message, with the expectation that fits its owner.
    for (const std::string& name : declared) EXPECT_TRUE(listed.count(name)) << name << " has no entry";
    // Catches the reverse: a row whose name the scan did not find. For HOOK and MEMBER rows the
    // compiler has already proved that the hook exists, so a failure points to a declaration
    // written in a form the patterns do not recognize. For INSTALLED_BY rows this is the only
    // check on the installer's name.
    for (const std::string& name : listed) EXPECT_TRUE(declared.count(name)) << name << " is not declared";
}

}  // namespace
