/*
 * Turns 2D shape calls into vertices written straight into memory reserved from the shared batch.
 * The public functions settle colour and alpha, then hand corners to a few emitters that add the
 * pixel offsets and write each vertex at the current g_GraphicsDepth. Circles, ellipses and
 * rounded rectangles read cosine and sine tables that share one segment count, so
 * Draw_InitPrimitives or Draw_SetCirclePrecision has to run before the first of them. The begin,
 * vertex and end calls work differently: they gather vertices in one static builder, and the end
 * call copies them to the batch. A clear bypasses the batch and therefore flushes it first.
 */
#include "draw/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/colour.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

// Has to match the tables below, so RebuildCircleTables sets all three together. Until its first
// run the tables are zero and a circle would collapse onto its centre.
int g_CirclePrecision = 24;
// Entries 0 to g_CirclePrecision inclusive are in use. The last one comes back to the starting
// angle, so segment k can read k + 1 without wrapping; at 64 segments that takes 65 of the 68
// entries.
float g_CircleCos[kCircleTableSize];
float g_CircleSin[kCircleTableSize];

namespace {

constexpr float kPi = 3.1415927f;
// Thin shapes move by a hundredth of a pixel so their edges land inside whole pixels; filled
// rectangles take the whole pixel on their second corner.
constexpr float kNudge = 0.01f;
constexpr float kFillOffset = 1.0f;
// Bevel shades without alpha; Draw_Button swaps them between its two states and adds the current
// alpha.
constexpr uint32_t kButtonLight = 0xFFFFFF;
constexpr uint32_t kButtonDark = 0x808080;

// State of the single builder, from one begin to the next. A new begin drops whatever was
// gathered, so two script primitives cannot be built side by side.
TexturedVertex g_PrimVertices[kPrimBuilderCapacity];
int g_PrimCount = 0;
int g_PrimKind = 0;
// The texture to bind at the end, -1 for none. When a page entry was supplied this is the id of
// its page.
int g_PrimTexture = -1;
// Set only when the begin was given a page entry; u and v then run over that entry instead of the
// whole texture. The pointer is read again by each textured vertex call, so the entry has to
// outlive them.
const TPageEntry* g_PrimPageEntry = nullptr;
// Page size in pixels, read once at the begin. Meaningful only while g_PrimPageEntry is set;
// otherwise it keeps the value of an earlier primitive.
float g_PrimPageWidth = 1.0f;
float g_PrimPageHeight = 1.0f;

// Puts the current alpha on a colour argument. The emitters for lines, triangles and rectangles
// write colours as given, so a caller has to apply this beforehand where it is wanted.
uint32_t WithAlpha(uint32_t colour) {
    return Colour_WithAlpha(colour, static_cast<uint32_t>(g_DrawAlpha));
}

// The white texture lets untextured shapes go through the same batch call as textured ones.
// Callers write all the vertices they reserve straight away, because the batch takes the full
// count.
ColourVertex* ReserveColour(int prim, int count) {
    return static_cast<ColourVertex*>(
        Graphics_ReserveVertices(prim, WhiteTexture(), sizeof(ColourVertex), count));
}

// The same reservation for the layout with texture coordinates. The size passed and the type cast
// to must name the same struct, or the caller's indexing would step through the memory at the
// wrong stride.
TexturedVertex* ReserveTextured(int prim, int count) {
    return static_cast<TexturedVertex*>(
        Graphics_ReserveVertices(prim, WhiteTexture(), sizeof(TexturedVertex), count));
}

void Put(ColourVertex& v, float x, float y, uint32_t colour) {
    v = {x, y, g_GraphicsDepth, colour};
}

// This layout puts coordinates and colour before the position, the reverse of ColourVertex. Each
// vertex uses texture coordinate 0, 0, so a shape reads a single spot of the white texture.
void Put(TexturedVertex& v, float x, float y, uint32_t colour) {
    v = {0.0f, 0.0f, colour, x, y, g_GraphicsDepth};
}

// Whole as an int: values outside the int range (and NaN) are not.
bool IsWhole(float value) {
    return value > -2147483648.0f && value < 2147483648.0f && std::floor(value) == value;
}

// A rectangle whose corners already carry their offsets: sorted, a whole-number right or bottom
// edge moved into its pixel, the colours (with alpha) following the sorted corners.
void EmitRectangle(const uint32_t (&colours)[4], bool outline, float xa, float ya, float xb, float yb) {
    // Each axis is sorted separately, so any two opposite corners give the same four points. The
    // colours are tied to the sorted positions, which means that swapping the corners does not
    // mirror a gradient.
    const float l = std::min(xa, xb);
    const float t = std::min(ya, yb);
    float r = std::max(xa, xb);
    float b = std::max(ya, yb);
    if (IsWhole(r)) r += kNudge;
    if (IsWhole(b)) b += kNudge;
    const float xs[4] = {l, r, r, l};
    const float ys[4] = {t, t, b, b};

    // Five vertices serve both kinds, the index modulo 4 bringing the last one back to the first
    // corner. That closes the strip; in the fan it only adds a triangle of zero area.
    TexturedVertex* v = ReserveTextured(outline ? kPrimLineStrip : kPrimTriangleFan, 5);
    for (int i = 0; i < 5; ++i) Put(v[i], xs[i % 4], ys[i % 4], colours[i % 4]);
    if (!outline) return;
    // A strip leaves its end pixels open: set the corners themselves.
    TexturedVertex* p = ReserveTextured(kPrimPointList, 4);
    for (int i = 0; i < 4; ++i) Put(p[i], xs[i], ys[i], colours[i]);
}

// Because the far corner gains a full pixel, a box whose two corners coincide still covers one
// pixel.
void EmitFilledRectangle(uint32_t colour, float x1, float y1, float x2, float y2) {
    const uint32_t c = WithAlpha(colour);
    EmitRectangle({c, c, c, c}, false, x1, y1, x2 + kFillOffset, y2 + kFillOffset);
}

// Expects colours that already carry alpha. The outline takes a fourth vertex, which the modulo
// wraps to the first corner to close the strip.
void EmitTriangle(bool outline, const uint32_t (&colours)[3], float x1, float y1, float x2, float y2,
                  float x3, float y3) {
    const float xs[3] = {x1 + kNudge, x2 + kNudge, x3 + kNudge};
    const float ys[3] = {y1 + kNudge, y2 + kNudge, y3 + kNudge};
    const int count = outline ? 4 : 3;
    TexturedVertex* v = ReserveTextured(outline ? kPrimLineStrip : kPrimTriangleList, count);
    for (int i = 0; i < count; ++i) Put(v[i], xs[i % 3], ys[i % 3], colours[i % 3]);
}

// A line list pairs its vertices, so lines that follow each other in the batch stay unconnected.
void EmitLine(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2) {
    ColourVertex* v = ReserveColour(kPrimLineList, 2);
    Put(v[0], x1 + kNudge, y1 + kNudge, c1);
    Put(v[1], x2 + kNudge, y2 + kNudge, c2);
}

// Builds a quad by moving both ends half the width to either side, along the perpendicular (-dy,
// dx). From 0, 0 to 10, 0 with width 4, dx is 2 and dy is 0, giving corners 0, 2 then 10, 2 then
// 10, -2 then 0, -2, plus the nudge. The ends are cut square at the end points.
void EmitWideLine(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width) {
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction, and the divisions below would produce NaN corners.
    // Returning before the reservation leaves the batch untouched.
    if (length == 0.0f) return;
    const float X1 = x1 + kNudge, Y1 = y1 + kNudge, X2 = x2 + kNudge, Y2 = y2 + kNudge;
    const float h = width / 2.0f;
    const float dx = (X2 - X1) * h / length;
    const float dy = (Y2 - Y1) * h / length;
    ColourVertex* v = ReserveColour(kPrimTriangleFan, 4);
    Put(v[0], X1 - dy, Y1 + dx, c1);
    Put(v[1], X2 - dy, Y2 + dx, c2);
    Put(v[2], X2 + dy, Y2 - dx, c2);
    Put(v[3], X1 + dy, Y1 - dx, c1);
}

// Writes precision + 1 entries, so precision must be at least 1 and less than kCircleTableSize.
// With 24 segments the step is 15 degrees and entry 6 lies at 90 degrees.
void RebuildCircleTables(int precision) {
    g_CirclePrecision = precision;
    for (int k = 0; k <= precision; ++k) {
        const float angle = 2.0f * static_cast<float>(k) * kPi / static_cast<float>(precision);
        g_CircleCos[k] = std::cos(angle);
        g_CircleSin[k] = std::sin(angle);
    }
}

// Primitives a builder of `count` vertices makes, and the vertices they use: only whole
// primitives are drawn, so a stray vertex never shifts the next shape sharing the batch.
int WholePrimitiveVertices(int kind, int count) {
    switch (kind) {
        case kPrimPointList:
            return count;
        case kPrimLineList:
            // Five vertices make two lines, so 4 are used and the last is left out.
            return count - count % 2;
        case kPrimLineStrip:
            return count >= 2 ? count : 0;
        case kPrimTriangleList:
            return count - count % 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return count >= 3 ? count : 0;
        default:
            // An unknown kind is not rejected at the begin; the 0 returned here makes
            // Draw_PrimitiveEnd draw nothing.
            return 0;
    }
}

// The depth is taken as each vertex is added, so changing g_GraphicsDepth before the end does not
// move vertices already gathered.
void AddBuilderVertex(float x, float y, float u, float v, uint32_t colour) {
    if (g_PrimCount >= kPrimBuilderCapacity) return;
    g_PrimVertices[g_PrimCount++] = {u, v, colour, x, y, g_GraphicsDepth};
}

// Turns a position within the entry into one on its page. For an entry at x 32 with width 64 on a
// page 256 wide, u 0.5 becomes (32 + 32) / 256 = 0.25. Without an entry the values pass through
// unchanged.
void MapThroughPageEntry(float* u, float* v) {
    if (!g_PrimPageEntry) return;
    const TPageEntry& e = *g_PrimPageEntry;
    *u = (static_cast<float>(e.x) + static_cast<float>(e.w) * *u) / g_PrimPageWidth;
    *v = (static_cast<float>(e.y) + static_cast<float>(e.h) * *v) / g_PrimPageHeight;
}

// Follows the edge rule of EmitRectangle without the extra filled pixel: a right edge at 20
// becomes 20.01, one at 20.5 stays. Draw_RoundRectGeneral called directly skips this step.
void RoundRectSorted(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                     float rx, float ry) {
    const float l = std::min(x1, x2), t = std::min(y1, y2);
    float r = std::max(x1, x2), b = std::max(y1, y2);
    if (IsWhole(r)) r += kNudge;
    if (IsWhole(b)) b += kNudge;
    Draw_RoundRectGeneral(centre, edge, outline, l, t, r, b, rx, ry);
}

}  // namespace

void Draw_InitPrimitives() {
    RebuildCircleTables(24);
}

// A 100 by 60 surface in a 128 by 64 texture gives 101 by 61. The minimum keeps an axis without
// padding inside the texture, so 128 by 60 in the same texture gives 128 by 61. A viewport over
// just part of the surface is refused, and the out values are written only when the result is
// true.
bool Draw_SurfaceClearViewport(const int viewport[4], int surfaceWidth, int surfaceHeight, int textureWidth,
                               int textureHeight, int* width, int* height) {
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != surfaceWidth || viewport[3] != surfaceHeight)
        return false;
    if (textureWidth == surfaceWidth && textureHeight == surfaceHeight) return false;
    *width = std::min(textureWidth, surfaceWidth + 1);
    *height = std::min(textureHeight, surfaceHeight + 1);
    return true;
}

// Flushing first lets shapes queued earlier reach the target before the clear; otherwise they
// would be drawn on top of it.
void Draw_Clear(uint32_t colour) {
    Graphics_FlushBatch();
    constexpr int kClearAll = 7;
    const int target = Surface_GetTarget();
    // When the target is not an existing surface the texture stays null and the plain clear at the
    // end is used.
    const GLTexture* texture =
        Surface_Exists(target) ? Texture_GetGLTexture(Surface_GetTexture(target)) : nullptr;
    int viewport[4];
    Graphics_GetViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
    int width = 0, height = 0;
    if (texture && Draw_SurfaceClearViewport(viewport, Surface_GetWidth(target), Surface_GetHeight(target),
                                             texture->width, texture->height, &width, &height)) {
        // The texture's padding beyond the surface is cleared too (up to one pixel), so filtered
        // reads at the surface's edge see the clear colour.
        Graphics_SetViewport(0, 0, width, height);
        Graphics_Clear(colour, 0, kClearAll, 1.0f);
        // Restores the viewport read above, so that later drawing is not mapped to the slightly
        // larger area.
        Graphics_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        return;
    }
    Graphics_Clear(colour, 0, kClearAll, 1.0f);
}

void Draw_ClearAlpha(uint32_t colour, float alpha) {
    Draw_Clear(Colour_WithAlpha(colour, static_cast<uint32_t>(Colour_UnitToByte(alpha))));
}

void Draw_Point(float x, float y) {
    Put(*ReserveColour(kPrimPointList, 1), x + kNudge, y + kNudge, g_DrawColour);
}

void Draw_PointColour(uint32_t colour, float x, float y) {
    Put(*ReserveColour(kPrimPointList, 1), x + kNudge, y + kNudge, WithAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
    EmitLine(g_DrawColour, g_DrawColour, x1, y1, x2, y2);
}

void Draw_LineColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2) {
    EmitLine(WithAlpha(c1), WithAlpha(c2), x1, y1, x2, y2);
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    EmitWideLine(g_DrawColour, g_DrawColour, x1, y1, x2, y2, width);
}

void Draw_LineWidthColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width) {
    EmitWideLine(WithAlpha(c1), WithAlpha(c2), x1, y1, x2, y2, width);
}

void Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3) {
    const uint32_t c = g_DrawColour;
    EmitTriangle(outline, {c, c, c}, x1, y1, x2, y2, x3, y3);
}

void Draw_TriangleColour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2,
                         float y2, float x3, float y3) {
    EmitTriangle(outline, {WithAlpha(c1), WithAlpha(c2), WithAlpha(c3)}, x1, y1, x2, y2, x3, y3);
}

// Goes through the colour form, so the alpha byte of g_DrawColour is replaced by the current alpha
// here, while the plain line and triangle use the colour word as it stands.
void Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2) {
    Draw_RectangleColour(g_DrawColour, g_DrawColour, g_DrawColour, g_DrawColour, outline, x1, y1, x2, y2);
}

void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1,
                          float y1, float x2, float y2) {
    const uint32_t colours[4] = {WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), WithAlpha(c4)};
    if (outline)
        EmitRectangle(colours, true, x1 + kNudge, y1 + kNudge, x2 + kNudge, y2 + kNudge);
    else
        EmitRectangle(colours, false, x1, y1, x2 + kFillOffset, y2 + kFillOffset);
}

// 3 becomes 4, 30 becomes 28 and 100 becomes 64. The multiple of 4 matters to
// Draw_RoundRectGeneral, which splits the tables into four equal quarters.
void Draw_SetCirclePrecision(int n) {
    int p = std::max(n, 4);
    p = p > 64 ? 64 : p - p % 4;
    RebuildCircleTables(p);
}

int Draw_GetCirclePrecision() {
    return g_CirclePrecision;
}

// The corners may come in any order, since the centre is their average and the radii are absolute.
// The colours must already have their alpha.
void Draw_EllipseGeneral(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2,
                         float y2) {
    const int n = g_CirclePrecision;
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    auto px = [&](int k) { return cx + g_CircleCos[k] * rx; };
    auto py = [&](int k) { return cy + g_CircleSin[k] * ry; };
    if (outline) {
        // The extra point, entry n of the tables, closes the outline.
        ColourVertex* v = ReserveColour(kPrimLineStrip, n + 1);
        for (int k = 0; k <= n; ++k) Put(v[k], px(k), py(k), edge);
        return;
    }
    // Separate triangles that each repeat the centre, 72 vertices at precision 24. The centre
    // colour blends out to the edge colour across each one.
    ColourVertex* v = ReserveColour(kPrimTriangleList, 3 * n);
    for (int k = 0; k < n; ++k, v += 3) {
        Put(v[0], cx, cy, centre);
        Put(v[1], px(k), py(k), edge);
        Put(v[2], px(k + 1), py(k + 1), edge);
    }
}

// A negative radius only swaps the box's corners, so it draws the same circle as the positive one.
void Draw_Circle(bool outline, float x, float y, float r) {
    Draw_EllipseGeneral(g_DrawColour, g_DrawColour, outline, x - r, y - r, x + r, y + r);
}

void Draw_CircleColour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r) {
    Draw_EllipseGeneral(WithAlpha(c1), WithAlpha(c2), outline, x - r, y - r, x + r, y + r);
}

void Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2) {
    Draw_EllipseGeneral(g_DrawColour, g_DrawColour, outline, x1, y1, x2, y2);
}

void Draw_EllipseColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2) {
    Draw_EllipseGeneral(WithAlpha(c1), WithAlpha(c2), outline, x1, y1, x2, y2);
}

// Draws the quarters of one ellipse pushed apart from the centre; the straight sides are the gaps
// between them. In a box 100 wide with rx 20, ex is 50 - 10 = 40 and the arc adds 10, reaching the
// edge at 50.
void Draw_RoundRectGeneral(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2,
                           float y2, float rx, float ry) {
    const int n = g_CirclePrecision;
    const int q = n / 4;
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // A corner as wide as the box leaves ex at 0, and likewise ey for the height; with both at 0
    // the shape becomes a plain ellipse.
    const float cornerW = std::min(w, rx), cornerH = std::min(h, ry);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float ex = w / 2.0f - cornerW / 2.0f, ey = h / 2.0f - cornerH / 2.0f;

    // One centre, four quarters of q + 1 points and one closing point make n + 6, or 30 at
    // precision 24. Changing the quarters means changing this count.
    TexturedVertex* v = ReserveTextured(outline ? kPrimLineStrip : kPrimTriangleFan, n + 6);
    Put(v[0], cx, cy, centre);
    int at = 1;
    // Bottom right, bottom left, top left, top right (y points down); each quarter starts at the
    // angle the previous one ended on.
    const struct {
        int from, to;
        float sx, sy;
    } quarters[4] = {{0, q, 1, 1}, {q, 2 * q, -1, 1}, {2 * q, 3 * q, -1, -1}, {3 * q, n, 1, -1}};
    for (const auto& quarter : quarters)
        for (int k = quarter.from; k <= quarter.to; ++k)
            Put(v[at++], cx + quarter.sx * ex + g_CircleCos[k] * cornerW / 2.0f,
                cy + quarter.sy * ey + g_CircleSin[k] * cornerH / 2.0f, edge);
    // The index has now reached n + 5, the last reserved slot, and repeating the first edge point
    // closes the shape.
    v[at] = v[1];
    // An outline has no centre: start the strip on the outline itself.
    if (outline) v[0] = v[1];
}

void Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float rx, float ry) {
    RoundRectSorted(g_DrawColour, g_DrawColour, outline, x1, y1, x2, y2, rx, ry);
}

void Draw_RoundRectColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2,
                          float rx, float ry) {
    RoundRectSorted(WithAlpha(c1), WithAlpha(c2), outline, x1, y1, x2, y2, rx, ry);
}

// The head's base is two thirds as wide as the head is long. From 0, 0 to 30, 0 with size 9, the
// base points are 21, 3 and 21, -3 and the tip is the line's end. The minimum stops the head from
// reaching back past the start.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    const float s = std::min(length, size);
    const float dx = (x2 - x1) * s / length;
    const float dy = (y2 - y1) * s / length;
    EmitLine(g_DrawColour, g_DrawColour, x1, y1, x2, y2);
    const uint32_t c = g_DrawColour;
    EmitTriangle(false, {c, c, c}, x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f, x2, y2, x2 - dx + dy / 3.0f,
                 y2 - dy - dx / 3.0f);
}

// Two triangles split the box along the diagonal from bottom left to top right, one for each
// shade. The face is drawn last and inset, which leaves only the rim of the triangles showing as
// the bevel.
void Draw_Button(bool up, float x1, float y1, float x2, float y2) {
    const uint32_t light = WithAlpha(up ? kButtonLight : kButtonDark);
    const uint32_t dark = WithAlpha(up ? kButtonDark : kButtonLight);
    EmitTriangle(false, {light, light, light}, x1, y1, x2, y1, x1, y2);
    EmitTriangle(false, {dark, dark, dark}, x1, y2, x2, y1, x2, y2);
    EmitFilledRectangle(g_DrawColour, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}

// Paints back to front: background, its border, the bar, then the bar's border. The border colour
// 0 is black, drawn under the current alpha.
void Draw_HealthBar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                    bool showBack, float x1, float y1, float x2, float y2, float amount, bool showBorder) {
    if (showBack) {
        EmitFilledRectangle(back, x1, y1, x2, y2);
        if (showBorder) Draw_RectangleColour(0, 0, 0, 0, true, x1, y1, x2, y2);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    if (!(amount > 0.0f)) return;  // NaN draws no bar either
    const float f = amount / 100.0f;
    // Only the edge that moves is recomputed. For direction 1 with x from 0 to 200 and amount 25,
    // x1 becomes 200 - 50 = 150 and the bar stays fixed to the right.
    switch (direction) {
        case 1:
            x1 = x2 - (x2 - x1) * f;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * f;
            break;
        case 3:
            y1 = y2 - (y2 - y1) * f;
            break;
        default:
            x2 = x1 + (x2 - x1) * f;
            break;
    }
    // The colour runs through two halves that meet at the middle colour: 25 lies halfway from
    // minimum to middle, 75 halfway from middle to maximum. Exactly 50 takes the lower branch with
    // a weight of 1.
    const uint32_t bar = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                        : Colour_Merge(minColour, midColour, amount / 50.0f);
    EmitFilledRectangle(bar, x1, y1, x2, y2);
    if (showBorder) Draw_RectangleColour(0, 0, 0, 0, true, x1, y1, x2, y2);
}

// All texture state is reset before the argument is looked at, so the early return and the error
// path both leave an untextured builder that still accepts vertices.
void Draw_PrimitiveBegin(int kind, int64_t texture) {
    g_PrimCount = 0;
    g_PrimKind = kind;
    g_PrimTexture = -1;
    g_PrimPageEntry = nullptr;
    if (texture == -1) return;
    const TextureRef ref = Texture_Resolve(texture);
    // A plain texture id needs no mapping, so u and v are later used as given.
    if (!ref.entry && ref.id >= 0) {
        g_PrimTexture = ref.id;
        return;
    }
    if (const TPageEntry* entry = ref.entry) {
        g_PrimPageEntry = entry;
        g_PrimTexture = entry->tp;
        const GLTexture* page = Texture_GetGLTexture(entry->tp);
        // A page without a size would divide every coordinate by zero.
        g_PrimPageWidth = page && page->width > 0 ? static_cast<float>(page->width) : 1.0f;
        g_PrimPageHeight = page && page->height > 0 ? static_cast<float>(page->height) : 1.0f;
        return;
    }
    Runtime_ErrorText("Illegal texture supplied.");
}

void Draw_Vertex(float x, float y) {
    AddBuilderVertex(x, y, 0.0f, 0.0f, g_DrawColour);
}

// The alpha comes from the argument here; g_DrawAlpha plays no part.
void Draw_VertexColour(uint32_t colour, float x, float y, float alpha) {
    AddBuilderVertex(x, y, 0.0f, 0.0f,
                     Colour_WithAlpha(colour, static_cast<uint32_t>(Colour_UnitToByte(alpha))));
}

// Mapping happens as the vertex is added, so the begin that names the texture has to come first.
void Draw_VertexTexture(float x, float y, float u, float v) {
    MapThroughPageEntry(&u, &v);
    AddBuilderVertex(x, y, u, v, g_DrawColour);
}

void Draw_VertexTextureColour(uint32_t colour, float x, float y, float u, float v, float alpha) {
    MapThroughPageEntry(&u, &v);
    AddBuilderVertex(x, y, u, v, Colour_WithAlpha(colour, static_cast<uint32_t>(Colour_UnitToByte(alpha))));
}

// Returns before reserving when no whole primitive was gathered. The count is left alone, so
// vertices added after an end continue the same primitive.
void Draw_PrimitiveEnd() {
    const int count = WholePrimitiveVertices(g_PrimKind, g_PrimCount);
    if (count <= 0) return;
    // The id is checked again because the texture may have gone since the begin; in that case, and
    // for -1, the batch is given a null texture.
    GLTexture* texture = Texture_Exists(g_PrimTexture) ? Texture_GetGLTexture(g_PrimTexture) : nullptr;
    auto* v = static_cast<TexturedVertex*>(
        Graphics_ReserveVertices(g_PrimKind, texture, sizeof(TexturedVertex), count));
    std::copy(g_PrimVertices, g_PrimVertices + count, v);
}
