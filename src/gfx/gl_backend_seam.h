// Interim back end of the frame: the GPU frame's start and end, the screen target, PNG decoding
// and the splash quad. It makes the window's context current, clears and presents, until the
// OpenGL back end lands under these names.
#pragma once

#include <cstddef>
#include <cstdint>

struct GLTexture;

// Keeps the window size and runs the window's screen recreation; false when that fails.
bool GR_D3D_Init(int width, int height, uint32_t windowFlags);
// Begins a GPU frame; false and nothing done before GR_D3D_Init.
bool Start_Frame();
// Ends the GPU frame; sets PresentFrame to whether no room change is pending.
void End_Frame(bool present);
void Graphics_EndBackEnd();
// The screen target of the given size; false when the driver cannot hold it.
bool Graphics_CreateScreenTexture(int width, int height);
void Graphics_SetViewport(int x, int y, int w, int h);
// Clears the target to the colour 0xAARRGGBB.
void Graphics_ClearColour(uint32_t argb);

// Decodes a PNG file in memory into rows of 0xAARRGGBB words (caller frees with PNG_Free); null
// when the data is not a PNG.
uint32_t* PNG_Decode(const void* data, size_t size, int* width, int* height);
void PNG_Free(uint32_t* pixels);
// A texture for an image file in memory; null when it cannot be decoded.
GLTexture* CreateTextureFromImageData(const void* data, size_t size);
// Interim splash drawing: the whole area (texture not drawn yet).
void Graphics_DrawSplashQuad(GLTexture* texture, int width, int height);
