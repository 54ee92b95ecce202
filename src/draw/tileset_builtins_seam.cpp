/*
 * Releases what the result held and stores a real -1, whatever the arguments.
 */
#include "draw/tileset_builtins_seam.h"

namespace {

void NoTileset(RValue& result) {
    RValue_Free(&result);
    result = RValue_Real(-1);
}

}  // namespace

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NoTileset(result);
}
