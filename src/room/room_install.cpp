/*
 * Assigns functions and captureless lambdas to hook pointers declared in other folders, so
 * drawing, input, surface, particle and sequence code reaches rooms, cameras and the window by a
 * pointer call. The adapters look up Run_Room, the active camera or a camera id at the moment they
 * are called, so hooks can be installed before there is a current room. Those that may have no
 * answer return false or null, and the caller must test that before reading the out parameters.
 * Room_InstallHooks also runs the separate installers for sequence playback and layer effects.
 */
#include "room/room_install.h"

#include <cstring>

#include "core/gc_roots.h"
#include "core/hooks.h"
#include "draw/hooks.h"
#include "gfx/hooks.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "input/hooks.h"
#include "platform/linux_window.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/particle_elements.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "room/window_mapping.h"
#include "run/instance.h"
#include "seq/hooks.h"

// What sequence playback reads of the rooms' sequence elements.
void Room_InstallSequenceHooks() {
    Seq_FindSequenceElement = [](CRoom* room, int32_t id,
                                 SequenceElementLayer* layer) -> SequenceElementData* {
        CLayer* holder = nullptr;
        CLayerElementBase* e = CLayerManager::GetElementFromID(room, id, &holder);
        // The type test is what makes the downcast at the end valid: the id of a tile or sprite
        // element gives null instead of being read as a sequence element.
        if (!e || e->m_type != eLayerElementType_Sequence) return nullptr;
        // Written only when a holding layer was reported; otherwise the caller's value stays as it
        // was.
        if (holder) *layer = SequenceElementLayer{holder->m_id, holder->m_xoffset, holder->m_yoffset};
        return static_cast<CLayerSequenceElement*>(e);
    };
    // Returns the room's own id array without copying it, so the pointer should not be kept across
    // changes to the room's sequence elements.
    Seq_RoomSequenceElements = [](CRoom* room, int32_t* count) -> const int32_t* {
        *count = room ? room->m_sequenceElementIds.count : 0;
        return room ? room->m_sequenceElementIds.ids : nullptr;
    };
    Seq_AddSequenceElements = [](CRoom* room, const char* name, const int32_t* sequences, int32_t count) {
        if (!room) return;
        // The layer is made before the loop, so a count of 0 still adds an empty layer.
        CLayer* layer = CLayerManager::AddLayer(room, 0, name);
        for (int32_t i = 0; i < count; ++i) {
            CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
            // Set before AddElement, so the element already names its sequence when the layer
            // receives it.
            e->m_sequenceIndex = sequences[i];
            CLayerManager::AddElement(room, layer, e, false);
        }
    };
}

namespace {

// Records the camera by id and not by pointer, which lets RestoreActiveCamera look it up again and
// notice that it has gone. Without an active camera the state is left untouched.
bool SaveActiveCamera(SurfaceCameraState* state) {
    const CCamera* camera = CCameraManager::GetActiveCamera();
    if (!camera) return false;
    state->cameraId = camera->GetID();
    state->x = camera->GetViewX();
    state->y = camera->GetViewY();
    state->width = camera->GetViewWidth();
    state->height = camera->GetViewHeight();
    state->angle = camera->GetViewAngle();
    state->view = camera->GetViewMat();
    state->projection = camera->GetProjMat();
    return true;
}

bool RestoreActiveCamera(const SurfaceCameraState& state) {
    // A camera destroyed while its level was pushed is not brought back: no camera is active.
    CCamera* camera = state.cameraId >= 0 ? CCameraManager::GetCamera(state.cameraId) : nullptr;
    CCameraManager::SetActiveCamera(camera ? state.cameraId : -1);
    if (!camera) return false;
    // The order matters: the rectangle and angle are set up first and the saved matrices are put
    // in afterwards, so the saved ones are in place when Apply runs.
    View_SetupCamera(camera, state.x, state.y, state.width, state.height, state.angle);
    camera->SetViewMat(state.view);
    camera->SetProjMat(state.projection);
    camera->Apply();
    return true;
}

// False means that the default id names no camera and nothing was set up.
bool SetupDefaultCamera(float x, float y, float width, float height, float angle) {
    if (!CCameraManager::GetCamera(Room_GetDefaultCameraID())) return false;
    View_SetupDefaultCamera(x, y, width, height, angle);
    return true;
}

// The result says whether a camera is active; the orthographic flag is written only when it is
// true.
bool ActiveCamera(bool* orthographic) {
    const CCamera* camera = CCameraManager::GetActiveCamera();
    if (!camera) return false;
    *orthographic = camera->IsOrthographic();
    return true;
}

bool CameraMatrices(int32_t cameraId, float viewProj[16], float inverseViewProj[16]) {
    CCamera* camera = CCameraManager::GetCamera(cameraId);
    if (!camera) return false;
    // A view-based camera is rebuilt before its matrices are read, otherwise the caller would get
    // those from before the rebuild.
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    const Matrix4x4 forward = camera->GetViewProjMat(), inverse = camera->GetInvViewProjMat();
    // The array parameters are plain pointers in C++, so nothing checks their length; the caller
    // must supply room for 16 floats in each.
    std::memcpy(viewProj, forward.m, sizeof forward.m);
    std::memcpy(inverseViewProj, inverse.m, sizeof inverse.m);
    return true;
}

// A view's mapping, or the topmost view's when none is given or the view maps nothing.
void WindowToRoomThrough(int view, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
    // A negative view skips the first call altogether, so -1 goes straight to the mapping without
    // a view.
    if (view >= 0 && Window_WindowToRoomInView(view, x, y, rx, ry)) return;
    Window_WindowToRoom(x, y, rx, ry);
}

// Window to GUI through the inverse of the last GUI projection (entries 0, 1, 4, 5, 12, 13).
}  // namespace

void Room_InstallHooks() {
    Draw_MouseInRoom = [](bool oneView, int view, int32_t* x, int32_t* y) {
        *x = oneView ? Window_GetViewMouseX(view) : Window_GetMouseRoomX(0);
        *y = oneView ? Window_GetViewMouseY(view) : Window_GetMouseRoomY(0);
    };
    Input_WindowToRoom = WindowToRoomThrough;
    Input_FindViewAtPoint = Window_FindViewAtPoint;
    Input_GetAppSurfaceRect = [](int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
        const WindowRect r = Window_GetAppSurfaceRect();
        *left = r.left;
        *top = r.top;
        *right = r.right;
        *bottom = r.bottom;
    };
    // The GUI size as display_set_gui_size left it; -1 follows the window.
    Input_GetGuiSize = [](int32_t* width, int32_t* height) {
        *width = g_GuiSettings.width == -1 ? g_ClientWidth : g_GuiSettings.width;
        *height = g_GuiSettings.height == -1 ? g_ClientHeight : g_GuiSettings.height;
    };
    Input_GetClientSize = [](int32_t* width, int32_t* height) {
        *width = g_ClientWidth;
        *height = g_ClientHeight;
    };
    Window_CurrentRoomSize = [](int32_t* width, int32_t* height) {
        if (!Run_Room) return false;
        *width = Run_Room->m_width;
        *height = Run_Room->m_height;
        return true;
    };
    // The index is tested before the array is read, so -1 and 8 both answer false, as does an
    // empty view slot.
    Window_RoomViewVisible = [](int index) {
        return Run_Room && index >= 0 && index < 8 && Run_Room->m_views[index] &&
               Run_Room->m_views[index]->visible;
    };
    // View_CurrentIndex is read on each call, so the mapping follows whichever view is current at
    // that time.
    Draw_RoomToScreen = [](float x, float y, int32_t* sx, int32_t* sy) {
        Window_RoomToScreenInView(View_CurrentIndex, x, y, sx, sy);
    };
    // Goes through the window hook set above, and answers false while that hook is unset.
    Draw_CurrentRoomSize = [](int32_t* width, int32_t* height) {
        return Window_CurrentRoomSize && Window_CurrentRoomSize(width, height);
    };
    Draw_CurrentRoomSpeed = [](int32_t* speed) {
        if (!Run_Room) return false;
        *speed = Run_Room->m_speed;
        return true;
    };
    Draw_AppSurfaceRect = [](int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
        const WindowRect area = Window_GetAppSurfaceRect();
        *left = area.left;
        *top = area.top;
        *right = area.right;
        *bottom = area.bottom;
    };
    Room_SetGuiProjection = Room_SetGuiProjectionNow;
    Room_Name = Room_NameOf;
    // The collector keeps the layer-script instance while a room is current.
    GC_GetEngineRoots = [](GCEngineRoots* roots) {
        // The flag and the instance are reported separately: the instance is handed over even when
        // no room is current.
        roots->roomCurrent = Run_Room != nullptr;
        roots->roomScratch = Layer_ScriptInstance();
    };
    Surface_SaveActiveCamera = SaveActiveCamera;
    Surface_RestoreActiveCamera = RestoreActiveCamera;
    Surface_SetupDefaultCamera = SetupDefaultCamera;
    TiledDraw_ActiveCamera = ActiveCamera;
    Window_CameraMatrices = CameraMatrices;
    Particle_AddElementAtDepth = ParticleElement_AddAtDepth;
    Particle_AddElementToLayer = ParticleElement_AddToLayer;
    Particle_FindTargetLayer = ParticleElement_FindTargetLayer;
    Particle_FindTargetLayerByName = ParticleElement_FindTargetLayerByName;
    Particle_GetElementLayer = ParticleElement_GetLayer;
    Particle_RemoveElement = ParticleElement_Remove;
    Particle_FindOrAddNamedLayer = ParticleElement_FindOrAddNamedLayer;
    Room_InstallSequenceHooks();
    Room_InstallEffectServices();
}
