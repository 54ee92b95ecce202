// What input asks of the floors above it. Each pointer has a default that answers as the failure
// case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>
#include <vector>

class IBuffer;

// Owner: data (Data_InstallHooks), DsMap_CreateWithPairs.
// A new map of n triples (const char* key, double real, const char* text or null); its id, or -1
// when no map can be had (the default: no map exists).
extern int (*Input_CreateMapWithPairs)(int n, ...);

// Owner: net (Net_InstallHooks), Async_PostMapEvent.
// Queues the map as an asynchronous event of `kind`; by default the event is dropped (there is no
// map either).
extern void (*Input_PostMapEvent)(int map_id, int kind);

// Owner: the platform built-ins (Builtins_InstallHooks), Hobb_GetPlatform.
// The platform code of this runner; it only ever runs on Linux, so the default is the same answer.
constexpr int kPlatformLinux = 6;
extern int (*Input_GetPlatformType)();

// The gesture recognisers' services. Without their owners no map, view or instance exists: window
// points stand for room and GUI points, and there is nothing to gather or dispatch to.

// Owner: data (Data_InstallHooks), DsMap_AddRealChecked. False when the map does not exist.
extern bool (*Input_MapAddReal)(int map_id, const char* key, double real);
// Owner: data (Data_InstallHooks). Destroys the map under the data-structure lock; any id is safe.
extern void (*Input_DestroyMap)(int map_id);

// Owner: runner (Runner_InstallHooks), Platform_GetDPIX / Platform_GetDPIY; 96 by default.
extern float (*Input_GetDPIX)();
extern float (*Input_GetDPIY)();

// Owner: room (Room_InstallHooks). A window point in room coordinates through view `view`, or
// through the topmost view under the point when `view` is -1.
extern void (*Input_WindowToRoom)(int view, int32_t x, int32_t y, int32_t* room_x, int32_t* room_y);
// Owner: room (Room_InstallHooks), Window_FindViewAtPoint; -1 (no view) by default.
extern int (*Input_FindViewAtPoint)(int32_t x, int32_t y);
// Owner: the platform built-ins (Builtins_InstallHooks), Display_WindowToGUI, truncated.
extern void (*Input_WindowToGUI)(int32_t x, int32_t y, int32_t* gui_x, int32_t* gui_y);

// Owner: run (Run_InstallHooks). The number of objects that have any Gesture event, over the
// object lists of (13, 0..12) and (13, 64..76); 0 by default.
extern int (*Input_GestureObjectCount)();
// Owner: run (Run_InstallHooks). Appends to `ids` the instance ids of the (13, subtype) objects
// whose precise collision area holds the room point; nothing by default.
extern void (*Input_GatherGestureInstances)(int subtype, int32_t room_x, int32_t room_y,
                                            std::vector<int32_t>* ids);
// One gesture event of a step: its subtype, its map and the instance ids its gesture gathered.
struct GestureDispatch {
    int32_t subtype;
    int mapId;
    const int32_t* ids;
    int count;
};
// Owner: run (Run_InstallHooks). Fires a step's gesture events in order: each at the listed
// instances that have it, then subtype + 64 at every instance of the objects that have that, with
// event_data = its map during the event; an instance created during the step's events gets none
// of the later ones. Nothing by default.
extern void (*Input_DispatchGestureEvents)(const GestureDispatch* events, int count);

// Input recording's buffers. Owner: data (Data_InstallHooks), Buffer_Create / Buffer_Get /
// Buffer_Free. Without the table no buffer exists: -1, null, and freeing does nothing.
extern int32_t (*Input_BufferCreate)(int32_t size, int32_t kind, int32_t alignment);
extern IBuffer* (*Input_BufferGet)(int32_t id);
extern void (*Input_BufferFree)(int32_t id);

// The virtual keys' drawing. Owner: gfx (Graphics_InstallHooks), Graphics_ReserveVertices with
// the 24-byte vertex and no texture; null (nothing drawn) by default.
extern void* (*Input_ReserveVertices)(int primitive, int count);
// Owner: room (Room_InstallHooks), Window_GetAppSurfaceRect; all 0 by default.
extern void (*Input_GetAppSurfaceRect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Owner: room (Room_InstallHooks): the GUI size of display_set_gui_size, each side the window's
// client side while it is -1; 0 by 0 (nothing drawn) by default.
extern void (*Input_GetGuiSize)(int32_t* width, int32_t* height);
// Owner: room (Room_InstallHooks), the window's client size; 0 by 0 by default.
extern void (*Input_GetClientSize)(int32_t* width, int32_t* height);
// Owner: vm (VM_InstallHooks), the debug overlay's window-space begin and end of drawing. Begin
// answers false (draw nothing) by default.
extern bool (*Input_BeginWindowDraw)();
extern void (*Input_EndWindowDraw)();
