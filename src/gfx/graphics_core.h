// The graphics core between the drawing code and the OpenGL back end: start-up, the frame bracket,
// the graphics reset after display_reset or a new window size, shutdown, the screen size and the
// viewport, the drawing depth and the 1 x 1 white texture of untextured primitives. The 2D view
// and the cull bounds are in graphics_view.h. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;
struct TextureEntry;

// The z of every vertex 2D drawing emits: -16000..16000. Written directly only by code that keeps
// it in that range.
extern float g_GraphicsDepth;

struct WhiteTextureRecord {
    int id = -1;
    TextureEntry* entry = nullptr;
};
// Opaque white, 1 x 1; lives from start-up to shutdown.
extern WhiteTextureRecord Graphics_WhiteTexture;

// Starts the back end with the screen clamped to the display (at least 1 x 1) and, whatever its
// answer, resets matrices, texture table, GPU state, clear, viewport and view area; the back end's
// answer. `window` is the game window whose context is current.
bool GR_D3D_Init(void* window, int width, int height, uint32_t flags);
// False before start-up.
bool Start_Frame();
// False before start-up; `present` marks the frame for the main loop's swap and times it.
bool End_Frame(bool present);
// Microseconds the last presented frame took to present; End_Frame stores it for the debug overlay.
extern int64_t DebugOverlay_PresentTime;
// Frees every surface, applies a pending window size, clears and re-applies the GPU state.
bool Graphics_Reset();
// Frees the white texture and every surface; the back end's GL objects go with
// Graphics_ShutdownBackEnd.
void Graphics_Shutdown();

// Clamped to the display (at least 1 x 1); an unchanged size does nothing.
void Graphics_SetScreenSize(int width, int height);
void Graphics_GetScreenSize(int* width, int* height);
// Flushes and records the rectangle once started; nothing before.
void Graphics_SetViewport(int x, int y, int width, int height);
void Graphics_GetViewport(int* x, int* y, int* width, int* height);

// Clamped to -16000..16000.
void Graphics_SetDepth(float depth);

// One pixel of the back buffer (0xAABBGGRR), 0 when nothing could be read.
uint32_t Graphics_GetPixel(int x, int y);

// Whether the driver can hold a screen target of this size.
bool Graphics_CreateScreenTexture(int width, int height);

// Applies a pending window size at the frame's graphics reset.
void GraphicsResetM();
// The screen target of the requested size; a failure shows its message and exits with -1.
bool Window_RecreateScreen(int width, int height);
// The graphics start's check that a screen of that size can be created (it recreates it).
bool Display_CheckScreen(int width, int height);

// Gives the core the drawing depth (HbObjectBase::GetDepth reads it), the dialog preparation and
// the surfaces of the buffers' surface built-ins.
void Graphics_InstallHooks();
