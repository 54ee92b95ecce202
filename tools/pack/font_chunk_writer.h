// Writer of the font chunk "FONT", from explicit glyph records or from a font file rasterised
// with FreeType onto one texture page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct FontKerningPair {
    int16_t other;  // the code that precedes the glyph
    int16_t amount;
};

// 16 bytes (code, x, y, w, h, shift, offset, kerning count) and the pairs, which the writer sorts
// by the preceding code.
struct FontGlyphRecord {
    uint16_t code = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0;
    int16_t offset = 0;
    std::vector<FontKerningPair> kerning;
    // Overrides the written kerning count when set (damaged records in tests).
    bool force_kerning_count = false;
    int16_t kerning_count = 0;
};

// A font record: resource name, face name, size (a float in the newer layout, an integer in the
// older one), bold, italic, the packed word (first | charset << 16 | (antialias + 1) << 24), last,
// the "TPAG" entry, the scales, then in the newer layout the ascender offset and ascender, and the
// glyph count and glyph offsets. Glyphs are written in the order given.
struct FontRecord {
    bool empty = false;  // writes offset 0
    std::string name;
    std::string face;
    float size = 12.0f;
    bool bold = false;
    bool italic = false;
    uint32_t packed = 32;
    int32_t last = 127;
    int32_t page_entry = -1;  // index of the "TPAG" entry; below 0 writes 0
    float xscale = 1.0f;
    float yscale = 1.0f;
    int32_t ascender_offset = 0;
    int32_t ascender = 0;
    std::vector<FontGlyphRecord> glyphs;
};

// `new_layout`: the layout of data versions above 16, which the header's bytecode version picks.
void WriteFontChunk(GameDataWriter& writer, const std::vector<FontRecord>& fonts, bool new_layout);

// Rasterises codes first..last of a font file at `size` points (96 dots per inch) onto an RGBA
// page (white, coverage in alpha), filling the record's glyphs (rectangles on the page, h from the
// top of the line) and its kerning pairs; the caller sets the page entry. False with `error` set
// when the file cannot be read or sized. Without `antialias` every pixel is fully on or off (the
// face's own monochrome hinting), and the record says the font is unsmoothed.
bool RasteriseFont(const std::string& path, float size, int first, int last, FontRecord* record,
                   std::vector<uint8_t>* rgba, int* width, int* height, std::string* error,
                   bool antialias = true);

}  // namespace pack
