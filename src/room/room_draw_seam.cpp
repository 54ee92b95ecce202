#include "room/room_draw_seam.h"

int32_t g_ApplicationSurface = kNoApplicationSurface;
bool g_DrawingGUI = false;
void (*Room_SetGuiProjection)() = nullptr;
