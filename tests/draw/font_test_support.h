// Fonts for tests, made the real way: a "FONT" chunk (with its "TPAG" entries) written by the
// pack writer and read back with Font_Load. The bytes must outlive the fonts, which point into them.
#pragma once

#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "draw/font.h"
#include "gfx/texture_table.h"
#include "pack/chunk_writers.h"
#include "pack/font_chunk_writer.h"
#include "support/test_support.h"

namespace font_test {

// Codes 32 to 126 and U+25AF, each `advance` wide and `lineHeight` high, all over one rectangle
// at (1, 1) of the page.
inline pack::FontRecord FixedFont(int advance, int lineHeight) {
    pack::FontRecord f;
    f.name = "fixed";
    f.face = "Fixed";
    f.page_entry = 0;
    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c) codes.push_back(c);
    codes.push_back(0x25AF);
    for (size_t i = 0; i < codes.size(); ++i) {
        pack::FontGlyphRecord g;
        g.code = static_cast<uint16_t>(codes[i]);
        g.x = 1;
        g.y = 1;
        g.w = static_cast<int16_t>(advance);
        g.h = static_cast<int16_t>(lineHeight);
        g.shift = static_cast<int16_t>(advance);
        f.glyphs.push_back(g);
    }
    return f;
}

// A page entry covering a whole page of the given size.
inline pack::TexturePageEntry WholePage(int width, int height) {
    pack::TexturePageEntry e;
    e.fields[2] = e.fields[6] = e.fields[8] = static_cast<uint16_t>(width);
    e.fields[3] = e.fields[7] = e.fields[9] = static_cast<uint16_t>(height);
    return e;
}

// Writes the fonts (newer or older layout) and loads them; the page entries' texture index
// becomes `pageTexture` when that is given.
inline bool LoadFonts(std::vector<uint8_t>* bytes, const std::vector<pack::FontRecord>& fonts, bool newLayout,
                      std::string* error,
                      const std::vector<pack::TexturePageEntry>& entries = {WholePage(16, 16)},
                      int pageTexture = -1) {
    pack::GameDataWriter w;
    pack::WriteTexturePageChunk(w, entries);
    pack::WriteFontChunk(w, fonts, newLayout);
    *bytes = w.Build();
    GameDataChunk chunk{}, tpag{};
    if (!tessel_test::FindChunk(*bytes, "FONT", &chunk) || !tessel_test::FindChunk(*bytes, "TPAG", &tpag))
        return false;
    if (pageTexture >= 0)
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32_t at = LE_ReadU32(bytes->data() + tpag.offset + 4 + 4 * i);
            reinterpret_cast<TPageEntry*>(bytes->data() + at)->tp = static_cast<int16_t>(pageTexture);
        }
    const uint8_t saved = BytecodeVersion;
    BytecodeVersion = newLayout ? 17 : 16;
    GameDataImage image(bytes->data(), bytes->size());
    const bool ok = Font_Load(image, chunk, error);
    BytecodeVersion = saved;
    return ok;
}

}  // namespace font_test
