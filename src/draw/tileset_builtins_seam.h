// Interim: tileset_get_name holds its place in the layer family with this handler, which returns
// -1, until the library built-ins that own it land and replace it.
#pragma once

#include "core/object_base.h"

void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
