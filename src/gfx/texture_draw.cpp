/*
 * Turns textures and texture-page entries into textured, coloured vertices in the shared batch.
 * The drawers that take a texture id show a whole texture or a rectangle of it; those that take a
 * page entry show a region of a larger page and allow for the border trimmed off the image. Most
 * of them fill a Quad with corners, texture coordinates and colours, and Emit then writes it as
 * two triangles. The sprite path and the texture tiler write their vertices straight into the
 * batch instead. Angles are in radians, and every vertex takes its depth from g_GraphicsDepth at
 * the time it is written.
 */
#include "gfx/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "core/path_text.h"
#include "gfx/colour.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/hooks.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

// Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
constexpr int kStandardOrder[6] = {0, 1, 2, 2, 3, 0};
// This order and the tiled one cut the quad along the diagonal from corner 1 to 3, the standard
// order along 0 to 2. With different colours at the corners the cut decides how they blend, so the
// orders cannot be swapped freely.
constexpr int kPartOrder[6] = {0, 1, 3, 1, 2, 3};
constexpr int kTiledOrder[6] = {3, 0, 1, 1, 2, 3};

// Both thresholds are in radians. 0.001 is about 0.057 degrees, and an angle smaller than that
// draws an unrotated quad without any sine or cosine.
constexpr float kExtAngleThreshold = 0.001f;
constexpr float kGeneralAngleThreshold = 0.0001f;

// The corners may form any shape, but the texture part is an upright rectangle, so two u and two v
// values are enough; WriteQuad spreads them over the corners.
struct Quad {
    float x[4], y[4];
    float umin, vmin, umax, vmax;
    uint32_t colour[4];
};

uint32_t AlphaByte(float alpha, bool nearest) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(alpha)) return 0;
    const float scaled = alpha * 255.0f;
    // The drawers differ in how they round: alpha 0.5 scales to 127.5, which gives 127 when
    // truncated and 128 when rounded. The clamp then takes care of alphas outside 0 to 1.
    const float whole = nearest ? std::nearbyint(scaled) : std::trunc(scaled);
    return static_cast<uint32_t>(std::clamp(whole, 0.0f, 255.0f));
}

// The top byte of the given colour is dropped and replaced by the alpha: 0x12FFFFFF at alpha 0.5,
// truncated, becomes 0x7FFFFFFF.
uint32_t ColourWord(uint32_t colour, float alpha, bool nearest) {
    return (colour & 0xFFFFFFu) | (AlphaByte(alpha, nearest) << 24);
}

void SetColours(Quad* q, const uint32_t* colours) {
    std::copy(colours, colours + 4, q->colour);
}

void SetColour(Quad* q, uint32_t colour) {
    std::fill(q->colour, q->colour + 4, colour);
}

// Places the corners at the anchor plus the local offsets, rotated by `angle` unless it is below
// the drawer's threshold.
void Place(Quad* q, float x, float y, float lx0, float lx1, float ly0, float ly1, float angle,
           float threshold) {
    const float lx[4] = {lx0, lx1, lx1, lx0};
    const float ly[4] = {ly0, ly0, ly1, ly1};
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            q->x[i] = x + lx[i];
            q->y[i] = y + ly[i];
        }
        return;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        // With y growing downwards, a positive angle turns counter-clockwise on screen: at 90
        // degrees the local offset (10, 0) ends up 10 above the anchor. The anchor itself never
        // moves, so it is the centre of rotation.
        q->x[i] = x + lx[i] * c + ly[i] * s;
        q->y[i] = y - lx[i] * s + ly[i] * c;
    }
}

void WriteQuad(TexturedVertex* v, const Quad& q, const int* order) {
    const float u[4] = {q.umin, q.umax, q.umax, q.umin};
    const float w[4] = {q.vmin, q.vmin, q.vmax, q.vmax};
    const float z = g_GraphicsDepth;
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        v[i] = {u[c], w[c], q.colour[c], q.x[c], q.y[c], z};
    }
}

bool Emit(GLTexture* texture, const Quad& q, const int* order = kStandardOrder) {
    // The 24 matches the six four-byte values of a vertex: u, v, colour, x, y and z. Without room
    // in the batch the quad is dropped and the answer is false.
    auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
    if (!v) return false;
    WriteQuad(v, q, order);
    return true;
}

// The page of a texture-page entry, with its target size 0 read (and stored) as 1.
TextureEntry* PageOf(TPageEntry* entry) {
    if (!entry) return nullptr;
    TextureEntry* page = Texture_GetEntry(entry->tp);
    if (!page) return nullptr;
    // ClipToTrimmed divides by both crop sizes, so page entries have to pass through here before
    // they reach it.
    if (entry->cropWidth == 0) entry->cropWidth = 1;
    if (entry->cropHeight == 0) entry->cropHeight = 1;
    return page;
}

void SourceCoordinates(Quad* q, const TPageEntry* e, const TextureEntry* page) {
    q->umin = e->x * page->texelWidth;
    q->vmin = e->y * page->texelHeight;
    // Uses w and h, the size stored on the page, while the corners are built from the crop size.
    // The two may differ, and the picture is then stretched to the crop size.
    q->umax = (e->x + e->w) * page->texelWidth;
    q->vmax = (e->y + e->h) * page->texelHeight;
}

void WholeCoordinates(Quad* q, const TextureEntry* t) {
    q->umin = q->vmin = 0.0f;
    q->umax = t->width * t->texelWidth;
    q->vmax = t->height * t->texelHeight;
}

// The rectangle is not clipped to the texture, so one that reaches past its edge gives coordinates
// outside 0 to 1.
void RectCoordinates(Quad* q, const TextureEntry* t, float left, float top, float width, float height) {
    q->umin = left * t->texelWidth;
    q->vmin = top * t->texelHeight;
    q->umax = (left + width) * t->texelWidth;
    q->vmax = (top + height) * t->texelHeight;
}

// The clipped part of an untrimmed-image rectangle, shared by the page Part and General drawers.
// False when nothing of it lies inside the trimmed area.
bool ClipToTrimmed(const TPageEntry* e, const TextureEntry* page, Quad* q, float left, float top, float width,
                   float height, float x, float y, float sx, float sy, float angle, float threshold) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float l = left - e->xoffset;
    if (left < e->xoffset) {
        // The part hanging over the trimmed left edge is cut off, and the anchor moves along the
        // rotated x axis by the same amount, so the rest stays where it was. With xoffset 4, left
        // 0, width 10, sx 2 and no rotation, d is 4, the width becomes 6 and x moves by 8.
        const float d = e->xoffset - left;
        width -= d;
        x += c * d * sx;
        y -= s * d * sx;
        l = 0.0f;
    }
    float t = top - e->yoffset;
    if (top < e->yoffset) {
        // The same cut for the top edge, this time moving the anchor along the rotated y axis.
        const float d = e->yoffset - top;
        height -= d;
        x += s * d * sy;
        y += c * d * sy;
        t = 0.0f;
    }
    // Cuts the far edges. With cropWidth 5, l 0 and width 6, w becomes 5. A rectangle that starts
    // beyond the crop size gets a negative w here and is rejected below.
    const float w = e->cropWidth < width + l ? e->cropWidth - l : width;
    const float h = e->cropHeight < height + t ? e->cropHeight - t : height;
    if (w <= 0.0f || h <= 0.0f) return false;
    Place(q, x, y, 0.0f, w * sx, 0.0f, h * sy, angle, threshold);
    // Converts crop units to stored page pixels: an entry stored 32 wide with a crop width of 64
    // has rx 0.5, so l = 10 starts 5 pixels into its region.
    const float rx = static_cast<float>(e->w) / e->cropWidth;
    const float ry = static_cast<float>(e->h) / e->cropHeight;
    q->umin = (e->x + l * rx) * page->texelWidth;
    q->umax = (e->x + (l + w) * rx) * page->texelWidth;
    q->vmin = (e->y + t * ry) * page->texelHeight;
    q->vmax = (e->y + (t + h) * ry) * page->texelHeight;
    return true;
}

// The start of a tiled direction: the value in (-step, 0] congruent to `start`, advanced while the
// tile after it still ends before the area's edge.
double FirstTile(double start, double step, double edge) {
    // Needs a step above 0. With start 70, step 32 and edge 100, the remainder 6 becomes -26, the
    // jump of two steps leads to 38, and the loop adds one more to reach 70, whose tile ends at
    // 102. The jump spares the loop from walking a long distance one tile at a time.
    double at = std::fmod(start, step);
    if (at > 0) at -= step;
    if (at + step < edge) at += std::floor((edge - at - step) / step) * step;
    while (at + step < edge) at += step;
    return at;
}

}  // namespace

bool Texture_Draw(int id, float x, float y, float alpha) {
    TextureEntry* t = Texture_GetEntry(id);
    if (!t) return false;
    Quad q;
    Place(&q, x, y, 0.0f, t->width, 0.0f, t->height, 0.0f, kExtAngleThreshold);
    WholeCoordinates(&q, t);
    SetColours(&q, Colour_GetQuadColours(0xFFFFFFFFu, alpha));
    return Emit(t->texture, q);
}

bool TPageEntry_Draw(TPageEntry* e, float x, float y, float alpha) {
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    Quad q;
    // The offset puts the trimmed picture back where it sat in the untrimmed image, so x and y
    // still mean that image's top-left corner.
    Place(&q, x + e->xoffset, y + e->yoffset, 0.0f, e->cropWidth, 0.0f, e->cropHeight, 0.0f,
          kExtAngleThreshold);
    SourceCoordinates(&q, e, page);
    SetColours(&q, Colour_GetQuadColours(0xFFFFFFFFu, alpha));
    return Emit(page->texture, q);
}

bool Texture_DrawExt(int id, uint32_t colour, float xo, float yo, float x, float y, float sx, float sy,
                     float angle, float alpha) {
    TextureEntry* t = Texture_GetEntry(id);
    if (!t) return false;
    // An empty texture is treated as 8 x 8. The new size is stored in the entry, so later draws
    // see it as well.
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = 8;
        t->texelWidth = t->texelHeight = 1.0f / 8.0f;
    }
    Quad q;
    // The origin is subtracted in scaled units, which makes (x, y) the point the quad turns
    // around. With xo 16, sx 2 and a width of 64 the local x runs from -32 to 96.
    Place(&q, x, y, -xo * sx, t->width * sx - xo * sx, -yo * sy, t->height * sy - yo * sy, angle,
          kExtAngleThreshold);
    WholeCoordinates(&q, t);
    SetColour(&q, ColourWord(colour, alpha, false));
    return Emit(t->texture, q);
}

// The road of nearly every sprite drawn: the six vertices go straight into the batch, with the
// very arithmetic of Place and WriteQuad.
bool TPageEntry_DrawExt(TPageEntry* e, uint32_t colour, float xo, float yo, float x, float y, float sx,
                        float sy, float angle, float alpha) {
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    // Room first: with the batch's slow path behind, the corners go from registers to the batch.
    const uint32_t* colours = Colour_GetQuadColours(colour, alpha);
    auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, page->texture, 24, 6));
    if (!v) return false;
    // Trim offset and origin are joined before scaling: with xoffset 4, xo 10, sx 2 and a crop
    // width of 20, lx0 is -12 and lx1 is 28.
    const float lx0 = (e->xoffset - xo) * sx;
    const float ly0 = (e->yoffset - yo) * sy;
    const float lx1 = lx0 + e->cropWidth * sx;
    const float ly1 = ly0 + e->cropHeight * sy;
    float px[4], py[4];
    if (std::fabs(angle) < kExtAngleThreshold) {
        px[0] = px[3] = x + lx0;
        px[1] = px[2] = x + lx1;
        py[0] = py[1] = y + ly0;
        py[2] = py[3] = y + ly1;
    } else {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        px[0] = x + lx0 * c + ly0 * s;
        py[0] = y - lx0 * s + ly0 * c;
        px[1] = x + lx1 * c + ly0 * s;
        py[1] = y - lx1 * s + ly0 * c;
        px[2] = x + lx1 * c + ly1 * s;
        py[2] = y - lx1 * s + ly1 * c;
        px[3] = x + lx0 * c + ly1 * s;
        py[3] = y - lx0 * s + ly1 * c;
    }
    const float umin = e->x * page->texelWidth;
    const float vmin = e->y * page->texelHeight;
    const float umax = (e->x + e->w) * page->texelWidth;
    const float vmax = (e->y + e->h) * page->texelHeight;
    const float z = g_GraphicsDepth;
    // The corner sequence is that of kStandardOrder, written out by hand. A change to that order,
    // to the vertex layout or to Place has to be repeated in this function.
    v[0] = {umin, vmin, colours[0], px[0], py[0], z};
    v[1] = {umax, vmin, colours[1], px[1], py[1], z};
    v[2] = {umax, vmax, colours[2], px[2], py[2], z};
    // Written from registers, not copied back out of the batch: a read of the fresh stores
    // would stall.
    v[3] = {umax, vmax, colours[2], px[2], py[2], z};
    v[4] = {umin, vmax, colours[3], px[3], py[3], z};
    v[5] = {umin, vmin, colours[0], px[0], py[0], z};
    return true;
}

bool Texture_DrawPart(int id, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float sx, float sy, float angle, float alpha) {
    TextureEntry* t = Texture_GetEntry(id);
    if (!t) return false;
    Quad q;
    // The quad's size comes from the requested rectangle, with (x, y) as its top-left corner and
    // centre of rotation.
    Place(&q, x, y, 0.0f, width * sx, 0.0f, height * sy, angle, kExtAngleThreshold);
    RectCoordinates(&q, t, left, top, width, height);
    SetColour(&q, ColourWord(colour, alpha, false));
    return Emit(t->texture, q);
}

bool TPageEntry_DrawPart(TPageEntry* e, uint32_t colour, float left, float top, float width, float height,
                         float x, float y, float sx, float sy, float angle, float alpha) {
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    Quad q;
    // A rectangle that lies wholly in the trimmed border has nothing to show. That counts as
    // success, so the answer is true although no vertex is written.
    if (!ClipToTrimmed(e, page, &q, left, top, width, height, x, y, sx, sy, angle, kExtAngleThreshold))
        return true;
    SetColours(&q, Colour_GetQuadColours(colour, alpha));
    return Emit(page->texture, q, kPartOrder);
}

bool Texture_DrawGeneral(int id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                         float width, float height, float x, float y, float sx, float sy, float angle,
                         float alpha) {
    TextureEntry* t = Texture_GetEntry(id);
    if (!t) return false;
    Quad q;
    Place(&q, x, y, 0.0f, width * sx, 0.0f, height * sy, angle, kGeneralAngleThreshold);
    RectCoordinates(&q, t, left, top, width, height);
    // One colour per corner, clockwise from the top left, all sharing the same alpha.
    const uint32_t colours[4] = {ColourWord(c1, alpha, false), ColourWord(c2, alpha, false),
                                 ColourWord(c3, alpha, false), ColourWord(c4, alpha, false)};
    SetColours(&q, colours);
    return Emit(t->texture, q);
}

bool TPageEntry_DrawGeneral(TPageEntry* e, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
                            float top, float width, float height, float x, float y, float sx, float sy,
                            float angle, float alpha) {
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    Quad q;
    if (!ClipToTrimmed(e, page, &q, left, top, width, height, x, y, sx, sy, angle, kGeneralAngleThreshold))
        return true;
    const uint32_t given[4] = {c1, c2, c3, c4};
    // In corner-id mode corners 0 to 3 carry 0, 0x1, 0x10000 and 0x10001. The mask clears those
    // two bits first, so two of the colour bytes lose their lowest bit to the id.
    for (int i = 0; i < 4; ++i) {
        // Alpha is rounded here, whereas Texture_DrawGeneral truncates it, so the two can differ
        // by one step for the same input.
        q.colour[i] = ColourWord(given[i], alpha, true);
        // Shaders that ask for corner ids read the corner's index from bits 0 and 16.
        if (g_CornerIdMode) q.colour[i] = (q.colour[i] & 0xFFFEFFFEu) | (i & 1) | ((i >> 1) << 16);
    }
    return Emit(page->texture, q);
}

bool TPageEntry_DrawQuad(TPageEntry* e, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                         float y3, float x4, float y4, float alpha) {
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    // The points are used as given, in the order top left, top right, bottom right, bottom left.
    // The zeros only hold the place of the texture coordinates that SourceCoordinates fills in
    // next.
    Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, 0, 0, 0, 0, {}};
    SourceCoordinates(&q, e, page);
    SetColours(&q, Colour_GetQuadColours(colour, alpha));
    return Emit(page->texture, q);
}

bool GLTexture_DrawQuad(GLTexture* texture, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x1,
                        float y1, float x2, float y2, float x3, float y3, float x4, float y4, float umin,
                        float vmin, float umax, float vmax) {
    if (!texture) return false;
    // The colour words go in unchanged, so their top bytes must already hold the alpha.
    const Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, umin, vmin, umax, vmax, {c1, c2, c3, c4}};
    return Emit(texture, q);
}

bool Texture_DrawTiled(int id, bool horizontal, bool vertical, uint32_t colour, float xo, float yo, float x,
                       float y, float sx, float sy, float areaLeft, float areaTop, float areaWidth,
                       float areaHeight, float alpha) {
    TextureEntry* t = Texture_GetEntry(id);
    if (!t) return false;
    // Tiles are spaced by whole units but drawn at their full scaled size: a width of 10 at scale
    // 1.25 gives a step of 12 and quads 12.5 wide, which overlap slightly. A scaled size below 1
    // truncates to 0 and is refused, as the loops could not advance.
    const float tileWidth = std::trunc(t->width * sx);
    const float tileHeight = std::trunc(t->height * sy);
    if (!(tileWidth > 0.0f) || !(tileHeight > 0.0f)) return false;
    const float areaRight = areaLeft + areaWidth;
    const float areaBottom = areaTop + areaHeight;
    double column = std::nearbyint(x);
    // Skips the tiles that end before the area begins. The area only decides which tiles are
    // drawn; one that crosses its border is still drawn whole.
    if (horizontal) column = FirstTile(column, tileWidth, areaLeft);
    double firstRow = std::nearbyint(y);
    if (vertical) firstRow = FirstTile(firstRow, tileHeight, areaTop);
    const uint32_t word = ColourWord(colour, alpha, true);
    const float u = t->width * t->texelWidth;
    const float v = t->height * t->texelHeight;
    const float z = g_GraphicsDepth;
    // A step too small to move a huge coordinate would never reach the edge.
    for (; column < areaRight && column + tileWidth != column; column += tileWidth) {
        const float left = static_cast<float>(column) - xo * sx;
        const float right = static_cast<float>(column) + t->width * sx - xo * sx;
        for (double row = firstRow; row < areaBottom && row + tileHeight != row; row += tileHeight) {
            const float top = static_cast<float>(row) - yo * sy;
            const float bottom = static_cast<float>(row) + t->height * sy - yo * sy;
            // A fan of four vertices, the corners in clockwise order, covers the tile without
            // repeating any of them.
            auto* out =
                static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleFan, t->texture, 24, 4));
            // When the batch has no room the remaining tiles are given up, yet the call still
            // counts as done.
            if (!out) return true;
            out[0] = {0.0f, 0.0f, word, left, top, z};
            out[1] = {u, 0.0f, word, right, top, z};
            out[2] = {u, v, word, right, bottom, z};
            out[3] = {0.0f, v, word, left, bottom, z};
            // A direction that is not tiled gets a single pass, at the rounded position it was
            // given.
            if (!vertical) break;
        }
        if (!horizontal) break;
    }
    return true;
}

bool TPageEntry_DrawTiled(TPageEntry* e, bool horizontal, bool vertical, uint32_t colour, float xo, float yo,
                          float x, float y, float sx, float sy, float alpha) {
    // Besides tiny scales this turns away negative ones, so mirrored tiling is not drawn.
    if (!e || sx < 0.0001f || sy < 0.0001f) return false;
    TextureEntry* page = PageOf(e);
    if (!page) return false;
    bool orthographic = true;
    // In layer mode a camera that is not orthographic switches tiling off, and the sprite is then
    // drawn once by the plain path below.
    if (GameDataV2 && TiledDraw_ActiveCamera(&orthographic) && !orthographic) horizontal = vertical = false;
    if (!horizontal && !vertical) return TPageEntry_DrawExt(e, colour, xo, yo, x, y, sx, sy, 0.0f, alpha);

    // The step is the untrimmed size, not the crop size, so the trimmed border shows up as a gap
    // between the tiles, as it would in the full image.
    const float tileWidth = e->ow * sx;
    const float tileHeight = e->oh * sy;
    // An untrimmed size of 0 in the data would divide by zero: such an entry has nothing to tile.
    if (!(tileWidth > 0.0f) || !(tileHeight > 0.0f)) return false;
    const ViewBounds& b = g_ViewAreaBounds;
    float spanX = tileWidth;
    float spanY = tileHeight;
    if (horizontal) {
        // Moves x by whole tiles to a start left of the view. With x 10, a left bound of 100 and
        // tiles 32 wide, the remainder is -26 and x becomes 42, so the second tile, from 74 to
        // 106, covers the view's edge.
        x = std::fmod(x - b.left, tileWidth) + b.left - tileWidth;
        // The start can lie almost two tiles left of the view, hence the two extra tiles. For a
        // view from 100 to 420 the count is 10 + 2 = 12, and 384 units from 42 reach 426.
        spanX = (std::trunc((tileWidth - 1 + (b.right - b.left)) / tileWidth) + 2) * tileWidth;
    }
    if (vertical) {
        y = std::fmod(y - b.top, tileHeight) + b.top - tileHeight;
        spanY = (std::trunc((tileHeight - 1 + (b.bottom - b.top)) / tileHeight) + 2) * tileHeight;
    }
    // Turns the spans back into counts; a direction that is not tiled has a span of one tile and
    // so a count of 1.
    const double columnsReal = std::trunc(spanX / tileWidth);
    const double rowsReal = std::trunc(spanY / tileHeight);
    // The negated comparisons also catch NaN, which must not reach the integer conversions below.
    if (!(columnsReal >= 1.0) || !(rowsReal >= 1.0) || columnsReal > INT32_MAX || rowsReal > INT32_MAX)
        return true;
    const int64_t columns = static_cast<int64_t>(columnsReal);
    const int64_t rows = static_cast<int64_t>(rowsReal);

    Quad q;
    SourceCoordinates(&q, e, page);
    // Texture coordinates and colours are the same for every tile, so they are set once and the
    // loop only moves the corners.
    SetColours(&q, Colour_GetQuadColours(colour, alpha));
    const float width = e->cropWidth * sx;
    const float height = e->cropHeight * sy;
    const float originX = x + e->xoffset * sx;
    const float originY = y + e->yoffset * sy;

    int64_t remaining = rows * columns * 6;
    int64_t column = 0, row = 0;
    while (remaining > 0) {
        // Takes as many vertices as one batch allows, cut down to whole quads: a limit of 1000
        // gives runs of 996, or 166 tiles.
        int64_t run = std::min<int64_t>(remaining, Graphics_GetMaxBatchVertices());
        if (run > 6) run -= run % 6;
        auto* v = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, page->texture, 24, static_cast<int>(run)));
        if (!v) return true;
        remaining -= run;
        for (int64_t i = 0; i < run; i += 6) {
            // Worked out from the tile's index rather than by adding up steps, so rounding errors
            // do not build up across a wide view.
            const float left = originX + static_cast<float>(column) * tileWidth;
            const float top = originY + static_cast<float>(row) * tileHeight;
            Place(&q, left, top, 0.0f, width, 0.0f, height, 0.0f, kExtAngleThreshold);
            WriteQuad(v + i, q, kTiledOrder);
            // Tiles go row by row. The counters live outside the batch loop, so a row split
            // between two runs carries on where it stopped.
            if (++column == columns) {
                column = 0;
                ++row;
            }
        }
    }
    return true;
}
