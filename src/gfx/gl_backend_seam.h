// Interim graphics core over the OpenGL back end: start-up, the frame's start and end and the
// viewport, until the frame, view and projection set-up lands; the screen target and the splash
// quad until the texture table and textured quads land.
#pragma once

#include <cstddef>
#include <cstdint>

struct GLTexture;

// Starts the back end, resets the draw state, clears and sets the whole-window viewport; false when
// the back end could not start.
bool GR_D3D_Init(int width, int height, uint32_t windowFlags);
// Begins a GPU frame; false and nothing done before GR_D3D_Init.
bool Start_Frame();
// Ends the GPU frame (the back end notes whether to present it).
void End_Frame(bool present);
// The screen target of the given size; false when the driver cannot hold it.
bool Graphics_CreateScreenTexture(int width, int height);
void Graphics_SetViewport(int x, int y, int w, int h);

// Interim splash drawing: the whole area (texture not drawn yet).
void Graphics_DrawSplashQuad(GLTexture* texture, int width, int height);
