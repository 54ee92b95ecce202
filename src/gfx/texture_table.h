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
