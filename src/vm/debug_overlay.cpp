#include "vm/debug_overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

struct SavedRender {
    Matrix4x4 world, view, projection;
    int viewport[4];
};
SavedRender g_SavedRender;
bool g_RenderSetUp = false;

Matrix4x4 IdentityMatrix() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

}  // namespace

bool DebugOverlay_SetupRender() {
    if (!Graphics_IsInitialised() || g_RenderSetUp) return false;
    Graphics_FlushBatch();
    SavedRender& saved = g_SavedRender;
    Graphics_GetMatrix(kMatrixWorld, &saved.world);
    Graphics_GetMatrix(kMatrixView, &saved.view);
    Graphics_GetMatrix(kMatrixProjection, &saved.projection);
    Graphics_GetViewport(&saved.viewport[0], &saved.viewport[1], &saved.viewport[2], &saved.viewport[3]);
    GPUState::Push();
    const float w = static_cast<float>(g_ClientWidth), h = static_cast<float>(g_ClientHeight);
    Graphics_SetViewport(0, 0, g_ClientWidth, g_ClientHeight);
    const Matrix4x4 world = IdentityMatrix();
    Matrix4x4 view = IdentityMatrix();
    view.m[3][0] = -w * 0.5f;
    view.m[3][1] = -h * 0.5f;
    view.m[3][2] = 16000.0f;
    Matrix4x4 projection;
    Matrix_BuildOrtho(projection, w, -h * static_cast<float>(Graphics_GetYFlipMode()), 1.0f, 32000.0f);
    Graphics_SetMatrices(&world, &view, &projection);
    g_RenderSetUp = true;
    return true;
}

void DebugOverlay_RestoreRender() {
    if (!g_RenderSetUp) return;
    g_RenderSetUp = false;
    Graphics_FlushBatch();
    GPUState::Pop();
    const SavedRender& saved = g_SavedRender;
    Graphics_SetMatrices(&saved.world, &saved.view, &saved.projection);
    Graphics_SetViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
}

void VMOverlay_Start() {}

int64_t VMOverlay_FrameStart() {
    return 0;
}

void VMOverlay_FrameEnd() {}

void VMOverlay_BeginMarker(uint32_t, const char*) {}

void VMOverlay_EndMarker() {}

std::vector<DebugOverlayCall>& DebugOverlay_RecordedCalls() {
    static std::vector<DebugOverlayCall> calls;
    return calls;
}

void DebugOverlay_PrintOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* format,
                                ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugOverlay_RecordedCalls().push_back({'T', x, y, 0.0f, 0.0f, colour, outline, text});
}

void DebugOverlay_FillRect(float x1, float y1, float x2, float y2, uint32_t colour) {
    DebugOverlay_RecordedCalls().push_back({'R', x1, y1, x2, y2, colour, 0, {}});
}

int DebugOverlay_TextWidth(const char* text) {
    return 8 * static_cast<int>(std::strlen(text));
}

int DebugOverlay_LineHeight() {
    return 16;
}
