// The surface services a buffer's GetSurface and SetSurface need from the rendering back end, which
// sits above the core. The data module installs them at start-up (Data_InstallCoreHooks); until
// then no surface exists for a buffer.
#pragma once

#include <cstdint>

struct BufferSurfaceHooks {
    bool (*Surface_Exists)(int32_t id);
    int32_t (*Surface_GetWidth)(int32_t id);
    int32_t (*Surface_GetHeight)(int32_t id);
    // The whole surface as width x height R, G, B, A pixels, rows top down: a memory-manager block
    // the caller frees, or null when the surface has no pixels to give.
    uint8_t* (*ReadSurfacePixels)(int32_t id);
    // Width x height pixels in the same layout into the surface's texture.
    void (*WriteSurfacePixels)(int32_t id, const uint8_t* pixels);
};

// Null removes them.
void Buffer_InstallSurfaceHooks(const BufferSurfaceHooks* hooks);
// The installed services; null when none.
const BufferSurfaceHooks* Buffer_InstalledSurfaceHooks();
