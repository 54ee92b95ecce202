// Texture groups (the "TGIN" chunk): named sets of texture pages with the sprites, fonts and
// tilesets drawn from them, read once at load; and the texture-group debug lines printed when a
// texture is unpacked or flushed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GameDataImage;
struct GameDataChunk;
struct GLTexture;

// A list of 32-bit ids inside the game-data image, checked at load.
struct GameDataIdList {
    int32_t count = 0;
    const uint8_t* ids = nullptr;
    int32_t At(int32_t index) const;
};

struct TextureGroup {
    const char* name = nullptr;  // in the game-data image
    // Page indexes until the pages are loaded, texture ids after; skeleton atlas pages follow.
    std::vector<int32_t> textures;
    int32_t pageCount = 0;  // the leading entries that came from the page list
    GameDataIdList sprites;
    GameDataIdList skeletonSprites;
    GameDataIdList fonts;
    GameDataIdList tilesets;
};

// 0 off; 1 prints textures that belong to a group; 2 and up also the ones without.
extern int g_TextureDebugMessages;

// Reads the chunk; false (with `error` naming "TGIN" and the offset) rejects it and leaves no groups.
bool TextureGroup_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Turns the page indexes of every group into the pages' texture ids (after the pages are loaded).
void TextureGroup_ResolvePages(const int32_t* pageTextures, int32_t pageCount);
// Exact and case-sensitive; null when none.
const TextureGroup* TextureGroup_FindByName(const char* name);
// The first group whose texture list holds the id, or null.
const TextureGroup* TextureGroup_FindByTexture(int32_t textureId);
int32_t TextureGroup_Count();
const TextureGroup* TextureGroup_Get(int32_t index);
void TextureGroup_FreeAll();

// The loader's readers of "TGIN" and "EMBI": a rejected chunk is reported on the console and
// loading goes on (always true).
bool TextureGroup_ReadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
bool EmbeddedImage_ReadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Hands the loader both readers, the page-texture maker of the "TXTR" reader
// (Texture_CreateFromPage), the mip request of a version-2 record and the page resolution that
// follows them.
void Texture_RegisterWithLoader();

void TextureGroup_LogUnpack(const GLTexture* texture);
void TextureGroup_LogFlush(const GLTexture* texture);
