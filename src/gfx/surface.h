// Surfaces: off-screen render targets that scripts create, draw into and draw with. Each names a
// render-target texture of the texture table; ids come from a counter that only grows. The target
// stack (17 levels) saves and restores viewport, view area, culling and the four target slots
// around surface_set_target / surface_reset_target. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/matrix.h"

class TBitmap;

struct Surface {
    int32_t id = -1;
    int32_t textureId = -1;  // -1 after its texture was released
    int32_t width = 0;
    int32_t height = 0;
};

// The application surface, which the room drawing creates, resizes and frees each frame; the id is
// kNoApplicationSurface while there is none.
constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);
extern int32_t g_ApplicationSurface;
// The application surface's size and its two flags (enabled, drawn to the window).
extern int32_t g_ApplicationWidth, g_ApplicationHeight;
extern bool g_ApplicationSurfaceEnabled, g_ApplicationSurfaceDraw;
// Whether it was enabled in the previous frame, and the size it had when it was switched off.
extern bool g_ApplicationSurfaceWasEnabled;
extern int32_t g_ApplicationSurfaceSavedWidth, g_ApplicationSurfaceSavedHeight;
// A resize asked for by surface_resize, applied at the next DrawRoom.
struct ApplicationSurfaceResize {
    bool pending = false;
    int32_t width = 0, height = 0;
};
extern ApplicationSurfaceResize g_ApplicationSurfaceResize;
// What application_surface_enable does: the current size is saved when it was on.
void ApplicationSurface_SetEnabled(bool on);
// What surface_resize does for the application surface.
void ApplicationSurface_RequestResize(int32_t width, int32_t height);

// On while the room drawing runs the three GUI events: a pop back to the window then re-applies
// the GUI projection (Room_SetGuiProjection, gfx/hooks.h).
extern bool g_DrawingGUI;

constexpr int kSurfaceStackLevels = 17;
constexpr int kSurfaceTargetSlots = 4;

// What a stack level keeps of the active camera in layer mode (the cameras are reached through
// gfx/hooks.h).
struct SurfaceCameraState {
    int32_t cameraId = -1;
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
    Matrix4x4 view, projection;
};

// Set by surface_depth_disable: new render targets get no depth and stencil buffers.
extern bool g_SurfaceDepthDisable;

Surface* Surface_Find(int32_t id);
bool Surface_Exists(int32_t id);
// The number of surfaces that exist (the application surface included).
int32_t Surface_Count();
// Copies of every surface record in id order (the debugger's view of them).
std::vector<Surface> Surface_List();
// id < 0: a new surface with a fresh id; id >= 0: a new texture for that surface. On failure the
// record is removed and the answer is -1.
int32_t Surface_Create(int width, int height, int32_t id);
// The same with the texture's depth request set and the given texture format.
int32_t Surface_CreateExt(int width, int height, int32_t id, int format);
// The application surface only when forced.
void Surface_Free(int32_t id, bool force);
// A current target or a target saved on any stack level.
bool Surface_IsInUse(int32_t id);
// Frees only the texture (the record stays, 0 x 0).
bool Surface_ReleaseTexture(int32_t id);
// Refused (a script error) while the surface is a current or saved target.
bool Surface_Resize(int32_t id, int width, int height);
// Graphics reset and shutdown: no surface survives.
void Surface_FreeAll();
// Deletes every surface record without touching textures (the texture table's free-all).
void Surface_DeleteAllRecords();
// The application surface answers the runner's size; -1 without a record.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);

// Slot 0 pushes a stack level; slots 1..3 only attach. Misuse is a script error.
bool Surface_PushTarget(int slot, int32_t id);
bool Surface_PopTarget();
int32_t Surface_GetTarget();
// -1 for a slot outside 0..3.
int32_t Surface_GetTargetExt(int slot);
int Surface_StackDepth();

// The draw forms: false and nothing drawn without the surface or its texture. Angles in degrees.
bool Surface_Draw(int32_t id, float x, float y, float alpha);
bool Surface_DrawExt(int32_t id, uint32_t colour, float x, float y, float sx, float sy, float angle,
                     float alpha);
bool Surface_DrawStretched(int32_t id, uint32_t colour, float x, float y, float width, float height,
                           float alpha);
// A missing surface is a script error.
bool Surface_DrawPart(int32_t id, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float sx, float sy, float alpha);
bool Surface_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
                         float top, float width, float height, float x, float y, float sx, float sy,
                         float angle, float alpha);
bool Surface_DrawTiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float x, float y,
                       float sx, float sy, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                       float alpha);

// The rectangle's pixels as a 32-bit bitmap (rows top down); what lies outside the surface is zero
// (and logged). Null before graphics start or without the surface or its texture.
std::unique_ptr<TBitmap> Surface_GetBitmap(int32_t id, int x, int y, int width, int height);
