// The texture rows of the resource family: residency of texture pages and texture groups,
// prefetching and flushing them, the groups' members, and the texture debug level.
#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "gfx/gl_texture.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"

using resource_results::SetReal;

namespace {

// The GPU record of a texture id the table holds; null for any other value.
GLTexture* RecordOf(const RValue* args, int index) {
    // The id is read as 64 bits and range-checked before it is narrowed, so 4294967296 gives null
    // instead of wrapping round to texture 0. The table entry is tested first, so
    // Texture_GetGLTexture is asked only about ids that the table holds.
    const int64_t id = Arg_GetInt64(args, index);
    if (id < 0 || id > INT32_MAX) return nullptr;
    return Texture_GetEntry(static_cast<int>(id)) ? Texture_GetGLTexture(static_cast<int>(id)) : nullptr;
}

// A null record counts as not unpacked, so the result of RecordOf can be passed in without a test.
bool IsUnpacked(const GLTexture* texture) {
    return texture && (texture->flags & kTextureUnpacked) != 0;
}

// A string argument names a group, which is ready only when each of its pages is unpacked. Any
// other kind is taken as a single texture id.
void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The 0 is stored first because the early returns below, for an unknown group or a page that
    // is not ready, leave it standing as the answer.
    SetReal(result, 0);
    if (args[0].Kind() != kValueString) {
        SetReal(result, IsUnpacked(RecordOf(args, 0)) ? 1 : 0);
        return;
    }
    const char* name = Arg_GetString(args, 0);
    const TextureGroup* group = TextureGroup_FindByName(name);
    if (!group) {
        DebugConsole().Output("texture_is_ready(): Texture group %s not found\n", name);
        return;
    }
    // A page without a table entry or a GPU record also makes the answer 0. A group with no pages
    // passes the loop and is reported ready.
    for (int32_t id : group->textures)
        if (!IsUnpacked(Texture_GetEntry(id) ? Texture_GetGLTexture(id) : nullptr)) return;
    SetReal(result, 1);
}

// Hands every page of the named group (or the one texture id) to `operation`; always -1.
template <void (*Operation)(GLTexture*)>
void ForTextures(const char* builtin, RValue& result, RValue* args) {
    SetReal(result, -1);
    if (args[0].Kind() != kValueString) {
        // An id without a record is passed over silently, while an unknown group name is reported
        // on the console. Operation therefore never receives null.
        if (GLTexture* texture = RecordOf(args, 0)) Operation(texture);
        return;
    }
    const char* name = Arg_GetString(args, 0);
    const TextureGroup* group = TextureGroup_FindByName(name);
    if (!group) {
        DebugConsole().Output("%s(): Texture group %s not found\n", builtin, name);
        return;
    }
    // Ids whose entry or record is missing are skipped, and the rest of the group is still
    // processed.
    for (int32_t id : group->textures)
        if (GLTexture* texture = Texture_GetEntry(id) ? Texture_GetGLTexture(id) : nullptr)
            Operation(texture);
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ForTextures<PrefetchTexture>("texture_prefetch", result, args);
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ForTextures<FlushTexture>("texture_flush", result, args);
}

// One of a group's id lists as an array of numbers; empty for no such group.
template <typename Fill>
void GroupList(const char* builtin, RValue& result, int argc, RValue* args, Fill fill) {
    // This -1 survives only when the argument count is wrong. From there on the result is an
    // array.
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("%s() - needs the name of the texture group", builtin);
        return;
    }
    // The array is placed in the result before the group is looked up, so an unknown name or an
    // argument that is not a string returns an empty array, not -1.
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
    const TextureGroup* group =
        args[0].Kind() == kValueString ? TextureGroup_FindByName(Arg_GetString(args, 0)) : nullptr;
    if (!group) return;
    // The ids are collected first so that the array is sized once. Its elements are new, so plain
    // assignment overwrites nothing that needs freeing.
    std::vector<int32_t> ids;
    fill(*group, &ids);
    if (!result.arr->Resize(static_cast<int32_t>(ids.size()))) return;
    for (size_t i = 0; i < ids.size(); ++i)
        *result.arr->ElementAt(static_cast<int32_t>(i)) = RValue_Real(ids[i]);
}

void FromIdList(const GameDataIdList& list, std::vector<int32_t>* ids) {
    for (int32_t i = 0; i < list.count; ++i) ids->push_back(list.At(i));
}

// The page ids are already a vector and are copied whole. The other three lists go through
// FromIdList.
void F_TextureGroupGetTextures(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList("texturegroup_get_textures", result, argc, args,
              [](const TextureGroup& g, std::vector<int32_t>* ids) { *ids = g.textures; });
}

void F_TextureGroupGetSprites(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList("texturegroup_get_sprites", result, argc, args,
              [](const TextureGroup& g, std::vector<int32_t>* ids) { FromIdList(g.sprites, ids); });
}

void F_TextureGroupGetFonts(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList("texturegroup_get_fonts", result, argc, args,
              [](const TextureGroup& g, std::vector<int32_t>* ids) { FromIdList(g.fonts, ids); });
}

void F_TextureGroupGetTilesets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GroupList("texturegroup_get_tilesets", result, argc, args,
              [](const TextureGroup& g, std::vector<int32_t>* ids) { FromIdList(g.tilesets, ids); });
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_TextureDebugMessages = Arg_GetInt32(args, 0);
    SetReal(result, -1);
}

}  // namespace

// The last argument is the argument count of each name. Apart from the group lists, which test
// argc themselves, the handlers read args[0] unchecked, so their count must not drop below 1.
void Resource_RegisterTextureFunctions() {
    Builtin_Register("texture_is_ready", F_TextureIsReady, 1);
    Builtin_Register("texture_prefetch", F_TexturePrefetch, 1);
    Builtin_Register("texture_flush", F_TextureFlush, 1);
    Builtin_Register("texturegroup_get_textures", F_TextureGroupGetTextures, 1);
    Builtin_Register("texturegroup_get_sprites", F_TextureGroupGetSprites, 1);
    Builtin_Register("texturegroup_get_fonts", F_TextureGroupGetFonts, 1);
    Builtin_Register("texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1);
    Builtin_Register("texture_debug_messages", F_TextureDebugMessages, 1);
}
