// Glyph lookup, kerning and the line drawers: one textured quad per glyph straight into the
// vertex batch, so a line of one font is one run of vertices on one texture.
#include <algorithm>
#include <cmath>

#include "draw/font.h"
#include "draw/sprite.h"
#include "gfx/colour.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

// Looked up when a code has no glyph of its own. A font without this code either yields null, and
// callers must cope with that.
constexpr uint32_t kMissingGlyph = 0x25AF;
constexpr uint32_t kSpace = 32;
constexpr float kDegreesToRadians = 0.017453292f;

// The first glyph of the code (equal codes keep their load order), or null.
FontGlyph** Search(FontGlyph** glyphs, int count, uint32_t code) {
    FontGlyph** end = glyphs + count;
    // The binary search needs the records sorted by ascending code, so the array must be sorted
    // before the first lookup.
    FontGlyph** at =
        std::lower_bound(glyphs, end, code, [](const FontGlyph* g, uint32_t c) { return g->code < c; });
    return at != end && (*at)->code == code ? at : nullptr;
}

FontGlyph** FindWithFallback(FontGlyph** glyphs, int count, uint32_t code) {
    if (!glyphs) return nullptr;
    if (FontGlyph** at = Search(glyphs, count, code)) return at;
    return Search(glyphs, count, kMissingGlyph);
}

// The kerning amount of `glyph` after `previous`, 0 without a pair.
int Kerning(const FontGlyph* glyph, int previous) {
    // A negative previous marks the start of a line or a code that had no glyph.
    if (previous < 0 || glyph->kerningCount <= 0) return 0;
    const FontKerning* pairs = glyph->Kerning();
    int lo = 0, hi = glyph->kerningCount - 1;
    // Pairs must be in ascending order of the other code, or this search misses some. The run-time
    // loader gets that order by appending pairs in character map order.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int other = pairs[mid].other;
        if (other == previous) return pairs[mid].amount;
        if (other < previous)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// Where a line's quads take their pixels from. The texel sizes turn pixel positions into texture
// coordinates, and the page origin stays 0 when the glyphs lie directly on the texture.
struct QuadSource {
    GLTexture* texture;
    float texelWidth, texelHeight;
    float pageX, pageY;
    bool page;
};

// The corners are built apart and stored once each: copying a vertex back out of the batch would
// read memory just written.
void WriteQuad(TexturedVertex* v, const uint32_t* colours, float left, float top, float right, float bottom,
               float u0, float v0, float u1, float v1) {
    // The quad is two triangles, top left, top right, bottom right and then bottom right, bottom
    // left, top left. The four colours run clockwise from the top left corner, so index 3 is
    // bottom left.
    const float z = g_GraphicsDepth;
    const TexturedVertex tl{u0, v0, colours[0], left, top, z};
    const TexturedVertex br{u1, v1, colours[2], right, bottom, z};
    v[0] = tl;
    v[1] = {u1, v0, colours[1], right, top, z};
    v[2] = br;
    v[3] = br;
    v[4] = {u0, v1, colours[3], left, bottom, z};
    v[5] = tl;
}

// Corner arrays follow the same clockwise order as the colours: top left, top right, bottom right,
// bottom left. Mixing up the order would cross the triangles.
void WriteRotatedQuad(TexturedVertex* v, const uint32_t* colours, const float (&x)[4], const float (&y)[4],
                      float u0, float v0, float u1, float v1) {
    const float z = g_GraphicsDepth;
    const TexturedVertex tl{u0, v0, colours[0], x[0], y[0], z};
    const TexturedVertex br{u1, v1, colours[2], x[2], y[2], z};
    v[0] = tl;
    v[1] = {u1, v0, colours[1], x[1], y[1], z};
    v[2] = br;
    v[3] = br;
    v[4] = {u0, v1, colours[3], x[3], y[3], z};
    v[5] = tl;
}

// The texture rectangle of a glyph, grown by one pixel (and the inset on pages) on every side.
void SourceRect(const QuadSource& s, const FontGlyph* g, float inset, float* u0, float* v0, float* u1,
                float* v1) {
    const float grow = s.page ? inset : 0.0f;
    // Stepping back one pixel here and adding two to the size gives the border. With a page at
    // 100, a glyph at x 10 and width 8, the source runs from 109 to 119 around the glyph's own 110
    // to 118, before any inset.
    const float x = s.pageX + static_cast<float>(g->x) - 1.0f;
    const float y = s.pageY + static_cast<float>(g->y) - 1.0f;
    *u0 = (x - grow) * s.texelWidth;
    *u1 = (x + static_cast<float>(g->w) + 2.0f + grow) * s.texelWidth;
    *v0 = (y - grow) * s.texelHeight;
    *v1 = (y + static_cast<float>(g->h) + 2.0f + grow) * s.texelHeight;
}

// Room for a line's quads, reserved a chunk at a time so a line is not one batch request per
// glyph. Placing a glyph in a cache may flush the batch, so the unwritten room is given back first.
class QuadRun {
public:
    // The count only sizes the reservations. Codes without a glyph take no quad, so a run may end
    // with room unused, which the destructor hands back.
    QuadRun(GLTexture* texture, int glyphs) : texture_(texture), left_(glyphs) {}
    ~QuadRun() { Suspend(); }
    QuadRun(const QuadRun&) = delete;
    QuadRun& operator=(const QuadRun&) = delete;

    // Leaves left_ alone, so the next reservation is sized by the quads still expected. Calling it
    // twice is harmless because the room is zeroed.
    void Suspend() {
        if (room_ > 0) Graphics_ReturnVertices(6 * room_);
        room_ = 0;
        next_ = nullptr;
    }
    // Six vertices for the next quad; null when the batch has no room.
    TexturedVertex* Next() {
        if (room_ == 0) {
            // A run of 600 glyphs reserves 256, 256 and then 88 quads. The lower bound of 1 keeps
            // a request valid even after the expected count is used up.
            const int glyphs = std::clamp(left_, 1, kChunk);
            next_ = static_cast<TexturedVertex*>(
                Graphics_ReserveVertices(kPrimTriangleList, texture_, sizeof(TexturedVertex), 6 * glyphs));
            // The room is still 0 here, so after a failure the destructor has nothing to give
            // back.
            if (!next_) return nullptr;
            room_ = glyphs;
        }
        TexturedVertex* at = next_;
        next_ += 6;
        --room_;
        --left_;
        return at;
    }

private:
    static constexpr int kChunk = 256;
    GLTexture* texture_;
    int left_;
    int room_ = 0;
    TexturedVertex* next_ = nullptr;
};

// The cell of a run-time font's glyph, placing the glyph when the cache has let it go (the pending
// quads are handed back first, since placing may flush the batch); null for other fonts.
inline FontGlyphCacheCell* PlacedCell(CFontTK& font, FontGlyph** at, QuadRun& run, int32_t frame) {
    if (!font.cells) return nullptr;
    // A placed glyph keeps its cell until the cell is taken, which puts it back at -1, -1.
    FontGlyphCacheCell*& slot = font.cells[at - font.glyphs];
    FontGlyph* g = *at;
    // Position -1, -1 means the bitmap is not in the cache texture. Otherwise the slot already
    // names the cell and the pending quads can stay reserved.
    if (g->x == -1 && g->y == -1) {
        run.Suspend();
        slot = GlyphCache_Place(&font.cache, g, frame, font.antialias != 0);
    }
    return slot;
}

}  // namespace

// On false the outputs are left untouched, so callers must not use them.
bool CFontTK::QuadTexture(GLTexture** gl, float* texelWidth, float* texelHeight) const {
    const TextureEntry* entry = Texture_GetEntry(GetTexture());
    if (!entry || !entry->texture) return false;
    *gl = entry->texture;
    *texelWidth = entry->texelWidth;
    *texelHeight = entry->texelHeight;
    return true;
}

// Serves callers that draw one glyph at a time by other means than the reserved runs. The cell is
// marked for the batch after the current one, unlike in the line drawers, which know the batch
// their quad went into.
FontGlyph* CFontTK::GetGlyph(uint32_t code) {
    FontGlyph** at = Find(code);
    if (!at) return nullptr;
    // The caller's quad may start a new batch.
    if (FontGlyphCacheCell* cell = Resolve(at, GlyphCache_FrameCounter()))
        cell->batch = g_VertexBatch.generation + 1;
    return *at;
}

// Per-glyph steps of the line drawers, inline so their loops do not call out for them.
inline FontGlyph** CFontTK::Find(uint32_t code) const {
    // The table answers codes below 256 without a search. An empty entry falls through to the
    // search, which can still end at the missing glyph.
    if (code < 256 && directIndex && directIndex[code] != kNoGlyph) return glyphs + directIndex[code];
    return FindWithFallback(glyphs, glyphCount, code);
}

// The counterpart of PlacedCell for callers holding no reserved vertices, so nothing has to be
// handed back before placing. It also stamps the cell with the frame of this use.
inline FontGlyphCacheCell* CFontTK::Resolve(FontGlyph** at, int32_t frame) {
    if (!cells) return nullptr;
    FontGlyph* g = *at;
    FontGlyphCacheCell*& slot = cells[at - glyphs];
    if (g->x == -1 && g->y == -1) slot = GlyphCache_Place(&cache, g, frame, antialias != 0);
    FontGlyphCacheCell* cell = slot;
    if (cell) cell->stamp = frame;
    return cell;
}

int CFontTK::GetShift(uint32_t code) const {
    // Measuring needs no bitmap, so it does not go through the cache.
    FontGlyph** at = Find(code);
    return at ? (*at)->shift : 0;
}

int CFontTK::LineHeight() const {
    // The cast drops the fraction: a height of 15 at scale 1.5 gives 22.
    return static_cast<int>(static_cast<float>(lineHeight) * yScale);
}

int CFontTK::TextWidth(const uint32_t* codes, int spacing) const {
    float w = 0.0f;
    for (const uint32_t* p = codes; *p; ++p) {
        // The sum is cut to a whole number after every step, not once at the end. Two glyphs of
        // shift 5 at scale 1.5 with spacing 1 go 7, 8, 15, where the uncut sum would be 16.
        w = std::trunc(w + static_cast<float>(GetShift(*p)) * xScale);
        // Spacing goes between codes, not after the last. Reading one ahead is fine because the
        // current code is not the terminator.
        if (p[1]) w = std::trunc(w + static_cast<float>(spacing));
    }
    return static_cast<int>(w);
}

// Measures at most n codes and stops early at the terminator. Fractions are kept, so the result
// can differ from TextWidth for the same text.
float CFontTK::TextWidthN(const uint32_t* codes, int n, float spacing) const {
    float w = 0.0f;
    for (int i = 0; i < n && codes[i]; ++i) {
        w += static_cast<float>(GetShift(codes[i])) * xScale;
        // The bound is tested before the code is read, so nothing past the first n entries is
        // touched.
        if (i + 1 < n && codes[i + 1]) w += spacing;
    }
    return w;
}

CSprite* CFontTK::FontSprite() const {
    return sprite != -1 ? Sprite_Data(sprite) : nullptr;
}

// Sprite fonts draw each glyph's frame where the glyph quad's top would be; spaces only advance.
void CFontTK::DrawSpriteLine(const uint32_t* codes, uint32_t colour, float x, float y, float alpha,
                             float letterSpacing) {
    CSprite* s = FontSprite();
    if (!s) return;
    float pen = x;
    for (const uint32_t* p = codes; *p; ++p) {
        // In a sprite font the glyph's w is the frame number handed to the sprite, not a width.
        const FontGlyph* g = GetGlyph(*p);
        if (!g) continue;
        if (*p != kSpace)
            s->Draw(colour, g->w, static_cast<float>(g->offset) * xScale + pen, y, xScale, yScale, 0.0f,
                    alpha);
        pen += static_cast<float>(g->shift) * xScale + letterSpacing;
    }
}

void CFontTK::Draw(const uint32_t* codes, uint32_t colour, float x, float y, float alpha) {
    if (sprite != -1) {
        DrawSpriteLine(codes, colour, x, y - static_cast<float>(ascenderOffset) * yScale, alpha, 0.0f);
        return;
    }
    // The extra pixel up makes room for the border row that the quad carries above the glyph.
    // Sprite frames have no such border, so the branch above leaves it out.
    DrawLine(codes, colour, x, y - static_cast<float>(ascenderOffset) * yScale - 1.0f, alpha, 0.0f, 0.0f);
}

void CFontTK::DrawSpaced(const uint32_t* codes, uint32_t colour, float x, float y, float alpha,
                         float letterSpacing, float wordSpacing) {
    // Word spacing is for page and run-time fonts only.
    if (sprite != -1) {
        DrawSpriteLine(codes, colour, x,
                       y + static_cast<float>(lineHeight - ascenderOffset - ascender) * yScale, alpha,
                       letterSpacing);
        return;
    }
    // With a line height of 20, an ascender offset of 2, an ascender of 15 and scale 1, the line
    // moves down 3 pixels, then up 1 for the border.
    DrawLine(codes, colour, x, y + static_cast<float>(lineHeight - ascenderOffset - ascender) * yScale - 1.0f,
             alpha, letterSpacing, wordSpacing);
}

void CFontTK::DrawLine(const uint32_t* codes, uint32_t colour, float x, float top, float alpha,
                       float letterSpacing, float wordSpacing) {
    QuadSource s{};
    if (!QuadTexture(&s.texture, &s.texelWidth, &s.texelHeight)) return;
    s.page = pageEntry != nullptr;
    s.pageX = s.page ? pageEntry->x : 0.0f;
    s.pageY = s.page ? pageEntry->y : 0.0f;
    const uint32_t* colours = Colour_GetQuadColours(colour, alpha);
    uint32_t quadColours[4];
    // The four values are copied so that they stay fixed for the whole line, whatever later calls
    // do with the storage behind the returned pointer.
    std::copy(colours, colours + 4, quadColours);
    float pen = x;
    int previous = -1;
    // Read once, so each cell used by this line carries the same stamp.
    const int32_t frame = GlyphCache_FrameCounter();
    QuadRun run(s.texture, Font_WideLength(codes));
    for (const uint32_t* p = codes; *p; ++p) {
        FontGlyph** at = Find(*p);
        if (!at) {
            previous = -1;
            continue;
        }
        FontGlyph* g = *at;
        // Placing has to come before both the vertex reservation and SourceRect: it may flush the
        // batch, and the glyph's texture position is unknown until it is placed.
        FontGlyphCacheCell* cell = PlacedCell(*this, at, run, frame);
        pen += static_cast<float>(Kerning(g, previous)) * xScale;
        TexturedVertex* v = run.Next();
        // With no room in the batch the rest of the line is dropped; quads already written stay.
        if (!v) return;
        // The generation is read after the reservation, since that may have begun a new batch. The
        // cell then names the batch that really holds its quad.
        if (cell) {
            cell->stamp = frame;
            cell->batch = g_VertexBatch.generation;
        }
        // With the pen at 100, offset 2, width 8, scale 1 and no inset, the quad spans 101 to 111
        // and the glyph itself 102 to 110. The inset widens the quad on both sides, matching the
        // larger source rectangle on pages.
        const float left = static_cast<float>(g->offset) * xScale + pen - 1.0f - inset;
        const float right = left + 2.0f * inset + xScale * static_cast<float>(g->w + 2);
        const float bottom = top + inset + yScale * static_cast<float>(g->h + 2);
        float u0, v0, u1, v1;
        SourceRect(s, g, inset, &u0, &v0, &u1, &v1);
        WriteQuad(v, quadColours, left, top - inset, right, bottom, u0, v0, u1, v1);
        pen += static_cast<float>(g->shift) * xScale + letterSpacing;
        if (*p == kSpace) pen += wordSpacing;
        previous = g->code;
    }
}

void CFontTK::DrawTransformed(const uint32_t* codes, uint32_t colour, float x, float y, float xs, float ys,
                              float angle, float alpha) {
    // Angles this close to zero use exact 0 and 1 for sine and cosine, which keeps the quads
    // axis-aligned and lets them take the simpler path below.
    const bool straight = std::fabs(angle) < 0.001f;
    const float a = angle * kDegreesToRadians;
    const float sn = straight ? 0.0f : std::sin(a), cs = straight ? 1.0f : std::cos(a);
    float penX = x, penY = y;
    if (straight) {
        penY -= static_cast<float>(ascenderOffset) * ys;
    } else {
        // The offset is taken along the line's own vertical. Screen y grows downwards, so a
        // positive angle turns the text anticlockwise: at 90 degrees the pen starts further left
        // and then moves up the screen.
        penX -= sn * ys * static_cast<float>(ascenderOffset);
        penY -= cs * ys * static_cast<float>(ascenderOffset);
    }
    if (sprite != -1) {
        CSprite* sp = FontSprite();
        if (!sp) return;
        for (const uint32_t* p = codes; *p; ++p) {
            const FontGlyph* g = GetGlyph(*p);
            if (!g) continue;
            // Offset and advance are both measured along the line, so each is split into a cosine
            // part for x and a negative sine part for y.
            const float offset = static_cast<float>(g->offset) * xs;
            if (*p != kSpace)
                sp->Draw(colour, g->w, penX + cs * offset, penY - sn * offset, xs, ys, angle, alpha);
            const float advance = static_cast<float>(g->shift) * xs;
            penX += cs * advance;
            penY -= sn * advance;
        }
        return;
    }
    QuadSource s{};
    if (!QuadTexture(&s.texture, &s.texelWidth, &s.texelHeight)) return;
    s.page = pageEntry != nullptr;
    s.pageX = s.page ? pageEntry->x : 0.0f;
    s.pageY = s.page ? pageEntry->y : 0.0f;
    uint32_t quadColours[4];
    const uint32_t* colours = Colour_GetQuadColours(colour, alpha);
    std::copy(colours, colours + 4, quadColours);
    int previous = -1;
    const int32_t frame = GlyphCache_FrameCounter();
    QuadRun run(s.texture, Font_WideLength(codes));
    for (const uint32_t* p = codes; *p; ++p) {
        FontGlyph** at = Find(*p);
        if (!at) {
            previous = -1;
            continue;
        }
        FontGlyph* g = *at;
        FontGlyphCacheCell* cell = PlacedCell(*this, at, run, frame);
        // Kerning moves the pen along the turned line, so it must be applied before the corners
        // are worked out.
        const float kern = static_cast<float>(Kerning(g, previous)) * xs;
        penX += cs * kern;
        penY -= sn * kern;
        TexturedVertex* v = run.Next();
        if (!v) return;
        if (cell) {
            cell->stamp = frame;
            cell->batch = g_VertexBatch.generation;
        }
        float u0, v0, u1, v1;
        SourceRect(s, g, inset, &u0, &v0, &u1, &v1);
        const float offset = static_cast<float>(g->offset);
        const float W = static_cast<float>(g->w + 2) * xs;
        const float H = static_cast<float>(g->h + 2) * ys;
        if (straight) {
            // Here the border pixel is scaled along with the glyph. At scale 2, with offset 1, pen
            // 100, width 8 and no inset, the quad runs from 100 to 120.
            const float left = (offset - 1.0f) * xs + penX - inset;
            const float top = penY - ys - inset;
            WriteQuad(v, quadColours, left, top, left + 2.0f * inset + W, penY - ys + H + inset, u0, v0, u1,
                      v1);
        } else {
            const float cx = cs * xs * offset - 1.0f + penX;
            const float cy = penY - sn * xs * offset + 1.0f;
            // The width runs along (cs, -sn) and the height along (sn, cs). At 90 degrees a quad
            // 10 wide and 20 high has its top right corner 10 above the start and its bottom left
            // corner 20 to the right, before the inset.
            const float qx[4] = {cx - inset, cx + cs * W - inset, cx + cs * W + sn * H + inset,
                                 cx + sn * H + inset};
            const float qy[4] = {cy - inset, cy - sn * W - inset, cy - sn * W + cs * H + inset,
                                 cy + cs * H + inset};
            WriteRotatedQuad(v, quadColours, qx, qy, u0, v0, u1, v1);
        }
        const float advance = static_cast<float>(g->shift) * xs;
        penX += cs * advance;
        penY -= sn * advance;
        previous = g->code;
    }
}

void CFontTK::DrawColour(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                         float y, float alpha) {
    // Passing false selects the unrotated form, which ignores the angle.
    DrawGradient(codes, c1, c2, c3, c4, x, y, xScale, yScale, 0.0f, alpha, false);
}

void CFontTK::DrawTransformedColour(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float x, float y, float xs, float ys, float angle, float alpha) {
    DrawGradient(codes, c1, c2, c3, c4, x, y, xs, ys, angle, alpha, true);
}

void CFontTK::DrawGradient(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                           float y, float xs, float ys, float angle, float alpha, bool transformed) {
    const int id = GetTexture();
    CSprite* sp = nullptr;
    if (sprite != -1) {
        sp = FontSprite();
        if (!sp) return;
    } else if (!Texture_GetGLTexture(id)) {
        return;
    }
    float width = 0.0f;
    // The width is the span the colours are spread over, measured first because each glyph needs
    // its share of the whole. It is cut at every step as in TextWidth, but without spacing.
    for (const uint32_t* p = codes; *p; ++p)
        width = std::trunc(width + static_cast<float>(GetShift(*p)) * xs);
    const bool straight = !transformed;
    const float a = transformed ? angle * kDegreesToRadians : 0.0f;
    const float sn = std::sin(a), cs = std::cos(a);
    float penX = x, penY = y;
    // The unrotated form takes the ascender offset off later, when it works out dy for texture
    // glyphs.
    if (!straight) {
        penX -= sn * ys * static_cast<float>(ascenderOffset);
        penY -= cs * ys * static_cast<float>(ascenderOffset);
    }
    // Run-time fonts draw their cells at scale 1 in the unrotated form.
    const float drawXs = straight && !pageEntry ? 1.0f : xs;
    const float drawYs = straight && !pageEntry ? 1.0f : ys;
    float done = 0.0f;
    int previous = -1;
    for (const uint32_t* p = codes; *p; ++p) {
        FontGlyph* g = GetGlyph(*p);
        if (!g) {
            previous = -1;
            continue;
        }
        const float kern = static_cast<float>(Kerning(g, previous)) * xs;
        penX += cs * kern;
        penY -= sn * kern;
        const float advance = static_cast<float>(g->shift) * xs;
        // A line of zero width has no span to spread the colours over.
        const float f0 = width != 0.0f ? done / width : 0.0f;
        const float f1 = width != 0.0f ? (done + advance) / width : 0.0f;
        // The top edge blends c1 to c2 and the bottom edge c4 to c3. With a width of 20 and
        // advances of 5 and 15, the first glyph covers 0 to 0.25 and the second 0.25 to 1, so
        // neighbours share their edge colours.
        const uint32_t tl = Colour_Merge(c1, c2, f0), tr = Colour_Merge(c1, c2, f1);
        const uint32_t br = Colour_Merge(c4, c3, f1), bl = Colour_Merge(c4, c3, f0);
        if (sp) {
            const bool space = *p == kSpace;
            if (!space) {
                const float offset = static_cast<float>(g->offset) * xs;
                // The source rectangle is the full sprite frame. This call takes the angle in
                // degrees, while the texture calls below are given radians.
                sp->DrawGeneral(g->w, tl, tr, br, bl, 0.0f, 0.0f, static_cast<float>(sp->m_width),
                                static_cast<float>(sp->m_height), penX + cs * offset, penY - sn * offset, xs,
                                ys, transformed ? angle : 0.0f, alpha);
            }
            penX += cs * advance;
            penY -= sn * advance;
            // Along a turned line a space moves the pen but not the colour span.
            if (!(space && transformed)) done += advance;
            // Skips the update of previous at the end of the loop, so sprite fonts never get
            // kerning here.
            continue;
        }
        // The source rectangle includes the one pixel border. For page fonts it is relative to the
        // page entry, which is passed along, so the page origin is not added as it is in
        // SourceRect.
        const float left = static_cast<float>(g->x) - 1.0f, top = static_cast<float>(g->y) - 1.0f;
        const float w = static_cast<float>(g->w + 2), h = static_cast<float>(g->h + 2);
        const float offset = static_cast<float>(g->offset);
        float dx, dy, radians = 0.0f;
        if (straight) {
            dx = penX + offset - 1.0f;
            dy = penY - static_cast<float>(ascenderOffset) * ys - 1.0f;
        } else {
            // Steps back one scaled pixel along the line and one across it, so the border falls
            // outside the glyph when turned too. At angle 0, scale 1 and offset 2 this gives penX
            // + 1 and penY - 1.
            dx = penX + cs * xs * (offset - 1.0f) - sn * xs;
            dy = penY - cs * xs - sn * xs * (offset - 1.0f);
            radians = a;
        }
        if (pageEntry)
            TPageEntry_DrawGeneral(const_cast<TPageEntry*>(pageEntry), tl, tr, br, bl, left, top, w, h, dx,
                                   dy, drawXs, drawYs, radians, alpha);
        else
            Texture_DrawGeneral(id, tl, tr, br, bl, left, top, w, h, dx, dy, drawXs, drawYs, radians, alpha);
        penX += cs * advance;
        penY -= sn * advance;
        done += advance;
        previous = g->code;
    }
}
