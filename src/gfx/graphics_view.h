// The 2D view: the view area with its view and projection matrices, the room-space bounds it
// covers, and the cull bounds sprites are tested against (the view-area bounds mapped back through
// the world matrix). Every world, view or projection change made elsewhere is followed by
// Graphics_InvalidateViewBounds. Main thread only.
#pragma once

#include <cstdint>

struct ViewArea {
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
};
struct ViewBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The last view area set (cameras write it too when they apply themselves; surfaces save it).
extern ViewArea g_ViewArea;
// The room rectangle the view area covers, enlarged to hold a rotated area.
extern ViewBounds g_ViewAreaBounds;
// While set, sprite drawing culls nothing.
extern uint8_t Graphics_CullingOff;

// Records the area, computes its bounds and sets the view and projection looking at it (room y
// down on the window, up on a texture target). Leaves the cull bounds as they are.
void Graphics_SetViewArea(float x, float y, float width, float height, float angle);
// Only the bounds, without recording the area.
void Graphics_CalcViewAreaBounds(float x, float y, float width, float height, float angle);
void Graphics_InvalidateViewBounds();
// Recomputes the cull bounds when stale.
void Graphics_UpdateViewBounds();
const ViewBounds& Graphics_GetCullBounds();

// The cull bounds and whether they wait for a recompute; Graphics_CurrentCullBounds reads them.
extern ViewBounds g_CullBounds;
extern bool g_CullBoundsStale;
// The cull bounds, recomputed first when stale. Inline: every sprite drawn is tested against them.
inline const ViewBounds& Graphics_CurrentCullBounds() {
    if (g_CullBoundsStale) [[unlikely]]
        Graphics_UpdateViewBounds();
    return g_CullBounds;
}
// View and projection for a texture copy; turns culling off.
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle);
