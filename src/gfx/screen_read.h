// Pixels back from the GPU, pixels into a texture, and one texture's region drawn into another.
// Every operation flushes the batch first so pending drawing reaches the pixels. Results are RGBA
// blocks of width x height x 4 bytes from the memory manager, which the caller frees. A width or
// height of 0 or less does nothing and allocates nothing. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;

// The rectangle at (x, y) (from the top left) of the window's back buffer, rows top down; what
// lies outside the window reads as zero. Null when nothing could be read.
uint8_t* ReadScreenPixels(int x, int y, int* width, int* height);
// A rectangle of a texture. Without a framebuffer, while not resident or under a texture global
// scale, the decoded full-size pixels (rows top down, outside the texture zero), leaving a page not
// resident; else read on the GPU, rows in GL order. Null when the texture has no pixels to give.
uint8_t* ReadTexturePixels(GLTexture* texture, int x, int y, int width, int height);
// A rectangle of a render target through its framebuffer, rows in GL order; null without one.
uint8_t* ReadSurfacePixels(GLTexture* texture, int x, int y, int width, int height);
// Rows of `width` RGBA pixels into the resident texture at (x, y), clipped to it.
void WriteTexturePixels(const uint8_t* pixels, GLTexture* texture, int x, int y, int width, int height);
// Draws the source rectangle into the target's framebuffer at (x, y) under the current render state,
// restoring matrices, viewport and framebuffer afterwards.
void CopyTextureRegion(GLTexture* target, int x, int y, GLTexture* source, int sourceX, int sourceY,
                       int width, int height);
