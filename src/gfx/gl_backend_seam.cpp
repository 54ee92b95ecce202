/*
 * Forwards start-up, the frame bracket and the viewport to the OpenGL back end, adding the
 * draw-state reset and batch flushes they need. GR_D3D_Init has to run first: until the back end
 * reports itself initialised, Start_Frame returns false and End_Frame and Graphics_SetViewport do
 * nothing. The splash quad goes through the same viewport path and then clears to opaque black.
 */
#include "gfx/gl_backend_seam.h"

#include <GL/gl.h>

#include <cstdlib>

#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/vertex_batch.h"
#include "runner/linux_window.h"

bool GR_D3D_Init(int width, int height, uint32_t windowFlags) {
    const bool started = Graphics_InitBackEnd(width, height, static_cast<int>(windowFlags));
    Matrix4x4 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    Graphics_SetMatrix(kMatrixWorld, &identity);
    GPUState::Reset();
    GPU_ResetDrawState();
    Graphics_Clear(0, 0, 7, 1.0f);
    if (Graphics_IsInitialised()) {
        Graphics_FlushBatch();
        Graphics_SetViewportBackEnd(0, 0, DeviceWidth, DeviceHeight);
    }
    Graphics_ResetTargetSize();
    return started;
}

bool Start_Frame() {
    if (!Graphics_IsInitialised()) return false;
    Window_MakeCurrent();
    Graphics_BeginFrameBackEnd();
    return true;
}

void End_Frame(bool /*present*/) {
    if (!Graphics_IsInitialised()) return;
    Graphics_EndFrameBackEnd();
}

bool Graphics_CreateScreenTexture(int width, int height) {
    GLint most = 0;
    // Needs a current context; if the query writes nothing, most stays 0 and every size is
    // refused.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    return width > 0 && height > 0 && width <= most && height <= most;
}

void Graphics_SetViewport(int x, int y, int w, int h) {
    if (!Graphics_IsInitialised()) return;
    // Vertices already batched were meant for the old viewport, so they are drawn before it
    // changes.
    Graphics_FlushBatch();
    Graphics_SetViewportBackEnd(x, y, w, h);
}

void Graphics_DrawSplashQuad(GLTexture* /*texture*/, int width, int height) {
    Graphics_SetViewport(0, 0, width, height);
    Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
}
