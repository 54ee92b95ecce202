/*
 * Prepares the cameras of room views, moves the views and derives the window size from their
 * ports. View_SetupCamera serves orthographic cameras from a small cache of finished ones, keyed
 * by view rectangle and angle, and builds new matrices for the others. Room_UpdateViews first runs
 * camera updates or the older object following, then records the visible views and the scale
 * factors for the mouse. Cache slots are stamped with g_DrawnFrameCount, which decides what is
 * replaced when the cache is full.
 */
#include "room/view_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/matrix.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "platform/linux_window.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_list.h"
#include "room/window_mapping.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

// This only forgives differences between small values. Above 128, neighbouring floats are already
// about 0.000015 apart, so there a match means equality.
constexpr double kCacheTolerance = 1e-5;

struct CacheSlot {
    CCamera camera;
    // -1 marks an empty slot; otherwise this is the drawn frame in which the slot was last stored
    // or found.
    int32_t stamp = -1;
};

// Built on first use: the cameras are not made by a global constructor.
CacheSlot* Slots() {
    static CacheSlot slots[kViewCameraCacheSlots];
    return slots;
}

ViewCameraCacheStats g_cacheStats;

// A NaN on either side compares false, so such a request is never served from the cache.
bool Near(float requested, float stored) {
    return static_cast<double>(std::fabs(requested - stored)) <= kCacheTolerance;
}

}  // namespace

// A hit also renews the slot's stamp, so looking up a camera protects it from replacement. The
// pointer leads into the cache, and a later store may overwrite the camera behind it; copy it if
// it has to last.
const CCamera* ViewCameraCache_Find(float x, float y, float width, float height, float angle) {
    CacheSlot* slots = Slots();
    for (int i = 0; i < kViewCameraCacheSlots; ++i) {
        CacheSlot& slot = slots[i];
        if (slot.stamp == -1) continue;
        const CCamera& c = slot.camera;
        if (Near(height, c.GetViewHeight()) && Near(width, c.GetViewWidth()) && Near(x, c.GetViewX()) &&
            Near(y, c.GetViewY()) && Near(angle, c.GetViewAngle())) {
            slot.stamp = g_DrawnFrameCount;
            return &slot.camera;
        }
    }
    return nullptr;
}

// Takes the first empty slot, else the one with the oldest stamp, and the lowest index among
// equals. It does not search for an equal camera, so call it only after a miss, as
// View_SetupCamera does.
void ViewCameraCache_Store(const CCamera& camera) {
    CacheSlot* slots = Slots();
    int chosen = -1;
    for (int i = 0; i < kViewCameraCacheSlots && chosen < 0; ++i)
        if (slots[i].stamp == -1) chosen = i;
    if (chosen < 0) {
        // Starting one above the current frame lets slots used in this very frame be replaced too.
        // At frame 50 with stamps 50, 48 and 49, the slot with 48 is chosen. The 64-bit type keeps
        // the + 1 from overflowing.
        int64_t oldest = static_cast<int64_t>(g_DrawnFrameCount) + 1;
        for (int i = 0; i < kViewCameraCacheSlots; ++i)
            if (slots[i].stamp < oldest) {
                oldest = slots[i].stamp;
                chosen = i;
            }
    }
    // Reached with no choice only if every stamp is later than the current frame count; the camera
    // is then simply not cached.
    if (chosen < 0) return;
    slots[chosen].stamp = g_DrawnFrameCount;
    slots[chosen].camera.CopyFrom(camera);
}

int32_t ViewCameraCache_SlotStamp(int slot) {
    return slot >= 0 && slot < kViewCameraCacheSlots ? Slots()[slot].stamp : -1;
}

// An empty slot also yields a camera, so ask ViewCameraCache_SlotStamp whether its contents count.
const CCamera* ViewCameraCache_SlotCamera(int slot) {
    return slot >= 0 && slot < kViewCameraCacheSlots ? &Slots()[slot].camera : nullptr;
}

const ViewCameraCacheStats& ViewCameraCache_GetStats() {
    return g_cacheStats;
}

void ViewCameraCache_Reset() {
    // Clearing the stamps is enough: the old cameras stay in memory, but Find skips them and Store
    // overwrites them.
    for (int i = 0; i < kViewCameraCacheSlots; ++i) Slots()[i].stamp = -1;
    g_cacheStats = {};
}

void View_SetupCamera(CCamera* camera, float x, float y, float width, float height, float angle) {
    if (!camera) return;
    if (camera->IsOrthographic()) {
        if (const CCamera* ready = ViewCameraCache_Find(x, y, width, height, angle)) {
            ++g_cacheStats.hits;
            // The copy brings the finished matrices along, so a hit skips the rebuild and only has
            // to apply them.
            camera->CopyFrom(*ready);
            camera->Apply();
            return;
        }
        ++g_cacheStats.misses;
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(width);
        camera->SetViewHeight(height);
        camera->SetViewAngle(angle);
        // The rebuild must follow all the setters, and the store below must follow the rebuild, so
        // that the slot holds a camera that is ready to apply.
        camera->RebuildAtViewCentre();
        camera->Apply();
        ViewCameraCache_Store(*camera);
        return;
    }
    // The angle turns the up vector, not the eye: 0 degrees gives (0, 1, 0) and 90 degrees gives
    // (-1, 0, 0).
    const float a = angle * -kDegreesToRadians;
    // The eye sits over the middle of the view, one view width back from the plane z = 0. A 640 by
    // 480 view at (0, 0) has its eye at (320, 240, -640) and looks at (320, 240, 0).
    const float eye[3] = {x + width * 0.5f, y + height * 0.5f, -width};
    const float target[3] = {eye[0], eye[1], 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix4x4 view, projection;
    Matrix_BuildLookAt(view, eye, target, up);
    camera->SetViewMat(view);
    // The negated ratio is -0.75 for 640 by 480. Zero width is handled apart, so that a view of no
    // size does not give 0 / 0, which is NaN.
    Matrix_BuildPerspective(projection, 1.0f, width != 0.0f ? -(height / width) : -INFINITY, 1.0f, 32000.0f);
    camera->SetProjMat(projection);
    camera->Apply();
    g_ViewArea = ViewArea{x, y, width, height, angle};
    Graphics_CalcViewAreaBounds(x, y, width, height, angle);
}

// The camera is set up and applied before its id becomes the active one. The id is made active
// even if no camera was found, since View_SetupCamera just returns on null.
void View_SetupDefaultCamera(float x, float y, float width, float height, float angle) {
    const int32_t id = Room_GetDefaultCameraID();
    View_SetupCamera(CCameraManager::GetCamera(id), x, y, width, height, angle);
    CCameraManager::SetActiveCamera(id);
}

namespace {

// The instance a legacy view follows: an instance id from 100000, else the object's first
// instance that is neither deleted nor deactivated; null when there is none.
CInstance* FollowedInstance(int32_t followed) {
    constexpr uint32_t kGone = kInstanceDeleted | kInstanceFlagDeactivated;
    if (followed >= 100000) {
        CInstance* instance = CInstance_FindById(followed);
        return instance && !(instance->m_instanceFlags & kGone) ? instance : nullptr;
    }
    CObject* object = Object_Data(followed);
    if (!object) return nullptr;
    for (auto* node = object->m_instances.First(); node; node = node->next)
        if (node->item && !(node->item->m_instanceFlags & kGone)) return node->item;
    return nullptr;
}

// One axis of the follow: the border keeps the object inside, a border of half the view or more
// centres it.
float FollowTarget(float position, float border, float viewPosition, float viewSize) {
    // With a view 640 wide at 0 and a border of 100, an object at 600 crosses the right border and
    // moves the view to 600 + 100 - 640 = 60. A border of 320 would centre it, at 280.
    if (2.0f * border >= viewSize) return position - viewSize * 0.5f;
    if (viewPosition > position - border) return position - border;
    if (position + border > viewPosition + viewSize) return position + border - viewSize;
    return viewPosition;
}

float ClampToRoom(float target, float viewSize, float roomSize) {
    float value = std::max(0.0f, target);
    // The far edge is applied last and wins when the room is smaller than the view: a 640-wide
    // view in a 500-wide room ends at -140.
    if (value + viewSize > roomSize) value = roomSize - viewSize;
    return value;
}

// A negative speed is unlimited.
float LimitSpeed(float value, float old, float speed) {
    if (speed < 0) return value;
    // From 100 towards 160 at speed 4 the result is 104. A speed of 0 holds the view still.
    if (old - value > speed) value = old - speed;
    if (value - old > speed) value = old + speed;
    return value;
}

void FollowObject(RoomView* view, const CRoom* room) {
    CInstance* instance = FollowedInstance(view->objectFollowed);
    if (!instance) return;
    if (instance->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(instance, true);
    const float ox = std::floor(instance->m_x), oy = std::floor(instance->m_y);
    float x = FollowTarget(ox, static_cast<float>(view->borderH), view->viewX, view->viewWidth);
    float y = FollowTarget(oy, static_cast<float>(view->borderV), view->viewY, view->viewHeight);
    x = ClampToRoom(x, view->viewWidth, static_cast<float>(room->m_width));
    y = ClampToRoom(y, view->viewHeight, static_cast<float>(room->m_height));
    // The speed limit comes after the room clamp and starts from the old position, so a view
    // outside the room returns gradually: from -50 at speed 4 it goes to -46, not to 0.
    view->viewX = LimitSpeed(x, view->viewX, static_cast<float>(view->speedH));
    view->viewY = LimitSpeed(y, view->viewY, static_cast<float>(view->speedV));
}

}  // namespace

void Room_UpdateViews() {
    CRoom* room = Run_Room;
    if (!room) return;
    if (!room->m_viewsEnabled) {
        // With views off, no old record may remain. The port scales keep their last values on this
        // path.
        for (int i = 0; i < 8; ++i) Window_ClearViewRecord(i);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        RoomView* view = room->m_views[i];
        if (!view || !view->visible) continue;
        if (GameDataV2) {
            // Code run by the camera update can read which view it belongs to; the index returns
            // to 0 afterwards.
            View_CurrentIndex = i;
            if (view->cameraId != -1)
                if (CCamera* camera = CCameraManager::GetCamera(view->cameraId)) camera->Update();
            View_CurrentIndex = 0;
        } else {
            FollowObject(view, room);
        }
        // A script may have left the room inside a camera update.
        if (Run_Room != room) return;
    }
    // The limits start inside out so that the first visible port replaces them. If there is none,
    // right - left stays negative and both scales become 1.
    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    for (int i = 0; i < 8; ++i) {
        // Cleared before the visibility test, so a view that has just been hidden leaves no record
        // behind.
        Window_ClearViewRecord(i);
        const RoomView* view = room->m_views[i];
        if (!view || !view->visible) continue;
        const float px = static_cast<float>(view->portX), py = static_cast<float>(view->portY);
        const float pw = static_cast<float>(view->portWidth), ph = static_cast<float>(view->portHeight);
        Window_SetViewRecord(i, view->surfaceId, view->cameraId, px, py, pw, ph, view->viewX, view->viewY,
                             view->viewWidth, view->viewHeight, view->angle);
        left = std::min(left, px);
        top = std::min(top, py);
        right = std::max(right, px + pw);
        bottom = std::max(bottom, py + ph);
    }
    // With no visible port the union is empty; the mouse mapping divides by these factors.
    const bool haveSurface = g_ApplicationSurfaceEnabled;
    const float surfaceW = static_cast<float>(haveSurface ? g_ApplicationWidth : g_ClientWidth);
    const float surfaceH = static_cast<float>(haveSurface ? g_ApplicationHeight : g_ClientHeight);
    // With a surface 1280 wide and ports that together span 0 to 640, the factor is 2.
    g_PortScaleX = right - left > 0 ? surfaceW / (right - left) : 1.0f;
    g_PortScaleY = bottom - top > 0 ? surfaceH / (bottom - top) : 1.0f;
}

void Room_UpdateWindowSize() {
    const CRoom* room = Run_Room;
    if (!room) return;
    // Scripts can set any port, so the edges are summed in 64 bits and the size kept to 32.
    int64_t wide = room->m_width, high = room->m_height;
    if (room->m_viewsEnabled) {
        // The ports replace the room size here, and 8 by 8 is the least they can give, even with
        // no visible view. Two 640-wide ports side by side, at 0 and 640, give 1280.
        wide = high = 8;
        for (int i = 0; i < 8; ++i) {
            const RoomView* view = room->m_views[i];
            if (!view || !view->visible) continue;
            wide = std::max(wide, int64_t{view->portX} + view->portWidth);
            high = std::max(high, int64_t{view->portY} + view->portHeight);
        }
    }
    int32_t width = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    int32_t height = static_cast<int32_t>(std::clamp<int64_t>(high, INT32_MIN, INT32_MAX));
    // A display size of 0 or less sets no limit, so the window keeps the size worked out above.
    if (Display_GetWidth() > 0) width = std::min(width, Display_GetWidth());
    if (Display_GetHeight() > 0) height = std::min(height, Display_GetHeight());
    // The screen size is set only when it differs from the current render size, so calling this
    // repeatedly without a change does not resize anything.
    if (width != Window_GetRenderWidth() || height != Window_GetRenderHeight())
        Graphics_SetScreenSize(width, height);
}
