// What surfaces read of the room drawing. Interim until the room-drawing issue ("Rooms: view
// cameras, drawing the room and layer drawing") lands: plain variables the room drawing will own.
#pragma once

#include <cstdint>

// The application surface's id; kNoApplicationSurface while there is none. Its size is the
// runner's g_ApplicationWidth and g_ApplicationHeight (runner/window_mapping.h).
constexpr int32_t kNoApplicationSurface = -1;
extern int32_t g_ApplicationSurface;
// Set by the room drawing while the Draw GUI events run.
extern bool g_DrawingGUI;
// The whole window with the GUI projection and view; null does nothing.
extern void (*Room_SetGuiProjection)();
