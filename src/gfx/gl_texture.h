// GPU textures and the eight sampler stages. A texture page keeps pointing at its compressed data
// in the game-data image; it is decoded and uploaded the first time it is bound or prefetched, and
// can be flushed and uploaded again any number of times. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// GLTexture::flags.
constexpr uint32_t kTextureDepthStencil = 0x01 | 0x08;  // a render target with depth and stencil
constexpr uint32_t kTextureFullSize = 0x02;             // never halved by the texture global scale
constexpr uint32_t kTextureNotPowerOfTwo = 0x04;
constexpr uint32_t kTextureWantsMips = 0x10;  // mips wanted when the mip mode is 2
constexpr uint32_t kTextureHasMipChain = 0x20;
constexpr uint32_t kTextureFromPixels = 0x40;  // level 0 came from pixels, so a chain can be built
constexpr uint32_t kTextureUnpacked = 0x80;    // counted by the texture-group statistics
constexpr uint32_t kTextureKeep = 0x100;

constexpr int kTextureFormatRGBA8888 = 6;
constexpr int kTextureFormatRGBA4444 = 11;

struct GLTexture {
    int format = kTextureFormatRGBA8888;
    int width = 0;
    int height = 0;
    int mipSetting = 0;  // stored for the texture table, not read here
    int textureId = -1;  // texture-table id, -1 for none
    uint32_t flags = 0;
    // CreateBlankTexture's depth request (its flags value 8): kept for the texture table, which
    // decides what it means; the back end does not act on it.
    bool depthRequested = false;
    int glName = -1;  // GL texture name, -1 while not resident
    int framebuffer = -1;
    int depthBuffer = -1;  // or the packed depth-stencil buffer
    int stencilBuffer = -1;
    // The sampler parameters GL holds for this texture, so unchanged ones are not sent again.
    int cachedMagFilter = -1;
    int cachedMinFilter = -1;
    int cachedMipFilter = -1;
    int cachedWrapU = -1;
    int cachedWrapV = -1;
    float cachedMinLod = -1.0f;
    float cachedMaxLod = -1.0f;
    float cachedLodBias = -1.0f;
    int cachedMaxAniso = -1;
    uint8_t parametersDirty = 1;      // set at creation and by every upload
    int samplerStamp = -1;            // the sampler-state stamp last applied
    uint32_t* ownedPixels = nullptr;  // CPU copy, freed with the record
    uint32_t* pixels = nullptr;
    const uint8_t* source = nullptr;  // image file in memory, not owned
    size_t sourceSize = 0;
    GLTexture* next = nullptr;  // list of all textures, newest first
};

struct ImageInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int format = 0;
};

constexpr int kSamplerStages = 8;

// What each stage holds as far as the engine knows, and whether GL may hold something else on it
// (an upload bound another texture there), so the next draw must bind it again.
struct SamplerStage {
    GLTexture* texture = nullptr;
    bool rebind = false;
};
extern SamplerStage g_SamplerStages[kSamplerStages];

// A record for an image file in memory ("RAW ", PNG, "fioq", "2zoq" or a PVR page); only the header
// is read. The data must outlive the record. An unrecognised page keeps `format` and size 0.
GLTexture* CreateTextureFromImageData(const void* data, size_t size, ImageInfo* info = nullptr,
                                      int format = kTextureFormatRGBA8888, bool allowHalving = true);
// Flags bit 2: a render target (bit 4 with it: depth and stencil; bit 8 is the depth request, only
// stored); else a CPU texture with its own pixel buffer, uploaded on first use. Sizes become powers of two
// without the NPOT capability.
GLTexture* CreateBlankTexture(int width, int height, int mipSetting, int flags, int format);
// A CPU texture filled from RGBA rows, uploaded at once.
GLTexture* CreateTextureFromRGBA(const uint32_t* pixels, int width, int height, ImageInfo* info);
// Copies RGBA rows into a CPU texture at least width x height, uploading it when not resident.
void CopyPixelsToTexture(GLTexture* texture, int width, int height, const uint32_t* pixels);
// Re-sends a rectangle of the CPU pixels (clipped) to the resident texture; false only without a
// texture or CPU pixels.
bool UpdateTextureRegion(GLTexture* texture, int x, int y, int width, int height);

// Makes the texture resident from its source or pixels; `mipMode` is a stage's "mipenable" value.
void UploadTexture(GLTexture* texture, bool rebindDefault, int mipMode);
// Binds `texture` (null: the opaque white default texture) on `stage`. Unless `forced`, a stage
// that already records the texture, resident, is left alone. Nothing before graphics start.
void SetTexture(int stage, GLTexture* texture, bool forced = false);
// Uploads now when a bind on stage 0 would.
void PrefetchTexture(GLTexture* texture);
// Releases the GL objects; the source and the CPU pixels stay. A render target loses its contents.
void FlushTexture(GLTexture* texture);
void FreeTexture(GLTexture* texture);
// Gives a resident texture a framebuffer (and depth and stencil buffers when flagged).
void CreateTexture(GLTexture* texture, int width, int height);
// The texture's RGBA pixels. For PNG and QOI pages a fresh full-size decode, with the matching flag
// set: release it with PNG_Free or QOIF_Free.
const uint32_t* GetTexturePixels(GLTexture* texture, bool* freePNG, bool* freeQOI);
// The newest record of the list of every record; follow `next` for the others.
GLTexture* GetAllTextures();
// Reads width and height of the record's PNG data and sets format 6; on failure nothing changes.
bool getTextureInfo(GLTexture* texture);

// The active texture unit; making another stage active calls glActiveTexture.
int Texture_GetActiveStage();
void Texture_SetActiveStage(int stage);

// Graphics start (free and create again) and shutdown.
void CreateDefaultTexture();
void ResetDefaultTexture();
void FreeDefaultTexture();
// Records and binds the default texture on the active stage (each frame start).
void BindDefaultTexture();
// GL_MAX_TEXTURE_SIZE as the capability probe read it.
int GetMaxTextureSize();
// The texture that stands in for null (a batch on it is still a different batch from one on null).
GLTexture* Graphics_DefaultTexture();

// Called by texture_preload and texture_set_priority; this back end has nothing to do for them.
void TexturePreloadHook(GLTexture* texture);
void TexturePriorityHook(GLTexture* texture, int priority);

// Every bind through SetTexture and every change of a stage's texture, for the debug overlay.
int Graphics_GetTextureBindCount();
void Graphics_ResetTextureBindCount();
