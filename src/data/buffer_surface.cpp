/*
 * Moves pixels between surfaces and buffers at two levels. The built-ins check both ids and then
 * call the buffer's GetSurface or SetSurface, while the hook table hands the core's buffers the
 * functions that measure a surface and read or write its pixels. The core can thus work on
 * surfaces without calling the graphics code by name.
 */
#include "data/buffer_surface.h"

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "gfx/gl_backend.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"

namespace {

GLTexture* SurfaceTexture(int32_t id) {
    // Without graphics or a texture the answer is null; ReadPixels then returns null and
    // WritePixels does nothing.
    if (!Graphics_IsInitialised()) return nullptr;
    const int32_t texture = Surface_GetTexture(id);
    return texture < 0 ? nullptr : Texture_GetGLTexture(texture);
}

uint8_t* ReadPixels(int32_t id) {
    GLTexture* texture = SurfaceTexture(id);
    return texture ? ReadSurfacePixels(texture, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id)) : nullptr;
}

void WritePixels(int32_t id, const uint8_t* pixels) {
    if (GLTexture* texture = SurfaceTexture(id))
        WriteTexturePixels(pixels, texture, 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

// The buffer and the surface both built-ins name, or null after the error that says which is missing.
IBuffer* BufferAndSurface(const RValue* args, int32_t* surface) {
    const int32_t id = Arg_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", id);
        return nullptr;
    }
    *surface = Arg_GetInt32(args, 1);
    if (!Surface_Exists(*surface)) {
        Runtime_Error("surface does not exist %d", *surface);
        return nullptr;
    }
    return buffer;
}

}  // namespace

const BufferSurfaceHooks& Buffer_SurfaceHooks() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order must match the fields of BufferSurfaceHooks.
    static const BufferSurfaceHooks hooks{Surface_Exists, Surface_GetWidth, Surface_GetHeight, ReadPixels,
                                          WritePixels};
    return hooks;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int32_t surface = -1;
    IBuffer* buffer = BufferAndSurface(args, &surface);
    if (!buffer) return;
    // Sets the position where GetSurface starts writing; SetSurface is given its offset directly.
    buffer->Seek(0, Arg_GetInt32(args, 2));
    buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int32_t surface = -1;
    IBuffer* buffer = BufferAndSurface(args, &surface);
    if (!buffer) return;
    buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}
