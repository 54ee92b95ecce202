// Texture-group debugging: the "texture_debug_messages" level and the lines printed when a texture
// is unpacked or flushed. Interim: `TextureGroup_FindByTexture` knows no group until the texture
// table with its groups lands.
#pragma once

struct GLTexture;

// 0 off; 1 prints textures that belong to a group; 2 and up also the ones without.
extern int g_TextureDebugMessages;

// The name of the group holding the texture id, or null.
const char* TextureGroup_FindByTexture(int textureId);
void TextureGroup_LogUnpack(const GLTexture* texture);
void TextureGroup_LogFlush(const GLTexture* texture);
