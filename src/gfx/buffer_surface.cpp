/*
 * Copies a whole surface's pixels out of or into its texture, with SurfaceTexture deciding for
 * both directions whether there is one.
 */
#include "gfx/buffer_surface.h"

#include "gfx/gl_backend.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"

namespace {

GLTexture* SurfaceTexture(int32_t id) {
    // Tested before the surface is looked up, so both functions do nothing until graphics are up.
    if (!Graphics_IsInitialised()) return nullptr;
    const int32_t texture = Surface_GetTexture(id);
    return texture < 0 ? nullptr : Texture_GetGLTexture(texture);
}

}  // namespace

uint8_t* Surface_ReadAllPixels(int32_t id) {
    GLTexture* texture = SurfaceTexture(id);
    return texture ? ReadSurfacePixels(texture, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id)) : nullptr;
}

void Surface_WriteAllPixels(int32_t id, const uint8_t* pixels) {
    if (GLTexture* texture = SurfaceTexture(id))
        WriteTexturePixels(pixels, texture, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}
