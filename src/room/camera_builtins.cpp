/*
 * Turns script calls on cameras and room views into calls on CCamera, CCameraManager and the
 * built-in view variables. Many camera handlers start in CameraArgument, which presets the result
 * to -1, checks the argument count and looks the camera up; a null answer ends the handler.
 * Changes to position, size or angle are stored and mark the view dirty, so the matrices are
 * rebuilt later, while the handlers that read or replace a matrix rebuild first if a rebuild is
 * pending. The view functions keep no state here and pass an index and a value on to the named
 * variable. InitCameraFunctions registers the whole table in order.
 */
#include "room/camera_builtins.h"

#include <iterator>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/gc_roots.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "room/camera_manager.h"
#include "room/room_list.h"

namespace {

// The handlers run through the built-in table, which names the running built-in.
bool CountIs(int argc, int expected) {
    // The comparison is exact, so handlers with optional arguments, such as camera_create_view, do
    // their own check. The false return matters when Runtime_Error comes back: the caller must
    // stop before it reads arguments that are not there.
    if (argc == expected) return true;
    Runtime_Error("%s() - wrong number of arguments", CurrentBuiltinName);
    return false;
}

// Every camera handler answers -1 unless it has something better; an id naming no camera changes
// nothing.
CCamera* CameraArgument(RValue& result, int argc, RValue* args, int expected) {
    // Set first, so that a wrong count and an unknown id both leave -1 in the result without
    // further code in the handlers.
    result = RValue_Real(-1);
    if (!CountIs(argc, expected)) return nullptr;
    // Read after the count check, as args[0] exists only once the count is known. A non-null
    // return therefore also tells the handler that all its expected arguments are present.
    return CCameraManager::GetCamera(Arg_GetInt32(args, 0));
}

// Flattens row by row, the order ReadMatrixArgument expects, so entry 11 comes from m[2][3].
// Widening float to double loses nothing.
void MatrixResult(RValue& result, const Matrix4x4& m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m.m[i / 4][i % 4];
    RValue_CreateRealArrayFrom(&result, 16, values);
}

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    result = RValue_Real(-1);
    if (argc != 0) {
        Runtime_Error("camera_create() - doesn't take any arguments");
        return;
    }
    // Gives back the id, not a pointer: scripts hold a plain number that is looked up again on
    // each call.
    result = RValue_Real(CCameraManager::CreateCamera()->GetID());
}

// Takes four to ten arguments: x, y, width, height, then optionally angle, target, two speeds and
// two borders. With five arguments, for example, the angle is taken from the call, the target and
// both speeds become -1 and the borders 0.
void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc < 4) {
        Runtime_Error("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* camera = CCameraManager::CreateCamera();
    camera->SetViewX(Arg_GetFloat(args, 0));
    camera->SetViewY(Arg_GetFloat(args, 1));
    camera->SetViewWidth(Arg_GetFloat(args, 2));
    camera->SetViewHeight(Arg_GetFloat(args, 3));
    camera->SetViewAngle(argc > 4 ? Arg_GetFloat(args, 4) : 0.0f);
    camera->SetTarget(argc > 5 ? Arg_GetInt32(args, 5) : -1);
    camera->SetSpeedX(argc > 6 ? Arg_GetFloat(args, 6) : -1.0f);
    camera->SetSpeedY(argc > 7 ? Arg_GetFloat(args, 7) : -1.0f);
    camera->SetBorderX(argc > 8 ? Arg_GetFloat(args, 8) : 0.0f);
    camera->SetBorderY(argc > 9 ? Arg_GetFloat(args, 9) : 0.0f);
    // The setters above don't mark the view dirty, so the matrices are built here, once all fields
    // they depend on are in place.
    camera->RebuildAtViewCentre();
    result = RValue_Real(camera->GetID());
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 1);
    if (!camera) return;
    // No camera is found for -1, so this leaves the manager with no active camera before the
    // object is deleted.
    if (camera == CCameraManager::GetActiveCamera()) CCameraManager::SetActiveCamera(-1);
    // The camera pointer dangles after this call. The result stays -1 even when the camera was
    // destroyed.
    CCameraManager::DestroyCamera(camera->GetID());
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CCamera* camera = CameraArgument(result, argc, args, 1)) camera->Apply();
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const CCamera* camera = CCameraManager::GetActiveCamera();
    result = RValue_Real(camera ? camera->GetID() : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The room's default id is looked up again instead of being returned as it is, so an id whose
    // camera has gone answers -1.
    const CCamera* camera = CCameraManager::GetCamera(Room_GetDefaultCameraID());
    result = RValue_Real(camera ? camera->GetID() : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // An id that names no camera, -1 included, leaves the default as it was; this function can't
    // clear it.
    if (CCameraManager::GetCamera(id)) Room_SetDefaultCameraID(id);
}

// The 16 entries of a script matrix; false (after the error) when the value holds none.
bool ReadMatrixArgument(const RValue& value, const char* name, Matrix4x4* out) {
    // Both checks come before the first write to out, so a refused value leaves the caller's
    // matrix untouched. The null test has to precede the Length call.
    if (value.Kind() != kValueArray || !value.arr) {
        Runtime_Error("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (value.arr->Length() != 16) {
        Runtime_Error("%s() - must be 16 entries in array", name);
        return false;
    }
    // Row-major: entry 5 goes to m[1][1] and entry 12 to m[3][0]. Each entry is narrowed from
    // double to float.
    for (int i = 0; i < 16; ++i)
        out->m[i / 4][i % 4] = static_cast<float>(RValue_ToReal(value.arr->ElementAt(i)));
    return true;
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 2);
    Matrix4x4 m;
    // The order of the tests matters: args[1] may be read only when the camera is non-null, which
    // implies that two arguments were passed.
    if (!camera || !ReadMatrixArgument(args[1], "camera_set_view_mat", &m)) return;
    // The projection must be current before the product is taken.
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    // Must follow the rebuild, which writes the view matrix too and would replace m. A later
    // change of position, size or angle marks the view dirty again, and the next rebuild then
    // replaces this matrix.
    camera->SetViewMat(m);
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 2);
    Matrix4x4 m;
    if (!camera || !ReadMatrixArgument(args[1], "camera_set_proj_mat", &m)) return;
    // A pending rebuild is done now: it brings the view up to date for the product and can't
    // overwrite the new projection afterwards.
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    camera->SetProjMat(m);
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 1);
    if (!camera) return;
    // Setters such as camera_set_view_pos leave the matrices stale, so a script that moves the
    // camera and asks for the matrix at once needs this rebuild.
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    MatrixResult(result, camera->GetViewMat());
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 1);
    if (!camera) return;
    if (camera->IsViewBased()) camera->RebuildAtViewCentre();
    // Gives the projection as it would be sent for the current render target, so the same camera
    // can answer with a different y sign while a texture is the target.
    MatrixResult(result, camera->GetTargetProjMat());
}

// Setters of two numbers after the camera; `dirty` for those that move or size the view.
template <void (CCamera::*SetA)(float), void (CCamera::*SetB)(float), bool dirty>
void F_CameraSetPair(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Three arguments are expected: the camera, then one value for each setter.
    CCamera* camera = CameraArgument(result, argc, args, 3);
    if (!camera) return;
    (camera->*SetA)(Arg_GetFloat(args, 1));
    (camera->*SetB)(Arg_GetFloat(args, 2));
    // Fixed per instantiation: true for position and size, false for speed and border, which don't
    // enter the matrices.
    if (dirty) camera->MarkViewDirty();
}

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CCamera* camera = CameraArgument(result, argc, args, 2);
    if (!camera) return;
    camera->SetViewAngle(Arg_GetFloat(args, 1));
    camera->MarkViewDirty();
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The view isn't marked dirty: a target has no effect on the matrices until the camera's
    // Update follows it.
    if (CCamera* camera = CameraArgument(result, argc, args, 2)) camera->SetTarget(Arg_GetInt32(args, 1));
}

template <void (CCamera::*Set)(const RValue&)>
void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The setter checks the value and stores a copy. The result is -1 whether or not the value was
    // accepted.
    if (CCamera* camera = CameraArgument(result, argc, args, 2)) (camera->*Set)(args[1]);
}

template <const RValue& (CCamera::*Get)() const>
void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A camera without a script holds the number -1, so the script can't tell that case from an
    // unknown camera by the result.
    if (const CCamera* camera = CameraArgument(result, argc, args, 1)) result = (camera->*Get)();
}

template <float (CCamera::*Get)() const>
void F_CameraGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The -1 for an unknown camera is also a possible field value: a speed left out of
    // camera_create_view reads back as -1 as well.
    if (const CCamera* camera = CameraArgument(result, argc, args, 1)) result = RValue_Real((camera->*Get)());
}

// Kept apart from F_CameraGetField because GetTarget returns an int32_t and doesn't match that
// template's float getter type.
void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CCamera* camera = CameraArgument(result, argc, args, 1))
        result = RValue_Real(camera->GetTarget());
}

// The view functions go through the built-in view variables with an explicit view index, so the
// variables' own rules (view 0 for an index outside 0..7, no room, rounding) apply.
template <const char* Variable>
void F_ViewGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Remains the answer when the variable isn't found or its read fails.
    result = RValue_Real(-1);
    const int32_t id = BuiltinVar_Find(Variable);
    if (id < 0) return;
    RValue value = RValue_Undefined();
    if (BuiltinVar_Get(self, id, Arg_GetInt32(args, 0), &value)) result = value;
    RValue_Free(&value);
}

template <const char* Variable>
void F_ViewSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    // The name is looked up on each call, so registration needs no variable ids and doesn't depend
    // on the variables being set up earlier.
    const int32_t id = BuiltinVar_Find(Variable);
    if (id < 0) return;
    // The value goes through a real whatever its script type. The result is left as the caller
    // passed it.
    RValue value = RValue_Real(Arg_GetReal(args, 1));
    BuiltinVar_Set(self, id, Arg_GetInt32(args, 0), &value);
}

// Named arrays, because a string literal can't be a template argument while the address of a
// static array can.
constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXPort[] = "view_xport";
constexpr char kViewYPort[] = "view_yport";
constexpr char kViewWPort[] = "view_wport";
constexpr char kViewHPort[] = "view_hport";
constexpr char kViewSurfaceId[] = "view_surface_id";

// One row of the registration table; argc is handed to Builtin_Register, and handlers still check
// the count themselves where it matters to them.
struct CameraFunction {
    const char* name;
    BuiltinHandler handler;
    int argc;
};

// The table's order is the built-in ids' order.
const CameraFunction kCameraFunctions[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetScript<&CCamera::SetUpdateScript>, 2},
    {"camera_set_begin_script", F_CameraSetScript<&CCamera::SetBeginScript>, 2},
    {"camera_set_end_script", F_CameraSetScript<&CCamera::SetEndScript>, 2},
    {"camera_set_view_pos", F_CameraSetPair<&CCamera::SetViewX, &CCamera::SetViewY, true>, 3},
    {"camera_set_view_size", F_CameraSetPair<&CCamera::SetViewWidth, &CCamera::SetViewHeight, true>, 3},
    {"camera_set_view_speed", F_CameraSetPair<&CCamera::SetSpeedX, &CCamera::SetSpeedY, false>, 3},
    {"camera_set_view_border", F_CameraSetPair<&CCamera::SetBorderX, &CCamera::SetBorderY, false>, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetScript<&CCamera::GetUpdateScript>, 1},
    {"camera_get_begin_script", F_CameraGetScript<&CCamera::GetBeginScript>, 1},
    {"camera_get_end_script", F_CameraGetScript<&CCamera::GetEndScript>, 1},
    {"camera_get_view_x", F_CameraGetField<&CCamera::GetViewX>, 1},
    {"camera_get_view_y", F_CameraGetField<&CCamera::GetViewY>, 1},
    {"camera_get_view_width", F_CameraGetField<&CCamera::GetViewWidth>, 1},
    {"camera_get_view_height", F_CameraGetField<&CCamera::GetViewHeight>, 1},
    {"camera_get_view_speed_x", F_CameraGetField<&CCamera::GetSpeedX>, 1},
    {"camera_get_view_speed_y", F_CameraGetField<&CCamera::GetSpeedY>, 1},
    {"camera_get_view_border_x", F_CameraGetField<&CCamera::GetBorderX>, 1},
    {"camera_get_view_border_y", F_CameraGetField<&CCamera::GetBorderY>, 1},
    {"camera_get_view_angle", F_CameraGetField<&CCamera::GetViewAngle>, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGet<kViewCamera>, 1},
    {"view_get_visible", F_ViewGet<kViewVisible>, 1},
    {"view_get_xport", F_ViewGet<kViewXPort>, 1},
    {"view_get_yport", F_ViewGet<kViewYPort>, 1},
    {"view_get_wport", F_ViewGet<kViewWPort>, 1},
    {"view_get_hport", F_ViewGet<kViewHPort>, 1},
    {"view_get_surface_id", F_ViewGet<kViewSurfaceId>, 1},
    {"view_set_camera", F_ViewSet<kViewCamera>, 2},
    {"view_set_visible", F_ViewSet<kViewVisible>, 2},
    {"view_set_xport", F_ViewSet<kViewXPort>, 2},
    {"view_set_yport", F_ViewSet<kViewYPort>, 2},
    {"view_set_wport", F_ViewSet<kViewWPort>, 2},
    {"view_set_hport", F_ViewSet<kViewHPort>, 2},
    {"view_set_surface_id", F_ViewSet<kViewSurfaceId>, 2},
};
// Catches a row added or lost by accident. A new row in the middle would shift the ids of the rows
// after it.
static_assert(std::size(kCameraFunctions) == 47);

}  // namespace

void InitCameraFunctions() {
    // Walks the table from the top, which is what gives each function its id.
    for (const CameraFunction& f : kCameraFunctions) Builtin_Register(f.name, f.handler, f.argc);
}
