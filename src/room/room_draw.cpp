/*
 * Draws one frame of the running room. DrawRoom brings the application surface up to date, draws
 * the room into it once per visible view or once as a whole, then puts the surface on the window
 * and runs the GUI events and the cursor on top. DrawView sets up target, viewport and camera and
 * hands over to DrawTheRoom, which clears, runs the draw events and picks layers or the legacy
 * path. Scripts run in between and may change the room, cameras or surfaces, so pointers and ids
 * are tested again after them. View bounds, port scales and the GUI flag are shared globals that
 * have to be set before the events that read them.
 */
#include "room/room_draw.h"

#include <cmath>

#include "core/game_header.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "input/io_state.h"
#include "platform/linux_window.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_draw_layers.h"
#include "room/room_draw_legacy.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "room/window_mapping.h"
#include "run/game_commands.h"

// The view being drawn. DrawRoom sets it back to 0 once the views are done, so the later events
// see view 0.
int32_t View_CurrentIndex = 0;

// Starts as the identity, so it can be used before the first GUI view has been applied.
Matrix4x4 g_GuiInverseMatrix = [] {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}();
GuiSettings g_GuiSettings;
// Goes up by one at the end of each completed DrawRoom and serves as the frame number of the
// cursor sprite.
int32_t g_CursorFrame = 0;

namespace {

constexpr int32_t kEventTypeDraw = 8;
constexpr uint32_t kWindowFlagKeepAspect = 0x10;

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// The GUI events run with the flag on; a script error leaves it off again.
class GuiDrawingScope {
public:
    // The flag makes Display_SetGuiSize and Display_SetGuiMaximise take effect at once. The scope
    // does not nest: leaving it always sets the flag to false.
    GuiDrawingScope() { g_DrawingGUI = true; }
    ~GuiDrawingScope() { g_DrawingGUI = false; }
    GuiDrawingScope(const GuiDrawingScope&) = delete;
    GuiDrawingScope& operator=(const GuiDrawingScope&) = delete;
};

// Remembers the two global port scales, so that code which changes them can put them back.
struct PortScales {
    float x, y;
    static PortScales Save() { return {g_PortScaleX, g_PortScaleY}; }
    void Restore() const {
        g_PortScaleX = x;
        g_PortScaleY = y;
    }
};

// Built anew on each call, because the client size can change while events run.
ViewBounds WindowBounds() {
    return {0, 0, static_cast<float>(g_ClientWidth), static_cast<float>(g_ClientHeight)};
}

void ClearWindow() {
    const int64_t start = Timing_Time();
    Draw_Clear(Options_WindowColour());
    g_FrameDrawTime += Timing_Time() - start;
}

// Creates, resizes or frees the application surface as its flags ask; true when it is there to
// draw into.
bool KeepApplicationSurface() {
    if (g_ApplicationSurfaceEnabled) {
        // The surface has just been switched on again: the size saved from before replaces the
        // window size that was in use while it was off.
        if (!g_ApplicationSurfaceWasEnabled && g_ApplicationSurfaceSavedWidth > 0 &&
            g_ApplicationSurfaceSavedHeight > 0) {
            g_ApplicationWidth = g_ApplicationSurfaceSavedWidth;
            g_ApplicationHeight = g_ApplicationSurfaceSavedHeight;
        }
        if (g_ApplicationSurface < 0 || !Surface_Exists(g_ApplicationSurface)) {
            // Held in locals across the creation, so the size globals end up with exactly the size
            // that was asked for, even if the creation fails.
            const int32_t width = g_ApplicationWidth, height = g_ApplicationHeight;
            const int32_t id = Surface_Create(width, height, -1);
            g_ApplicationSurface = id >= 0 ? id : kNoApplicationSurface;
            g_ApplicationWidth = width;
            g_ApplicationHeight = height;
            if (id >= 0) Window_SetRenderSize(width, height);
        }
        if (g_ApplicationSurfaceResize.pending) {
            // Cleared before the attempt, so a resize that fails is not tried again on every
            // frame. The size globals change only when it succeeds.
            g_ApplicationSurfaceResize.pending = false;
            const int32_t width = g_ApplicationSurfaceResize.width,
                          height = g_ApplicationSurfaceResize.height;
            if (Surface_Exists(g_ApplicationSurface) && Surface_Resize(g_ApplicationSurface, width, height)) {
                g_ApplicationWidth = width;
                g_ApplicationHeight = height;
            }
        }
    } else {
        // Without the surface, the application size is simply the window size.
        g_ApplicationWidth = g_ClientWidth;
        g_ApplicationHeight = g_ClientHeight;
        if (Surface_Exists(g_ApplicationSurface)) Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
    // Lets the next call recognise the step from off to on.
    g_ApplicationSurfaceWasEnabled = g_ApplicationSurfaceEnabled;
    return g_ApplicationSurfaceEnabled && Surface_Exists(g_ApplicationSurface);
}

// A camera id that names no camera gives null and leaves no camera active.
CCamera* ActivateCamera(int32_t id) {
    CCamera* camera = id != -1 ? CCameraManager::GetCamera(id) : nullptr;
    CCameraManager::SetActiveCamera(camera ? id : -1);
    return camera;
}

int32_t Truncated(float value) {
    return TruncateToInt32(value);
}

void DrawView(CRoom* room, int index) {
    RoomView* view = room->m_views[index];
    const PortScales scales = PortScales::Save();
    bool pushed = false;
    // A view with a surface of its own draws there and fills it. If there is none, or it cannot be
    // made the target, the view's port on the current target is used.
    if (view->surfaceId != -1 && Surface_Exists(view->surfaceId)) {
        Graphics_FlushBatch();
        if (GameDataV2) ActivateCamera(view->cameraId);
        pushed = Surface_PushTarget(0, view->surfaceId);
        if (pushed)
            Graphics_SetViewport(0, 0, Surface_GetWidth(view->surfaceId), Surface_GetHeight(view->surfaceId));
    }
    // The port is given in unscaled units: a portX of 100 with a scale of 1.5 starts at pixel 150.
    if (!pushed)
        Graphics_SetViewport(Truncated(static_cast<float>(view->portX) * g_PortScaleX),
                             Truncated(static_cast<float>(view->portY) * g_PortScaleY),
                             Truncated(static_cast<float>(view->portWidth) * g_PortScaleX),
                             Truncated(static_cast<float>(view->portHeight) * g_PortScaleY));
    if (GameDataV2) {
        if (CCamera* camera = ActivateCamera(view->cameraId)) {
            camera->RunBeginScript();
            // The begin script may have destroyed it.
            if ((camera = CCameraManager::GetCamera(view->cameraId))) camera->Apply();
        }
    } else {
        Graphics_SetViewArea(view->viewX, view->viewY, view->viewWidth, view->viewHeight, view->angle);
    }
    DrawTheRoom(g_ViewAreaBounds);
    if (GameDataV2) {
        // Looked up by id again, since the room's events may have destroyed the camera. Afterwards
        // no camera is active, so code outside a view does not pick up this one.
        if (CCamera* camera = ActivateCamera(view->cameraId)) camera->RunEndScript();
        CCameraManager::SetActiveCamera(-1);
    }
    if (pushed) Surface_PopTarget();
    scales.Restore();
}

void DrawCursor() {
    const int32_t index = g_RunState.cursorSprite;
    if (!Sprite_Exists(index)) return;
    Matrix4x4 view = Identity();
    // The projection in use has its origin in the middle of the window. For a client area of 800
    // by 600 this moves by (-400, -300), which puts mouse position (0, 0) in a corner.
    view.m[3][0] = static_cast<float>(g_ClientWidth) * -0.5f;
    view.m[3][1] = static_cast<float>(g_ClientHeight) * -0.5f;
    view.m[3][2] = 16000.0f;
    Graphics_SetMatrix(kMatrixView, &view);
    // Culling is switched off for this one sprite and then set back to what it was.
    const uint8_t culling = Graphics_CullingOff;
    Graphics_CullingOff = 1;
    Sprite_Data(index)->Draw(0xFFFFFF, static_cast<float>(g_CursorFrame),
                             static_cast<float>(IO_GetRawMouseX(0)), static_cast<float>(IO_GetRawMouseY(0)),
                             1, 1, 0, 1);
    Graphics_CullingOff = culling;
}

// The GUI size in effect: a setting of 0 or less follows the application surface (the window
// while there is none).
void GuiSize(float* width, float* height) {
    // Each axis is decided by itself: a setting of 320 by -1 gives a width of 320 and the height
    // of the application surface or window.
    const bool surface = g_ApplicationSurface != kNoApplicationSurface;
    *width = static_cast<float>(g_GuiSettings.width > 0 ? g_GuiSettings.width
                                : surface               ? g_ApplicationWidth
                                                        : g_ClientWidth);
    *height = static_cast<float>(g_GuiSettings.height > 0 ? g_GuiSettings.height
                                 : surface                ? g_ApplicationHeight
                                                          : g_ClientHeight);
}

// The marker is compared exactly, so an offset of 0 passed by the caller stays distinct from one
// left out, although both give 0 here.
float GivenOffset(double offset) {
    return offset == kGuiOffsetNotGiven ? 0.0f : static_cast<float>(offset);
}

}  // namespace

// Computes the view matrix that maps GUI to centred window coordinates, and the inverse that maps
// window pixels to GUI. Nothing global is changed; Room_ApplyGuiView does that.
GuiView Room_ComputeGuiView() {
    GuiView out;
    out.view = Identity();
    out.inverse = Identity();
    float guiW = 0, guiH = 0;
    GuiSize(&guiW, &guiH);
    const WindowRect r = Window_GetAppSurfaceRect();
    const float spanW = static_cast<float>(r.right - r.left), spanH = static_cast<float>(r.bottom - r.top);
    const float windowW = static_cast<float>(g_ClientWidth), windowH = static_cast<float>(g_ClientHeight);
    // Maximised, the caller's scale and offset are used directly, measured from the window's top
    // left corner. Half the window is rounded down, so a width of 801 subtracts 400 and whole
    // offsets stay whole.
    if (g_GuiSettings.maximise) {
        out.scaleX = g_GuiSettings.scaleX;
        out.scaleY = g_GuiSettings.scaleY;
        out.offsetX = GivenOffset(g_GuiSettings.offsetX) - std::floor(windowW * 0.5f);
        out.offsetY = GivenOffset(g_GuiSettings.offsetY) - std::floor(windowH * 0.5f);
    } else {
        // Otherwise the GUI is stretched over the rectangle of the application surface and
        // centred. A span of 960 with a GUI width of 480 gives scale 2 and offset -480, so GUI x 0
        // lands at -480 and x 480 at +480.
        out.scaleX = guiW > 0 ? spanW / guiW : 1.0f;
        out.scaleY = guiH > 0 ? spanH / guiH : 1.0f;
        out.offsetX = spanW * -0.5f;
        out.offsetY = spanH * -0.5f;
    }
    // The translation sits in row 3 and is left out of the scaling, so the offsets stay in window
    // pixels.
    for (int row = 0; row < 3; ++row) {
        out.view.m[row][0] *= out.scaleX;
        out.view.m[row][1] *= out.scaleY;
    }
    out.view.m[3][0] = out.offsetX;
    out.view.m[3][1] = out.offsetY;
    out.view.m[3][2] = 16000.0f;
    // A scale of 0 maps everything to one point: that column is left unscaled rather than divided.
    const float inverseX = out.scaleX != 0 ? 1.0f / out.scaleX : 1.0f;
    const float inverseY = out.scaleY != 0 ? 1.0f / out.scaleY : 1.0f;
    for (int row = 0; row < 3; ++row) {
        out.inverse.m[row][0] *= inverseX;
        out.inverse.m[row][1] *= inverseY;
    }
    // Undoes the offset and the move to the centre. With a window 1280 wide, offset -480 and scale
    // 2, this is -(640 - 480) / 2 = -80, so window pixel 160 gives 160 / 2 - 80 = 0, the left edge
    // of the GUI.
    out.inverse.m[3][0] -= (windowW * 0.5f + out.offsetX) * inverseX;
    out.inverse.m[3][1] -= (windowH * 0.5f + out.offsetY) * inverseY;
    out.inverse.m[3][2] -= 1.0f;
    return out;
}

// Makes the computed view current: the inverse for others to use, the view matrix for drawing, and
// the bounds of what the window shows.
void Room_ApplyGuiView() {
    const GuiView gui = Room_ComputeGuiView();
    g_GuiInverseMatrix = gui.inverse;
    Graphics_SetMatrix(kMatrixView, &gui.view);
    const float windowW = static_cast<float>(g_ClientWidth), windowH = static_cast<float>(g_ClientHeight);
    const float sx = gui.scaleX != 0 ? gui.scaleX : 1.0f, sy = gui.scaleY != 0 ? gui.scaleY : 1.0f;
    // The window's edges expressed in GUI units, rounded outwards so that nothing partly visible
    // falls outside. A window 1280 wide with offset -480 and scale 2 shows GUI x from -80 to 560,
    // more than the 480 of the GUI itself.
    g_ViewAreaBounds = {
        static_cast<float>(Truncated(std::floor((-windowW * 0.5f - gui.offsetX) / sx))),
        static_cast<float>(Truncated(std::floor((-windowH * 0.5f - gui.offsetY) / sy))),
        static_cast<float>(Truncated(std::ceil((windowW * 0.5f - gui.offsetX) / sx))),
        static_cast<float>(Truncated(std::ceil((windowH * 0.5f - gui.offsetY) / sy))),
    };
    // The bounds were written directly, so anything derived from the old ones has to be dropped.
    Graphics_InvalidateViewBounds();
}

void Room_SetGuiProjectionNow() {
    Graphics_SetViewport(0, 0, g_ClientWidth, g_ClientHeight);
    Matrix4x4 projection;
    // One unit is one window pixel. The Y flip mode enters through the sign of the height. The
    // depth of 16000 used by the GUI and cursor views lies between the near and far planes.
    Matrix_BuildOrtho(projection, static_cast<float>(g_ClientWidth),
                      -(static_cast<float>(g_ClientHeight) * static_cast<float>(Graphics_GetYFlipMode())),
                      1.0f, 32000.0f);
    Graphics_SetMatrix(kMatrixProjection, &projection);
    Room_ApplyGuiView();
}

void Display_SetGuiSize(int32_t width, int32_t height) {
    // Starts from default settings, so an earlier maximise with its scale and offsets does not
    // survive.
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.width = width;
    g_GuiSettings.height = height;
    // Inside a GUI event the change shows at once; otherwise it waits until the GUI projection is
    // next set up. The projection depends only on the window, so renewing the view is enough.
    if (g_DrawingGUI) Room_ApplyGuiView();
}

void Display_SetGuiMaximise(float scale_x, float scale_y, double offset_x, double offset_y) {
    // Width and height of -1 mean "not set"; the maximised view does not use them for its scale.
    g_GuiSettings = GuiSettings{-1, -1, true, scale_x, scale_y, offset_x, offset_y};
    if (g_DrawingGUI) Room_ApplyGuiView();
}

bool Room_DrawApplicationSurface(int32_t surface, int x, int y, int w, int h, bool keep_aspect,
                                 bool reset_states) {
    // What is already batched belongs to the states in force now, so it has to go out before they
    // change.
    Graphics_FlushBatch();
    if (!Texture_GetGLTexture(Surface_GetTexture(g_ApplicationSurface))) return false;
    const int32_t sw = Surface_GetWidth(surface), sh = Surface_GetHeight(surface);
    // An empty surface has no aspect to keep and nothing to show.
    if (sw <= 0 || sh <= 0) return false;
    if (reset_states) {
        for (int state : {kRenderCullMode, kRenderZTestEnable, kRenderLightingEnable, kRenderFogEnable,
                          kRenderBlendEnable, kRenderAlphaTestEnable, kRenderStencilEnable})
            Graphics_ApplyRenderState(state, 0);
    }
    float drawX = static_cast<float>(x), drawY = static_cast<float>(y);
    float drawW = static_cast<float>(w), drawH = static_cast<float>(h);
    if (keep_aspect) {
        // Fits the surface into the rectangle and centres it along the side with room to spare. A
        // 640 by 480 surface in 1280 by 720 would need a height of 960, so it becomes 960 wide and
        // starts 160 further right. In 1280 by 1024 it is 960 high and starts 32 lower.
        const float aspect = static_cast<float>(sw) / static_cast<float>(sh);
        const float fitHeight = drawW / aspect;
        if (drawH > fitHeight) {
            drawH = drawW * static_cast<float>(sh) / static_cast<float>(sw);
            drawY += (static_cast<float>(h) - drawH) * 0.5f;
        } else if (fitHeight > drawH) {
            drawW = aspect * drawH;
            drawX += (static_cast<float>(w) - drawW) * 0.5f;
        }
    }
    Surface_DrawStretched(surface, 0xFFFFFF, drawX, drawY, drawW, drawH, 1.0f);
    // The surface has to be drawn while the states are still off, so the batch is flushed before
    // GPUState::FlushAll.
    Graphics_FlushBatch();
    if (reset_states) GPUState::FlushAll();
    return true;
}

void DrawTheRoom(const ViewBounds& rect) {
    ProfilerSection section(kProfilerDrawTheRoom);
    // Kept to compare with Run_Room after the events. Once a script has changed the room, the rest
    // of the drawing for the old one is skipped.
    CRoom* room = Run_Room;
    if (!room) return;
    // DrawView and DrawRoom pass g_ViewAreaBounds itself, so `rect` can be the same object and
    // then follows any change made to it during the events.
    g_ViewAreaBounds = rect;
    Graphics_InvalidateViewBounds();
    const int64_t start = Timing_Time();
    if (room->m_showColour)
        Graphics_Clear(0xFF000000u | (room->m_colour & 0xFFFFFFu), 0, 3, 1.0f);
    else if (room->m_clearDisplayBuffer)
        Graphics_Clear(0, 0, 2, 1.0f);
    g_FrameDrawTime += Timing_Time() - start;
    Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventBegin);
    if (Run_Room != room) return;
    if (room->m_layerFirst) {
        Room_DrawLayers(rect);
    } else {
        Room_DrawLegacy(rect);
    }
    if (Run_Room != room) return;
    Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventEnd);
}

void DrawRoom() {
    CRoom* room = Run_Room;
    if (!room) return;
    ProfilerSection section(kProfilerDrawRoom);
    g_FrameDrawTime = 0;
    // Done before anything is drawn, because the application size used further down is settled
    // here.
    const bool surface = KeepApplicationSurface();

    ViewBounds rect = WindowBounds();
    Graphics_SetViewport(0, 0, g_ClientWidth, g_ClientHeight);
    if (GameDataV2)
        View_SetupDefaultCamera(0, 0, rect.right, rect.bottom, 0);
    else
        Graphics_SetViewArea(0, 0, rect.right, rect.bottom, 0);
    g_PortScaleX = g_PortScaleY = 1.0f;

    const bool cleared =
        Room_PerformPreDrawEvent(rect, kEventTypeDraw, kDrawEventPre, room->m_clearDisplayBuffer);
    bool deferredClear = false;
    // With the application surface enabled, the window is cleared only after the room has been
    // drawn and the surface is no longer the target. Without it the room goes straight to the
    // window, so the clear has to come first.
    if (!cleared && room->m_clearDisplayBuffer) {
        if (g_ApplicationSurfaceEnabled)
            deferredClear = true;
        else
            ClearWindow();
    }
    // Remembered because the pop and the final drawing onto the window must happen only if the
    // push did.
    const bool pushed = surface && Surface_PushTarget(0, g_ApplicationSurface);

    Room_UpdateViews();
    if (room->m_viewsEnabled) {
        if (room->m_clearViewBackground) Draw_Clear(Options_WindowColour());
        for (int i = 0; i < 8; ++i) {
            View_CurrentIndex = i;
            const RoomView* view = room->m_views[i];
            if (!view || !view->visible) continue;
            DrawView(room, i);
            // The remaining views belong to a room that is no longer running. Breaking out, not
            // returning, still lets the surface be popped below.
            if (Run_Room != room) break;
        }
        Graphics_FlushBatch();
    } else {
        View_CurrentIndex = 0;
        Graphics_FlushBatch();
        // Without views the whole room is fitted to the whole application area.
        Graphics_SetViewport(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        const float roomW = static_cast<float>(room->m_width), roomH = static_cast<float>(room->m_height);
        if (GameDataV2)
            View_SetupDefaultCamera(0, 0, roomW, roomH, 0);
        else
            Graphics_SetViewArea(0, 0, roomW, roomH, 0);
        DrawTheRoom(g_ViewAreaBounds);
    }
    if (pushed) {
        const int64_t start = Timing_Time();
        Surface_PopTarget();
        g_FrameDrawTime += Timing_Time() - start;
    }

    // Events have run since the first call, so the window size is read again.
    rect = WindowBounds();
    Graphics_SetViewport(0, 0, g_ClientWidth, g_ClientHeight);
    Graphics_SetViewArea(0, 0, rect.right, rect.bottom, 0);
    // The post-draw event works in plain window pixels, so the port scales are 1 while it runs and
    // are put back after it.
    const PortScales scales = PortScales::Save();
    g_PortScaleX = g_PortScaleY = 1.0f;
    if (deferredClear) ClearWindow();
    Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventPost);
    View_CurrentIndex = 0;
    // The frame's own push has been undone by now, so anything left on the stack was set by a
    // script. The frame still counts as drawn, but the GUI and the cursor are left out.
    if (Surface_StackDepth() != 0) {
        ++g_DrawnFrameCount;
        Runtime_ErrorText("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        return;
    }
    scales.Restore();
    if (GameDataV2) Graphics_SetDepth(0);
    // If the push did not succeed, the room was drawn directly and there is no picture to
    // transfer.
    if (g_ApplicationSurfaceDraw && pushed)
        Room_DrawApplicationSurface(g_ApplicationSurface, 0, 0, g_ClientWidth, g_ClientHeight,
                                    (g_WindowFlags & kWindowFlagKeepAspect) != 0, true);
    {
        GuiDrawingScope gui;
        Room_SetGuiProjectionNow();
        // A copy, so the three GUI events all get the same rectangle even if one of them changes
        // the GUI size.
        rect = g_ViewAreaBounds;
        Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventGuiBegin);
        Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventGui);
        Room_PerformDrawEvent(rect, kEventTypeDraw, kDrawEventGuiEnd);
    }
    // Comes last so that the cursor lies over the GUI. It relies on the projection set for the GUI
    // and replaces only the view matrix.
    DrawCursor();
    View_CurrentIndex = 0;
    ++g_CursorFrame;
    ++g_DrawnFrameCount;
}
