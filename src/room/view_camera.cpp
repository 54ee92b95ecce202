#include "room/view_camera.h"

#include <cmath>
#include <cstring>

#include "draw/camera.h"
#include "draw/camera_manager.h"
#include "gfx/graphics_view.h"
#include "gfx/matrix.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "room/room_list.h"
#include "runner/window_mapping.h"

void View_SetupCamera(CCamera* camera, float x, float y, float width, float height, float angle) {
    if (!camera) return;
    if (camera->IsOrthographic()) {
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(width);
        camera->SetViewHeight(height);
        camera->SetViewAngle(angle);
        camera->RebuildAtViewCentre();
        camera->Apply();
        return;
    }
    const float a = angle * -kDegreesToRadians;
    const float eye[3] = {x + width * 0.5f, y + height * 0.5f, -width};
    const float target[3] = {eye[0], eye[1], 0.0f};
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix4x4 view, projection;
    Matrix_BuildLookAt(view, eye, target, up);
    camera->SetViewMat(view);
    Matrix_BuildPerspective(projection, 1.0f, width != 0.0f ? -(height / width) : -INFINITY, 1.0f, 32000.0f);
    camera->SetProjMat(projection);
    camera->Apply();
    g_ViewArea = ViewArea{x, y, width, height, angle};
    Graphics_CalcViewAreaBounds(x, y, width, height, angle);
}

void View_SetupDefaultCamera(float x, float y, float width, float height, float angle) {
    const int32_t id = Room_GetDefaultCameraID();
    View_SetupCamera(CCameraManager::GetCamera(id), x, y, width, height, angle);
    CCameraManager::SetActiveCamera(id);
}

namespace {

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
    View_SetupCamera(camera, state.x, state.y, state.width, state.height, state.angle);
    camera->SetViewMat(state.view);
    camera->SetProjMat(state.projection);
    camera->Apply();
    return true;
}

bool SetupDefaultCamera(float x, float y, float width, float height, float angle) {
    if (!CCameraManager::GetCamera(Room_GetDefaultCameraID())) return false;
    View_SetupDefaultCamera(x, y, width, height, angle);
    return true;
}

bool ActiveCamera(bool* orthographic) {
    const CCamera* camera = CCameraManager::GetActiveCamera();
    if (!camera) return false;
    *orthographic = camera->IsOrthographic();
    return true;
}

bool CameraMatrices(int32_t cameraId, float viewProj[16], float inverseViewProj[16]) {
    CCamera* camera = CCameraManager::GetCamera(cameraId);
    if (!camera) return false;
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    const Matrix4x4 forward = camera->GetViewProjMat(), inverse = camera->GetInvViewProjMat();
    std::memcpy(viewProj, forward.m, sizeof forward.m);
    std::memcpy(inverseViewProj, inverse.m, sizeof inverse.m);
    return true;
}

}  // namespace

void View_InstallCameraHooks() {
    g_SurfaceCameraHooks = SurfaceCameraHooks{SaveActiveCamera, RestoreActiveCamera, SetupDefaultCamera};
    TiledDraw_ActiveCamera = ActiveCamera;
    Window_CameraMatrices = CameraMatrices;
}
