// What the drawing built-ins ask of the floors above them. Each pointer has a default that answers
// as the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

// Owner: rooms (Room_InstallHooks), the window mapping and the room drawing.
// A room point to an application-surface pixel through the view being drawn; by default the point
// itself, truncated.
extern void (*Draw_RoomToScreen)(float x, float y, int32_t* sx, int32_t* sy);
// The current room's size; false (nothing written) when there is no room.
extern bool (*Draw_CurrentRoomSize)(int32_t* width, int32_t* height);
// The application surface's rectangle in the window; by default the whole window.
extern void (*Draw_AppSurfaceRect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
