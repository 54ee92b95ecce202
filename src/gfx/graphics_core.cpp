/*
 * Keeps the screen size, viewport, drawing depth and white texture that the drawing code relies
 * on, and passes changes on to the OpenGL back end. GR_D3D_Init fills them in, each frame then
 * runs between Start_Frame and End_Frame, and Graphics_Reset frees the surfaces, applies a pending
 * window size and puts the GPU state back. Viewport changes flush the batch before they reach the
 * back end. Graphics_InstallHooks hands functions of the graphics code to modules that call them
 * through hook variables.
 */
#include "gfx/graphics_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "gfx/buffer_surface.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_view.h"
#include "gfx/image_decode.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "gfx/vertex_buffer.h"
#include "input/hooks.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"

float g_GraphicsDepth = 0.0f;
int64_t DebugOverlay_PresentTime = 0;
WhiteTextureRecord Graphics_WhiteTexture;

namespace {

// Zero until a size is set. Clamped sizes are at least 1, so the first Graphics_SetScreenSize
// never counts as unchanged.
int g_ScreenWidth = 0;
int g_ScreenHeight = 0;
// x, y, width and height as last passed to the back end; Graphics_GetViewport answers from here
// without asking GL.
int g_Viewport[4] = {};

// No zero-size viewport or projection: at least 1 x 1, at most the display.
void ClampToDisplay(int* width, int* height) {
    *width = std::max(std::min(*width, Display_GetWidth()), 1);
    *height = std::max(std::min(*height, Display_GetHeight()), 1);
}

void ClearAll() {
    Graphics_Clear(0, 0, 7, 1.0f);
}

// Flushes first, because vertices already batched belong to the old viewport. Before start-up
// nothing is recorded either.
void SetWholeViewport(int width, int height) {
    if (!Graphics_IsInitialised()) return;
    Graphics_FlushBatch();
    g_Viewport[0] = g_Viewport[1] = 0;
    g_Viewport[2] = width;
    g_Viewport[3] = height;
    Graphics_SetViewportBackEnd(0, 0, width, height);
}

// Does nothing while the stored id still names a texture, so it has to run after anything that
// empties the table.
void CreateWhiteTexture() {
    if (Texture_Exists(Graphics_WhiteTexture.id)) return;
    // All four bytes are 0xFF, so the channel order makes no difference.
    const uint32_t white = 0xFFFFFFFFu;
    Graphics_WhiteTexture.id = Texture_CreateFromData(1, 1, &white, sizeof white);
    Graphics_WhiteTexture.entry = Texture_GetEntry(Graphics_WhiteTexture.id);
}

}  // namespace

// A failed back end start does not cut the sequence short: the later steps still run, and only the
// return value reports it. SetWholeViewport checks for itself whether the back end is up.
bool GR_D3D_Init(void* /*window*/, int width, int height, uint32_t flags) {
    ClampToDisplay(&width, &height);
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    const bool started = Graphics_InitBackEnd(width, height, static_cast<int>(flags));
    Matrix4x4 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    Graphics_SetMatrix(kMatrixWorld, &identity);
    Texture_EmptyTable();
    GPUState::Reset();
    GPU_ResetDrawState();
    ClearAll();
    // Viewport and view area take the size Window_Size gives, which can differ from the clamped
    // screen size stored above.
    int backWidth = 0, backHeight = 0;
    Window_Size(&backWidth, &backHeight);
    SetWholeViewport(backWidth, backHeight);
    Graphics_SetViewArea(0, 0, static_cast<float>(backWidth), static_cast<float>(backHeight), 0);
    Graphics_ResetTargetSize();
    // The table was just emptied, so an id kept from an earlier start names nothing now.
    CreateWhiteTexture();
    return started;
}

bool Start_Frame() {
    if (!Graphics_IsInitialised()) return false;
    ProfilerSection section(kProfilerStartFrame);
    Graphics_BeginFrameBackEnd();
    return true;
}

bool End_Frame(bool present) {
    if (!Graphics_IsInitialised()) return false;
    ProfilerSection section(kProfilerEndFrame);
    Graphics_EndFrameBackEnd();
    // Counts every frame ended after start-up, presented or not.
    ++g_GPUFrameCount;
    if (present) {
        // The back end's end of frame left the frame marked for the main loop's swap unless a room
        // change cuts it short; that mark is the whole of presenting here.
        const int64_t start = Timing_Time();
        DebugOverlay_PresentTime = Timing_Time() - start;
    } else {
        // Has to come after Graphics_EndFrameBackEnd, which would otherwise set the mark again.
        PresentFrame = false;
    }
    return true;
}

// The window size is applied before the clear, so the clear works on the new screen. GameDataV2
// then decides whether the GPU state is flushed or the draw state reset.
bool Graphics_Reset() {
    Surface_FreeAll();
    GraphicsResetM();
    ClearAll();
    if (GameDataV2)
        GPUState::FlushAll();
    else
        GPU_ResetDrawState();
    return true;
}

void Graphics_Shutdown() {
    Texture_Free(Graphics_WhiteTexture.id);
    // Back to id -1 and a null entry, so the record no longer points at the freed texture.
    Graphics_WhiteTexture = {};
    Surface_FreeAll();
    VertexBuffer_ReleaseAllGL();
}

// On a 1920 x 1080 display a request for 2500 x 0 becomes 1920 x 1. The comparison uses the
// clamped size, so asking again for 2500 x 0 changes nothing and costs no flush.
void Graphics_SetScreenSize(int width, int height) {
    ClampToDisplay(&width, &height);
    if (width == g_ScreenWidth && height == g_ScreenHeight) return;
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    SetWholeViewport(width, height);
    Graphics_SetViewArea(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void Graphics_GetScreenSize(int* width, int* height) {
    // Either pointer may be null when the caller wants only the other value.
    if (width) *width = g_ScreenWidth;
    if (height) *height = g_ScreenHeight;
}

// Takes the rectangle as given, with no clamping to the screen or display.
void Graphics_SetViewport(int x, int y, int width, int height) {
    if (!Graphics_IsInitialised()) return;
    Graphics_FlushBatch();
    g_Viewport[0] = x;
    g_Viewport[1] = y;
    g_Viewport[2] = width;
    g_Viewport[3] = height;
    Graphics_SetViewportBackEnd(x, y, width, height);
}

void Graphics_GetViewport(int* x, int* y, int* width, int* height) {
    if (x) *x = g_Viewport[0];
    if (y) *y = g_Viewport[1];
    if (width) *width = g_Viewport[2];
    if (height) *height = g_Viewport[3];
}

void Graphics_SetDepth(float depth) {
    // NaN is no depth at all; the vertices and the integer depth of objects need a number.
    g_GraphicsDepth = std::isnan(depth) ? 0.0f : std::clamp(depth, -16000.0f, 16000.0f);
}

// The pixel buffer belongs to this function once returned and goes back through MemoryManager. A
// result of 0 can also be a real pixel whose four bytes are zero.
uint32_t Graphics_GetPixel(int x, int y) {
    int width = 1, height = 1;
    uint8_t* pixels = ReadScreenPixels(x, y, &width, &height);
    if (!pixels) return 0;
    uint32_t pixel = 0;
    std::memcpy(&pixel, pixels, sizeof pixel);
    MemoryManager::Free(pixels);
    return pixel;
}

// Creates nothing: it only compares the size with the driver's limit, and a side equal to the
// limit passes.
bool Graphics_CreateScreenTexture(int width, int height) {
    const int most = GetMaxTextureSize();
    return width > 0 && height > 0 && width <= most && height <= most;
}

void Graphics_InstallHooks() {
    // Virtual keys are untextured quads in the 24-byte vertex.
    Input_ReserveVertices = [](int primitive, int count) {
        return Graphics_ReserveVertices(primitive, nullptr, static_cast<int>(sizeof(TexturedVertex)), count);
    };
    ::Graphics_GetDepth = [] { return g_GraphicsDepth; };
    // The OpenGL back end has nothing to ready before a modal box.
    ::Graphics_PrepareForDialog = [] {};
    BufferSurface_Exists = Surface_Exists;
    BufferSurface_GetWidth = Surface_GetWidth;
    BufferSurface_GetHeight = Surface_GetHeight;
    BufferSurface_ReadPixels = Surface_ReadAllPixels;
    BufferSurface_WritePixels = Surface_WriteAllPixels;
    Window_DecodeIcon = [](const void* data, size_t size, int* width, int* height) {
        return PNG_Decode(data, size, width, height, false);
    };
    // Pairs with PNG_Decode above, so icon pixels are released by the code that allocated them.
    Window_FreeIcon = PNG_Free;
    VertexBuffer_SelectWriters = VertexBuffer_SetErrorChecking;
}

void GraphicsResetM() {
    DebugConsole().Output(
        "GraphicsResetM called with g_NewWindowWidth=%d g_NewWindowHeight=%d g_WindowWidth=%d "
        "g_WindowHeight=%d "
        "g_ClientWidth=%d g_ClientHeight=%d\n",
        g_NewWindowWidth, g_NewWindowHeight, g_WindowWidth, g_WindowHeight, g_ClientWidth, g_ClientHeight);
    // The screen is recreated only when a size was pending, while the window mode is applied again
    // on every call.
    if (Window_TakePendingSize()) Window_RecreateScreen(g_WindowWidth, g_WindowHeight);
    Window_ReapplyMode();
}

// Never returns false, because a size that cannot be held ends the process. The screen size is set
// before the check.
bool Window_RecreateScreen(int width, int height) {
    Window_SetScreenSize(width, height);
    if (!Graphics_CreateScreenTexture(width, height)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Unable to create a screen that is %d x %d - please ensure settings are correct", width,
                      height);
        ShowMessage(text);
        std::exit(-1);
    }
    return true;
}

bool Display_CheckScreen(int width, int height) {
    return Window_RecreateScreen(width, height);
}
