// The tilemap built-ins: creating, finding and destroying tilemaps, their settings, their cells by
// column and row or by room pixel, the masks, and the resizing of a tilemap's grid.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/background.h"
#include "room/layer_builtins.h"
#include "room/layer_builtins_detail.h"
#include "room/room.h"

using namespace layer_builtins;

// Replaces the grid with one of the new size and carries over the part both sizes share, anchored
// at the top left. Going from 4 by 3 to 6 by 2 keeps the four old columns of the first two rows. A
// refused size or a failed allocation returns before any member changes.
void CLayerTilemapElement::SetSize(int32_t width, int32_t height) {
    // Tested before the raise to 1, so asking a 0 by 0 map for 0 by 0 leaves it without a grid.
    if (width == m_mapWidth && height == m_mapHeight) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The product is made in 64 bits: 70000 by 70000 is 4.9 billion, which does not fit in 32.
    const int64_t cells = int64_t(width) * height;
    if (cells > kTilemapMaxCells) return;
    auto* grid = static_cast<uint32_t*>(
        MemoryManager::Alloc(size_t(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
    if (!grid) return;
    if (m_pTiles) {
        // The lower bound of 0 keeps a negative stored size from turning into a huge copy length.
        const int64_t rows = std::min<int64_t>(std::max(m_mapHeight, 0), height);
        const int64_t columns = std::min<int64_t>(std::max(m_mapWidth, 0), width);
        // Copied row by row because the row length changes: row 1 starts at cell 4 in a map 4
        // wide, but at cell 6 in one 6 wide.
        for (int64_t r = 0; r < rows; ++r)
            std::memcpy(grid + r * width, m_pTiles + r * m_mapWidth, size_t(columns) * sizeof(uint32_t));
        // A grid that lies inside the loaded game data is not a block of its own, so it must not
        // be handed to Free.
        if (!Wad_ContainsPointer(m_pTiles)) MemoryManager::Free(m_pTiles);
    }
    m_pTiles = grid;
    m_mapWidth = width;
    m_mapHeight = height;
}

namespace {

// Asking for the tilemap type is what allows the static_cast; an element of another type must not
// reach it. The lookup uses the target room, which need not be the running one.
[[gnu::always_inline]] inline CLayerTilemapElement* TilemapArgument(const RValue* args, int index) {
    return static_cast<CLayerTilemapElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, index, eLayerElementType_Tilemap));
}

// The tilemap of a handler whose missing tilemap is silent, with the initial result set.
CLayerTilemapElement* Tilemap(RValue& result, int argc, RValue* args, int expected, const char* name) {
    // Set before the checks, so each early return leaves -1 for the script.
    SetReal(result, -1);
    if (!CountIs(argc, expected, name)) return nullptr;
    return TilemapArgument(args, 0);
}

// The same, printing "<name>() - couldn't find specified tilemap" when it is missing (or, with
// `on_layer`, on no layer).
[[gnu::cold]] void ReportMissingTilemap(const char* name) {
    DebugConsole().Output("%s() - couldn't find specified tilemap\n", name);
}

[[gnu::always_inline]] inline CLayerTilemapElement* ReportedTilemap(int argc, RValue* args, int expected,
                                                                    const char* name, bool on_layer) {
    // Unlike Tilemap, this leaves the result alone, so callers set their default themselves. Those
    // that need pixel positions ask for on_layer, because PixelToCell reads the layer's offsets.
    if (!CountIs(argc, expected, name)) return nullptr;
    CLayerTilemapElement* tilemap = TilemapArgument(args, 0);
    if (__builtin_expect(!tilemap || (on_layer && !tilemap->m_layer), 0)) {
        ReportMissingTilemap(name);
        return nullptr;
    }
    return tilemap;
}

// Width or height below 0, or more cells than a grid may hold (after SetSize's raise to 1 when
// `raised`).
bool SizeAllowed(int32_t width, int32_t height, bool raised) {
    // Zero is allowed. With `raised`, 0 by 5 is counted as 1 by 5, the size SetSize would really
    // allocate.
    if (width < 0 || height < 0) return false;
    if (raised) {
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    return int64_t(width) * height <= kTilemapMaxCells;
}

uint32_t* Cell(const CLayerTilemapElement* tilemap, int32_t column, int32_t row) {
    // Cells are stored row after row: in a map 10 wide, column 3 of row 2 is cell 23. There is no
    // bounds check here, so callers go through InGrid or ClampToGrid first, and the grid must
    // exist.
    return tilemap->m_pTiles + int64_t(row) * tilemap->m_mapWidth + column;
}

bool InGrid(const CLayerTilemapElement* tilemap, int32_t column, int32_t row) {
    return column >= 0 && row >= 0 && column < tilemap->m_mapWidth && row < tilemap->m_mapHeight;
}

bool TileIndexFits(uint32_t value, const CLayerTilemapElement* tilemap, const CBackground* tileset) {
    // The index is judged as it looks after both masks, while callers store the value whole. A
    // value whose index is too large can therefore pass when a mask cuts its upper bits.
    const uint32_t index = value & g_TilemapGlobalMask & tilemap->m_tiledataMask & TileData::kIndexMask;
    return int64_t(index) < tileset->m_tileCount;
}

// The cell under a room pixel, in single precision. False when the pixel lies outside the map, and
// for a position that is NaN or too far out to name a cell.
bool PixelToCell(const CLayerTilemapElement* tilemap, const CBackground* tileset, float x, float y,
                 int32_t* column, int32_t* row) {
    // The map's position is relative to its layer, so the layer's offset is added. The layer must
    // not be null; ReportedTilemap checks that for the callers.
    const float left = tilemap->m_x + tilemap->m_layer->m_xoffset;
    const float top = tilemap->m_y + tilemap->m_layer->m_yoffset;
    const float local_x = x - left;
    const float local_y = y - top;
    // Every ordered comparison with NaN is false, so NaN would pass the range test below and has
    // to be caught here.
    if (std::isnan(local_x) || std::isnan(local_y)) return false;
    const float height = static_cast<float>(int64_t(tileset->m_tileHeight) * tilemap->m_mapHeight);
    const float width = static_cast<float>(int64_t(tileset->m_tileWidth) * tilemap->m_mapWidth);
    // The range is half open: 4 columns of 16 pixels accept 0 up to, but not including, 64. A tile
    // size of 0 makes the extent 0, so every position is refused before the division below.
    if (local_x < 0 || local_y >= height || local_x >= width || local_y < 0) return false;
    // With tiles 16 wide, a local x of 40 gives 2.5 and so column 2.
    const float cx = std::floor(local_x * (1.0f / static_cast<float>(tileset->m_tileWidth)));
    const float cy = std::floor(local_y * (1.0f / static_cast<float>(tileset->m_tileHeight)));
    // This is 2 to the power 31, which a float holds exactly. Converting a float outside the int32
    // range is undefined, hence the test before the casts.
    constexpr float kLimit = 2147483648.0f;
    if (!(cx >= -kLimit && cx < kLimit && cy >= -kLimit && cy < kLimit)) return false;
    *column = static_cast<int32_t>(cx);
    *row = static_cast<int32_t>(cy);
    return true;
}

// Multiplying by a rounded reciprocal can land a pixel at the far edge one cell too far; this
// pulls it back to the last one. The inner max keeps the upper bound at 0 or above, since
// std::clamp needs its bounds in order.
void ClampToGrid(const CLayerTilemapElement* tilemap, int32_t* column, int32_t* row) {
    *column = std::clamp(*column, 0, std::max(tilemap->m_mapWidth - 1, 0));
    *row = std::clamp(*row, 0, std::max(tilemap->m_mapHeight - 1, 0));
}

// What the three pixel readers share: the tilemap and its tileset, or null after the report.
CLayerTilemapElement* PixelTilemap(RValue& result, int argc, RValue* args, const char* name,
                                   const CBackground** tileset) {
    // On a non-null return the tilemap has a layer and a grid and `tileset` is set, which is all
    // that PixelToCell and Cell need. On null the result is -1 and `tileset` must not be used.
    SetReal(result, -1);
    CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 3, name, true);
    if (!tilemap) return nullptr;
    if (!tilemap->m_pTiles) {
        Runtime_Error("%s() - tilemap element corrupted", name);
        return nullptr;
    }
    *tileset = Background_Data(tilemap->m_backgroundIndex);
    if (!*tileset) {
        Runtime_Error("%s() - could not find tileset for this map", name);
        return nullptr;
    }
    return tilemap;
}

// tilemap_set_width and tilemap_set_height.
void Resize(RValue& result, int argc, RValue* args, const char* name, bool width) {
    CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 2, name);
    if (!tilemap) return;
    const int32_t size = Arg_GetInt32(args, 1);
    // The other dimension is passed on as it is. Setting the width of a 0 by 0 map to 8 gives 8 by
    // 1, because SetSize raises the height.
    const int32_t new_width = width ? size : tilemap->m_mapWidth;
    const int32_t new_height = width ? tilemap->m_mapHeight : size;
    // Checked before the call because SetSize turns down a size that is too large without any
    // message.
    if (!SizeAllowed(new_width, new_height, true)) {
        Runtime_Error("%s() - invalid tilemap size", name);
        return;
    }
    tilemap->SetSize(new_width, new_height);
}

}  // namespace

void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole().Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // A layer without a name cannot be matched this way; the result stays -1 with no message.
    if (!layer->m_pName) return;
    // Tilemaps read from the game data are named like their layer.
    const CLayerElementBase* element = CLayerManager::GetElementFromName(layer, layer->m_pName);
    // Another kind of element may bear the layer's name, so the type is checked before the id is
    // returned.
    if (element && element->m_type == eLayerElementType_Tilemap) SetReal(result, element->m_id);
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The default is 0 here rather than -1, since the answer is a yes or no.
    SetReal(result, 0);
    if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
    const CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole().Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    for (const CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) {
        // The first element with this id settles the answer: if it is not a tilemap, the result
        // stays 0.
        if (e->m_id != id) continue;
        if (e->m_type == eLayerElementType_Tilemap) SetReal(result, 1);
        return;
    }
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        Runtime_Error("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t tileset = Arg_GetInt32(args, 3);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    const int32_t width = Arg_GetInt32(args, 4);
    const int32_t height = Arg_GetInt32(args, 5);
    // No raise to 1 here, so a width or height of 0 is accepted, while a negative one is an error.
    // The check comes before the element is created, so a refusal leaves nothing to undo.
    if (!SizeAllowed(width, height, false)) {
        Runtime_Error("layer_tilemap_create() - invalid tilemap size");
        return;
    }
    CLayerTilemapElement* tilemap = CLayerManager::NewTilemapElement();
    // The tileset index is stored without a lookup; the functions that need the tileset look it up
    // when they run.
    tilemap->m_backgroundIndex = tileset;
    tilemap->m_x = x;
    tilemap->m_y = y;
    tilemap->m_mapWidth = width;
    tilemap->m_mapHeight = height;
    const int64_t cells = int64_t(width) * height;
    // A 0 by 0 map keeps no grid.
    if (cells > 0)
        tilemap->m_pTiles = static_cast<uint32_t*>(
            MemoryManager::Alloc(size_t(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
    // The element is filled in before it joins the layer. The last argument tells whether the
    // target room is the running one, and the script receives what AddElement returns.
    SetReal(result, CLayerManager::AddElement(room, layer, tilemap, room == Run_Room));
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    // The result stays -1 even when an element was removed.
    if (room) CLayerManager::RemoveElement(room, Arg_GetInt32(args, 0), true, false);
}

void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The cells are left as they are, even where their index lies beyond the new tileset's count.
    if (CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 2, "tilemap_tileset"))
        tilemap->m_backgroundIndex = Arg_GetInt32(args, 1);
}

void F_TilemapX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 2, "tilemap_x"))
        tilemap->m_x = Arg_GetFloat(args, 1);
}

void F_TilemapY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 2, "tilemap_y"))
        tilemap->m_y = Arg_GetFloat(args, 1);
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The answer is a boolean, false until the cell has been written.
    SetBool(result, false);
    if (argc != 4) {
        Runtime_Error("tilemap_set() - wrong number of arguments\n");
        return;
    }
    CLayerTilemapElement* tilemap = TilemapArgument(args, 0);
    if (!tilemap) {
        ReportMissingTilemap("tilemap_set");
        return;
    }
    // A map without a grid gets just a console message here, whereas tilemap_set_at_pixel raises
    // an error for it.
    if (!tilemap->m_pTiles) {
        DebugConsole().Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t column = Arg_GetInt32(args, 2);
    const int32_t row = Arg_GetInt32(args, 3);
    // A cell outside the map returns false with no message.
    if (!InGrid(tilemap, column, row)) return;
    const CBackground* tileset = Background_Data(tilemap->m_backgroundIndex);
    const auto value = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    // Without a tileset there is no count to compare with, so the value is stored unchecked.
    if (tileset && !TileIndexFits(value, tilemap, tileset)) {
        DebugConsole().Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    *Cell(tilemap, column, row) = value;
    // Only the number changes; the boolean kind set at the start stays.
    result.real = 1.0;
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 4, "tilemap_set_at_pixel", true);
    if (!tilemap) return;
    if (!tilemap->m_pTiles) {
        Runtime_Error("tilemap_set_at_pixel() - tilemap element corrupted\n");
        return;
    }
    // Unlike in tilemap_set, the tileset is required, since its tile size turns the pixel into a
    // cell.
    const CBackground* tileset = Background_Data(tilemap->m_backgroundIndex);
    if (!tileset) {
        Runtime_Error("tilemap_set_at_pixel() - could not find tileset for this map\n");
        return;
    }
    int32_t column = 0, row = 0;
    if (!PixelToCell(tilemap, tileset, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), &column, &row)) return;
    // Must come before the write, as PixelToCell can round to one past the last cell.
    ClampToGrid(tilemap, &column, &row);
    const auto value = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    if (!TileIndexFits(value, tilemap, tileset)) {
        DebugConsole().Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    *Cell(tilemap, column, row) = value;
    SetBool(result, true);
}

void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_tileset"))
        SetReal(result, tilemap->m_backgroundIndex);
}

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_tile_width");
    if (!tilemap) return;
    // The tile size belongs to the tileset, not to the map, so a map whose tileset is missing has
    // none to report and raises an error.
    const CBackground* tileset = Background_Data(tilemap->m_backgroundIndex);
    if (!tileset) {
        Runtime_Error("tilemap_get_tile_width() - could not find tileset for this map");
        return;
    }
    SetReal(result, tileset->m_tileWidth);
}

void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_tile_height");
    if (!tilemap) return;
    const CBackground* tileset = Background_Data(tilemap->m_backgroundIndex);
    if (!tileset) {
        Runtime_Error("tilemap_get_tile_height() - could not find tileset for this map");
        return;
    }
    SetReal(result, tileset->m_tileHeight);
}

// Counted in cells; multiply by the tile width for pixels.
void F_TilemapGetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_width"))
        SetReal(result, tilemap->m_mapWidth);
}

void F_TilemapGetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_height"))
        SetReal(result, tilemap->m_mapHeight);
}

void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Resize(result, argc, args, "tilemap_set_width", true);
}

void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Resize(result, argc, args, "tilemap_set_height", false);
}

// The map's own position, without the layer offset that PixelToCell adds.
void F_TilemapGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_x"))
        SetReal(result, tilemap->m_x);
}

void F_TilemapGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 1, "tilemap_get_y"))
        SetReal(result, tilemap->m_y);
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 3, "tilemap_get", false);
    if (!tilemap) return;
    if (!tilemap->m_pTiles) {
        Runtime_Error("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t column = Arg_GetInt32(args, 1);
    const int32_t row = Arg_GetInt32(args, 2);
    // Outside the grid the result stays -1. The cell is passed on unsigned and whole, with neither
    // mask applied.
    if (InGrid(tilemap, column, row)) SetReal(result, *Cell(tilemap, column, row));
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CBackground* tileset = nullptr;
    const CLayerTilemapElement* tilemap = PixelTilemap(result, argc, args, "tilemap_get_at_pixel", &tileset);
    int32_t column = 0, row = 0;
    // The order matters: when the tilemap is null, `tileset` may be null as well, and PixelToCell
    // would follow both.
    if (!tilemap ||
        !PixelToCell(tilemap, tileset, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), &column, &row))
        return;
    ClampToGrid(tilemap, &column, &row);
    SetReal(result, *Cell(tilemap, column, row));
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CBackground* tileset = nullptr;
    const CLayerTilemapElement* tilemap =
        PixelTilemap(result, argc, args, "tilemap_get_cell_x_at_pixel", &tileset);
    // No cell is read here, so the column goes back as PixelToCell gives it, without the clamp.
    int32_t column = 0, row = 0;
    if (tilemap && PixelToCell(tilemap, tileset, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), &column, &row))
        SetReal(result, column);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CBackground* tileset = nullptr;
    const CLayerTilemapElement* tilemap =
        PixelTilemap(result, argc, args, "tilemap_get_cell_y_at_pixel", &tileset);
    int32_t column = 0, row = 0;
    if (tilemap && PixelToCell(tilemap, tileset, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), &column, &row))
        SetReal(result, row);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CLayerTilemapElement* tilemap = Tilemap(result, argc, args, 2, "tilemap_clear");
    // A missing tilemap, or one on no layer, is passed over in silence.
    if (!tilemap || !tilemap->m_layer) return;
    if (!tilemap->m_pTiles) {
        Runtime_Error("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const auto value = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    // The same value goes into every cell, orientation bits included, and is not compared with the
    // tileset's count as tilemap_set does.
    std::fill_n(tilemap->m_pTiles, int64_t(tilemap->m_mapWidth) * tilemap->m_mapHeight, value);
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // Shared by all tilemaps. The stored cells do not change, so setting the old mask again brings
    // back what it hid.
    if (CountIs(argc, 1, "tilemap_set_global_mask")) g_TilemapGlobalMask = Arg_GetUint32(args, 0);
}

// Takes no arguments and does not check their count.
void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_TilemapGlobalMask);
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // TileIndexFits combines this map's mask with the global one, so a bit must be set in both to
    // count: 0xFFFF and 0x00FF leave 0x00FF.
    if (CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 2, "tilemap_set_mask", false))
        tilemap->m_tiledataMask = Arg_GetUint32(args, 1);
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (const CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 1, "tilemap_get_mask", false))
        SetReal(result, tilemap->m_tiledataMask);
}

// Returns the stored animation time as it is, without reducing it to the tileset's number of
// frames.
void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (const CLayerTilemapElement* tilemap = ReportedTilemap(argc, args, 1, "tilemap_get_frame", false))
        SetReal(result, tilemap->m_animationTime);
}
