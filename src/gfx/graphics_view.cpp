/*
 * Turns a 2D view rectangle and angle into view and projection matrices, and works out which part
 * of the room is visible. Graphics_SetViewArea stores the area and its bounds;
 * Graphics_UpdateViewBounds later carries those bounds through the inverse world matrix into
 * g_CullBounds. That second step runs only while the stale flag is set, so readers of the cull
 * bounds get the last computed box until then.
 */
#include "gfx/graphics_view.h"

#include <algorithm>
#include <cmath>

#include "gfx/gl_backend.h"
#include "gfx/matrix.h"

ViewArea g_ViewArea;
ViewBounds g_ViewAreaBounds;
uint8_t Graphics_CullingOff = 0;
ViewBounds g_CullBounds;
// Starts true so that the first update computes the bounds.
bool g_CullBoundsStale = true;

namespace {

// The eye sits in front of the room at z -16000, so the far plane at 32000 takes in the whole
// depth range.
void SetLookAtAndOrtho(float x, float y, float width, float height, float upRadians) {
    // The eye looks straight at the centre of the area, so a rotation turns the view about its
    // middle.
    const float eye[3] = {x + width / 2, y + height / 2, -16000.0f};
    const float target[3] = {eye[0], eye[1], 0.0f};
    const float up[3] = {std::sin(upRadians), std::cos(upRadians), 0.0f};
    Matrix4x4 view, projection;
    Matrix_BuildLookAt(view, eye, target, up);
    // On the window room y grows downwards; on a texture target upwards, so it reads back upright.
    const float sign = static_cast<float>(Graphics_GetYFlipMode());
    Matrix_BuildOrtho(projection, width, -(sign * height), 1.0f, 32000.0f);
    Graphics_SetMatrix(kMatrixView, &view);
    Graphics_SetMatrix(kMatrixProjection, &projection);
}

}  // namespace

void Graphics_SetViewArea(float x, float y, float width, float height, float angle) {
    g_ViewArea = {x, y, width, height, angle};
    Graphics_CalcViewAreaBounds(x, y, width, height, angle);
    SetLookAtAndOrtho(x, y, width, height, angle * -kDegreesToRadians);
}

// The box that encloses the turned area, about the same centre. For 100 x 50 at 0, 0 and 90
// degrees, s is 1 and c is 0, so w is 50 and h is 100, giving 25, -25 to 75, 75.
void Graphics_CalcViewAreaBounds(float x, float y, float width, float height, float angle) {
    if (std::fabs(angle) < 0.001f) {
        g_ViewAreaBounds = {x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
        return;
    }
    const float s = std::fabs(std::sin(angle * kDegreesToRadians));
    const float c = std::fabs(std::cos(angle * kDegreesToRadians));
    const float w = s * height + c * width;
    const float h = c * height + s * width;
    g_ViewAreaBounds = {x + (width - w) / 2, y + (height - h) / 2, x + (width + w) / 2, y + (height + h) / 2};
}

void Graphics_InvalidateViewBounds() {
    g_CullBoundsStale = true;
}

void Graphics_UpdateViewBounds() {
    if (!g_CullBoundsStale) return;
    Matrix4x4 world, inverse;
    Graphics_GetMatrix(kMatrixWorld, &world);
    inverse = world;
    // A world matrix with no inverse is used as it stands, so the bounds still get a value.
    if (!Matrix_Invert(inverse)) inverse = world;
    const ViewBounds& b = g_ViewAreaBounds;
    const float corners[4][2] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    ViewBounds cull = {3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    const auto& m = inverse.m;
    for (const auto& p : corners) {
        // Row-vector form, with the translation in row 3. A world shifted right by 100 takes a
        // left edge of -0.999 to -100.999, truncated to -100.
        const float x = std::trunc(p[0] * m[0][0] + p[1] * m[1][0] + m[3][0]);
        const float y = std::trunc(p[0] * m[0][1] + p[1] * m[1][1] + m[3][1]);
        cull.left = std::min(cull.left, x);
        cull.top = std::min(cull.top, y);
        cull.right = std::max(cull.right, x);
        cull.bottom = std::max(cull.bottom, y);
    }
    g_CullBounds = cull;
    g_CullBoundsStale = false;
}

const ViewBounds& Graphics_GetCullBounds() {
    return g_CullBounds;
}

// Leaves g_ViewArea and its bounds at the previous view, which need not match this projection, so
// culling is switched off as well.
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle) {
    SetLookAtAndOrtho(x, y, width, height, -(angle * kDegreesToRadians));
    Graphics_CullingOff = 1;
    Graphics_InvalidateViewBounds();
}
