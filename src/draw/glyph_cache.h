// The glyph cache of a run-time font: one RGBA texture cut into cells, each holding one rendered
// glyph. A glyph is rendered on its first draw into the cell placed longest ago; only that cell is
// uploaded. Main thread only.
#pragma once

#include <cstdint>

struct FontGlyph;
struct GLTexture;
struct FT_FaceRec_;

struct FontGlyphCacheCell {
    FontGlyphCacheCell* next;
    FontGlyphCacheCell* previous;
    FontGlyph* glyph;  // the owner, or null
    int32_t x, y;
    int32_t stamp;  // the frame that last drew the glyph
    // The last vertex batch generation that may hold quads sampling the cell. Reusing the cell
    // flushes only while that batch is still pending, so a frame with more glyphs than cells
    // flushes once per lap of the cache rather than once per reused cell.
    uint32_t batch;
    // The rows inkTop to inkBottom, first inkWidth pixels, hold the glyph; the rest is clear.
    int16_t inkTop, inkBottom, inkWidth;
};

struct FontGlyphCache {
    FontGlyphCacheCell* head;  // placed most recently
    FontGlyphCacheCell* tail;
    GLTexture* textureRecord;
    FT_FaceRec_* face;
    int32_t texture;  // -1 before creation
    int32_t cellCount;
    int32_t cellWidth, cellHeight;
    int32_t textureWidth, textureHeight;
    int32_t padX, padY;
};

// The frame counter the cells are stamped with.
int32_t GlyphCache_FrameCounter();

// Creates the texture (cleared to transparent white) and the cells. The texture grows until one
// cell fits inside it with the padding around it.
void GlyphCache_Init(FontGlyphCache* cache, int width, int height, FT_FaceRec_* face, int glyphCount);
// Whether quads drawn from the cell may still wait in the vertex batch.
bool GlyphCache_CellPending(const FontGlyphCacheCell& cell);
// Renders the glyph into the cell placed longest ago and returns that cell, stamped with the frame.
FontGlyphCacheCell* GlyphCache_Place(FontGlyphCache* cache, FontGlyph* glyph, int32_t frame, bool antialias);
// Frees the cells and forgets the texture without freeing it.
void GlyphCache_Reset(FontGlyphCache* cache);
