/*
 * Draws what a room layer holds: tilemaps, backgrounds, blocks of old tiles and single tiles.
 * Tilemap_Draw rejects unusable maps, then turns the tileset into texture parameters and a frame
 * table. From there it either writes the cells in view straight into the vertex batch or hands the
 * whole grid to tile_cell::DrawGeneral, cell by cell. Old tile blocks and single tiles both end in
 * DrawTile, which culls against the view and draws part of a sprite. A background whose sprite
 * cannot be found becomes a plain colour fill of the target.
 */
#include "room/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "core/little_endian.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix.h"
#include "gfx/shader.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/tile_cell.h"

// DrawDirect reserves and returns its vertices through this table, while FillTarget calls
// Graphics_ReserveVertices itself, so replaced entries see tilemap traffic only.
TilemapBatchCalls g_TilemapBatchCalls = {&Graphics_ReserveVertices, &Graphics_ReturnVertices};

namespace {

constexpr int kTexturedLayout = 24;
constexpr int kColourLayout = 16;

// The tileset's frame table, checked once per draw so the cell loop only tests the tile index.
struct FrameTable {
    const uint8_t* words = nullptr;
    int32_t tileCount = 0;
    int32_t framesPerTile = 0;
    int32_t frame = 0;

    // The image cell of a tile index at this frame; 0 (nothing) outside the table.
    int32_t CellOf(uint32_t tile) const {
        // MakeFrameTable has already made sure that tileCount is positive, so the cast to unsigned
        // cannot turn a negative count into a huge limit.
        if (tile >= static_cast<uint32_t>(tileCount)) return 0;
        // The table holds one 32-bit word per frame, with the frames of a tile side by side. With
        // 4 frames per tile, tile 3 at frame 2 is word 3 * 4 + 2 = 14, at byte 56. The product is
        // taken in 64 bits so that large counts do not overflow.
        const int64_t at = int64_t{tile} * framesPerTile + frame;
        return static_cast<int32_t>(LE_ReadU32(words + at * 4));
    }
};

// False when no cell can be looked up: no table, or a frame outside the tile's frames.
bool MakeFrameTable(const CBackground* tileset, float animation_time, FrameTable* out) {
    out->words = tileset->m_tileIds;
    out->tileCount = tileset->m_tileCount;
    out->framesPerTile = tileset->m_framesPerTile;
    out->frame = TruncateToInt32(animation_time);
    // The frame does not wrap here: with 4 frames per tile, frame 4 is refused and the caller
    // draws none of the map. CellOf relies on these checks, so a table that failed them must not
    // be used.
    return out->words && out->tileCount > 0 && out->frame >= 0 && out->frame < out->framesPerTile;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// A window of the grid: columns [c0, c1) and rows [r0, r1).
struct CellWindow {
    int32_t c0, c1, r0, r1;
};

// The limits are tested before the cast because converting a double that does not fit into int32_t
// is undefined behaviour. A view far away from the map can produce such values.
int32_t Clamp64(double v, int32_t lo, int32_t hi) {
    if (!(v > lo)) return lo;  // NaN too
    if (v >= hi) return hi;
    return static_cast<int32_t>(v);
}

// The end gets one tile size added because it is exclusive. With 32-pixel tiles, an origin of 0
// and a view from 100 to 740, c0 is trunc(3.125) = 3 and c1 is trunc(772 / 32) = 24, so columns 3
// to 23 are drawn, reaching 768. A map wholly to one side of the view has both ends clamped to the
// same limit, which leaves an empty window.
CellWindow VisibleCells(const ViewBounds& view, float origin_x, float origin_y, int32_t tw, int32_t th,
                        int32_t width, int32_t height) {
    const double ox = std::trunc(static_cast<double>(origin_x));
    const double oy = std::trunc(static_cast<double>(origin_y));
    CellWindow w;
    w.c0 = Clamp64(std::trunc((view.left - ox) / tw), 0, width);
    w.c1 = Clamp64(std::trunc((view.right - ox + tw) / tw), 0, width);
    w.r0 = Clamp64(std::trunc((view.top - oy) / th), 0, height);
    w.r1 = Clamp64(std::trunc((view.bottom - oy + th) / th), 0, height);
    return w;
}

// Writes six vertices, two triangles, for each drawable cell in the window. Space is reserved in
// runs that are as long as could still be needed, and the unused tail of the last run goes back at
// the end.
void DrawDirect(const ViewBounds& view, const CBackground* tileset, const TilesetTextureParams& p,
                const CLayerTilemapElement* map, const FrameTable& frames, uint32_t mask, float origin_x,
                float origin_y, float depth) {
    const int32_t tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    const int32_t columns = tileset->m_tileColumns;
    const CellWindow w = VisibleCells(view, origin_x, origin_y, tw, th, map->m_mapWidth, map->m_mapHeight);
    if (w.r1 <= w.r0 || w.c1 <= w.c0) return;
    // Counts the window's cells from the current one onwards. The loop lowers it for skipped cells
    // too, so it remains an upper bound on the tiles still to come.
    int64_t remaining = int64_t{w.r1 - w.r0} * (w.c1 - w.c0);
    const int64_t most_tiles = Graphics_GetMaxBatchVertices() / 6;

    TexturedVertex* out = nullptr;
    int64_t left_tiles = 0;  // reserved and not yet written
    for (int32_t row = w.r0; row < w.r1; ++row) {
        const uint32_t* cells = map->m_pTiles + int64_t{row} * map->m_mapWidth;
        const float top = static_cast<float>(row) * static_cast<float>(th) + origin_y;
        const float bottom = top + static_cast<float>(th);
        for (int32_t column = w.c0; column < w.c1; ++column, --remaining) {
            // The mask is applied before the index is taken out, so it can change which tile is
            // drawn as well as the other bits that WriteDirect receives in v.
            const uint32_t v = cells[column] & mask;
            const uint32_t tile = v & TileData::kIndexMask;
            if (tile == 0) continue;
            const int32_t n = frames.CellOf(tile);
            if (n <= 0) continue;
            // Reserving waits for a cell that really draws, so a window of empty cells reserves
            // nothing. With 500 cells and room for 200 tiles, the first run is 200; if it is full
            // after 350 cells, the next is min(150, 200) = 150.
            if (left_tiles == 0) {
                const int64_t tiles = std::min(remaining, most_tiles);
                out = static_cast<TexturedVertex*>(g_TilemapBatchCalls.reserve(
                    kPrimTriangleList, p.texture, kTexturedLayout, static_cast<int>(tiles * 6)));
                // A new run is requested only once the previous one is full, so there is nothing
                // to give back on this exit.
                if (!out) return;
                left_tiles = tiles;
            }
            // Each position is computed from the column number rather than by adding up widths, so
            // rounding errors do not build up along a row.
            const float l = static_cast<float>(column) * static_cast<float>(tw) + origin_x;
            tile_cell::WriteDirect(out, p, columns, n, v, l, top, l + static_cast<float>(tw), bottom, depth);
            out += 6;
            --left_tiles;
        }
    }
    // Only the last run can be partly used. If 150 tiles were reserved and 40 written, 110 * 6 =
    // 660 vertices are returned; otherwise they would stay reserved without ever having been
    // filled.
    if (left_tiles > 0) g_TilemapBatchCalls.giveBack(static_cast<int>(left_tiles * 6));
}

// The path for tilesets whose cells cannot be addressed by texture coordinates alone. It takes
// neither view nor depth and walks the full grid, so its cost follows the size of the map, not of
// the window. Empty and out-of-table cells are skipped just as in DrawDirect.
void DrawGeneralCells(const CBackground* tileset, const TilesetTextureParams& p,
                      const CLayerTilemapElement* map, const FrameTable& frames, uint32_t mask,
                      float origin_x, float origin_y) {
    const float tw = static_cast<float>(tileset->m_tileWidth), th = static_cast<float>(tileset->m_tileHeight);
    for (int32_t row = 0; row < map->m_mapHeight; ++row) {
        for (int32_t column = 0; column < map->m_mapWidth; ++column) {
            const uint32_t v = map->m_pTiles[int64_t{row} * map->m_mapWidth + column] & mask;
            const uint32_t tile = v & TileData::kIndexMask;
            if (tile == 0) continue;
            const int32_t n = frames.CellOf(tile);
            if (n <= 0) continue;
            tile_cell::DrawGeneral(tileset, p, n, v, static_cast<float>(column) * tw + origin_x,
                                   static_cast<float>(row) * th + origin_y);
        }
    }
}

// A tile's drawn rectangle, normalised for negative scales, against the view; closed on all sides.
bool TileMeetsView(const ViewBounds& view, float x, float y, float w, float h) {
    // A negative scale gives a negative size: x = 100 with w = -32 covers 68 to 100, which is why
    // both ends are sorted before the comparison.
    const float x2 = x + w, y2 = y + h;
    const float l = std::min(x, x2), r = std::max(x, x2), t = std::min(y, y2), b = std::max(y, y2);
    return view.right >= l && view.bottom >= t && r >= view.left && b >= view.top;
}

// Shared by old tile records and tile elements. The layer is read without a test, so callers must
// pass one. left, top, width and height select the part of the sprite's image 0, and the scales
// apply to its drawn size only.
void DrawTile(const ViewBounds& view, const CLayer* layer, int32_t sprite_index, float x, float y,
              int32_t left, int32_t top, int32_t width, int32_t height, float xscale, float yscale,
              uint32_t colour, float alpha) {
    CSprite* sprite = Sprite_Data(sprite_index);
    if (!sprite) return;
    const float px = x + layer->m_xoffset, py = y + layer->m_yoffset;
    if (!TileMeetsView(view, px, py, static_cast<float>(width) * xscale, static_cast<float>(height) * yscale))
        return;
    sprite->DrawPart(0, colour, static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                     static_cast<float>(height), px, py, xscale, yscale, alpha);
}

// The whole target in one colour, through identity matrices.
void FillTarget(uint32_t colour, float alpha) {
    // Alpha becomes a whole number from 0 to 255, so 0.5 gives 127. NaN passes through clamp
    // unchanged and is replaced by 0 on the next line, before the cast to an integer that could
    // not represent it.
    const float a = std::clamp(std::trunc(alpha * 255.0f), 0.0f, 255.0f);
    // Alpha takes the top byte and whatever the colour had there is dropped: alpha 0.5 with
    // 0xFF8040 gives 0x7FFF8040.
    const uint32_t word = (static_cast<uint32_t>(std::isnan(a) ? 0.0f : a) << 24) | (colour & 0xFFFFFFu);
    Matrix4x4 world, view, projection;
    Graphics_GetMatrix(kMatrixWorld, &world);
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    Matrix4x4 identity = {};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    // With identity matrices the corners at -1 and 1 are the edges of clip space, so the quad
    // covers the viewport whatever camera is active.
    Graphics_SetMatrices(&identity, &identity, &identity);
    GPUState::Push();
    GPU_SetCulling(false);
    constexpr float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // A bound shader gets textured vertices and the white texture, so that it has coordinates and
    // a texel to sample. Without a shader, or without that texture, position and colour are
    // enough.
    const TextureEntry* blank = g_CurrentShader ? Graphics_WhiteTexture.entry : nullptr;
    if (blank && blank->texture) {
        auto* v = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleStrip, blank->texture, kTexturedLayout, 4));
        if (v)
            for (int i = 0; i < 4; ++i)
                v[i] = {(kCorners[i][0] + 1) / 2, (1 - kCorners[i][1]) / 2, word,
                        kCorners[i][0],           kCorners[i][1],           1.0f};
    } else {
        auto* v = static_cast<ColourVertex*>(
            Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, kColourLayout, 4));
        if (v)
            for (int i = 0; i < 4; ++i) v[i] = {kCorners[i][0], kCorners[i][1], 1.0f, word};
    }
    // The flush has to come before the matrices and GPU state are restored, so that the quad is
    // drawn under the identity matrices with culling off.
    Graphics_FlushBatch();
    Graphics_SetMatrices(&world, &view, &projection);
    GPUState::Pop();
}

}  // namespace

// Has three outcomes: a null texture when nothing can be drawn, full cell coordinates with direct
// set, or only a texture and scales for a trimmed page entry. Tilemap_Draw chooses its path from
// these.
TilesetTextureParams Tileset_GetTextureParams(const CBackground* tileset) {
    TilesetTextureParams p;
    if (!tileset) return p;
    const float tw = static_cast<float>(tileset->m_tileWidth), th = static_cast<float>(tileset->m_tileHeight);
    const float bx = static_cast<float>(tileset->m_outputBorderX);
    const float by = static_cast<float>(tileset->m_outputBorderY);
    const BackgroundTexture image = tileset->GetTexture();
    if (!image.entry) {
        TextureEntry* texture = Texture_GetEntry(image.id);
        const float w = static_cast<float>(tileset->GetWidth()), h = static_cast<float>(tileset->GetHeight());
        if (!Texture_Exists(image.id) || !texture || !texture->texture || w <= 0 || h <= 0) return p;
        p.texture = texture->texture;
        p.tileWidth = tw / w;
        p.tileHeight = th / h;
        p.firstLeftU = bx / w;
        p.firstTopV = by / h;
        // Each image cell has a border on both sides. In a 256-pixel image with 32-pixel tiles and
        // a border of 2, the first cell starts at 2 / 256 and the next one lies (4 + 32) / 256
        // further on.
        p.columnStep = 2 * bx / w + p.tileWidth;
        p.rowStep = 2 * by / h + p.tileHeight;
        p.direct = true;
        return p;
    }
    const TPageEntry& e = *image.entry;
    TextureEntry* page = Texture_Exists(e.tp) ? Texture_GetEntry(e.tp) : nullptr;
    // A zero size would make every scale below a division by zero.
    if (!page || !page->texture || e.cropWidth == 0 || e.cropHeight == 0 || e.ow == 0 || e.oh == 0 ||
        e.w == 0 || e.h == 0)
        return p;
    p.texture = page->texture;
    const bool untrimmed = e.xoffset == 0 && e.yoffset == 0 && e.cropWidth == e.ow && e.cropHeight == e.oh;
    // Trimming breaks the even spacing that the direct path depends on, so direct stays false and
    // the cell fields keep their zeros.
    if (!untrimmed) {
        p.scaleX = static_cast<float>(e.w) / static_cast<float>(e.ow);
        p.scaleY = static_cast<float>(e.h) / static_cast<float>(e.oh);
        return p;
    }
    // The page may hold the image at another size. If a crop 256 wide occupies 128 on the page, r
    // is 0.5 and a 32-pixel tile spans 16 page texels.
    const float r = static_cast<float>(e.w) / static_cast<float>(e.cropWidth);
    const float s = static_cast<float>(e.h) / static_cast<float>(e.cropHeight);
    const float tu = page->texelWidth, tv = page->texelHeight;
    p.tileWidth = tw * tu * r;
    p.tileHeight = th * tv * s;
    // The entry's x is already a page position and is not scaled, while the border is in image
    // pixels and is: x = 64, a border of 2 and r = 0.5 start at texel 65.
    p.firstLeftU = static_cast<float>(e.x) * tu + bx * tu * r;
    p.firstTopV = static_cast<float>(e.y) * tv + by * tv * s;
    p.columnStep = 2 * bx * tu * r + p.tileWidth;
    p.rowStep = 2 * by * tv * s + p.tileHeight;
    p.scaleX = r;
    p.scaleY = s;
    p.direct = true;
    return p;
}

void Tilemap_Draw(const ViewBounds& view, const CLayer* layer, const CLayerTilemapElement* tilemap, float x,
                  float y, float depth) {
    if (!tilemap || !tilemap->m_pTiles || tilemap->m_mapWidth <= 0 || tilemap->m_mapHeight <= 0) return;
    const CBackground* tileset = Background_Data(tilemap->m_backgroundIndex);
    if (!tileset) return;
    // Sizes from the data divide below.
    if (tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0 || tileset->m_tileColumns <= 0) return;
    const TilesetTextureParams params = Tileset_GetTextureParams(tileset);
    if (!params.texture) return;
    float origin_x = x, origin_y = y;
    if (layer) {
        origin_x = layer->m_xoffset + tilemap->m_x;
        origin_y = layer->m_yoffset + tilemap->m_y;
        depth = g_GraphicsDepth;
    }
    if (!Finite(origin_x) || !Finite(origin_y)) return;
    // A bit must be set in both masks to survive. When none does, every cell would read as tile 0,
    // so the draw ends early below.
    const uint32_t mask = tilemap->m_tiledataMask & g_TilemapGlobalMask;
    FrameTable frames;
    if (mask == 0 || !MakeFrameTable(tileset, tilemap->m_animationTime, &frames)) return;
    if (params.direct)
        DrawDirect(view, tileset, params, tilemap, frames, mask, origin_x, origin_y, depth);
    else
        DrawGeneralCells(tileset, params, tilemap, frames, mask, origin_x, origin_y);
}

void Layer_DrawBackgroundElement(const ViewBounds& view, const CLayer* layer,
                                 const CLayerBackgroundElement* element) {
    const CLayerBackgroundData* d = element ? element->m_pBackground : nullptr;
    if (!d || !d->visible) return;
    CSprite* sprite = Sprite_Data(d->spriteIndex);
    if (!sprite) {
        // The fill covers the whole target and uses only the colour and alpha; the layer offset,
        // tiling and scales play no part.
        FillTarget(d->blend, d->alpha);
        return;
    }
    // Stretching replaces the data's scales for this draw only: a 320-wide sprite in a 1280-wide
    // room gets an xscale of 4.
    float xscale = d->xscale, yscale = d->yscale;
    if (d->stretch && Run_Room) {
        // A sprite without size keeps the data's scales rather than dividing by zero.
        if (sprite->m_width > 0)
            xscale = static_cast<float>(Run_Room->m_width) / static_cast<float>(sprite->m_width);
        if (sprite->m_height > 0)
            yscale = static_cast<float>(Run_Room->m_height) / static_cast<float>(sprite->m_height);
    }
    const int32_t xo = sprite->m_xOrigin, yo = sprite->m_yOrigin;
    // The tiling must start at the layer offset itself, so the origin is cleared for this one
    // call. The sprite is the shared one from Sprite_Data, so both values have to be put back
    // before returning, or its later draws would be shifted.
    sprite->m_xOrigin = sprite->m_yOrigin = 0;
    sprite->DrawTiled(TruncateToInt32(d->imageIndex), d->htiled, d->vtiled, d->blend, layer->m_xoffset,
                      layer->m_yoffset, xscale, yscale, view.left, view.top, view.right - view.left,
                      view.bottom - view.top, d->alpha);
    sprite->m_xOrigin = xo;
    sprite->m_yOrigin = yo;
}

void Layer_DrawOldTilemapElement(const ViewBounds& view, const CLayer* layer,
                                 const CLayerOldTilemapElement* element) {
    if (!element) return;
    for (const OldTileBlock* block = element->m_blocksFirst; block; block = block->m_flink) {
        // Capping the count at kSlots keeps the loop inside the tiles array, and a negative count
        // draws nothing.
        const int32_t used = std::min(block->used, OldTileBlock::kSlots);
        for (int32_t i = 0; i < used; ++i) {
            const RoomTileRecord& t = block->tiles[i];
            if (!t.visible) continue;
            // The record's backgroundIndex ends up in Sprite_Data, so it is used as a sprite
            // index.
            DrawTile(view, layer, t.backgroundIndex, t.x, t.y, t.left, t.top, t.width, t.height, t.xScale,
                     t.yScale, static_cast<uint32_t>(t.blend), t.alpha);
        }
    }
}

void Layer_DrawTileElement(const ViewBounds& view, const CLayer* layer, const CLayerTileElement* element) {
    if (!element || !element->m_visible) return;
    // m_xo and m_yo are passed as the left and top of the source rectangle; they do not move the
    // tile on screen.
    DrawTile(view, layer, element->m_index, element->m_x, element->m_y, element->m_xo, element->m_yo,
             element->m_w, element->m_h, element->m_xscale, element->m_yscale, element->m_blend,
             element->m_alpha);
}
