// Cameras: which part of the room a view shows and how. A camera keeps a view rectangle and angle,
// a projection and a view matrix with their product and the three inverses, an optional target to
// follow (with borders and speed limits) and three optional scripts run around and before a view.
// Cameras are owned by the camera manager (camera_manager.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "gfx/matrix.h"

class CCamera;
struct GCDeferredLists;

// How the collector sees the methods a camera holds as scripts: an object in the global object
// container that marks the camera's three scripts. The camera clears the pointer and unpins the
// proxy when it is destroyed; the collector frees the proxy later, possibly on its own thread.
class Camera_GCProxy : public HbObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    CCamera* m_camera;
};

// Raises "<function> :: invalid script reference" unless the value is a real, an int32, an int64,
// a bool or a callable method. False when the value was refused (the error returns only while
// errors are suppressed).
bool CheckScriptReference(const RValue& value, const char* function_name);

class CCamera {
public:
    // Identity matrices, orthographic, nothing followed, id -1, no scripts (the number -1).
    CCamera();
    // Unpins the proxy (after clearing its pointer to this camera) and releases the scripts.
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Plain accessors: none marks the view dirty.
    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetSpeedX() const { return m_speedX; }
    float GetSpeedY() const { return m_speedY; }
    float GetBorderX() const { return m_borderX; }
    float GetBorderY() const { return m_borderY; }
    float GetViewAngle() const { return m_angle; }
    int32_t GetTarget() const { return m_targetObject; }
    int32_t GetID() const { return m_id; }
    void SetViewX(float value) { m_viewX = value; }
    void SetViewY(float value) { m_viewY = value; }
    void SetViewWidth(float value) { m_viewWidth = value; }
    void SetViewHeight(float value) { m_viewHeight = value; }
    void SetSpeedX(float value) { m_speedX = value; }
    void SetSpeedY(float value) { m_speedY = value; }
    void SetBorderX(float value) { m_borderX = value; }
    void SetBorderY(float value) { m_borderY = value; }
    void SetViewAngle(float value) { m_angle = value; }
    void SetTarget(int32_t value) { m_targetObject = value; }
    void SetID(int32_t id) { m_id = id; }

    Matrix4x4 GetProjMat() const { return m_projection; }
    Matrix4x4 GetViewMat() const { return m_view; }
    Matrix4x4 GetViewProjMat() const { return m_viewProjection; }
    Matrix4x4 GetInvProjMat() const { return m_inverseProjection; }
    Matrix4x4 GetInvViewMat() const { return m_inverseView; }
    Matrix4x4 GetInvViewProjMat() const { return m_inverseViewProjection; }
    // The projection as Apply sends it: y-flipped unless a texture is the render target.
    Matrix4x4 GetTargetProjMat() const;
    // Each recomputes the matrix's inverse, view x projection with its inverse and the
    // orthographic flag.
    void SetProjMat(const Matrix4x4& projection);
    void SetViewMat(const Matrix4x4& view);

    bool IsOrthographic() const { return m_orthographic; }
    bool IsViewBased() const { return m_viewDirty; }
    void MarkViewDirty() { m_viewDirty = true; }
    void UpdateOrthographic();
    // Whether a rebuild from the view builds an orthographic projection (element 11 is 0).
    bool HasOrthoProjection() const { return m_projection.m[2][3] == 0.0f; }
    // The eye: the translation of the inverse view.
    void GetPosition(float* x, float* y, float* z) const;

    // Builds the view and projection looking at (cx, cy) from the view size and angle.
    void RebuildFromView(float cx, float cy);
    void RebuildAtViewCentre();
    // Rebuilds when dirty, records the visible area as the graphics view area and sends the view
    // and projection (the projection y-flipped unless a texture is the target).
    void Apply();
    // Runs the update script, or else follows the target; then rebuilds when dirty.
    void Update();

    // Each runs the script with the event object set to the camera's id; false for no script.
    bool RunBeginScript();
    bool RunEndScript();
    bool RunUpdateScript();
    // Each checks the value (naming its built-in) and stores a copy.
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    void SetUpdateScript(const RValue& value);
    const RValue& GetBeginScript() const { return m_beginScript; }
    const RValue& GetEndScript() const { return m_endScript; }
    const RValue& GetUpdateScript() const { return m_updateScript; }

    // The six matrices, the view rectangle and the angle; speeds, borders, target, scripts and
    // flags stay.
    void CopyFrom(const CCamera& other);

    Camera_GCProxy* m_proxy = nullptr;
    Matrix4x4 m_projection;
    Matrix4x4 m_view;
    Matrix4x4 m_viewProjection;
    Matrix4x4 m_inverseProjection;
    Matrix4x4 m_inverseView;
    Matrix4x4 m_inverseViewProjection;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
    float m_speedX = 0, m_speedY = 0;
    float m_borderX = 0, m_borderY = 0;
    float m_angle = 0;
    // -1 nothing, below 100000 an object index, from 100000 an instance id.
    int32_t m_targetObject = -1;
    int32_t m_id = -1;
    RValue m_beginScript;
    RValue m_endScript;
    RValue m_updateScript;
    bool m_orthographic = true;
    bool m_viewDirty = false;
    bool m_clone = false;
    bool m_keep = false;

private:
    void UpdateProducts();
    bool RunScript(const RValue& script);
    void SetScript(RValue* slot, const RValue& value, const char* function_name);
};
