// One image cell of a tileset as the tilemap renderer and draw_tile put it on screen: six
// vertices straight into the batch (direct), or one background draw. Inline: the tilemap writes
// thousands of cells a frame through these.
#pragma once

#include <cstdint>
#include <utility>

#include "draw/background.h"
#include "gfx/vertex_batch.h"
#include "room/layer.h"
#include "room/tilemap_draw.h"

namespace tile_cell {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Cell n with the mirror, flip and rotate bits of v over the screen rectangle (l, t)-(r, b): two
// triangles, white, at `depth`.
[[gnu::always_inline]] inline void WriteDirect(TexturedVertex* out, const TilesetTextureParams& p,
                                               int32_t columns, int32_t n, uint32_t v, float l, float t,
                                               float r, float b, float depth) {
    const float lu = static_cast<float>(n % columns) * p.columnStep + p.firstLeftU;
    const float tv = static_cast<float>(n / columns) * p.rowStep + p.firstTopV;
    float u0 = lu, u1 = lu + p.tileWidth, v0 = tv, v1 = tv + p.tileHeight;
    if (v & TileData::kMirror) std::swap(u0, u1);
    if (v & TileData::kFlip) std::swap(v0, v1);
    // Corner texture coordinates: top-left, top-right, bottom-left, bottom-right.
    float cu[4] = {u0, u1, u0, u1}, cv[4] = {v0, v0, v1, v1};
    if (v & TileData::kRotate) {
        cu[0] = u0, cv[0] = v1;
        cu[1] = u0, cv[1] = v0;
        cu[2] = u1, cv[2] = v1;
        cu[3] = u1, cv[3] = v0;
    }
    // The shared corners are written from registers: copying them back out of the batch would read
    // stores that have not yet left the store buffer.
    const TexturedVertex top_right = {cu[1], cv[1], kWhite, r, t, depth};
    const TexturedVertex bottom_left = {cu[2], cv[2], kWhite, l, b, depth};
    out[0] = {cu[0], cv[0], kWhite, l, t, depth};
    out[1] = top_right;
    out[2] = bottom_left;
    out[3] = bottom_left;
    out[4] = top_right;
    out[5] = {cu[3], cv[3], kWhite, r, b, depth};
}

// Cell n with the bits of v whose W x H screen square starts at (x, y), through the background.
inline void DrawGeneral(const CBackground* tileset, const TilesetTextureParams& p, int32_t n, uint32_t v,
                        float x, float y) {
    const float tw = static_cast<float>(tileset->m_tileWidth), th = static_cast<float>(tileset->m_tileHeight);
    const float bx = static_cast<float>(tileset->m_outputBorderX);
    const float by = static_cast<float>(tileset->m_outputBorderY);
    const int32_t columns = tileset->m_tileColumns;
    const float r = p.scaleX, s = p.scaleY;
    const float c = static_cast<float>(n % columns), q = static_cast<float>(n / columns);
    const float src_left = (2 * bx * r + r * tw) * c + bx * r;
    const float src_top = (2 * by * s + s * th) * q + by * s;
    const float m = (v & TileData::kMirror) ? 1.0f : 0.0f;
    const float fl = (v & TileData::kFlip) ? 1.0f : 0.0f;
    const bool rotated = (v & TileData::kRotate) != 0;
    if (rotated) {
        x += th * (1 - fl);
        y += tw * m;
    } else {
        x += tw * m;
        y += th * fl;
    }
    tileset->DrawGeneral(src_left, src_top, r * tw, s * th, x, y, (1 - 2 * m) / r, (1 - 2 * fl) / s,
                         rotated ? -90.0f : 0.0f, kWhite, kWhite, kWhite, kWhite, 1.0f);
}

}  // namespace tile_cell
