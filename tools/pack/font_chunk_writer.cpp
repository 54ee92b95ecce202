/*
 * Turns a font file into glyph records and a texture page, and writes font records into the "FONT"
 * chunk. RasteriseFont loads the glyphs with FreeType, finds the smallest page that holds them,
 * then copies the pixels and fills the record. WriteFontChunk takes such records, or ones made by
 * hand, and links each to its texture page entry by label. The caller has to store the returned
 * pixels and set the record's page_entry, as RasteriseFont does neither.
 */
#include "pack/font_chunk_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace pack {

namespace {

constexpr int kGap = 2;  // the drawers read one pixel around every glyph
constexpr int kDotsPerInch = 96;

// Converts FreeType's 26.6 fixed point to whole pixels, rounding up: 64 gives 1 and 65 gives 2.
// Negative values round towards zero, so -65 gives -1.
int Pixels(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

}  // namespace

void WriteFontChunk(GameDataWriter& writer, const std::vector<FontRecord>& fonts, bool new_layout) {
    ChunkBuilder& c = writer.AddChunk("FONT");
    c.U32(static_cast<uint32_t>(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].empty)
            c.U32(0);
        else
            c.Ref("FONT.font." + std::to_string(i));
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontRecord& f = fonts[i];
        if (f.empty) continue;
        const std::string label = "FONT.font." + std::to_string(i);
        c.Label(label);
        if (f.name.empty())
            c.NullString();
        else
            c.String(f.name);
        if (f.face.empty())
            c.NullString();
        else
            c.String(f.face);
        // The same field is a float in the new layout and an integer in the old one, where 12.5 is
        // cut to 12.
        if (new_layout)
            c.F32(f.size);
        else
            c.I32(static_cast<int32_t>(f.size));
        c.U32(f.bold ? 1 : 0);
        c.U32(f.italic ? 1 : 0);
        c.U32(f.packed);
        c.I32(f.last);
        // The label belongs to the texture page chunk, so that chunk must hold an entry with this
        // index; a negative index writes 0.
        if (f.page_entry < 0)
            c.U32(0);
        else
            c.Ref("TPAG.entry." + std::to_string(f.page_entry));
        c.F32(f.xscale);
        c.F32(f.yscale);
        if (new_layout) {
            c.I32(f.ascender_offset);
            c.I32(f.ascender);
        }
        c.I32(static_cast<int32_t>(f.glyphs.size()));
        for (size_t g = 0; g < f.glyphs.size(); ++g) c.Ref(label + ".glyph." + std::to_string(g));
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphRecord& r = f.glyphs[g];
            c.Label(label + ".glyph." + std::to_string(g));
            c.U16(r.code);
            for (int16_t v : {r.x, r.y, r.w, r.h, r.shift, r.offset}) c.U16(static_cast<uint16_t>(v));
            // Sorts a copy, since the fonts are const, so pairs go out in ascending order of the
            // other character; pairs with an equal one keep their given order.
            std::vector<FontKerningPair> pairs = r.kerning;
            std::stable_sort(
                pairs.begin(), pairs.end(),
                [](const FontKerningPair& a, const FontKerningPair& b) { return a.other < b.other; });
            // With force_kerning_count the record's own number is written, yet the loop below
            // still writes all the pairs.
            c.U16(static_cast<uint16_t>(r.force_kerning_count ? r.kerning_count
                                                              : static_cast<int16_t>(pairs.size())));
            for (const FontKerningPair& p : pairs) {
                c.U16(static_cast<uint16_t>(p.other));
                c.U16(static_cast<uint16_t>(p.amount));
            }
        }
    }
}

// On failure only `error` is written and the FreeType objects made so far are released. On success
// the record gets its glyphs, size, range and, if it had none, its face name; the other fields
// keep their values.
bool RasteriseFont(const std::string& path, float size, int first, int last, FontRecord* record,
                   std::vector<uint8_t>* rgba, int* width, int* height, std::string* error, bool antialias) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        *error = "FreeType could not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        *error = path + ": not a font file";
        return false;
    }
    // The size is in points as 26.6 fixed point: 12 becomes 768, which at 96 dots per inch is 16
    // pixels. The 0 width means the same as the height.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), kDotsPerInch, kDotsPerInch)) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = path + ": cannot be set to the size";
        return false;
    }
    const int ascent = Pixels(face->size->metrics.ascender);
    const int lineHeight = Pixels(face->size->metrics.height);

    struct Placed {
        int code;
        FT_UInt index;
        int w, rows, top, left, shift;
        std::vector<uint8_t> alpha;
    };
    std::vector<Placed> placed;
    for (int code = first; code <= last; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        // Index 0 means the font has no glyph for the code, so the record can have gaps in its
        // range; the space is let through even then.
        if (index == 0 && code != 32) continue;
        if (FT_Load_Glyph(face, index, antialias ? FT_LOAD_RENDER : FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        // `top` is the number of blank rows between the line's top and the bitmap: an ascent of 20
        // and a bitmap_top of 14 give 6. A glyph reaching above the ascent gets 0.
        Placed p{code,
                 index,
                 static_cast<int>(b.width),
                 static_cast<int>(b.rows),
                 std::max(0, ascent - slot->bitmap_top),
                 slot->bitmap_left,
                 Pixels(slot->advance.x),
                 {}};
        // Rows are packed tightly here, while FreeType's rows are `pitch` bytes apart. Mono
        // bitmaps hold eight pixels a byte, highest bit first: x = 10 is bit 5 of byte 1, widened
        // to 0 or 255.
        p.alpha.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.rows));
        for (int r = 0; r < p.rows; ++r)
            for (int x = 0; x < p.w; ++x)
                p.alpha[static_cast<size_t>(r * p.w + x)] =
                    b.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((b.buffer[r * b.pitch + x / 8] >> (7 - x % 8)) & 1) * 255
                        : b.buffer[r * b.pitch + x];
        placed.push_back(std::move(p));
    }

    // Shelves of glyphs on a square power-of-two page.
    int shelf = lineHeight;
    // Every shelf has the height of the tallest glyph, so moving down one shelf cannot overlap the
    // row above.
    for (const Placed& p : placed) shelf = std::max(shelf, p.top + p.rows);
    int side = 64;
    // A dry run of the placement, doubling the side until all glyphs fit. With no glyphs the page
    // stays at 64.
    for (;;) {
        int x = kGap, y = kGap;
        bool fits = true;
        for (const Placed& p : placed) {
            if (x + p.w + kGap > side) {
                x = kGap;
                y += shelf + kGap;
            }
            // The width test catches a glyph too wide even for a fresh shelf: 61 pixels need 65
            // with both gaps, so a side of 64 fails.
            if (y + shelf + kGap > side || p.w + 2 * kGap > side) {
                fits = false;
                break;
            }
            x += p.w + kGap;
        }
        if (fits) break;
        side *= 2;
    }
    *width = *height = side;
    rgba->assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
    // The whole page is white and transparent; the glyph shapes go into the alpha bytes alone.
    for (size_t i = 0; i < rgba->size(); i += 4) (*rgba)[i] = (*rgba)[i + 1] = (*rgba)[i + 2] = 255;

    record->glyphs.clear();
    const bool kerns = FT_HAS_KERNING(face);
    int x = kGap, y = kGap;
    for (const Placed& p : placed) {
        // Must wrap exactly as the dry run did, or glyphs could leave the page. On a side of 64,
        // glyphs 20 wide sit at x = 2 and 24; the third would need 46 + 20 + 2 = 68 and starts a
        // new shelf.
        if (x + p.w + kGap > side) {
            x = kGap;
            y += shelf + kGap;
        }
        FontGlyphRecord g;
        g.code = static_cast<uint16_t>(p.code);
        g.x = static_cast<int16_t>(x);
        g.y = static_cast<int16_t>(y);
        g.w = static_cast<int16_t>(p.w);
        // The height includes the blank rows above the bitmap, so all glyphs share the line's top
        // and need no vertical offset of their own.
        g.h = static_cast<int16_t>(p.top + p.rows);
        g.shift = static_cast<int16_t>(p.shift);
        g.offset = static_cast<int16_t>(p.left);
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.w; ++c) {
                const size_t at = (static_cast<size_t>(y + p.top + r) * static_cast<size_t>(side) +
                                   static_cast<size_t>(x + c)) *
                                  4;
                (*rgba)[at + 3] = p.alpha[static_cast<size_t>(r * p.w + c)];
            }
        // Pairs are stored with the right-hand glyph and name the left one: for "AV" the record of
        // V holds A's code. Pairs with no kerning are left out.
        if (kerns)
            for (const Placed& left : placed) {
                FT_Vector v;
                if (FT_Get_Kerning(face, left.index, p.index, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    g.kerning.push_back({static_cast<int16_t>(left.code), static_cast<int16_t>(Pixels(v.x))});
            }
        record->glyphs.push_back(std::move(g));
        x += p.w + kGap;
    }
    record->size = size;
    // Three values share the word: the first code in the low 16 bits, 1 in the next byte and 3 or
    // 1 in the top byte. First code 32 with antialiasing gives 0x03010020.
    record->packed = static_cast<uint32_t>(first & 0xFFFF) | 1u << 16 | (antialias ? 3u : 1u) << 24;
    record->last = last;
    // The family name belongs to the face, so it is copied before FT_Done_Face.
    if (record->face.empty()) record->face = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

}  // namespace pack
