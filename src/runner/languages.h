// The language table of the "LANG" chunk: entry names, and per language a name, a region and one
// text per entry, all pointing into the game-data image. Selects the current language by
// (language, region) and hands out its name and region.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

struct LanguageRecord {
    const char* name;    // null when the chunk stores none
    const char* region;  // likewise
    const char** entries;
};

struct LanguageState {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    const char** entryNames = nullptr;
    LanguageRecord* languages = nullptr;
    int32_t current = -1;  // -1: none
};
const LanguageState& Language_GetState();

// The chunk reader: the tables of an earlier pass are freed first. A chunk without languages or
// without entries has no languages. Blocks or strings outside the chunk or the image stop the load
// with "LANG: <what> at offset 0x…".
bool Language_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Registers the reader of "LANG" with the chunk walk.
void Language_RegisterChunkReaders();
// Back to no languages, current -1.
void Language_Free();

// An exact (name, region) match becomes current; else the first name match, replaced by a later
// one whose region is empty; else language 0. Nothing for a null text or without languages. A
// name or region the chunk does not store compares as "".
void Language_Select(const char* language, const char* region);
// Copies of the current language's name and region (the caller frees them), both null when there
// is no current language. Nothing when either pointer is null.
void Language_GetCurrent(char** name, char** region);
