// A whole surface's pixels in and out, as the core's buffers read and write them for
// buffer_get_surface and buffer_set_surface (the BufferSurface_* hooks, installed by
// Graphics_InstallHooks).
#pragma once

#include <cstdint>

// The surface as width x height R, G, B, A pixels, rows top down: a memory-manager block the
// caller frees, or null when the back end is not up or the surface has no texture.
uint8_t* Surface_ReadAllPixels(int32_t id);
// Width x height pixels in the same layout into the surface's texture; nothing without one.
void Surface_WriteAllPixels(int32_t id, const uint8_t* pixels);
