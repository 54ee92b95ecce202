// Run-time fonts: a font file read from the save area or the bundle and turned into glyph
// records with FreeType; the glyph bitmaps are rendered later, on first draw (glyph_cache.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "draw/font.h"

namespace {

// Turns point sizes into pixels: 12 points at 96 dots per inch come out as 16 pixels.
constexpr FT_UInt kDotsPerInch = 96;
// Glyph records hold the code in 16 bits, so codes from here up get no record.
constexpr FT_ULong kPlaneEnd = 0x10000;
constexpr int kFirstKerningCapacity = 128;

// FreeType measures in 64ths of a pixel. Adding 63 before the shift rounds up: 64 gives 1, 65
// gives 2, and -63 gives 0.
int Pixels26_6(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// Header and kerning pairs share one allocation, with the pairs directly behind the header. The
// count must match what was copied, since readers rely on it to know where the pairs end.
FontGlyph* NewGlyph(const FontGlyph& head, const FontKerning* pairs, int count) {
    const size_t bytes = sizeof(FontGlyph) + sizeof(FontKerning) * static_cast<size_t>(count);
    auto* g = static_cast<FontGlyph*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    std::memcpy(g, &head, sizeof(FontGlyph));
    g->kerningCount = static_cast<int16_t>(count);
    if (count) std::memcpy(g + 1, pairs, sizeof(FontKerning) * static_cast<size_t>(count));
    return g;
}

}  // namespace

FT_LibraryRec_* Font_FreeTypeLibrary() {
    static FT_Library library = nullptr;
    static bool tried = false;
    // Initialisation is attempted once. After a failure every later call returns null without
    // trying again.
    if (!tried) {
        tried = true;
        if (const FT_Error e = FT_Init_FreeType(&library)) {
            DebugConsole().Output("Error while initialising FreeType %d\n", e);
            library = nullptr;
        }
    }
    return library;
}

void CFontTK::InitFromFile(const char* fileName, bool isBold, bool isItalic, int firstCode, int lastCode,
                           float pointSize) {
    // Clears the old state first, then fills in the fields that LoadFromFile reads: name, size and
    // the code range.
    Clear();
    name = CopyText(fileName ? fileName : "");
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(firstCode, 0);
    // The range limits only which codes get kerning pairs; glyphs outside it are still loaded. The
    // cap of 255 also keeps the left code of a pair within its 16-bit field.
    last = std::min(lastCode, 255);
    charset = 0;
    antialias = g_FontAddEnableAA ? 3 : 0;
    valid = LoadFromFile() ? 1 : 0;
}

bool CFontTK::LoadFromFile() {
    size_t length = 0;
    // A file in the save area takes precedence over a bundled one of the same name.
    char* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &length)
                                               : LoadSave_ReadBundleFile(name, &length);
    if (!data) {
        DebugConsole().Output("FreeType :: unable to find font file %s\n", name);
        return false;
    }
    // FreeType reads from this buffer without copying it, so it must outlive the face. That is why
    // the font keeps it.
    fileData = reinterpret_cast<uint8_t*>(data);
    fileLength = static_cast<int32_t>(length);

    FT_Face face = nullptr;
    if (const FT_Error e =
            FT_New_Memory_Face(Font_FreeTypeLibrary(), fileData, static_cast<FT_Long>(length), 0, &face)) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name);
        return false;
    }
    // Stored before the remaining steps, so the font still holds the face if one of them fails.
    cache.face = face;
    if (const FT_Error e =
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), kDotsPerInch, kDotsPerInch)) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        return false;
    }
    if (const FT_Error e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
        DebugConsole().Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                              e, e);
        return false;
    }

    struct MapEntry {
        FT_ULong code;
        FT_UInt index;
    };
    std::vector<MapEntry> map;  // codes below 0x10000, in map order
    int allCodes = 0;
    FT_UInt index = 0;
    // FreeType walks the map in ascending code order and sets the index to 0 at the end. The
    // kerning pairs depend on that order.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        ++allCodes;
        if (c < kPlaneEnd) map.push_back({c, index});
    }
    std::vector<MapEntry> kerningRange;
    for (const MapEntry& m : map)
        if (static_cast<int>(m.code) >= first && static_cast<int>(m.code) <= last) kerningRange.push_back(m);

    glyphCount = static_cast<int32_t>(map.size()) + 1;
    glyphs = static_cast<FontGlyph**>(
        MemoryManager::Alloc(sizeof(FontGlyph*) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    ownsGlyphRecords = true;
    const FT_Pos ascent = face->size->metrics.ascender;

    // An extra space record goes in slot 0, hence the one added to the count. Its position is 0, 0
    // rather than -1, -1, so the drawers take it as placed and do not ask the cache for a bitmap.
    FontGlyph space{32, 0, 0, 0, 0, 0, 0, 0};
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space.shift = static_cast<int16_t>(Pixels26_6(face->glyph->advance.x));
    glyphs[0] = NewGlyph(space, nullptr, 0);

    const bool kerns = FT_HAS_KERNING(face);
    std::vector<FontKerning> pairs;
    pairs.reserve(kFirstKerningCapacity);
    for (size_t i = 0; i < map.size(); ++i) {
        const MapEntry& m = map[i];
        // Starts as not yet placed. If loading fails, the glyph keeps its record with zero size
        // and advance.
        FontGlyph g{static_cast<uint16_t>(m.code), -1, -1, 0, 0, 0, 0, 0};
        if (FT_Load_Glyph(face, m.index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& gm = face->glyph->metrics;
            g.w = static_cast<int16_t>(Pixels26_6(gm.width));
            // The height is counted from the ascender line, not from the top of the ink. With an
            // ascent of 15, a bearing of 10 and an ink height of 12 it is 17, so glyphs share one
            // top edge and need no vertical offset of their own.
            g.h = static_cast<int16_t>(Pixels26_6(gm.height + ascent - gm.horiBearingY));
            g.shift = static_cast<int16_t>(Pixels26_6(gm.horiAdvance));
            g.offset = static_cast<int16_t>(Pixels26_6(gm.horiBearingX));
        }
        pairs.clear();
        const int c = static_cast<int>(m.code);
        if (kerns && c >= first && c <= last) {
            for (const MapEntry& left : kerningRange) {
                FT_Vector v;
                // Pairs without an adjustment are left out, since a failed lookup already means 0.
                if (FT_Get_Kerning(face, left.index, m.index, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    pairs.push_back({static_cast<int16_t>(left.code), static_cast<int16_t>(Pixels26_6(v.x))});
            }
        }
        glyphs[i + 1] = NewGlyph(g, pairs.data(), static_cast<int>(pairs.size()));
    }
    // Must happen before any cell is assigned, because cells are matched to glyphs by array index.
    SortGlyphs();
    lineHeight = Pixels26_6(face->size->metrics.height);

    // The cache texture: square, big enough for one padded cell, and no bigger than four times the
    // cells the glyphs can use.
    const int64_t n = 1 + allCodes;
    const int64_t cw = Pixels26_6(face->size->metrics.max_advance) + 4;
    const int64_t ch = lineHeight + 4;
    const int64_t needed = std::max<int64_t>({cw, ch, 1});
    // For cells of 20 by 24, 100 glyphs and a page size of 1024, the side halves to 512 and then
    // 256, where about 136 cells fit and the limit of 400 is met. It never halves below the larger
    // cell side.
    int64_t s = std::max(g_FontTexturePageSize, 1);
    while (s < needed) s *= 2;
    while (s / 2 >= needed && s * s / (cw * ch) > 4 * n) s /= 2;
    GlyphCache_Init(&cache, static_cast<int>(s), static_cast<int>(s), face, static_cast<int>(n));

    cells = static_cast<FontGlyphCacheCell**>(MemoryManager::Alloc(
        sizeof(FontGlyphCacheCell*) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    texture = cache.texture;
    // The drawers widen each quad by the inset, but SourceRect widens the source only on pages.
    // Zero keeps the two in step for run-time fonts.
    inset = 0.0f;
    return true;
}
