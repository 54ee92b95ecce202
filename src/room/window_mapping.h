// The mapping between window pixels, the application surface and room coordinates through the
// views drawn in the last frame, the view hit test and the mouse in room coordinates. The colour
// packings its callers use come with draw/colour.h.
#pragma once

#include <cstdint>

#include "gfx/colour.h"
#include "gfx/surface.h"

constexpr int kWindowViewRecords = 32;

// One view drawn this frame (the room drawing fills indices 0..7).
struct WindowViewRecord {
    bool active = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;  // degrees
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

// The port scale factors the room drawing sets (the application surface's size and flags are in
// gfx/surface.h).
extern float g_PortScaleX, g_PortScaleY;

// What the mapping reads of its neighbours; each owner installs its own when it lands (the lead
// wires them). Null answers as "none".
// The current room's size; false (or null) when there is no room.
extern bool (*Window_CurrentRoomSize)(int32_t* width, int32_t* height);
// Whether the current room's view of this index is visible; null: none is.
extern bool (*Window_RoomViewVisible)(int index);
// The camera's view-projection matrix and its inverse (16 floats, row-major), updated first when
// stale; false (or null) when the camera does not exist.
extern bool (*Window_CameraMatrices)(int32_t cameraId, float viewProj[16], float inverseViewProj[16]);

struct WindowRect {
    int32_t left, top, right, bottom;
};

// Sets both application-surface flags, the surface size to the header's window size, the scales to
// 1 and clears all records.
void Window_InitViews();
void Window_SetViewRecord(int index, int32_t surfaceId, int32_t cameraId, float portX, float portY,
                          float portW, float portH, float viewX, float viewY, float viewW, float viewH,
                          float angle);
void Window_ClearViewRecord(int index);
const WindowViewRecord* Window_GetViewRecord(int index);
int Window_ActiveViewRecordCount();

// The letterbox offsets of the application surface in the window.
void Window_GetLetterbox(int32_t* left, int32_t* top);
WindowRect Window_GetAppSurfaceRect();

// Window point to room point through one record; false (nothing written) for an index above 31, an
// inactive record, an empty port, a zero-sized client or a result that is not finite.
bool Window_WindowToRoomInView(int index, int32_t x, int32_t y, int32_t* rx, int32_t* ry);
// Room point to application-surface pixel through one record.
void Window_RoomToScreenInView(int index, float x, float y, int32_t* sx, int32_t* sy);
// The candidate record under a window point, 31 down to 0; -1 when none.
int Window_FindViewAtPoint(int32_t x, int32_t y);
void Window_WindowToRoom(int32_t x, int32_t y, int32_t* rx, int32_t* ry);

// Mouse of device 0..9 in room coordinates; 0 for other devices.
int32_t Window_GetMouseRoomX(int device);
int32_t Window_GetMouseRoomY(int device);
// Mouse of device 0 through one record; the raw position when nothing maps.
int32_t Window_GetViewMouseX(int view);
int32_t Window_GetViewMouseY(int view);
int32_t Window_GetRawMouseX();
int32_t Window_GetRawMouseY();
