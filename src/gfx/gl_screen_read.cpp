// Copies pixels between GL and memory blocks of four bytes per pixel, and from one texture to
// another. Each transfer flushes the vertex batch before it touches GL, so that pending drawing is
// included. Readers return a block the caller must release with MemoryManager::Free, or null.
// Functions that bind another framebuffer finish by binding RenderTarget_CurrentFramebuffer again,
// because the render-target stack does not know about the detour.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/image_decode.h"
#include "gfx/matrix.h"
#include "gfx/render_target.h"
#include "gfx/screen_read.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

// The size is worked out in 64 bits: 65536 by 65536 pixels need 17179869184 bytes, which would
// wrap to 0 in 32 bits. Empty sizes give null.
uint8_t* AllocatePixels(int width, int height, bool clear) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (bytes > SIZE_MAX) return nullptr;
    return static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, clear));
}

size_t RowBytes(int width) {
    return static_cast<size_t>(width) * 4;
}

// The part of (x, y, width, height) inside a width x height area; false when none is.
struct Clip {
    // x1 and y1 lie one past the last pixel, so x1 - x0 is the width.
    int x0, y0, x1, y1;
};
// For x = -10 and width 100 in an area 80 wide, x0 is 0 and x1 is min(90, 80) = 80. The sums use
// 64 bits so that a large x plus width cannot overflow.
bool ClipTo(int x, int y, int width, int height, int areaWidth, int areaHeight, Clip* out) {
    out->x0 = std::max(x, 0);
    out->y0 = std::max(y, 0);
    out->x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + width, areaWidth));
    out->y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + height, areaHeight));
    return out->x0 < out->x1 && out->y0 < out->y1;
}

// glReadPixels of the bound framebuffer into a block of width x height.
void ReadBound(int x, int y, int width, int height, uint8_t* into) {
    // Rows of four-byte pixels are already multiples of 4, so this alignment adds no padding and
    // the rows are tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, into);
}

}  // namespace

uint8_t* ReadScreenPixels(int x, int y, int* width, int* height) {
    if (!Graphics_IsInitialised() || !width || !height) return nullptr;
    const int w = *width, h = *height;
    // Cleared, because parts of the rectangle outside the window are never written and must read
    // as zero.
    uint8_t* result = AllocatePixels(w, h, true);
    if (!result) return nullptr;
    Graphics_FlushBatch();
    const int windowWidth = Window_GetWidth();
    const int windowHeight = Window_GetHeight();
    Clip c;
    // A rectangle wholly outside the window is not a failure: the caller gets the zeroed block.
    if (!ClipTo(x, y, w, h, windowWidth, windowHeight, &c)) return result;
    const int cw = c.x1 - c.x0, ch = c.y1 - c.y0;
    uint8_t* rows = AllocatePixels(cw, ch, false);
    if (!rows) {
        MemoryManager::Free(result);
        return nullptr;
    }
    // y counts from the top here and from the bottom in GL: in a window 600 high, 100 rows from y
    // = 50 start at GL row 600 - 50 - 100 = 450.
    ReadBound(c.x0, windowHeight - c.y0 - ch, cw, ch, rows);
    // GL gives the bottom row first.
    for (int r = 0; r < ch; ++r)
        std::memcpy(result + RowBytes(w) * (c.y0 - y + r) + RowBytes(c.x0 - x),
                    rows + RowBytes(cw) * (ch - 1 - r), RowBytes(cw));
    MemoryManager::Free(rows);
    return result;
}

uint8_t* ReadTexturePixels(GLTexture* texture, int x, int y, int width, int height) {
    if (!texture || width <= 0 || height <= 0) return nullptr;
    // Without a framebuffer, a texture that is not uploaded or is subject to a global scale other
    // than 1 is read from its image data instead of from GL. This path clips to the texture and
    // leaves the rest zero.
    if (texture->framebuffer < 0 && (g_TextureGlobalScale != 1 || texture->glName < 0)) {
        bool freePNG = false, freeQOI = false;
        const uint32_t* pixels = GetTexturePixels(texture, &freePNG, &freeQOI);
        if (!pixels) return nullptr;
        uint8_t* result = AllocatePixels(width, height, true);
        Clip c;
        if (result && ClipTo(x, y, width, height, texture->width, texture->height, &c)) {
            const auto* source = reinterpret_cast<const uint8_t*>(pixels);
            for (int row = c.y0; row < c.y1; ++row)
                std::memcpy(result + RowBytes(width) * (row - y) + RowBytes(c.x0 - x),
                            source + RowBytes(texture->width) * row + RowBytes(c.x0), RowBytes(c.x1 - c.x0));
        }
        // GetTexturePixels reports which decoder's block has to be released; with both flags false
        // nothing is freed here.
        if (freePNG) PNG_Free(const_cast<uint32_t*>(pixels));
        if (freeQOI) QOIF_Free(const_cast<uint32_t*>(pixels));
        return result;
    }
    if (texture->glName < 0) return nullptr;
    uint8_t* result = AllocatePixels(width, height, false);
    if (!result) return nullptr;
    Graphics_FlushBatch();
    // glReadPixels reads framebuffers, not textures, so the texture is attached to a temporary one
    // for the read.
    GLuint scratch = 0;
    glGenFramebuffers(1, &scratch);
    BindFramebufferChecked(static_cast<int>(scratch));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(texture->glName), 0);
    ReadBound(x, y, width, height, result);
    // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the current target
    // has to be bound again afterwards.
    glDeleteFramebuffers(1, &scratch);
    BindFramebufferChecked(RenderTarget_CurrentFramebuffer());
    return result;
}

uint8_t* ReadSurfacePixels(GLTexture* texture, int x, int y, int width, int height) {
    if (!texture || width <= 0 || height <= 0) return nullptr;
    Graphics_FlushBatch();
    // Without a framebuffer there is nothing of this texture to read: the bind reports it.
    BindFramebufferChecked(texture->framebuffer);
    if (texture->framebuffer < 0) return nullptr;
    uint8_t* result = AllocatePixels(width, height, false);
    if (result) ReadBound(x, y, width, height, result);
    BindFramebufferChecked(RenderTarget_CurrentFramebuffer());
    return result;
}

void WriteTexturePixels(const uint8_t* pixels, GLTexture* texture, int x, int y, int width, int height) {
    if (!pixels || !texture || width <= 0 || height <= 0) return;
    Graphics_FlushBatch();
    Clip c;
    // Nothing is written when the rectangle misses the texture or the texture has no GL name yet.
    if (!ClipTo(x, y, width, height, texture->width, texture->height, &c) || texture->glName < 0) return;
    const int columns = c.x1 - c.x0, rows = c.y1 - c.y0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->glName));
    // The bind above replaced the active stage's texture behind the sampler records; the mark
    // makes the next draw that samples this stage bind its own again.
    g_SamplerStages[Texture_GetActiveStage()].rebind = true;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // An uncut rectangle matches the source rows exactly and goes up in one call.
    if (x >= 0 && y >= 0 && columns == width && rows == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    // With y = -3 the first visible row is source row 3. Rows go up one at a time because the
    // source rows are longer than the part being sent, or start before it.
    const int cutTop = c.y0 - y;
    for (int r = 0; r < rows; ++r)
        glTexSubImage2D(GL_TEXTURE_2D, 0, c.x0, c.y0 + r, columns, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels + RowBytes(width) * (r + cutTop) + RowBytes(c.x0 - x));
}

// Copies by drawing the source as a textured quad into the target's framebuffer, with matrices,
// flip mode, culling, viewport and framebuffer put back afterwards. Empty sizes are refused early,
// which also keeps the divisions by the source size valid.
void CopyTextureRegion(GLTexture* target, int x, int y, GLTexture* source, int sourceX, int sourceY,
                       int width, int height) {
    if (!target || !source || width <= 0 || height <= 0 || source->width <= 0 || source->height <= 0) return;
    Graphics_FlushBatch();
    // Saved before the projection set-up below replaces them.
    Matrix4x4 view, projection, world;
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    Graphics_GetMatrix(kMatrixWorld, &world);
    const uint8_t culling = Graphics_CullingOff;
    const int flip = Graphics_GetYFlipMode();

    BindFramebufferChecked(target->framebuffer);
    Graphics_SetYFlipMode(-1);
    Graphics_SetProjectionOrtho(0, 0, static_cast<float>(target->width), static_cast<float>(target->height),
                                0);
    glViewport(0, 0, target->width, target->height);
    glScissor(0, 0, target->width, target->height);
    // Texture coordinates are fractions of the source: sourceX 32 and width 64 in a source 128
    // wide run from 0.25 to 0.75.
    const float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = left + static_cast<float>(width), bottom = top + static_cast<float>(height);
    GLTexture_DrawQuad(source, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, left, top, right, top,
                       right, bottom, left, bottom, sourceX / sw, sourceY / sh, (sourceX + width) / sw,
                       (sourceY + height) / sh);
    // The quad is only batched so far. It must be drawn while the target, its viewport and its
    // projection are still in force.
    Graphics_FlushBatch();

    // The flip mode goes back before the viewport is set, since on the back buffer y counts from
    // the top.
    Graphics_SetYFlipMode(flip);
    Graphics_SetMatrix(kMatrixWorld, &world);
    Graphics_SetMatrix(kMatrixView, &view);
    Graphics_SetMatrix(kMatrixProjection, &projection);
    Graphics_InvalidateViewBounds();
    Graphics_CullingOff = culling;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    Graphics_SetViewportBackEnd(vx, vy, vw, vh);
    // The binds above never changed the recorded framebuffer, so it still names the target that
    // was current on entry.
    BindFramebufferChecked(RenderTarget_CurrentFramebuffer());
}
