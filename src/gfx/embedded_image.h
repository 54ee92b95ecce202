// Embedded images (the "EMBI" chunk): named texture-page entries the engine draws itself, such as
// the particle shapes. Read once at load. Main thread only.
#pragma once

#include <string>

class GameDataImage;
struct GameDataChunk;
struct TPageEntry;

struct EmbeddedImage {
    const char* name = nullptr;   // in the game-data image, null for none
    TPageEntry* entry = nullptr;  // in the game-data image, null for none
};

// Version 1 only; false (with `error` naming "EMBI" and the offset) rejects the chunk and leaves no
// embedded images.
bool EmbeddedImage_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// The first entry whose name equals `name`, or with `substring` the first whose name contains it.
TPageEntry* EmbeddedImage_Find(const char* name, bool substring);
int EmbeddedImage_Count();
void EmbeddedImage_FreeAll();
