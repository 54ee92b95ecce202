// The calls gfx makes upward, grouped by the folder that installs them. Each default answers as the
// failure case (nothing to re-apply, no buffer, nothing logged), so callers never test for null.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;
struct SurfaceCameraState;

// Room (Room_InstallHooks): the whole window with the GUI projection, view and bounds; the surface
// stack re-applies it when it returns to the window while g_DrawingGUI is on.
extern void (*Room_SetGuiProjection)();
// Room (Room_InstallHooks): the cameras as the target stack and the page tiler see them in layer
// mode. Save fills the state from the active camera; Restore makes the saved camera active again
// with its view and matrices, and applies it (false, no camera active afterwards, when the state
// names no camera that still exists); SetupDefault points the default camera at the rectangle and
// makes it active; ActiveCamera says whether one is active and whether its projection is
// orthographic. Each answers false by default: no camera, and layer mode keeps the view area.
extern bool (*Surface_SaveActiveCamera)(SurfaceCameraState* state);
extern bool (*Surface_RestoreActiveCamera)(const SurfaceCameraState& state);
extern bool (*Surface_SetupDefaultCamera)(float x, float y, float width, float height, float angle);
extern bool (*TiledDraw_ActiveCamera)(bool* orthographic);

// Data (Data_InstallHooks): the buffer table. Get answers null for an id naming no buffer, Create
// -1 when no buffer was made; Free ignores ids outside the table.
extern IBuffer* (*Gfx_BufferGet)(int32_t id);
extern int32_t (*Gfx_BufferCreate)(int32_t size, int32_t kind, int32_t alignment);
extern void (*Gfx_BufferFree)(int32_t id);
// Data (Data_InstallHooks): the maps of the GPU-state snapshot. Lock and Unlock take and release
// "DsMutex" (recursive) around a caller's whole use of a map. MapCreate answers -1 when no map was
// made, MapAddReal false when the id names no map, MapForEach false (visiting nothing) when the id
// names no map; it never changes the map it walks.
extern void (*Gfx_DsLock)();
extern void (*Gfx_DsUnlock)();
extern int32_t (*Gfx_MapCreate)();
extern bool (*Gfx_MapAddReal)(int32_t id, const char* key, double value);
extern bool (*Gfx_MapForEach)(int32_t id,
                              void (*visit)(void* context, const RValue& key, const RValue& value),
                              void* context);

// VM (VM_InstallHooks): the debug overlay's frame hooks and timing markers, and the debugger's
// event list (category 4: surfaces and textures).
extern void (*DebugOverlay_Init)();
extern void (*DebugOverlay_BeginFrame)();
extern void (*DebugOverlay_EndFrame)();
extern void (*DebugOverlay_BeginMarker)(uint32_t colour, const char* label);
extern void (*DebugOverlay_EndMarker)();
// A marker around a scope: closed on every way out of it.
struct OverlayMarkerScope {
    OverlayMarkerScope(uint32_t colour, const char* label) { DebugOverlay_BeginMarker(colour, label); }
    ~OverlayMarkerScope() { DebugOverlay_EndMarker(); }
    OverlayMarkerScope(const OverlayMarkerScope&) = delete;
    OverlayMarkerScope& operator=(const OverlayMarkerScope&) = delete;
};
// The one condition every caller tests before adding an event.
extern bool (*Debug_EventLogActive)();
extern void (*Debug_LogEvent)(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
