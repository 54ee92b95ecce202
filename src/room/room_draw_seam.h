// The room drawing as the rest of the engine sees it. Interim until the room-drawing issue
// ("Rooms: view cameras, drawing the room and layer drawing") lands DrawRoom and these variables
// under these names: the room's clear and the draw events only (no layers, views, surfaces or
// cursor), and the values surfaces read as plain variables.
#pragma once

#include <cstdint>

// Clears to the room colour when it shows one, then Pre-Draw, Draw Begin, Draw (visible
// instances, deepest first), Draw End, Post-Draw, Draw GUI Begin, Draw GUI and Draw GUI End.
void DrawRoom();

// The application surface's id; kNoApplicationSurface while there is none. Its size is the
// runner's g_ApplicationWidth and g_ApplicationHeight (runner/window_mapping.h).
constexpr int32_t kNoApplicationSurface = -1;
extern int32_t g_ApplicationSurface;
// Set by the room drawing while the Draw GUI events run.
extern bool g_DrawingGUI;
// The whole window with the GUI projection and view; null does nothing.
extern void (*Room_SetGuiProjection)();
