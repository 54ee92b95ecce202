// The element renderers of layer drawing: tilemaps (only the cells the view can show, written
// straight into the vertex batch), layer backgrounds (tiled, stretched or a plain colour fill),
// legacy tile sets and single tiles. Main thread only, between the frame's begin and end.
#pragma once

#include <cstdint>

#include "gfx/graphics_view.h"

class CBackground;
class CLayer;
class CLayerBackgroundElement;
class CLayerOldTilemapElement;
class CLayerTileElement;
class CLayerTilemapElement;
struct GLTexture;

// Where a tileset's tile cells lie on its texture. Direct: every cell is addressed by texture
// coordinates alone (a run-time texture or an untrimmed page entry).
struct TilesetTextureParams {
    GLTexture* texture = nullptr;  // null: the tileset has nothing to draw from
    float firstLeftU = 0, firstTopV = 0;
    float tileWidth = 0, tileHeight = 0;  // in texture coordinates
    float columnStep = 0, rowStep = 0;    // from one image cell to the next, borders included
    float scaleX = 1, scaleY = 1;
    bool direct = false;
};

TilesetTextureParams Tileset_GetTextureParams(const CBackground* tileset);

// Draws the cells of a tilemap. With a layer the grid starts at the layer offset plus the
// element's position and the vertices take the current drawing depth; without one (draw_tilemap)
// at (x, y) with `depth`. `view` is the culling rectangle. Cells whose tile or frame lies outside
// the tileset's frame table, and tilesets with a zero tile size, column count or crop size, draw
// nothing.
void Tilemap_Draw(const ViewBounds& view, const CLayer* layer, const CLayerTilemapElement* tilemap, float x,
                  float y, float depth);

void Layer_DrawBackgroundElement(const ViewBounds& view, const CLayer* layer,
                                 const CLayerBackgroundElement* element);
void Layer_DrawOldTilemapElement(const ViewBounds& view, const CLayer* layer,
                                 const CLayerOldTilemapElement* element);
void Layer_DrawTileElement(const ViewBounds& view, const CLayer* layer, const CLayerTileElement* element);

// The batch calls the tilemap makes, so tests can watch the reservations; the vertex batch's own
// by default.
struct TilemapBatchCalls {
    void* (*reserve)(int primitive, GLTexture* texture, int layout, int count);
    void (*giveBack)(int count);
};
extern TilemapBatchCalls g_TilemapBatchCalls;
