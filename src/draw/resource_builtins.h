// The tileset texture built-ins, whose handlers live with the other resource built-ins and whose
// rows are the layer family's.
#pragma once

#include "core/object_base.h"

void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
