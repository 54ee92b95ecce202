// The texture table: a texture id is a slot that owns one GPU texture record and its texel sizes.
// A new texture takes the lowest free slot; the table grows by one slot when none is free and never
// shrinks while the game runs, so freed ids stay valid numbers. Main thread only.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

class CBitmap32;
class IBitmap;
struct GLTexture;

struct TextureEntry {
    GLTexture* texture = nullptr;  // owned; null once freed
    int16_t width = 0;             // the image size the slot was made for
    int16_t height = 0;
    float texelWidth = 0.0f;  // 1 / the GPU record's size, which can exceed the image's
    float texelHeight = 0.0f;
    uint8_t inUse = 0;
};

// One texture-page entry as it lies in the game-data image (little-endian, at any byte offset, so
// the record is packed): where a trimmed image sits on its page and inside its untrimmed rectangle.
// The drawers read a target size of 0 as 1 and write the 1 back.
struct __attribute__((packed)) TPageEntry {
    int16_t x, y, w, h;             // source rectangle on the page
    int16_t xoffset, yoffset;       // target offset inside the untrimmed image
    int16_t cropWidth, cropHeight;  // target size
    int16_t ow, oh;                 // untrimmed size
    int16_t tp;                     // texture id of the page
};
static_assert(sizeof(TPageEntry) == 22);

// Scripts hold a page entry as this handle (its address). Only handles of the game data's "TPAG"
// entries or of entries registered at run time turn back into entries; any other value gives null,
// so a script number is never dereferenced.
int64_t TPageEntry_Handle(const TPageEntry* entry);
TPageEntry* TPageEntry_FromHandle(int64_t handle);
// What a script's texture value names: a page entry the engine issued and still holds (with its
// page's texture id), else an existing texture's id; -1 and any other value name nothing. Every
// built-in that takes a texture resolves it here.
struct TextureRef {
    int id = -1;  // -1 when no texture exists for the value
    const TPageEntry* entry = nullptr;
};
TextureRef Texture_Resolve(int64_t value);
// Entries made at run time (and by tests) that scripts may name.
void TPageEntry_Register(TPageEntry* entry);
void TPageEntry_ClearRegistered();

int Texture_FindFreeSlot();
// A GPU record of the given size: format 1 → 12, 2 → 13, anything else → 6 (all allocated as RGBA8).
// A render target gets a framebuffer, with depth and stencil while surface depth is enabled. -1
// when no record (or, for a render target, no framebuffer) could be made.
int Texture_CreateBlank(int width, int height, bool renderTarget, bool depthRequest, int format);
// An image file in memory, decoded on first use; the data must outlive the texture.
int Texture_CreateFromImageData(const void* data, size_t size);
// The texture chunk's entry point: `pageFlag` is the page entry's bit 0 (may be halved).
int Texture_CreateFromPage(const void* data, size_t size, bool pageFlag);
// An image file when the data starts with a known image magic, else raw RGBA pixels when size is
// width x height x 4.
int Texture_CreateFromData(int width, int height, const void* data, size_t size);
// Raw RGBA pixels of width x height (the bitmap path: no magic test).
int Texture_CreateFromRGBA(int width, int height, const void* pixels);
int Texture_AddGLTexture(GLTexture* texture, int width, int height);
int Texture_CreateFromBitmap32(const CBitmap32* bitmap);
int Texture_CreateFromConvertedBitmap(IBitmap* bitmap, bool removeBackground, bool smooth);
// White pixels under the given alpha bytes (font glyph pages); -1 when the upload fails.
int Texture_CreateFromAlpha8(int width, int height, const uint8_t* alpha);
// Pixels of the entry's size into its GPU record.
void Texture_UpdatePixels(int id, const void* pixels);
// Sends a rectangle of the record's CPU pixels to the GPU; a record not yet resident gets all of
// its pixels on first use instead.
void Texture_UpdateRegion(GLTexture* texture, int x, int y, int width, int height);
// Invalid ids are ignored.
void Texture_Free(int id);
bool Texture_Exists(int id);
// The table's slots as Texture_GetEntry reads them, republished whenever the table grows or empties.
extern TextureEntry* const* g_TextureSlots;
extern size_t g_TextureSlotCount;
// Null for an id that names no texture in use. Inline: every quad drawn looks its page up.
inline TextureEntry* Texture_GetEntry(int id) {
    if (id < 0 || static_cast<size_t>(id) >= g_TextureSlotCount) return nullptr;
    TextureEntry* entry = g_TextureSlots[id];
    return entry->inUse ? entry : nullptr;
}
GLTexture* Texture_GetGLTexture(int id);
// The share of the GPU texture the image covers; 1 for an invalid id.
float Texture_GetWidthFraction(int id);
float Texture_GetHeightFraction(int id);
// The entry's GPU record (none for an invalid id) on the active sampler stage.
void Texture_Bind(int id);
void Texture_Preload(int id);
void Texture_SetPriority(int id, int priority);
// Releases the GL objects of every GPU record; unless `all`, records flagged keep are spared.
void Texture_FlushAll(bool all);
// Forgets the table without touching the GPU records (graphics start).
void Texture_EmptyTable();
// Frees every used slot's GPU record, the table, and every surface record (game end).
void Texture_FreeAll();
int Texture_SlotCount();

struct GameDataChunk;
class GameDataImage;
// The texture chunk "TXTR" (u32 n, n record offsets; a record is flags, in version 2 an extra
// value, and the offset of its image file): a texture of each image, the extra value as the page's
// mip setting, the texture-page entries of "TPAG" pointed at their textures and the texture groups
// resolved. The walk calls it directly. False (error set) for a record or image outside the file.
bool Texture_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
