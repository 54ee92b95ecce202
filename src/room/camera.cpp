/*
 * Holds a camera's view and projection matrices, keeps their inverses and product in step, and
 * hands them to the renderer. Update moves the view, either through the camera's script or by
 * following an instance, and Apply then derives the visible area and sets the matrices. Changes to
 * the view rectangle are tracked by m_viewDirty, which makes the next Update or Apply rebuild both
 * matrices. Scripts may be numbers or function objects, and a small proxy object keeps the latter
 * visible to the garbage collector.
 */
#include "room/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/conversions.h"
#include "core/function_object.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/value_kinds.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_view.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// The inverse, or the matrix itself when it has none.
Matrix4x4 InverseOrCopy(const Matrix4x4& m) {
    Matrix4x4 inverse = m;
    Matrix_Invert(inverse);
    return inverse;
}

// Element k of a matrix counted row by row.
float Element(const Matrix4x4& m, int k) {
    // Element 6, for instance, is row 1, column 2.
    return m.m[k / 4][k % 4];
}

bool IsMethod(const RValue& value) {
    // The kind is tested first because obj holds an object only for a struct value.
    return value.Kind() == kValueStruct && JS_IsFunctionObject(value.obj);
}

// The first live instance the camera follows, looked up afresh each time: an instance may be
// destroyed between frames.
CInstance* FindFollowed(int32_t target) {
    constexpr uint32_t kNotFollowed = kInstanceDeleted | kInstanceFlagDeactivated;
    // Targets from 100000 up are instance ids, smaller ones are object indexes, and negative ones
    // follow nothing.
    if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance && !(instance->m_instanceFlags & kNotFollowed) ? instance : nullptr;
    }
    if (target < 0) return nullptr;
    CObject* object = Object_Data(target);
    if (!object) return nullptr;
    for (auto* node = object->m_instances.First(); node; node = node->next)
        if (node->item && !(node->item->m_instanceFlags & kNotFollowed)) return node->item;
    return nullptr;
}

// One axis of following: where the view edge goes for a target at `at`.
float FollowAxis(float at, float border, float size, float start, float speed, float room_size, bool room) {
    // The border picks the wanted edge, the room then limits it and the speed comes last. With
    // size 640, border 32, start 0 and a target at 700, the edge wants 700 + 32 - 640 = 92; a
    // speed of 4 lets it reach only 4 this time.
    float n = start;
    // Borders that meet in the middle leave no free zone, so the target is centred: at 500 with
    // size 640 the edge goes to 180.
    if (2.0f * border >= size) {
        n = at - size / 2;
    } else if (start > at - border) {
        n = at - border;
    } else if (at + border > start + size) {
        n = at + border - size;
    }
    n = std::max(0.0f, n);
    // Runs after the limit at 0 and so wins over it: a 640 view in a 500 room starts at -140,
    // flush with the far side.
    if (room && size + n > room_size) n = room_size - size;
    // A negative speed means no limit, and 0 holds the edge still. As the last step it also slows
    // corrections made for the room's edges.
    if (speed >= 0) {
        if (n < start - speed) n = start - speed;
        if (n > start + speed) n = start + speed;
    }
    return n;
}

// The running event's object is the camera while one of its scripts runs.
class EventObjectScope {
public:
    explicit EventObjectScope(int32_t object) : m_saved(CurrentEvent().objectIndex) {
        CurrentEvent().objectIndex = object;
    }
    // Restoring in the destructor covers every way out of RunScript, including its early return.
    ~EventObjectScope() { CurrentEvent().objectIndex = m_saved; }
    EventObjectScope(const EventObjectScope&) = delete;
    EventObjectScope& operator=(const EventObjectScope&) = delete;

private:
    int m_saved;
};

}  // namespace

// Stands in for the camera in the collector's lists. Registering it as a global object keeps it
// reachable, and through GCMark the camera's scripts as well.
Camera_GCProxy::Camera_GCProxy(CCamera* camera) : HbObjectBase(0, kValueUnset), m_camera(camera) {
    m_kind = kObjectContainer;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    GC_AddGlobalObject(this);
}

bool Camera_GCProxy::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    const bool marked = HbObjectBase::GCMark(mark_bits, bit_count);
    // Null once the camera has been destroyed, when there are no scripts left to mark.
    if (m_camera) {
        GC_MarkValue(&m_camera->m_beginScript);
        GC_MarkValue(&m_camera->m_endScript);
        GC_MarkValue(&m_camera->m_updateScript);
    }
    return marked;
}

// The object deletes itself, so the caller must not touch it afterwards. The collector-thread
// variant differs only in passing on the lists.
void Camera_GCProxy::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

void Camera_GCProxy::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

bool CheckScriptReference(const RValue& value, const char* function_name) {
    if (RValue_IsNumeric(value) || IsMethod(value)) return true;
    Runtime_Error("%s :: invalid script reference", function_name);
    return false;
}

// Identity matrices agree with each other as inverses and product, so nothing needs computing yet.
// A script value of -1 means none.
CCamera::CCamera()
    : m_projection(Identity()),
      m_view(Identity()),
      m_viewProjection(Identity()),
      m_inverseProjection(Identity()),
      m_inverseView(Identity()),
      m_inverseViewProjection(Identity()),
      m_beginScript(RValue_Real(-1)),
      m_endScript(RValue_Real(-1)),
      m_updateScript(RValue_Real(-1)) {}

CCamera::~CCamera() {
    // The collector may mark or free the proxy later: it must not find this camera then.
    if (m_proxy) {
        m_proxy->m_camera = nullptr;
        // The proxy isn't deleted here; no longer a global object, it is left to the collector.
        GC_RemoveGlobalObject(m_proxy);
        m_proxy = nullptr;
    }
    for (RValue* script : {&m_beginScript, &m_endScript, &m_updateScript}) {
        RValue_Free(script);
        RValue_MakeUndefined(script);
    }
}

// Has to run after each change of either matrix. The view comes first in the product because
// positions are row vectors, with the translation in row 3.
void CCamera::UpdateProducts() {
    Matrix_Multiply(m_viewProjection, m_view, m_projection);
    m_inverseViewProjection = InverseOrCopy(m_viewProjection);
    UpdateOrthographic();
}

// Leaves m_viewDirty as it is; if that is set, the next Update or Apply rebuilds both matrices and
// replaces this one.
void CCamera::SetProjMat(const Matrix4x4& projection) {
    m_projection = projection;
    m_inverseProjection = InverseOrCopy(projection);
    UpdateProducts();
}

void CCamera::SetViewMat(const Matrix4x4& view) {
    m_view = view;
    m_inverseView = InverseOrCopy(view);
    UpdateProducts();
}

void CCamera::UpdateOrthographic() {
    // Zeros here mean that depth doesn't vary with x or y, so the camera looks straight along z.
    bool ortho = Element(m_view, 2) == 0.0f && Element(m_view, 6) == 0.0f;
    // These terms must be exactly 0. Element 11 carries depth into w, which is what makes a
    // projection perspective; the offsets in elements 12 and 13 aren't tested.
    for (int k : {1, 2, 4, 6, 8, 9, 11}) ortho = ortho && Element(m_projection, k) == 0.0f;
    m_orthographic = ortho;
}

// The translation row of the inverse view is the eye's position in the world.
void CCamera::GetPosition(float* x, float* y, float* z) const {
    *x = m_inverseView.m[3][0];
    *y = m_inverseView.m[3][1];
    *z = m_inverseView.m[3][2];
}

void CCamera::RebuildFromView(float cx, float cy) {
    // At angle 0 the up vector is (0, 1, 0); at 90 degrees it is (-1, 0, 0).
    const float a = m_angle * -kDegreesToRadians;
    const float up[3] = {std::sin(a), std::cos(a), 0.0f};
    const float target[3] = {cx, cy, 0.0f};
    if (HasOrthoProjection()) {
        // Halfway into the depth range of 32000, so the plane z = 0 has equal room in front and
        // behind.
        const float eye[3] = {cx, cy, -16000.0f};
        Matrix_BuildLookAt(m_view, eye, target, up);
        Matrix_BuildOrtho(m_projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
    } else {
        // The eye sits on the target for a width of 0; the look-at builder keeps that finite.
        const float eye[3] = {cx, cy, -m_viewWidth};
        Matrix_BuildLookAt(m_view, eye, target, up);
        // 0 / 0 would put NaN into the projection; an unbounded height flattens y instead.
        const float height =
            m_viewWidth != 0.0f ? -m_viewHeight / m_viewWidth : -std::numeric_limits<float>::infinity();
        // A 640 x 360 view passes a height of -0.5625 with its eye 640 units from the target.
        Matrix_BuildPerspective(m_projection, 1.0f, height, 1.0f, 32000.0f);
    }
    m_inverseView = InverseOrCopy(m_view);
    m_inverseProjection = InverseOrCopy(m_projection);
    UpdateProducts();
    // Cleared here so that the callers testing the flag don't build the same matrices twice.
    m_viewDirty = false;
}

void CCamera::RebuildAtViewCentre() {
    RebuildFromView(m_viewX + m_viewWidth / 2, m_viewY + m_viewHeight / 2);
}

void CCamera::Apply() {
    // Must come first, since the area and everything sent below are read from the matrices.
    if (m_viewDirty) RebuildAtViewCentre();
    ViewArea area;
    if (!m_orthographic) {
        // A perspective view has no single rectangle in the room, so the whole room stands for it,
        // or a 1 x 1 area without a room.
        area = Run_Room ? ViewArea{0, 0, static_cast<float>(Run_Room->m_width),
                                   static_cast<float>(Run_Room->m_height), 0}
                        : ViewArea{0, 0, 1, 1, 0};
    } else {
        const Matrix4x4& f = m_inverseViewProjection;
        // Row 0 of the inverse is the world distance covered by one clip unit in x. Clip space
        // runs from -1 to 1, so the width is twice its length: 320 gives 640.
        const float w2 = f.m[0][0] * f.m[0][0] + f.m[0][1] * f.m[0][1] + f.m[0][2] * f.m[0][2];
        const float h2 = f.m[1][0] * f.m[1][0] + f.m[1][1] * f.m[1][1] + f.m[1][2] * f.m[1][2];
        area.width = w2 > 0 ? 2.0f * std::sqrt(w2) : 0.0f;
        area.height = h2 > 0 ? 2.0f * std::sqrt(h2) : 0.0f;
        area.x = m_inverseView.m[3][0] - area.width / 2;
        area.y = m_inverseView.m[3][1] - area.height / 2;
        // A view of no height has no direction to read the angle from.
        if (area.height > 0) {
            // Rounding can push the ratio just past 1, for which acos would return NaN.
            const float c = std::clamp(f.m[1][1] / (area.height / 2), -1.0f, 1.0f);
            float angle = std::acos(c);
            // acos covers only half a turn, and the sign of the x part selects the other half: a
            // cosine of 0 with a negative x gives 270 degrees instead of 90.
            if (f.m[1][0] < 0) angle = 6.2831855f - angle;
            area.angle = angle / 6.2831855f * 360.0f;
        }
    }
    g_ViewArea = area;
    Graphics_CalcViewAreaBounds(area.x, area.y, area.width, area.height, area.angle);

    Graphics_SetMatrix(kMatrixView, &m_view);
    const Matrix4x4 projection = GetTargetProjMat();
    Graphics_SetMatrix(kMatrixProjection, &projection);
    Graphics_InvalidateViewBounds();
}

Matrix4x4 CCamera::GetTargetProjMat() const {
    Matrix4x4 projection = m_projection;
    // Works on a copy, so m_projection and its inverses stay unflipped whatever the mode.
    if (Graphics_GetYFlipMode() == -1) return projection;
    // Multiplied on the right by diag(1, -1, 1, 1): room y grows downwards on the window.
    for (auto& row : projection.m) row[1] = -row[1];
    return projection;
}

void CCamera::Update() {
    // A script takes the place of following altogether. Without a live target the view stays where
    // it is.
    if (!RunUpdateScript()) {
        if (CInstance* instance = FindFollowed(m_targetObject)) {
            if (instance->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(instance, true);
            // Following starts from whole units, so an instance at 10.7 counts as being at 10.
            const float ix = std::floor(instance->m_x);
            const float iy = std::floor(instance->m_y);
            const bool room = Run_Room != nullptr;
            const float room_w = room ? static_cast<float>(Run_Room->m_width) : 0.0f;
            const float room_h = room ? static_cast<float>(Run_Room->m_height) : 0.0f;
            m_viewX = FollowAxis(ix, m_borderX, m_viewWidth, m_viewX, m_speedX, room_w, room);
            m_viewY = FollowAxis(iy, m_borderY, m_viewHeight, m_viewY, m_speedY, room_h, room);
            RebuildAtViewCentre();
        }
    }
    // Catches changes the script made to the view rectangle, or ones made earlier with nothing to
    // follow; after following, the flag is already clear.
    if (m_viewDirty) RebuildAtViewCentre();
}

// The result tells whether a script is set, not what it returned, and Update relies on that to
// skip following.
bool CCamera::RunScript(const RValue& script) {
    EventObjectScope scope(m_id);
    CInstance* self = CCameraManager::ScriptInstance();
    RValue result = RValue_Undefined();
    if (IsMethod(script)) {
        // The script may assign a new script to this camera while it runs, so the call uses its
        // own value and not the slot.
        RValue callee = script;
        JS_CallValue(self, &result, &callee, 0, nullptr);
    } else {
        const int32_t index = RValue_ToInt32(&script);
        if (index == -1) return false;
        // Without an instance to run on, a numbered script is skipped but still counts as set.
        if (self) Script_Perform(index, self, self, 0, &result, nullptr);
    }
    RValue_Free(&result);
    return true;
}

bool CCamera::RunBeginScript() {
    return RunScript(m_beginScript);
}
bool CCamera::RunEndScript() {
    return RunScript(m_endScript);
}
bool CCamera::RunUpdateScript() {
    return RunScript(m_updateScript);
}

void CCamera::SetScript(RValue* slot, const RValue& value, const char* function_name) {
    CheckScriptReference(value, function_name);
    // Only function objects need the collector, so cameras with numbered scripts never get a
    // proxy. It has to exist before the value is stored, because the root scope below uses it.
    if (value.Kind() == kValueStruct && !m_proxy) m_proxy = new Camera_GCProxy(this);
    // The copy's write barrier names the object on top of the root stack as the holder.
    GCRootScope root(m_proxy);
    *slot = value;
}

void CCamera::SetBeginScript(const RValue& value) {
    SetScript(&m_beginScript, value, "camera_set_begin_script");
}
void CCamera::SetEndScript(const RValue& value) {
    SetScript(&m_endScript, value, "camera_set_end_script");
}
void CCamera::SetUpdateScript(const RValue& value) {
    SetScript(&m_updateScript, value, "camera_set_update_script");
}

// Copies the inverses as well, so nothing is recomputed. Scripts, target, borders and speeds
// remain this camera's own.
void CCamera::CopyFrom(const CCamera& other) {
    m_projection = other.m_projection;
    m_view = other.m_view;
    m_viewProjection = other.m_viewProjection;
    m_inverseProjection = other.m_inverseProjection;
    m_inverseView = other.m_inverseView;
    m_inverseViewProjection = other.m_inverseViewProjection;
    m_viewX = other.m_viewX;
    m_viewY = other.m_viewY;
    m_viewWidth = other.m_viewWidth;
    m_viewHeight = other.m_viewHeight;
    m_angle = other.m_angle;
}
