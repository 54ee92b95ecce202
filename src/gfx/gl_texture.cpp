// Keeps a linked list of texture records and moves each between three states: described only,
// resident in GL, and flushed. Creation fills a record from an image header, from CPU pixels or as
// a render target. SetTexture and PrefetchTexture ask NeedsUpload whether the GL copy is absent or
// has the wrong mip levels, flush it if so, and call UploadTexture, which picks its path from what
// Classify finds in the source bytes. The stage records, the active stage and the default texture
// are shared state: code that binds a GL name must either record it on the stage or flag that
// stage for rebinding. CreateDefaultTexture has to run before SetTexture or PrefetchTexture do
// anything.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/image_decode.h"
#include "gfx/render_target.h"
#include "gfx/texture_group.h"
#include "gfx/texture_resample.h"
#include "gfx/vertex_batch.h"

SamplerStage g_SamplerStages[kSamplerStages];

namespace {

GLTexture* g_AllTextures = nullptr;
// Null until CreateDefaultTexture runs, and null again from the start of FreeDefaultTexture, so
// users test it first.
GLTexture* g_DefaultTexture = nullptr;
// Mirrors GL's active texture unit. MarkActiveStage and RecordOnActiveStage write to this stage's
// record, so a unit switched without Texture_SetActiveStage would make them update the wrong one.
int g_ActiveStage = 0;
int g_BindCount = 0;

constexpr size_t kRawHeaderBytes = 16;
constexpr size_t kPvrHeaderBytes = 48;

// Pixels means the record has no source bytes: either a CPU texture or a render target, told apart
// by whether its pixels pointer is set.
enum class PageKind { Pixels, Raw, Png, Qoi, Pvr, Unknown };

struct RawHeader {
    int width = 0;
    int height = 0;
    bool rgba4444 = false;
};

// A "RAW " page is trusted only when its rows are all there.
bool ReadRawHeader(const uint8_t* page, size_t size, RawHeader* out) {
    if (size < kRawHeaderBytes) return false;
    // Three little-endian words follow the tag: width at byte 4, height at 8 and pixel layout at
    // 12, where 1 selects 16-bit 4444 and other values mean 8888.
    const int32_t width = LE_ReadI32(page + 4);
    const int32_t height = LE_ReadI32(page + 8);
    if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize) return false;
    out->width = width;
    out->height = height;
    out->rgba4444 = LE_ReadI32(page + 12) == 1;
    // The product is taken in 64 bits so it cannot wrap before the comparison. A 4 x 4 page of
    // 8888 pixels needs 64 bytes of rows, so the whole page must be at least 80 bytes.
    const uint64_t rows =
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * (out->rgba4444 ? 2 : 4);
    return size - kRawHeaderBytes >= rows;
}

// Decides by content on each call, so the result is never stored in the record. A "RAW " page with
// a bad header or missing rows becomes Unknown, which lets the Raw branches elsewhere ignore
// ReadRawHeader's result.
PageKind Classify(const GLTexture* t) {
    const uint8_t* d = t->source;
    const size_t n = t->sourceSize;
    if (!d) return PageKind::Pixels;
    if (n >= 4) {
        if (std::memcmp(d, "RAW ", 4) == 0) {
            RawHeader raw;
            return ReadRawHeader(d, n, &raw) ? PageKind::Raw : PageKind::Unknown;
        }
        if (d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0) return PageKind::Png;
        if (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0) return PageKind::Qoi;
    }
    // The PVR mark is in the last four bytes of the 48-byte header, not at the start, so the full
    // header length is required before looking at it.
    if (n >= kPvrHeaderBytes && std::memcmp(d + 44, "PVR!", 4) == 0) return PageKind::Pvr;
    return PageKind::Unknown;
}

uint32_t FirstWord(const GLTexture* t) {
    return t->sourceSize >= 4 ? LE_ReadU32(t->source) : 0;
}

bool IsPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Doubles from 1 until v is reached, then caps at most: 300 with a limit of 4096 gives 512, and
// with a limit of 256 gives 256.
int NextPowerOfTwo(int v, int most) {
    int p = 1;
    while (p < v && p < most) p <<= 1;
    return std::min(p, most);
}

GLTexture* NewRecord() {
    // The memory is raw, so the assignment below is what sets the -1 defaults. With glName at zero
    // the record would count as resident, since residency is tested as glName >= 0.
    auto* t = static_cast<GLTexture*>(MemoryManager::Alloc(sizeof(GLTexture), __FILE__, __LINE__, true));
    *t = GLTexture{};
    t->next = g_AllTextures;
    g_AllTextures = t;
    return t;
}

void Unlink(GLTexture* texture) {
    // Walks the links rather than the records, so removing the head needs no special case. A
    // record that is not in the list changes nothing.
    for (GLTexture** link = &g_AllTextures; *link; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            return;
        }
    }
}

// Whatever the active stage recorded is no longer what GL has bound there.
void MarkActiveStage() {
    g_SamplerStages[g_ActiveStage].rebind = true;
}

// Leaves the new name bound on the active stage, because the glTexImage2D calls that follow write
// to whatever is bound there. The stage record is not changed, only flagged.
GLuint NewBoundName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    MarkActiveStage();
    return name;
}

void RecordOnActiveStage(GLTexture* texture) {
    SamplerStage& stage = g_SamplerStages[g_ActiveStage];
    // Counts changes of the recorded texture only, so recording the same one again is free.
    // SetTexture adds to the counter itself and does not come through here.
    if (stage.texture != texture) ++g_BindCount;
    stage.texture = texture;
}

void RecordAndBindDefault() {
    GLTexture* d = g_DefaultTexture;
    if (!d) return;
    // The upload flags the stage for rebinding through NewBoundName. The bind and the cleared flag
    // after it bring the record and GL back into agreement, so they must come last.
    if (d->glName < 0) UploadTexture(d, false, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(d->glName));
    RecordOnActiveStage(d);
    g_SamplerStages[g_ActiveStage].rebind = false;
}

// Acts on the texture bound now. Null pixels reserve storage of that size without defining its
// contents.
void UploadLevel(int level, int width, int height, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Levels 1.. of the texture bound now, down to 1 x 1.
void BuildMipChain(GLTexture* t, int width, int height, const uint32_t* level0) {
    if (width > 1 || height > 1) {
        // Both scratch buffers are sized for level 1, the largest one built here: 8 x 4 at level 0
        // allocates 4 x 2, or 8 pixels. Later levels are smaller and fit as well.
        const size_t count =
            static_cast<size_t>(std::max(1, width / 2)) * static_cast<size_t>(std::max(1, height / 2));
        auto* a = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
        auto* b = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
        const uint32_t* src = level0;
        uint32_t* dst = a;
        for (int level = 1; width > 1 || height > 1; ++level) {
            const int w = MipLevelSize(width);
            const int h = MipLevelSize(height);
            MipChain_NextLevel(src, width, height, dst);
            UploadLevel(level, w, h, dst);
            src = dst;
            // The buffers swap roles so that each level is read from the one just written while
            // the next goes into the other. Level 0 belongs to the caller and is only read.
            dst = dst == a ? b : a;
            width = w;
            height = h;
        }
        MemoryManager::Free(a);
        MemoryManager::Free(b);
    }
    // Set even for a 1 x 1 image that has no further levels. Otherwise NeedsUpload in mode 1 would
    // find no chain and upload the texture again at each bind.
    t->flags |= kTextureHasMipChain;
}

// Level 0 from 8888 pixels, then the chain when asked for.
void UploadPixels(GLTexture* t, const uint32_t* pixels, bool mips) {
    const GLuint name = NewBoundName();
    UploadLevel(0, t->width, t->height, pixels);
    // Tells NeedsUpload that a later switch of mip mode can be met by uploading again with a
    // chain.
    t->flags |= kTextureFromPixels;
    if (mips) BuildMipChain(t, t->width, t->height, pixels);
    t->glName = static_cast<int>(name);
}

bool LoadDecoded(GLTexture* t, bool mips, bool png) {
    int width = 0;
    int height = 0;
    // The PNG decoder may halve the image unless kTextureFullSize is set; the QOI decoder gets no
    // such choice. Each result must go back to its own decoder's free function.
    uint32_t* pixels =
        png ? PNG_Decode(t->source, t->sourceSize, &width, &height, !(t->flags & kTextureFullSize))
            : QOIF_Decode(t->source, t->sourceSize, &width, &height);
    // On failure nothing has been bound and glName is untouched, so after a flush the record stays
    // non-resident and a later bind tries again.
    if (!pixels) {
        DebugConsole().Output(png ? "LoadTextureFromPNG :: a PNG error occured\n"
                                  : "LoadTextureFromQOIF :: a QOIF error occured\n");
        return false;
    }
    RecordAndBindDefault();
    // The decoded size replaces the one read from the header, since a halved PNG is smaller. This
    // must happen before UploadPixels, which takes its dimensions from the record.
    t->width = width;
    t->height = height;
    UploadPixels(t, pixels, mips);
    if (png)
        PNG_Free(pixels);
    else
        QOIF_Free(pixels);
    t->format = kTextureFormatRGBA8888;
    return true;
}

// Whether a bind with this "mipenable" value has to upload (again).
bool NeedsUpload(const GLTexture* t, uint32_t mipMode) {
    if (t->glName < 0) return true;
    const bool chain = t->flags & kTextureHasMipChain;
    const bool fromPixels = t->flags & kTextureFromPixels;
    const bool wants = t->flags & kTextureWantsMips;
    switch (mipMode) {
        case 0:
            return chain;
        case 1:
            return fromPixels && !chain;
        case 2:
            // Only pixel uploads can gain a chain; anything else would be uploaded at every bind.
            return (wants && !chain && fromPixels) || (chain && !wants);
        default:
            return false;
    }
}

// Returns the record to its non-resident state. Each handle goes back to -1, so a second call
// deletes nothing.
void DeleteGLObjects(GLTexture* t) {
    if (t->glName >= 0) {
        const GLuint name = static_cast<GLuint>(t->glName);
        glDeleteTextures(1, &name);
        t->glName = -1;
        // GL drops a deleted texture from its binding and may hand the same name out again, so
        // stages that recorded it must forget it and bind afresh.
        for (SamplerStage& stage : g_SamplerStages) {
            if (stage.texture == t) {
                stage.texture = nullptr;
                stage.rebind = true;
            }
        }
    }
    if (t->framebuffer >= 0) {
        const GLuint name = static_cast<GLuint>(t->framebuffer);
        glDeleteFramebuffers(1, &name);
        t->framebuffer = -1;
    }
    for (int* buffer : {&t->depthBuffer, &t->stencilBuffer}) {
        if (*buffer < 0) continue;
        const GLuint name = static_cast<GLuint>(*buffer);
        glDeleteRenderbuffers(1, &name);
        *buffer = -1;
    }
    // A later upload gets a new GL name with GL's default sampler parameters, so what was applied
    // to the old name no longer counts.
    t->parametersDirty = 1;
    t->samplerStamp = -1;
}

// Row by row into the texture's own rows; anything the image does not cover is zero.
void CopyRows(GLTexture* t, int width, int height, const uint32_t* pixels) {
    if (!t->pixels || !pixels) return;
    // Source and destination rows have different strides, so only the overlap is copied. A 3 x 2
    // image put into a 4 x 4 texture fills three pixels in each of the first two rows and leaves
    // the rest zero.
    const int w = std::min(width, t->width);
    const int h = std::min(height, t->height);
    if (w < t->width || h < t->height)
        std::memset(t->pixels, 0, static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(t->pixels + static_cast<size_t>(y) * t->width, pixels + static_cast<size_t>(y) * width,
                    static_cast<size_t>(w) * 4);
}

GLTexture* NewCpuTexture(int width, int height) {
    GLTexture* t = NewRecord();
    // A size that is not positive still yields a listed record, but without pixels. Callers test
    // the pixels pointer rather than the returned record.
    if (width <= 0 || height <= 0) return t;
    t->width = width;
    t->height = height;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 16;
    t->ownedPixels = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    t->pixels = t->ownedPixels;
    return t;
}

void FillInfo(const GLTexture* t, ImageInfo* info) {
    if (!info) return;
    *info = ImageInfo{t->width, t->height, t->format == kTextureFormatRGBA8888 ? 32 : 16, t->format};
}

}  // namespace

// Reads headers only and makes no GL name. The source pointer is kept, not copied. Null data gives
// a record of size 0 that Classify reports as Pixels, and an unknown page likewise keeps size 0.
GLTexture* CreateTextureFromImageData(const void* data, size_t size, ImageInfo* info, int format,
                                      bool allowHalving) {
    GLTexture* t = NewRecord();
    t->source = static_cast<const uint8_t*>(data);
    t->sourceSize = data ? size : 0;
    t->format = format;
    if (!allowHalving) t->flags |= kTextureFullSize;
    switch (Classify(t)) {
        case PageKind::Raw: {
            RawHeader raw;
            ReadRawHeader(t->source, t->sourceSize, &raw);
            t->width = raw.width;
            t->height = raw.height;
            t->format = raw.rgba4444 ? kTextureFormatRGBA4444 : kTextureFormatRGBA8888;
            break;
        }
        case PageKind::Png:
            getTextureInfo(t);
            break;
        case PageKind::Qoi:
            // Classify has checked only the four tag bytes, so the length is tested again before
            // the size fields are read.
            if (t->sourceSize >= 8) {
                QOIF_GetInfo(t->source, &t->width, &t->height);
                t->format = kTextureFormatRGBA8888;
            }
            break;
        case PageKind::Pvr:
            t->height = std::max(0, static_cast<int>(LE_ReadI32(t->source + 4)));
            t->width = std::max(0, static_cast<int>(LE_ReadI32(t->source + 8)));
            t->format = kTextureFormatRGBA8888;
            break;
        default:
            break;
    }
    FillInfo(t, info);
    return t;
}

// Only flags value 2 makes a render target, which is resident on return; without it the result is
// a CPU texture that waits for its first upload. Flags of 6 add depth and stencil buffers, while
// 10 merely stores the depth request.
GLTexture* CreateBlankTexture(int width, int height, int mipSetting, int flags, int format) {
    // Without the capability each side is rounded up on its own, so 300 x 200 becomes 512 x 256
    // when the size limit allows. The record then holds the rounded size, not the requested one.
    if (width > 0 && height > 0 && !Graphics_Capabilities().nonPowerOfTwoTextures) {
        const int most = GetMaxTextureSize();
        width = NextPowerOfTwo(width, most);
        height = NextPowerOfTwo(height, most);
    }
    const bool renderTarget = flags & 2;
    GLTexture* t = renderTarget ? NewRecord() : NewCpuTexture(width, height);
    t->mipSetting = mipSetting;
    t->format = format;
    t->depthRequested = (flags & 8) != 0;
    if (!renderTarget || width <= 0 || height <= 0) return t;
    t->width = width;
    t->height = height;
    if (flags & 4) t->flags |= kTextureDepthStencil;
    // Puts the default texture in the active stage's record first. NewBoundName then flags that
    // stage, so the next draw binds a real texture again instead of the target being set up.
    RecordAndBindDefault();
    t->glName = static_cast<int>(NewBoundName());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) t->flags |= kTextureNotPowerOfTwo;
    // Needs the name and its level 0 storage in place, because it attaches that level to a
    // framebuffer and clears it.
    CreateTexture(t, width, height);
    return t;
}

GLTexture* CreateTextureFromRGBA(const uint32_t* pixels, int width, int height, ImageInfo* info) {
    GLTexture* t = NewCpuTexture(width, height);
    CopyRows(t, width, height, pixels);
    if (t->pixels) UploadTexture(t, false, 0);
    FillInfo(t, info);
    DebugConsole().Output("finished(2)!!\n");
    return t;
}

// For a texture that is already resident only the CPU copy changes; the GL copy keeps its old
// contents until UpdateTextureRegion or a fresh upload sends the new pixels.
void CopyPixelsToTexture(GLTexture* texture, int width, int height, const uint32_t* pixels) {
    if (!texture) return;
    CopyRows(texture, width, height, pixels);
    if (texture->pixels && texture->glName < 0) UploadTexture(texture, false, 0);
    DebugConsole().Output("finished(2)!!\n");
}

bool UpdateTextureRegion(GLTexture* texture, int x, int y, int width, int height) {
    if (!texture || !texture->pixels) return false;
    // Success, because a later upload will send the whole CPU buffer, this rectangle included.
    if (texture->glName < 0) return true;
    // Clips to the texture. With x = -4 and width = 10 on a 64-wide texture, x0 is 0 and x1 is 6,
    // so six columns are sent. An empty result counts as done.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + width, texture->width);
    const int y1 = std::min(y + height, texture->height);
    if (x1 <= x0 || y1 <= y0) return true;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->glName));
    MarkActiveStage();
    // The rectangle is cut out of full-width rows, so GL must step by the texture's width between
    // them. It goes back to 0 afterwards because the other uploads pass tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, texture->width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texture->pixels + static_cast<size_t>(y0) * texture->width + x0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

// Takes a new GL name without deleting an old one, so the texture must not be resident on entry.
// Callers here either flush first or test that glName is negative.
void UploadTexture(GLTexture* t, bool rebindDefault, int mipMode) {
    if (!t) return;
    if (rebindDefault) RecordAndBindDefault();
    const bool mips = mipMode == 1 || (mipMode == 2 && (t->flags & kTextureWantsMips));
    switch (Classify(t)) {
        case PageKind::Pixels:
            DebugConsole().Output("Texture #1 %d,%d\n", t->width, t->height);
            if (t->pixels) {
                DebugConsole().Output("Texture #2 %d,%d\n", t->width, t->height);
                UploadPixels(t, t->pixels, mips);
            } else {
                // A render target whose GL objects were flushed: it comes back empty.
                t->glName = static_cast<int>(NewBoundName());
                UploadLevel(0, t->width, t->height, nullptr);
                CreateTexture(t, t->width, t->height);
            }
            break;
        case PageKind::Raw: {
            RawHeader raw;
            ReadRawHeader(t->source, t->sourceSize, &raw);
            t->width = raw.width;
            t->height = raw.height;
            t->glName = static_cast<int>(NewBoundName());
            const uint8_t* rows = t->source + kRawHeaderBytes;
            // A 4444 page gets level 0 only and never kTextureFromPixels, so NeedsUpload does not
            // ask for a chain that could not be built.
            if (raw.rgba4444) {
                t->format = kTextureFormatRGBA4444;
                // Rows of 16-bit pixels need not be 4-byte aligned.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, raw.width, raw.height, 0, GL_RGBA,
                             GL_UNSIGNED_SHORT_4_4_4_4, rows);
                // Back to 4, GL's default, which the other uploads expect.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            } else {
                t->format = kTextureFormatRGBA8888;
                UploadLevel(0, raw.width, raw.height, rows);
                t->flags |= kTextureFromPixels;
                if (mips) {
                    // The page's rows may sit at any byte offset in the game data.
                    const size_t count = static_cast<size_t>(raw.width) * static_cast<size_t>(raw.height);
                    auto* level0 =
                        static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
                    std::memcpy(level0, rows, count * 4);
                    BuildMipChain(t, raw.width, raw.height, level0);
                    MemoryManager::Free(level0);
                }
            }
            break;
        }
        case PageKind::Png:
            DebugConsole().Output("Texture #3 %d,%d\n", t->width, t->height);
            // Leaves before the bookkeeping below, so a failed decode is neither logged as
            // unpacked nor marked for new sampler parameters.
            if (!LoadDecoded(t, mips, true)) return;
            break;
        case PageKind::Qoi:
            DebugConsole().Output("Texture #3-QOI %d,%d\n", t->width, t->height);
            if (!LoadDecoded(t, mips, false)) return;
            break;
        case PageKind::Pvr:
            t->height = std::max(0, static_cast<int>(LE_ReadI32(t->source + 4)));
            t->width = std::max(0, static_cast<int>(LE_ReadI32(t->source + 8)));
            t->format = kTextureFormatRGBA8888;
            t->glName = static_cast<int>(NewBoundName());
            break;
        case PageKind::Unknown:
            DebugConsole().Output("FAILED: Unknown texture format. %08x\n", FirstWord(t));
            return;
    }
    // The flag makes the log entry happen once per stay in GL memory; FlushTexture clears it and
    // logs the other half.
    if (!(t->flags & kTextureUnpacked)) {
        t->flags |= kTextureUnpacked;
        if (g_TextureDebugMessages != 0) TextureGroup_LogUnpack(t);
    }
    if (!IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height)) t->flags |= kTextureNotPowerOfTwo;
    // The new GL name has none of the sampler parameters applied to an earlier one, so both marks
    // force them to be sent again.
    t->parametersDirty = 1;
    t->samplerStamp = -1;
}

void SetTexture(int stage, GLTexture* texture, bool forced) {
    // The cast turns a negative stage into a huge number, so one comparison rejects both ends of
    // the range.
    if (static_cast<unsigned>(stage) >= kSamplerStages) return;
    GLTexture* bound = texture ? texture : g_DefaultTexture;
    // Null is compared as the default texture, so asking for null twice binds once. The residency
    // test matters: a recorded texture that has been flushed, or never loaded, must go on to the
    // upload below.
    if (!forced && bound && g_SamplerStages[stage].texture == bound && bound->glName >= 0) return;
    // The default texture exists from graphics start on.
    if (!g_DefaultTexture) return;
    Texture_SetActiveStage(stage);
    if (!texture) {
        GLTexture* d = g_DefaultTexture;
        if (d->glName < 0) UploadTexture(d, false, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(d->glName));
        ++g_BindCount;
        g_SamplerStages[stage].texture = d;
        g_SamplerStages[stage].rebind = false;
        ApplySamplerStateToTexture();
        return;
    }
    // Sampling a texture while drawing into it has undefined results in GL, so the request is
    // dropped and the stage keeps what it had.
    if (RenderTarget_IsDrawingInto(texture)) {
        DebugConsole().Output("Trying to set texture that is also bound as surface - bailing...\n");
        return;
    }
    const uint32_t mipMode = GPUState::GetAppliedSamplerState(stage, kSamplerMipEnable);
    if (NeedsUpload(texture, mipMode)) {
        // Frees the old name and clears the chain flag before UploadTexture makes a new one, for
        // example when the mip mode changes from 0 to 1.
        FlushTexture(texture);
        UploadTexture(texture, false, static_cast<int>(mipMode));
    }
    // A page that could not be made resident samples as the default texture until it can.
    const int name = texture->glName >= 0 ? texture->glName : g_DefaultTexture->glName;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(std::max(name, 0)));
    ++g_BindCount;
    // Records the requested texture even when the default was bound in its place. Its glName is
    // still negative then, so the early return above does not apply and the next call retries the
    // upload.
    g_SamplerStages[stage].texture = texture;
    g_SamplerStages[stage].rebind = false;
    ApplySamplerStateToTexture();
}

// Makes the same decision as SetTexture but takes stage 0's mip mode from GetSamplerState, not
// from the applied state. It leaves the default texture recorded on the active stage, flagged for
// rebinding if the upload bound a new name.
void PrefetchTexture(GLTexture* texture) {
    if (!texture || !g_DefaultTexture || RenderTarget_IsDrawingInto(texture)) return;
    const uint32_t mipMode = GPUState::GetSamplerState(0, kSamplerMipEnable);
    if (!NeedsUpload(texture, mipMode)) return;
    FlushTexture(texture);
    UploadTexture(texture, true, static_cast<int>(mipMode));
}

void FlushTexture(GLTexture* texture) {
    if (!texture) return;
    if (texture->flags & kTextureUnpacked) {
        texture->flags &= ~kTextureUnpacked;
        if (g_TextureDebugMessages != 0) TextureGroup_LogFlush(texture);
    }
    // Cleared along with the GL objects so that NeedsUpload judges the next upload by what it
    // really builds. kTextureFromPixels stays, since the kind of source has not changed.
    texture->flags &= ~kTextureHasMipChain;
    DeleteGLObjects(texture);
}

void FreeTexture(GLTexture* texture) {
    if (!texture) return;
    // The pending batch has to let go of the texture before its GL name and record disappear.
    Graphics_ForgetBatchTexture(texture);
    // FlushTexture clears stage records only for a resident texture. One that failed to load can
    // still be recorded on a stage, and that pointer would dangle after the free.
    for (SamplerStage& stage : g_SamplerStages) {
        if (stage.texture == texture) {
            stage.texture = nullptr;
            stage.rebind = true;
        }
    }
    FlushTexture(texture);
    MemoryManager::Free(texture->ownedPixels);
    // Reads the record's next link, so it has to come before the record itself is freed.
    Unlink(texture);
    MemoryManager::Free(texture);
}

// Turns an already resident texture into a render target. The previous framebuffer binding,
// viewport, scissor box and clear values are restored before returning, while the scissor test is
// left enabled.
void CreateTexture(GLTexture* texture, int width, int height) {
    if (!texture || texture->glName < 0) return;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->glName));
    MarkActiveStage();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    BindFramebufferChecked(static_cast<int>(framebuffer));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(texture->glName), 0);
    // The constant covers two bits, 0x01 and 0x08, and both must be set; a plain non-zero test
    // would accept either one alone.
    if ((texture->flags & kTextureDepthStencil) == kTextureDepthStencil) {
        const GLCapabilities& caps = Graphics_Capabilities();
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (caps.packedDepthStencil) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
            // One packed buffer serves both purposes. Without the combined attachment point it is
            // attached twice, and stencilBuffer stays -1 so that DeleteGLObjects deletes it once.
            if (caps.combinedDepthStencilAttachment) {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          depth);
            } else {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
            }
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, caps.depth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                  width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            // Without this capability the target ends up with depth but no stencil.
            if (caps.separateStencil8) {
                GLuint stencil = 0;
                glGenRenderbuffers(1, &stencil);
                glBindRenderbuffer(GL_RENDERBUFFER, stencil);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
                texture->stencilBuffer = static_cast<int>(stencil);
                DebugConsole().Output("StencilID: %d\n", texture->stencilBuffer);
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        texture->depthBuffer = static_cast<int>(depth);
    }

    GLint viewport[4];
    GLint scissor[4];
    GLfloat clearColour[4];
    GLfloat clearDepth = 1.0f;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    // A clear is cut to the scissor box while the test is on, so it is turned off to reach the
    // whole target. Fresh storage has undefined contents; this starts it as transparent black with
    // depth 1.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClearDepth(clearDepth);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is only reported. Its name is still stored below, so a flush will
    // delete it.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        DebugConsole().Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status,
                              static_cast<int>(status));
    texture->framebuffer = static_cast<int>(framebuffer);
    BindFramebufferChecked(previous);
}

// Ownership depends on the source. CPU and "RAW " results point into memory the caller must not
// free, while PNG and QOI results are new buffers marked by the flags. A 4444 or PVR page gives
// null without the failure message.
const uint32_t* GetTexturePixels(GLTexture* texture, bool* freePNG, bool* freeQOI) {
    if (freePNG) *freePNG = false;
    if (freeQOI) *freeQOI = false;
    if (!texture) return nullptr;
    int width = 0;
    int height = 0;
    switch (Classify(texture)) {
        case PageKind::Pixels:
            return texture->pixels;
        case PageKind::Raw: {
            RawHeader raw;
            ReadRawHeader(texture->source, texture->sourceSize, &raw);
            if (raw.rgba4444) return nullptr;
            return reinterpret_cast<const uint32_t*>(texture->source + kRawHeaderBytes);
        }
        case PageKind::Png: {
            // The false asks for a decode without halving, so the result can be larger than the
            // width and height stored in a record whose upload was halved.
            uint32_t* pixels = PNG_Decode(texture->source, texture->sourceSize, &width, &height, false);
            if (pixels && freePNG) *freePNG = true;
            return pixels;
        }
        case PageKind::Qoi: {
            uint32_t* pixels = QOIF_Decode(texture->source, texture->sourceSize, &width, &height);
            if (pixels && freeQOI) *freeQOI = true;
            return pixels;
        }
        case PageKind::Pvr:
            return nullptr;
        case PageKind::Unknown:
            break;
    }
    DebugConsole().Output("FAILED\n");
    return nullptr;
}

bool getTextureInfo(GLTexture* texture) {
    if (!texture || !texture->source) return false;
    int width = 0;
    int height = 0;
    // Reads into locals so that a bad header leaves the record's size and format as they were.
    if (!PNG_ReadHeader(texture->source, texture->sourceSize, &width, &height, "getTextureInfo"))
        return false;
    texture->format = kTextureFormatRGBA8888;
    texture->width = width;
    texture->height = height;
    return true;
}

GLTexture* GetAllTextures() {
    return g_AllTextures;
}

int Texture_GetActiveStage() {
    return g_ActiveStage;
}

void Texture_SetActiveStage(int stage) {
    // Skips the GL call when the stage is already active, which is correct only while
    // g_ActiveStage matches GL.
    if (stage == g_ActiveStage || static_cast<unsigned>(stage) >= kSamplerStages) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    g_ActiveStage = stage;
}

void BindDefaultTexture() {
    if (g_DefaultTexture) RecordAndBindDefault();
}

int GetMaxTextureSize() {
    return Graphics_Capabilities().maxTextureSize;
}

void CreateDefaultTexture() {
    if (g_DefaultTexture) return;
    // Builds CPU pixels only and makes no GL call; the first bind uploads them. With each byte at
    // 0xFF, all 256 pixels are opaque white.
    g_DefaultTexture = NewCpuTexture(16, 16);
    std::memset(g_DefaultTexture->pixels, 0xFF, 16 * 16 * 4);
}

void ResetDefaultTexture() {
    // The old texture goes first, while the stage records that may point to it still exist. Only
    // then are they reset, and the new default is made against clean records.
    FreeDefaultTexture();
    // A new context starts with nothing bound and unit 0 active.
    for (SamplerStage& stage : g_SamplerStages) stage = SamplerStage{};
    g_ActiveStage = 0;
    CreateDefaultTexture();
}

void FreeDefaultTexture() {
    if (!g_DefaultTexture) return;
    GLTexture* d = g_DefaultTexture;
    // Cleared before the free so that nothing called on the way can bind a texture that is being
    // destroyed.
    g_DefaultTexture = nullptr;
    FreeTexture(d);
}

GLTexture* Graphics_DefaultTexture() {
    return g_DefaultTexture;
}

void TexturePreloadHook(GLTexture* /*texture*/) {}
void TexturePriorityHook(GLTexture* /*texture*/, int /*priority*/) {}

int Graphics_GetTextureBindCount() {
    return g_BindCount;
}
void Graphics_ResetTextureBindCount() {
    g_BindCount = 0;
}
