// The tile data built-ins (pure bit operations on a tilemap cell) and the immediate draw_tile and
// draw_tilemap, which put their geometry into the current batch at once.
#include <cstdint>

#include "core/console.h"
#include "core/little_endian.h"
#include "draw/background.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/vertex_batch.h"
#include "room/layer_builtins.h"
#include "room/layer_builtins_detail.h"
#include "room/tile_cell.h"
#include "room/tilemap_draw.h"
#include "run/instance.h"

using namespace layer_builtins;

namespace {

// Clears the low 19 bits, which hold the tile index, and keeps bits 19 to 31.
constexpr uint32_t kKeepAllButIndex = 0xFFF80000u;

// Signed, so a value with bit 31 set comes back negative.
void SetData(RValue& result, uint32_t data) {
    SetReal(result, static_cast<int32_t>(data));
}

// Reads the first argument of the array it is given; F_DrawTile passes args + 1 to read its second
// one.
uint32_t Data(const RValue* args) {
    return static_cast<uint32_t>(Arg_GetInt32(args, 0));
}

// The flag (argument 1) is read before the data.
void SetFlag(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    // Set first, so a wrong argument count leaves -1 as the result.
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    // Anything above one half turns the bit on: 1 sets it, 0.5 clears it.
    const bool on = Arg_GetFloat(args, 1) > 0.5f;
    const uint32_t data = Data(args);
    SetData(result, on ? data | bit : data & ~bit);
}

void GetBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    SetReal(result, -1);
    if (CountIs(argc, 1, name)) SetReal(result, (Data(args) & bit) ? 1 : 0);
}

// The caller's depth: an instance's own, else the current drawing depth.
float CallerDepth(const CInstance* self) {
    // The conversion to the base class keeps a null pointer null, so a call made without an
    // instance falls through to the drawing depth.
    const HbObjectBase* object = self;
    return object ? static_cast<float>(object->GetDepth()) : g_GraphicsDepth;
}

// The image cell tile `tile` shows at frame k, or 0 for none: the frame table entry is checked
// against the table's length and the cell against the image's cells.
int32_t TileCell(const CBackground* tileset, uint32_t tile, int32_t k) {
    if (tile == 0 || !tileset->m_tileIds) return 0;
    // The table holds the frames of one tile side by side: with 4 frames per tile, tile 3 at frame
    // 2 is entry 4 * 3 + 2 = 14. The sum is made in 64 bits, so a large index cannot overflow
    // before the range check.
    const int64_t frames = tileset->m_framesPerTile;
    const int64_t at = frames * int64_t{tile} + k;
    if (at < 0 || at >= frames * int64_t{tileset->m_tileCount}) return 0;
    const int64_t n = static_cast<int32_t>(LE_ReadU32(tileset->m_tileIds + at * 4));
    // A cell in the image is the tile plus a border on both sides. An image 256 high with tiles of
    // 32 and a border of 2 has 256 / 36 = 7 whole rows; with 8 columns, n must lie in 1 to 55. A
    // cell height of zero or less gives no rows, which refuses every n.
    const int64_t cell_height = int64_t{tileset->m_tileHeight} + 2 * int64_t{tileset->m_outputBorderY};
    const int64_t rows = cell_height > 0 ? tileset->GetHeight() / cell_height : 0;
    if (n <= 0 || n >= rows * tileset->m_tileColumns) return 0;
    return static_cast<int32_t>(n);
}

void DrawTile(const CBackground* tileset, uint32_t data, int32_t frame, float x, float y, float depth) {
    // The sizes divide below.
    if (tileset->m_framesPerTile <= 0 || tileset->m_tileColumns <= 0 || tileset->m_tileWidth <= 0 ||
        tileset->m_tileHeight <= 0)
        return;
    const TilesetTextureParams p = Tileset_GetTextureParams(tileset);
    if (!p.texture) return;
    // Frames past the end wrap round: frame 6 of a 4-frame tileset shows k = 2.
    const int32_t k = frame % tileset->m_framesPerTile;
    // Without direct texture access the cell goes through the background's own draw call. On this
    // path the global mask is applied once, and the masked value supplies both the index and the
    // orientation bits.
    if (!p.direct) {
        const uint32_t v = data & g_TilemapGlobalMask;
        const int32_t n = TileCell(tileset, v & TileData::kIndexMask, k);
        if (n > 0) tile_cell::DrawGeneral(tileset, p, n, v, x, y);
        return;
    }
    const int32_t n = TileCell(tileset, data & TileData::kIndexMask, k);
    if (n <= 0) return;
    // Six vertices make the two triangles that WriteDirect fills completely. When no room can be
    // reserved, nothing is drawn.
    auto* out = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, p.texture, 24, 6));
    if (!out) return;
    tile_cell::WriteDirect(out, p, tileset->m_tileColumns, n, data, x, y,
                           x + static_cast<float>(tileset->m_tileWidth),
                           y + static_cast<float>(tileset->m_tileHeight), depth);
}

}  // namespace

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // Only the index becomes 0; the orientation bits and the other high bits survive.
    if (CountIs(argc, 1, "tile_set_empty")) SetData(result, Data(args) & kKeepAllButIndex);
}

void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "tile_set_index")) return;
    // The old index has to be cleared before the new one is combined in: 5 and 2 together would
    // otherwise give 7.
    const uint32_t data = Data(args);
    // The index is not limited to its 19 bits.
    SetData(result, (data & kKeepAllButIndex) | static_cast<uint32_t>(Arg_GetInt32(args, 1)));
}

void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(result, argc, args, "tile_set_flip", TileData::kFlip);
}

void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(result, argc, args, "tile_set_mirror", TileData::kMirror);
}

void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetFlag(result, argc, args, "tile_set_rotate", TileData::kRotate);
}

void F_TileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // The orientation bits do not count, so a cell that is mirrored but has index 0 is still
    // empty.
    if (CountIs(argc, 1, "tilemap_tile_get_empty"))
        SetReal(result, (Data(args) & TileData::kIndexMask) ? 0 : 1);
}

void F_TileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (CountIs(argc, 1, "tilemap_tile_get_index")) SetData(result, Data(args) & TileData::kIndexMask);
}

void F_TileGetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_flip", TileData::kFlip);
}

void F_TileGetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_mirror", TileData::kMirror);
}

void F_TileGetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_rotate", TileData::kRotate);
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 5, "draw_tile")) return;
    const CBackground* tileset = Background_Data(Arg_GetInt32(args, 0));
    if (!tileset) {
        DebugConsole().Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    // The index is widened to 64 bits for the test below, so it compares correctly with the signed
    // count; a tileset with a count of 10 accepts 0 to 9.
    const uint32_t data = Data(args + 1);
    // The global mask plays no part in this test.
    if (int64_t{data & TileData::kIndexMask} >= tileset->m_tileCount) {
        DebugConsole().Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = Arg_GetInt32(args, 2);
    const float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    // The result stays -1 after a successful draw too, here and in draw_tilemap.
    DrawTile(tileset, data, frame, x, y, CallerDepth(self));
}

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 3, "draw_tilemap")) return;
    // The lookup is made in the target room and asks for the tilemap type, which is what makes the
    // cast to the tilemap class valid.
    const auto* tilemap = static_cast<const CLayerTilemapElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Tilemap));
    if (!tilemap) {
        DebugConsole().Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    // A map created with no cells has no grid either, so drawing it also ends in this error.
    if (!tilemap->m_pTiles) {
        Runtime_Error("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    Tilemap_Draw(Graphics_CurrentCullBounds(), nullptr, tilemap, x, y, CallerDepth(self));
}
