#include "gfx/texture_table.h"

#include <algorithm>
#include <vector>

#include "gfx/gl_texture.h"

namespace {

TextureEntry* g_Slot = nullptr;

std::vector<TPageEntry*>& KnownEntries() {
    static std::vector<TPageEntry*> entries;
    return entries;
}

}  // namespace

void Texture_EmptyTable() {
    delete g_Slot;
    g_Slot = nullptr;
}

int Texture_CreateFromData(int width, int height, const void* data, size_t size) {
    if (g_Slot && g_Slot->inUse) return -1;
    if (!data || width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX ||
        size != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return -1;
    GLTexture* texture = CreateTextureFromRGBA(static_cast<const uint32_t*>(data), width, height, nullptr);
    if (!texture) return -1;
    if (!g_Slot) g_Slot = new TextureEntry;
    texture->textureId = 0;
    *g_Slot = {texture,
               static_cast<int16_t>(width),
               static_cast<int16_t>(height),
               1.0f / static_cast<float>(texture->width),
               1.0f / static_cast<float>(texture->height),
               1};
    return 0;
}

void Texture_Free(int id) {
    if (!Texture_Exists(id)) return;
    FreeTexture(g_Slot->texture);
    g_Slot->texture = nullptr;
    g_Slot->inUse = 0;
}

bool Texture_Exists(int id) {
    return id == 0 && g_Slot && g_Slot->inUse;
}

TextureEntry* Texture_GetEntry(int id) {
    return Texture_Exists(id) ? g_Slot : nullptr;
}

GLTexture* Texture_GetGLTexture(int id) {
    return Texture_Exists(id) ? g_Slot->texture : nullptr;
}

int Texture_AddGLTexture(GLTexture* texture, int width, int height) {
    if (!texture || (g_Slot && g_Slot->inUse)) return -1;
    if (!g_Slot) g_Slot = new TextureEntry;
    texture->textureId = 0;
    *g_Slot = {texture,
               static_cast<int16_t>(width),
               static_cast<int16_t>(height),
               1.0f / static_cast<float>(width > 0 ? width : 1),
               1.0f / static_cast<float>(height > 0 ? height : 1),
               1};
    return 0;
}

int64_t TPageEntry_Handle(const TPageEntry* entry) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(entry));
}

TPageEntry* TPageEntry_FromHandle(int64_t handle) {
    for (TPageEntry* entry : KnownEntries())
        if (TPageEntry_Handle(entry) == handle) return entry;
    return nullptr;
}

void TPageEntry_AddForTest(TPageEntry* entry) {
    if (std::find(KnownEntries().begin(), KnownEntries().end(), entry) == KnownEntries().end())
        KnownEntries().push_back(entry);
}

void TPageEntry_ClearForTest() {
    KnownEntries().clear();
}
