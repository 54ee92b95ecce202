/*
 * Keeps a bounded set of FreeType glyph bitmaps in one texture by recycling a fixed list of cells.
 * GlyphCache_Init sizes the grid from the face metrics and links the cells; GlyphCache_Place then
 * takes the tail cell, moves it to the head, evicts its old glyph and rasterises the new one into
 * the texture's pixels. Each cell's recorded ink rectangle carries over from one placement to the
 * next and limits both clearing and uploading. Queued quads that may sample a cell are flushed
 * before it is overwritten.
 */
#include "draw/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "core/hooks.h"
#include "core/memory_manager.h"
#include "draw/font.h"
#include "gfx/gl_texture.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

// White even at zero alpha, so filtering at a glyph's edge blends alpha without darkening the
// colour.
constexpr uint32_t kClearPixel = 0x00FFFFFFu;
constexpr int kPad = 2;

// Rounds 26.6 fixed point up to whole pixels: 65 gives 128 >> 6 = 2, 64 gives 1 and -10 gives 0.
int Pixels26_6(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

// One bitmap row as white pixels under its alpha; modes without alpha write nothing.
void CopyRow(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t* out, int width) {
    auto white = [](unsigned alpha) { return static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu; };
    switch (bitmap.pixel_mode) {
        // One bit per pixel, highest bit first: x = 10 tests 0x20 in byte 1. Unset bits write
        // nothing and rely on the cell having been cleared.
        case FT_PIXEL_MODE_MONO:
            for (int x = 0; x < width; ++x)
                if (row[x >> 3] & (0x80 >> (x & 7))) out[x] = white(255);
            return;
        // Four pixels per byte: x = 5 shifts byte 1 right by 4, and a level of 2 becomes alpha
        // 170.
        case FT_PIXEL_MODE_GRAY2:
            for (int x = 0; x < width; ++x)
                out[x] = white(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 255 / 3);
            return;
        case FT_PIXEL_MODE_GRAY4:
            for (int x = 0; x < width; ++x)
                out[x] = white(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 255 / 15);
            return;
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_LCD:
        case FT_PIXEL_MODE_LCD_V:
            for (int x = 0; x < width; ++x) out[x] = white(row[x]);
            return;
        default:
            return;
    }
}

// The ink of one cell: rows top to bottom, the first `width` pixels.
struct Ink {
    int top = 0, bottom = 0, width = 0;
};

// Clears the cell's old ink in place; the rest of the cell is clear already.
void ClearInk(uint32_t* cell, int stride, const FontGlyphCacheCell& c) {
    for (int r = c.inkTop; r < c.inkBottom; ++r) {
        uint32_t* row = cell + static_cast<ptrdiff_t>(r) * stride;
        std::fill(row, row + c.inkWidth, kClearPixel);
    }
}

// Copies the rendered bitmap into the cell, `top` rows down, cut to the cell.
Ink CopyBitmap(uint32_t* cell, int stride, int cellWidth, int cellHeight, const FT_Bitmap& bitmap, int top) {
    const int rows = std::min(static_cast<int>(bitmap.rows), cellHeight - top);
    const int width = std::min(static_cast<int>(bitmap.width), cellWidth);
    const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int r = 0; r < rows; ++r) {
        // A negative pitch stores the rows bottom up.
        const int source = bitmap.pitch < 0 ? static_cast<int>(bitmap.rows) - 1 - r : r;
        CopyRow(bitmap, bitmap.buffer + static_cast<ptrdiff_t>(source) * pitch,
                cell + static_cast<ptrdiff_t>(top + r) * stride, width);
    }
    // An empty bitmap, such as a space, yields the all-zero Ink that stands for no ink.
    if (rows <= 0 || width <= 0) return {};
    return {top, top + rows, width};
}

}  // namespace

int32_t GlyphCache_FrameCounter() {
    return g_GPUFrameCount;
}

// A cell stamped with the current generation gives 0 and counts as pending; one generation behind
// gives -1 and does not.
bool GlyphCache_CellPending(const FontGlyphCacheCell& cell) {
    // Signed so the comparison survives the counter wrapping.
    return static_cast<int32_t>(cell.batch - g_VertexBatch.generation) >= 0;
}

// Width and height must be positive for the doubling to end, the face must have a size set, and
// head and tail must be null because the cells are appended.
void GlyphCache_Init(FontGlyphCache* cache, int width, int height, FT_FaceRec_* face, int glyphCount) {
    cache->face = face;
    cache->padX = cache->padY = kPad;
    const FT_Size_Metrics& m = face->size->metrics;
    cache->cellWidth = std::max(1, Pixels26_6(m.max_advance));
    cache->cellHeight = std::max(1, Pixels26_6(m.height * 9 / 8));
    // One cell with the padding around it must fit, or cells would land outside the pixels.
    while (width < cache->cellWidth + 2 * kPad) width *= 2;
    while (height < cache->cellHeight + 2 * kPad) height *= 2;
    // The 4 is the border on both sides and the 2 the gap: width 256 with cells 20 wide gives 252
    // / 22 = 11 columns.
    const int fit = ((width - 4) / (cache->cellWidth + 2)) * ((height - 4) / (cache->cellHeight + 2));
    cache->cellCount = std::max(1, std::min(glyphCount, fit));
    cache->textureWidth = width;
    cache->textureHeight = height;
    cache->texture = Texture_CreateBlank(width, height, false, false, 0);
    cache->textureRecord = Texture_GetGLTexture(cache->texture);
    if (GLTexture* t = cache->textureRecord; t && t->pixels)
        std::fill(t->pixels, t->pixels + static_cast<size_t>(t->width) * static_cast<size_t>(t->height),
                  kClearPixel);
    int x = kPad, y = kPad;
    for (int i = 0; i < cache->cellCount; ++i) {
        auto* cell = static_cast<FontGlyphCacheCell*>(
            MemoryManager::Alloc(sizeof(FontGlyphCacheCell), __FILE__, __LINE__, true));
        cell->x = x;
        cell->y = y;
        cell->stamp = -1;
        // One generation behind, so a fresh cell does not count as pending.
        cell->batch = g_VertexBatch.generation - 1;
        cell->inkTop = cell->inkBottom = cell->inkWidth = 0;
        cell->previous = cache->tail;
        if (cache->tail)
            cache->tail->next = cell;
        else
            cache->head = cell;
        cache->tail = cell;
        x += cache->cellWidth + cache->padX;
        if (x > width - cache->cellWidth) {
            x = cache->padX;
            y += cache->cellHeight + cache->padY;
        }
    }
}

FontGlyphCacheCell* GlyphCache_Place(FontGlyphCache* cache, FontGlyph* glyph, int32_t frame, bool antialias) {
    FontGlyphCacheCell* cell = cache->tail;
    if (!cell) return nullptr;
    // A lone cell is both head and tail and needs no relinking.
    if (cell != cache->head) {
        cache->tail = cell->previous;
        cache->tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = cache->head;
        cache->head->previous = cell;
        cache->head = cell;
    }
    if (cell->glyph) {
        // Queued quads would sample the new glyph instead of the old one.
        if (GlyphCache_CellPending(*cell)) Graphics_FlushBatch();
        // Takes the position from the evicted glyph. This must precede the new position below,
        // since both may be the same glyph.
        cell->glyph->x = -1;
        cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    cell->stamp = frame;
    glyph->x = static_cast<int16_t>(cell->x);
    glyph->y = static_cast<int16_t>(cell->y);

    GLTexture* t = cache->textureRecord;
    if (!t || !t->pixels) return cell;
    // The glyph is written straight into the texture's pixels, which are then uploaded from there.
    uint32_t* pixels = t->pixels + static_cast<ptrdiff_t>(cell->y) * t->width + cell->x;
    // Needs the old ink bounds, which are replaced only at the end.
    ClearInk(pixels, t->width, *cell);

    Ink ink;
    FT_Face face = cache->face;
    // A character the face lacks gives index 0, the missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, glyph->code);
    // On failure the ink stays empty and the glyph keeps its old metrics, but the cleared pixels
    // are still uploaded.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        // Blank rows between the ascender and the bitmap: ascender 1024 and bearing 640 give 447
        // >> 6 = 6. A glyph rising above the ascender starts at row 0.
        const int top = std::max(
            0, static_cast<int>((face->size->metrics.ascender + 63 - slot->metrics.horiBearingY) >> 6));
        // The quad must not reach into the neighbouring cells either.
        glyph->w = static_cast<int16_t>(std::min(static_cast<int>(slot->bitmap.width), cache->cellWidth));
        glyph->h =
            static_cast<int16_t>(std::min(top + static_cast<int>(slot->bitmap.rows), cache->cellHeight));
        glyph->shift = static_cast<int16_t>(Pixels26_6(slot->advance.x));
        glyph->offset = static_cast<int16_t>(Pixels26_6(slot->metrics.horiBearingX));
        if (top < cache->cellHeight)
            ink = CopyBitmap(pixels, t->width, cache->cellWidth, cache->cellHeight, slot->bitmap, top);
    }
    // Only the rows and columns that either glyph inks changed, so only they are uploaded.
    const bool oldInk = cell->inkBottom > cell->inkTop, newInk = ink.bottom > ink.top;
    // An empty side holds top 0, which would stretch the region to the cell's first row, so it is
    // left out of the minimum.
    const int top = !oldInk ? ink.top : !newInk ? cell->inkTop : std::min<int>(cell->inkTop, ink.top);
    const int bottom = std::max<int>(cell->inkBottom, ink.bottom);
    const int width = std::max<int>(cell->inkWidth, ink.width);
    if (bottom > top && width > 0) Texture_UpdateRegion(t, cell->x, cell->y + top, width, bottom - top);
    cell->inkTop = static_cast<int16_t>(ink.top);
    cell->inkBottom = static_cast<int16_t>(ink.bottom);
    cell->inkWidth = static_cast<int16_t>(ink.width);
    return cell;
}

void GlyphCache_Reset(FontGlyphCache* cache) {
    for (FontGlyphCacheCell* cell = cache->head; cell;) {
        // Read before the cell is freed.
        FontGlyphCacheCell* next = cell->next;
        MemoryManager::Free(cell);
        cell = next;
    }
    cache->head = cache->tail = nullptr;
    cache->texture = -1;
    cache->textureRecord = nullptr;
}
