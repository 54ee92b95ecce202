/*
 * Turns the TGIN chunk into g_Groups and answers lookups by name, texture id or index.
 * TextureGroup_Load parses into a local vector and installs it only when every record passes;
 * TextureGroup_ResolvePages then swaps page indexes for texture ids. That second step runs from
 * TextureGroup_ReadChunk when page textures already exist, or from Texture_LoadChunk once they are
 * made, so the two chunks may arrive in either order. Group names and the sprite, font and tileset
 * lists point into the game-data image, which must therefore outlive the groups.
 */
#include "gfx/texture_group.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/game_data_reader.h"
#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "gfx/embedded_image.h"
#include "gfx/gl_texture.h"
#include "gfx/texture_table.h"

int g_TextureDebugMessages = 0;

namespace {

// Lookups hand out pointers into this vector, so a TextureGroup pointer must not be kept across
// TextureGroup_Load or TextureGroup_FreeAll.
std::vector<TextureGroup> g_Groups;

std::string ErrorAt(uint64_t offset, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "TGIN: %s at offset 0x%llx", what,
                  static_cast<unsigned long long>(offset));
    return text;
}

// A word at a file offset; false when it does not lie inside the image.
bool WordAt(const GameDataImage& image, uint64_t offset, uint32_t* out) {
    // The offset is 64-bit, so a 32-bit file value near the top cannot wrap: 0xFFFFFFFE + 4
    // becomes 0x100000002 and fails the test.
    if (offset + 4 > image.Size()) return false;
    *out = LE_ReadU32(image.Data() + offset);
    return true;
}

// A count followed by that many ids, all inside the image.
bool ReadList(const GameDataImage& image, uint32_t offset, GameDataIdList* list, std::string* error) {
    uint32_t count = 0;
    // A count with its top bit set is negative as int32 and is refused. The size sum is done in 64
    // bits: offset 100 with count 3 needs the image to reach byte 116.
    if (!WordAt(image, offset, &count) || static_cast<int32_t>(count) < 0 ||
        offset + 4 + uint64_t{count} * 4 > image.Size()) {
        *error = ErrorAt(offset, "id list outside the file");
        return false;
    }
    list->count = static_cast<int32_t>(count);
    // No copy is made. The ids stay as raw little-endian bytes, which is why At() decodes them one
    // at a time instead of casting the pointer.
    list->ids = image.Data() + offset + 4;
    return true;
}

bool ReadGroup(const GameDataImage& image, uint32_t record, TextureGroup* group, std::string* error) {
    // A record is six words, each a file offset: the name, then the lists of pages, sprites,
    // skeleton sprites, fonts and tilesets.
    uint32_t fields[6];
    for (int i = 0; i < 6; ++i) {
        if (!WordAt(image, uint64_t{record} + 4 * i, &fields[i])) {
            *error = ErrorAt(record, "group record outside the file");
            return false;
        }
    }
    group->name = image.String(fields[0]);
    // TextureGroup_FindByName passes the name straight to strcmp, so a group without one must not
    // get through.
    if (!group->name) {
        *error = ErrorAt(record, "group name outside the file");
        return false;
    }
    GameDataIdList pages;
    if (!ReadList(image, fields[1], &pages, error) || !ReadList(image, fields[2], &group->sprites, error) ||
        !ReadList(image, fields[3], &group->skeletonSprites, error) ||
        !ReadList(image, fields[4], &group->fonts, error) ||
        !ReadList(image, fields[5], &group->tilesets, error))
        return false;
    // The page list alone is copied out of the image, because TextureGroup_ResolvePages overwrites
    // its entries.
    group->textures.resize(pages.count);
    for (int32_t i = 0; i < pages.count; ++i) group->textures[i] = pages.At(i);
    group->pageCount = pages.count;
    // Skeleton atlas pages would follow here; no sprite has a skeleton yet.
    return true;
}

void Log(const GLTexture* texture, const char* what) {
    // A record outside the texture table has no id to report.
    if (!texture || texture->textureId == -1) return;
    const TextureGroup* group = TextureGroup_FindByTexture(texture->textureId);
    if (!group && g_TextureDebugMessages < 2) return;
    if (group)
        DebugConsole().Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                              group->name, texture->textureId, texture->width, texture->height);
    else
        DebugConsole().Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                              texture->textureId, texture->width, texture->height);
}

}  // namespace

int32_t GameDataIdList::At(int32_t index) const {
    return index >= 0 && index < count ? static_cast<int32_t>(LE_ReadU32(ids + 4 * index)) : -1;
}

bool TextureGroup_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    // Cleared before anything is read, so each failing return leaves no groups from an earlier
    // load.
    g_Groups.clear();
    ChunkReader r(image, chunk);
    const uint32_t version = r.U32();
    const int32_t count = r.I32();
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    if (version > 1) {
        *error = ErrorAt(chunk.offset, "unsupported version");
        return false;
    }
    if (count <= 0) return true;
    // Each group takes a 4-byte record offset. Checking the count against the bytes left keeps a
    // corrupt value from sizing the vector below.
    if (!CountFits(static_cast<uint32_t>(count), 4, r.Remaining())) {
        *error = ErrorAt(chunk.offset + 4, "group count runs past the end of the chunk");
        return false;
    }
    std::vector<TextureGroup> groups(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t record = r.U32();
        if (!ReadGroup(image, record, &groups[i], error)) return false;
    }
    g_Groups = std::move(groups);
    return true;
}

void TextureGroup_ResolvePages(const int32_t* pageTextures, int32_t pageCount) {
    for (TextureGroup& group : g_Groups) {
        const int32_t leading =
            std::min<int32_t>(group.pageCount, static_cast<int32_t>(group.textures.size()));
        // Each entry is read and replaced once: indexes {0, 2, 1} with page textures {10, 11, 12}
        // become {10, 12, 11}. An index outside the page array keeps its value.
        for (int32_t i = 0; i < leading; ++i) {
            const int32_t page = group.textures[i];
            if (page >= 0 && page < pageCount) group.textures[i] = pageTextures[page];
        }
        // Resolved once: a later texture chunk must not map ids again.
        group.pageCount = 0;
    }
}

const TextureGroup* TextureGroup_FindByName(const char* name) {
    if (!name) return nullptr;
    for (const TextureGroup& group : g_Groups)
        if (std::strcmp(group.name, name) == 0) return &group;
    return nullptr;
}

// Until the pages are resolved the lists hold page indexes, so a texture id is only meaningful
// here afterwards.
const TextureGroup* TextureGroup_FindByTexture(int32_t textureId) {
    for (const TextureGroup& group : g_Groups)
        if (std::find(group.textures.begin(), group.textures.end(), textureId) != group.textures.end())
            return &group;
    return nullptr;
}

int32_t TextureGroup_Count() {
    return static_cast<int32_t>(g_Groups.size());
}

const TextureGroup* TextureGroup_Get(int32_t index) {
    return index >= 0 && index < TextureGroup_Count() ? &g_Groups[index] : nullptr;
}

void TextureGroup_FreeAll() {
    g_Groups.clear();
}

bool TextureGroup_ReadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    if (!TextureGroup_Load(image, chunk, error)) {
        ReleaseConsole().Output("%s\n", error->c_str());
    } else {
        // Pages read before the groups were not there to resolve them.
        const std::vector<int32_t>& pages = Runner_GameData().textures;
        // With no pages yet the call must be skipped: it would zero every pageCount without
        // translating anything, and the later call from Texture_LoadChunk would then find nothing
        // to map.
        if (!pages.empty()) TextureGroup_ResolvePages(pages.data(), static_cast<int32_t>(pages.size()));
    }
    // The message has already been printed, so the loader gets true together with an empty error
    // string.
    error->clear();
    return true;
}

bool EmbeddedImage_ReadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    if (!EmbeddedImage_Load(image, chunk, error)) ReleaseConsole().Output("%s\n", error->c_str());
    error->clear();
    return true;
}

void Texture_RegisterWithLoader() {
    Runner_RegisterChunkReader("TGIN", TextureGroup_ReadChunk, TextureGroup_FreeAll);
    Runner_RegisterChunkReader("EMBI", EmbeddedImage_ReadChunk, EmbeddedImage_FreeAll);
}

void TextureGroup_LogUnpack(const GLTexture* texture) {
    Log(texture, "unpacked");
}

void TextureGroup_LogFlush(const GLTexture* texture) {
    Log(texture, "flushed");
}
