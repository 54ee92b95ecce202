// Asset tags: the "TAGS" chunk read into a pool of interned tag names and a map from asset key to
// tag list, with the queries and edits behind the tag built-ins. Tag names exist once in the pool
// and lists hold the pooled pointers, so tags compare by identity. Names read from the chunk point
// into the game-data image; names added at run time are owned copies.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

struct TagList {
    int32_t count;
    int32_t capacity;
    const char** tags;  // pooled names
};

// (kind << 24) | (index & 0xFFFFFF). The queries and edits take a key only for a kind in -1..12
// and an index that is not negative: anything else is no asset.
inline int32_t Tags_AssetKey(int index, int kind) {
    return static_cast<int32_t>((static_cast<uint32_t>(kind) << 24) |
                                (static_cast<uint32_t>(index) & 0xFFFFFFu));
}

// The chunk reader. A version other than 1 is logged and leaves both maps empty; counts, records
// and names outside the chunk or the image stop the load with "TAGS: <what> at offset 0x…".
bool Tags_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Registers the reader of "TAGS" with the chunk walk.
void Tags_RegisterChunkReaders();

// Replaces each name by its pooled pointer, packing the list; a name not in the pool is dropped,
// or with `add` set (and the name not empty) a copy is pooled and takes its place.
int Tags_Resolve(const char** names, int count, bool add);

// Indexes of the assets having at least one of the tags (kind -1: every kind), in the asset map's
// slot order. A new array (memory manager) that the caller frees; null with count 0 for none.
int32_t* Tags_GetAssetIds(const char* const* tags, int count, int kind, int* result_count);
// The names (Asset_GetByIndex) of the assets having at least one of the tags, as Tags_GetAssetIds
// lists them.
void** Tags_GetAssetNames(const char* const* tags, int count, int* result_count);
// The asset's tag list, or null.
const TagList* Tags_GetAssetTags(int index, int kind);

bool Tags_AssetHasTags(int index, int kind, const char* const* tags, int count, bool all);
// True when at least one tag was added (removed); false for a negative index.
bool Tags_AddAssetTags(int index, int kind, const char* const* tags, int count);
bool Tags_RemoveAssetTags(int index, int kind, const char* const* tags, int count);
// Empties the asset's list; false when it has none.
bool Tags_ClearAssetTags(int index, int kind);
// Points the tag built-ins' hooks (builtins/hooks.h) at the manager.
void Tags_InstallBuiltinHooks();
// Frees both maps, the tag lists and the run-time names.
void Tags_Free();
