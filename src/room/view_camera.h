// Pointing cameras at rectangles: what room drawing, the surface target stack and the page tiler
// use to set up the view of whatever is drawn next; the cache of ready orthographic cameras; and
// the per-frame view update with the window's view records. Main thread only.
#pragma once

#include <cstdint>

class CCamera;

// Makes the camera look at the rectangle (angle in degrees) and applies it; a null camera does
// nothing. Orthographic cameras go through the cache. A perspective camera keeps its own view
// rectangle and only gets the matrices.
void View_SetupCamera(CCamera* camera, float x, float y, float width, float height, float angle);
// The same on the default camera, which then becomes the active camera.
void View_SetupDefaultCamera(float x, float y, float width, float height, float angle);

// The 16 ready cameras, keyed by rectangle and angle (each within 1e-5), stamped with the drawn
// frame count. The cache lives for the program and survives room changes.
constexpr int kViewCameraCacheSlots = 16;
// The first matching slot's camera, restamped; null on a miss.
const CCamera* ViewCameraCache_Find(float x, float y, float width, float height, float angle);
// Copies the camera into the first empty slot, else the least recently used one (lowest index
// on ties; a stamp beyond the current frame count is never replaced).
void ViewCameraCache_Store(const CCamera& camera);
// A slot's stamp (-1 empty) and camera, for tests and the benchmark.
int32_t ViewCameraCache_SlotStamp(int slot);
const CCamera* ViewCameraCache_SlotCamera(int slot);
struct ViewCameraCacheStats {
    uint64_t hits = 0;
    uint64_t misses = 0;
};
const ViewCameraCacheStats& ViewCameraCache_GetStats();
// Empties every slot and zeroes the counts (tests and benchmarks only).
void ViewCameraCache_Reset();

// Once per frame before the views are drawn: cameras update (layer mode) or views follow their
// objects, the window's view records 0..7 are filled and the port scale factors computed.
void Room_UpdateViews();
// The render size for the current room: the room's size, or the extent of its visible ports.
void Room_UpdateWindowSize();
