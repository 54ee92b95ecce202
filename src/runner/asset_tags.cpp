/*
 * Loads, queries and edits the tag lists of assets. Names passed in by a caller are first turned
 * into pooled pointers, and lists are then searched by comparing those pointers, so the text is
 * looked up once per query and not once per list. Both maps are made by a load or by the first
 * edit that adds tags; a query before that finds nothing. A load that fails ends in Tags_Free, so
 * no half-filled maps remain. Teardown also ends the life of every list pointer handed out
 * earlier.
 */
#include "runner/asset_tags.h"

#include <cstring>
#include <vector>

#include "builtins/asset_lookup.h"
#include "builtins/hooks.h"
#include "core/console.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "runner/game_data.h"

namespace {

constexpr uint32_t kTagsVersion = 1;
constexpr uint32_t kMapCapacity = 128;
constexpr int kFirstResultCapacity = 256;

using NamePool = CHash<const char*, HashKeyString>;
using AssetTagMap = CHash<TagList*, HashKeyInt>;

NamePool* g_NamePool = nullptr;
AssetTagMap* g_AssetTags = nullptr;
// Names pooled at run time, owned by the pool.
std::vector<char*> g_OwnedNames;

void CreateMaps() {
    if (!g_NamePool) g_NamePool = new NamePool(kMapCapacity);
    if (!g_AssetTags) g_AssetTags = new AssetTagMap(kMapCapacity);
}

// Neither count nor, for capacity 0, tags is assigned here, so the callers rely on the block
// arriving zeroed.
TagList* NewTagList(int32_t capacity) {
    auto* list = static_cast<TagList*>(MemoryManager::Alloc(sizeof(TagList), __FILE__, __LINE__, true));
    list->capacity = capacity;
    if (capacity > 0)
        list->tags = static_cast<const char**>(MemoryManager::Alloc(
            sizeof(const char*) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    return list;
}

// Frees the array but not the strings in it: those belong to the pool or to the game-data image.
void FreeTagList(TagList* list) {
    if (!list) return;
    MemoryManager::Free(list->tags);
    MemoryManager::Free(list);
}

// Searches by text and returns the one pointer that stands for that text, or null when the name is
// unknown or no pool exists yet.
const char* Pooled(const char* name) {
    if (!g_NamePool || !name) return nullptr;
    NamePool::Slot* slot = g_NamePool->Find(name);
    return slot ? slot->value : nullptr;
}

// A key names an asset only for a known kind and an id that is not negative.
bool IsAssetKey(int index, int kind) {
    return index >= 0 && kind >= -1 && kind <= 12;
}

TagList* ListOf(int index, int kind) {
    if (!g_AssetTags || !IsAssetKey(index, kind)) return nullptr;
    AssetTagMap::Slot* slot = g_AssetTags->Find(Tags_AssetKey(index, kind));
    return slot ? slot->value : nullptr;
}

// Compares pointers, not characters, so `tag` must have come out of the pool; an equal string from
// elsewhere is not found.
bool ListHas(const TagList* list, const char* tag) {
    for (int32_t i = 0; i < list->count; ++i)
        if (list->tags[i] == tag) return true;
    return false;
}

// The resolved copy of a query's names, so the caller's list stays as it was.
std::vector<const char*> Resolved(const char* const* tags, int count, bool add) {
    std::vector<const char*> names;
    if (tags && count > 0) names.assign(tags, tags + count);
    names.resize(static_cast<size_t>(Tags_Resolve(names.data(), static_cast<int>(names.size()), add)));
    return names;
}

template <typename T>
void Append(T** array, int* count, int* capacity, T item) {
    // Callers start with a null array and capacity 0, so the first item makes room for 256, and
    // the 257th doubles that to 512.
    if (*count == *capacity) {
        *capacity = *capacity ? *capacity * 2 : kFirstResultCapacity;
        MemoryManager::SetLength(array, sizeof(T) * static_cast<size_t>(*capacity), __FILE__, __LINE__);
    }
    (*array)[(*count)++] = item;
}

// Calls visit(key) for every asset having at least one of the names, in slot order.
template <typename Visit>
void ForEachTaggedAsset(const std::vector<const char*>& names, Visit visit) {
    if (names.empty() || !g_AssetTags) return;
    for (uint32_t i = 0; i < g_AssetTags->Capacity(); ++i) {
        const AssetTagMap::Slot& slot = g_AssetTags->SlotAt(i);
        // A hash of 0 marks a free slot in the map.
        if (slot.hash == 0 || !slot.value) continue;
        for (const char* name : names) {
            if (ListHas(slot.value, name)) {
                visit(slot.key);
                // Stops at the first match, so an asset carrying two of the names is still visited
                // once.
                break;
            }
        }
    }
}

// The reader has to fail first, because its Error() text is what gets copied out. Everything
// loaded so far is then dropped.
bool Fail(ChunkReader& reader, std::string* error, const char* what) {
    reader.Fail(what);
    if (error) *error = reader.Error();
    Tags_Free();
    return false;
}

bool ReadRecord(const GameDataImage& image, uint32_t offset, std::string* error) {
    // Records are reached by file offset, so this reader is bounded by the end of the image and
    // not by the end of the chunk.
    GameDataChunk at{"TAGS", offset, static_cast<uint32_t>(image.Size() - offset)};
    ChunkReader record(image, at);
    const int32_t key = record.I32();
    const uint32_t k = record.U32();
    // Each tag takes a 4-byte word, so a count the remaining bytes can't hold is refused before it
    // sizes an allocation.
    if (record.Ok() && !CountFits(k, 4, record.Remaining()))
        return Fail(record, error, "asset record tag count too large");
    TagList* list = NewTagList(static_cast<int32_t>(k));
    for (uint32_t j = 0; record.Ok() && j < k; ++j) {
        const char* name = record.String("asset record tag name");
        if (!record.Ok()) break;
        if (!name) {
            // The list isn't in the map yet, so the Tags_Free inside Fail would not reach it.
            FreeTagList(list);
            return Fail(record, error, "asset record tag name missing");
        }
        // Pooled by text, so a record's tags are the same pointers as every other use of them.
        const char* pooled = Pooled(name);
        if (!pooled) {
            // A tag missing from the chunk's own name list is pooled on first sight. The pointer
            // goes into the image, so it isn't added to g_OwnedNames.
            g_NamePool->Insert(name, name);
            pooled = name;
        }
        list->tags[list->count++] = pooled;
    }
    if (!record.Ok()) {
        FreeTagList(list);
        if (error) *error = record.Error();
        Tags_Free();
        return false;
    }
    // Looks for an earlier list under the same key before the insert, while the map can still give
    // it. The key is split for the lookup: 0x0300000A is index 10 of kind 3.
    if (TagList* old = ListOf(key & 0xFFFFFF, static_cast<int>(static_cast<uint32_t>(key) >> 24)))
        FreeTagList(old);
    g_AssetTags->Insert(key, list);
    return true;
}

}  // namespace

// Reads the version, then a counted list of names, then a counted list of record offsets. A read
// that fails inside the chunk is not handled on the spot: the checks and loops are skipped once
// Ok() is false, and the error is reported at the end.
bool Tags_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Tags_Free();
    CreateMaps();
    ChunkReader reader(image, chunk);
    const uint32_t version = reader.U32();
    if (reader.Ok() && version != kTagsVersion) {
        Console_Printf("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int>(version),
                       static_cast<int>(kTagsVersion));
        return true;
    }
    const uint32_t n = reader.U32();
    if (reader.Ok() && !CountFits(n, 4, reader.Remaining()))
        return Fail(reader, error, "tag count too large");
    for (uint32_t i = 0; reader.Ok() && i < n; ++i) {
        const char* name = reader.String("tag name");
        if (reader.Ok() && !name) return Fail(reader, error, "tag name missing");
        if (name) g_NamePool->Insert(name, name);
    }
    const uint32_t m = reader.U32();
    if (reader.Ok() && !CountFits(m, 4, reader.Remaining()))
        return Fail(reader, error, "asset record count too large");
    for (uint32_t i = 0; reader.Ok() && i < m; ++i) {
        const uint32_t offset = reader.U32();
        if (!reader.Ok()) break;
        // Key and tag count must be inside the file before the record is read.
        if (offset == 0 || static_cast<uint64_t>(offset) + 8 > image.Size()) {
            // Steps back over the word just read, so the error names the position of the bad
            // offset itself.
            reader.Seek(reader.Position() - 4);
            return Fail(reader, error, "asset record offset outside the file");
        }
        // ReadRecord has already set the error and freed the maps.
        if (!ReadRecord(image, offset, error)) return false;
    }
    if (!reader.Ok()) {
        if (error) *error = reader.Error();
        Tags_Free();
        return false;
    }
    return true;
}

void Tags_RegisterChunkReaders() {
    Runner_RegisterChunkReader("TAGS", Tags_LoadChunk, Tags_Free);
}

int Tags_Resolve(const char** names, int count, bool add) {
    if (!names) return 0;
    // `kept` never runs ahead of `i`, so packing in place can't overwrite a name not yet read.
    // With "a" and "b" pooled, {"a", "x", "b"} becomes {"a", "b"} and 2 is returned.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        const char* pooled = Pooled(name);
        if (!pooled && add && name && name[0]) {
            CreateMaps();
            // The caller's string may not outlive the call, so the pool gets its own copy.
            // g_OwnedNames remembers it, which is how Tags_Free tells copies from names inside the
            // image.
            char* copy = String_Duplicate(name);
            g_OwnedNames.push_back(copy);
            g_NamePool->Insert(copy, copy);
            pooled = copy;
        }
        if (pooled) names[kept++] = pooled;
    }
    return kept;
}

int32_t* Tags_GetAssetIds(const char* const* tags, int count, int kind, int* result_count) {
    int found = 0;
    int capacity = 0;
    int32_t* ids = nullptr;
    ForEachTaggedAsset(Resolved(tags, count, false), [&](int32_t key) {
        // The cast to unsigned keeps sign bits out of the kind: 0x05000007 gives kind 5 and index
        // 7.
        const int key_kind = static_cast<int>(static_cast<uint32_t>(key) >> 24);
        if (kind == -1 || kind == key_kind) Append(&ids, &found, &capacity, key & 0xFFFFFF);
    });
    if (result_count) *result_count = found;
    return ids;
}

void** Tags_GetAssetNames(const char* const* tags, int count, int* result_count) {
    int found = 0;
    int capacity = 0;
    void** assets = nullptr;
    ForEachTaggedAsset(Resolved(tags, count, false), [&](int32_t key) {
        const char* name =
            Asset_GetByIndex(key & 0xFFFFFF, static_cast<int>(static_cast<uint32_t>(key) >> 24));
        // An asset without a name is left out, so this result can be shorter than that of
        // Tags_GetAssetIds for the same tags.
        if (name) Append(&assets, &found, &capacity, static_cast<void*>(const_cast<char*>(name)));
    });
    if (result_count) *result_count = found;
    return assets;
}

// The list stays owned by the map, and a later Tags_AddAssetTags may move its array.
const TagList* Tags_GetAssetTags(int index, int kind) {
    return ListOf(index, kind);
}

bool Tags_AssetHasTags(int index, int kind, const char* const* tags, int count, bool all) {
    const TagList* list = ListOf(index, kind);
    if (!list) return false;
    std::vector<const char*> names = Resolved(tags, count, false);
    if (names.empty()) return all;
    for (const char* name : names) {
        const bool has = ListHas(list, name);
        if (all && !has) return false;
        if (!all && has) return true;
    }
    // Getting here means no name was missing when `all` is set, and no name was found when it
    // isn't, so `all` is the answer in both cases.
    return all;
}

bool Tags_AddAssetTags(int index, int kind, const char* const* tags, int count) {
    if (!IsAssetKey(index, kind)) return false;
    CreateMaps();
    TagList* list = ListOf(index, kind);
    if (!list) {
        list = NewTagList(0);
        g_AssetTags->Insert(Tags_AssetKey(index, kind), list);
    }
    std::vector<const char*> names = Resolved(tags, count, true);
    // An upper bound that also counts names the list already has: 3 tags plus 2 names, one of them
    // present, gives capacity 5 and count 4.
    const int32_t needed = list->count + static_cast<int32_t>(names.size());
    if (needed > list->capacity) {
        MemoryManager::SetLength(&list->tags, sizeof(const char*) * static_cast<size_t>(needed), __FILE__,
                                 __LINE__);
        list->capacity = needed;
    }
    bool added = false;
    for (const char* name : names) {
        // Looks at the list as it grows, so a name given twice in one call is added once.
        if (ListHas(list, name)) continue;
        list->tags[list->count++] = name;
        added = true;
    }
    return added;
}

bool Tags_RemoveAssetTags(int index, int kind, const char* const* tags, int count) {
    TagList* list = ListOf(index, kind);
    if (!list) return false;
    bool removed = false;
    for (const char* name : Resolved(tags, count, false)) {
        for (int32_t i = 0; i < list->count; ++i) {
            if (list->tags[i] != name) continue;
            // The last tag fills the gap, so the order isn't kept: removing a from {a, b, c}
            // leaves {c, b}.
            list->tags[i] = list->tags[--list->count];
            removed = true;
            break;
        }
    }
    return removed;
}

bool Tags_ClearAssetTags(int index, int kind) {
    TagList* list = ListOf(index, kind);
    if (!list) return false;
    // The list keeps its array and its place in the map, ready for later additions, and the names
    // stay pooled.
    list->count = 0;
    return true;
}

void Tags_Free() {
    if (g_AssetTags) {
        for (uint32_t i = 0; i < g_AssetTags->Capacity(); ++i) {
            const AssetTagMap::Slot& slot = g_AssetTags->SlotAt(i);
            if (slot.hash != 0) FreeTagList(slot.value);
        }
        delete g_AssetTags;
        g_AssetTags = nullptr;
    }
    // The pool's keys point at the run-time copies, so the pool goes before the copies are freed.
    // Deleting null does nothing, so this also works when nothing was loaded.
    delete g_NamePool;
    g_NamePool = nullptr;
    for (char* name : g_OwnedNames) MemoryManager::Free(name);
    g_OwnedNames.clear();
}

void Tags_InstallBuiltinHooks() {
    Builtins_TagsGetAssetIds = Tags_GetAssetIds;
    Builtins_TagsGetAssetNames = Tags_GetAssetNames;
    // The hook wants a plain array and a count, so the list is taken apart here; an asset without
    // a list gives null and 0.
    Builtins_TagsGetAssetTags = [](int index, int kind, int* count) -> const char* const* {
        const TagList* list = Tags_GetAssetTags(index, kind);
        if (count) *count = list ? list->count : 0;
        return list ? list->tags : nullptr;
    };
    Builtins_TagsAssetHasTags = Tags_AssetHasTags;
    Builtins_TagsAddAssetTags = Tags_AddAssetTags;
    Builtins_TagsRemoveAssetTags = Tags_RemoveAssetTags;
    Builtins_TagsClearAssetTags = Tags_ClearAssetTags;
}
