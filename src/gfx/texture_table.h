// The texture table: a texture id is a slot that owns one GPU texture record and its texel sizes.
// Interim until the texture table lands: one slot, filled from raw RGBA pixels (the graphics core's
// white texture), so ids and entries already have their final shape.
#pragma once

#include <cstddef>
#include <cstdint>

struct GLTexture;

struct TextureEntry {
    GLTexture* texture = nullptr;  // owned; null once freed
    int16_t width = 0;
    int16_t height = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    uint8_t inUse = 0;
};

// Forgets every entry without touching their GPU records.
void Texture_EmptyTable();
// Raw RGBA pixels when size = width × height × 4; -1 for anything else or when the slot is taken.
int Texture_CreateFromData(int width, int height, const void* data, size_t size);
void Texture_Free(int id);
bool Texture_Exists(int id);
TextureEntry* Texture_GetEntry(int id);
GLTexture* Texture_GetGLTexture(int id);
// Registers an existing GPU record; -1 when it is null or the slot is taken.
int Texture_AddGLTexture(GLTexture* texture, int width, int height);

// One texture-page entry as the drawing code reads it.
struct TPageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t untrimmedWidth, untrimmedHeight;
    int16_t page;  // texture id of the page
};
// Scripts hold an entry as this handle; only handles of known entries turn back into entries.
int64_t TPageEntry_Handle(const TPageEntry* entry);
// Null for any value that is not the handle of a known entry.
TPageEntry* TPageEntry_FromHandle(int64_t handle);
// Interim: the known entries are only those tests enter.
void TPageEntry_AddForTest(TPageEntry* entry);
void TPageEntry_ClearForTest();
