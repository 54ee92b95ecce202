// Interim: the tileset built-ins (tileset_get_texture, tileset_get_uvs, tileset_get_name) hold
// their places in the layer family with these handlers, which return -1, until the resource and
// library built-ins that own them land and replace them.
#pragma once

#include "core/object_base.h"

void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
