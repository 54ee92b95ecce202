#include "gfx/texture_group.h"

#include "core/console.h"
#include "gfx/gl_texture.h"

int g_TextureDebugMessages = 0;

namespace {

void Log(const GLTexture* texture, const char* what) {
    const char* group = TextureGroup_FindByTexture(texture->textureId);
    if (!group && g_TextureDebugMessages < 2) return;
    if (group)
        DebugConsole().Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                              group, texture->textureId, texture->width, texture->height);
    else
        DebugConsole().Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                              texture->textureId, texture->width, texture->height);
}

}  // namespace

const char* TextureGroup_FindByTexture(int /*textureId*/) {
    return nullptr;
}

void TextureGroup_LogUnpack(const GLTexture* texture) {
    Log(texture, "unpacked");
}

void TextureGroup_LogFlush(const GLTexture* texture) {
    Log(texture, "flushed");
}
