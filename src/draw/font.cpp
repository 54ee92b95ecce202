/*
 * Builds font objects from several sources and keeps them in one table whose index is the font id.
 * The build methods clear the object, fill its glyph array and then sort it by code, which also
 * makes a lookup table for codes below 256. Font_Load checks a record before the font reads it,
 * because the reading code has no bounds tests. Fonts made at run time go to Font_Append or
 * Font_Replace, which take ownership and delete an object whose valid flag is zero. Deleting a
 * font empties its slot and leaves the other ids unchanged.
 */
#include "draw/font.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/utf8.h"
#include "draw/sprite.h"
#include "gfx/texture_table.h"

int g_FontTexturePageSize = 1024;
bool g_FontAddEnableAA = true;

namespace {

constexpr int kGrowBy = 5;
constexpr int kDebugPageWidth = 256;
constexpr int kDebugPageHeight = 128;
// Versions above this one use the longer record, in which two extra words at bytes 40 and 44 push
// the glyph count from byte 40 to byte 48.
constexpr uint8_t kNewLayoutVersion = 16;

// Two parallel arrays indexed by font id. Slots below count may be null, which marks a deleted or
// absent font, and slots from count up to capacity are null until an append fills them.
struct FontTable {
    CFontTK** fonts = nullptr;
    char** names = nullptr;
    int count = 0;
    int capacity = 0;
};

FontTable& Table() {
    static FontTable table;
    return table;
}

// The copy comes from MemoryManager and has to be released there. Null gives null, so a missing
// text stays distinct from an empty one.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void DeleteAll() {
    FontTable& t = Table();
    for (int i = 0; i < t.count; ++i) {
        delete t.fonts[i];
        MemoryManager::Free(t.names[i]);
    }
    MemoryManager::Free(t.fonts);
    MemoryManager::Free(t.names);
    // Back to null arrays and zero counts, so the next Reserve starts from nothing and nulls its
    // slots from index 0.
    t = FontTable{};
}

void Reserve(int capacity) {
    FontTable& t = Table();
    const size_t n = static_cast<size_t>(capacity);
    t.fonts =
        static_cast<CFontTK**>(MemoryManager::ReAlloc(t.fonts, n * sizeof(CFontTK*), __FILE__, __LINE__));
    t.names = static_cast<char**>(MemoryManager::ReAlloc(t.names, n * sizeof(char*), __FILE__, __LINE__));
    // The added slots are nulled because other code takes a non-null pointer for an existing font,
    // and DeleteAll deletes whatever lies below count.
    for (int i = t.capacity; i < capacity; ++i) {
        t.fonts[i] = nullptr;
        t.names[i] = nullptr;
    }
    t.capacity = capacity;
}

// One character per frame, codes counting up from `first`, as UTF-8.
std::string SpriteFontCodes(int sprite, int first) {
    const CSprite* s = Sprite_Data(sprite);
    // Only page frames become glyphs; a sprite that counts frames without them gets no text.
    const size_t frames =
        s ? std::min(s->m_frames.size(), static_cast<size_t>(std::max(0, s->m_frameCount))) : 0;
    // Four bytes is the longest UTF-8 sequence, so this is enough room for one character per
    // frame. The resize below cuts off what shorter sequences left unused.
    std::string text(4 * frames, '\0');
    char* at = text.data();
    for (size_t i = 0; i < frames; ++i)
        UTF8_Encode(&at, static_cast<uint32_t>(static_cast<int64_t>(first) + static_cast<int64_t>(i)));
    text.resize(static_cast<size_t>(at - text.data()));
    return text;
}

// Zero in the charset or antialias byte means "not given" and keeps the field's present value.
// Antialias is therefore stored plus one: 0x04010020 gives first 32, charset 1 and antialias 3,
// while an antialias byte of 1 gives 0.
void UnpackFirstWord(CFontTK* font, uint32_t packed) {
    font->first = static_cast<int32_t>(packed & 0xFFFF);
    if (const uint32_t charset = (packed >> 16) & 0xFF) font->charset = static_cast<int32_t>(charset);
    if (const uint32_t aa = packed >> 24) font->antialias = static_cast<int32_t>(aa) - 1;
}

// Checked reads of a record that lies anywhere in the image.
class RecordCheck {
public:
    RecordCheck(const GameDataImage& image, int font, std::string* error)
        : image_(image), font_(font), error_(error) {}

    bool Fits(uint64_t offset, uint64_t length, const char* what) {
        // The sum is made in 64 bits, so a 32-bit offset near its maximum plus a length cannot
        // wrap round to a small number and pass.
        if (offset + length <= image_.Size()) return true;
        return Fail(what, offset);
    }
    bool Name(uint32_t offset, const char* what) {
        // Offset 0 stands for "no name" and is accepted; LoadFromChunk and Font_Load turn it into
        // an empty string.
        if (offset == 0 || image_.String(offset)) return true;
        return Fail(what, offset);
    }
    // Returns false so that a failing check can be reported and returned in one statement. A
    // message longer than the buffer is cut off by snprintf.
    bool Fail(const char* what, uint64_t offset) {
        char text[160];
        std::snprintf(text, sizeof text, "FONT: font %d %s at offset 0x%" PRIx64, font_, what, offset);
        *error_ = text;
        return false;
    }

private:
    const GameDataImage& image_;
    int font_;
    std::string* error_;
};

// Checks from the outside in: fixed part, names, page entry, offset table, then the glyphs with
// their kerning pairs. The order matters, since each stage reads counts and offsets that the stage
// before has shown to lie inside the image. LoadFromChunk relies on this having passed.
bool CheckRecord(const GameDataImage& image, int font, uint32_t at, bool newLayout, std::string* error) {
    RecordCheck check(image, font, error);
    const uint32_t countAt = newLayout ? 48 : 40;
    if (!check.Fits(at, countAt + 4, "record runs past the end of the file")) return false;
    const uint8_t* r = image.Data() + at;
    if (!check.Name(LE_ReadU32(r), "resource name is not terminated inside the file")) return false;
    if (!check.Name(LE_ReadU32(r + 4), "face name is not terminated inside the file")) return false;
    if (const uint32_t page = LE_ReadU32(r + 28);
        page && !check.Fits(page, sizeof(TPageEntry), "page entry runs past the end of the file"))
        return false;
    const int32_t glyphCount = LE_ReadI32(r + countAt);
    // A negative count has to be refused before the cast below, which would turn it into a huge
    // unsigned number.
    if (glyphCount < 0) return check.Fail("glyph count is negative", at + countAt);
    const uint64_t offsetsAt = uint64_t{at} + countAt + 4;
    if (!check.Fits(offsetsAt, uint64_t{4} * static_cast<uint32_t>(glyphCount),
                    "glyph offsets run past the end of the file"))
        return false;
    for (int32_t g = 0; g < glyphCount; ++g) {
        const uint32_t glyph = LE_ReadU32(image.Data() + offsetsAt + uint64_t{4} * static_cast<uint32_t>(g));
        if (!check.Fits(glyph, sizeof(FontGlyph), "glyph runs past the end of the file")) return false;
        // The kerning count is the last field of the 16-byte glyph, at byte 14, and the pairs
        // follow at 4 bytes each. A glyph with 3 pairs thus takes 28 bytes.
        const int16_t kerning = static_cast<int16_t>(LE_ReadU16(image.Data() + glyph + 14));
        if (kerning < 0) return check.Fail("glyph kerning count is negative", glyph + 14);
        if (!check.Fits(uint64_t{glyph} + sizeof(FontGlyph), uint64_t{4} * static_cast<uint16_t>(kerning),
                        "glyph kerning pairs run past the end of the file"))
            return false;
    }
    return true;
}

constexpr uint32_t kSpace = 32;
// Starting value of the search for the widest advance in InitFromSprite. It becomes the advance of
// the added space when no character was kept.
constexpr int16_t kNoShift = -999;

// Advances and offsets are 16-bit fields; a script's separation can be any number.
int16_t TruncateToShort(double value) {
    // Written as a negated comparison so that NaN, which fails it, also gives the minimum. The
    // limits are tested before the cast because converting an out-of-range double is undefined.
    // 3.9 becomes 3, -3.9 becomes -3 and 40000 becomes 32767.
    if (!(value > std::numeric_limits<int16_t>::min())) return std::numeric_limits<int16_t>::min();
    if (value >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(value);
}

// One non-null entry is enough, so single frames may still lack an entry; FrameExtent falls back
// to the sprite's box for those.
bool HasPageFrames(const CSprite& s) {
    return std::any_of(s.m_frames.begin(), s.m_frames.end(),
                       [](const TPageEntry* e) { return e != nullptr; });
}

// Frame i's horizontal extent: its page entry's target rectangle, else the sprite's box.
void FrameExtent(const CSprite& s, int i, float* left, float* right) {
    const TPageEntry* entry =
        s.m_type != kSpriteVector && static_cast<size_t>(i) < s.m_frames.size() ? s.m_frames[i] : nullptr;
    if (entry) {
        *left = entry->xoffset;
        *right = *left + static_cast<float>(entry->cropWidth);
    } else {
        *left = s.m_bboxLeft;
        *right = s.m_bboxRight;
    }
}

}  // namespace

// ---- CFontTK: construction and the page fonts ----

CFontTK::CFontTK() {
    // The cache gets a known empty state first, because Clear tests cache.face and hands the cache
    // to GlyphCache_Reset.
    cache = FontGlyphCache{};
    cache.texture = -1;
    Clear();
}

CFontTK::~CFontTK() {
    Clear();
    GlyphCache_Reset(&cache);
}

void CFontTK::Clear() {
    MemoryManager::Free(name);
    name = nullptr;
    // The face reads the file bytes, so it goes first.
    if (cache.face) {
        FT_Done_Face(cache.face);
        cache.face = nullptr;
    }
    MemoryManager::Free(fileData);
    fileData = nullptr;
    fileLength = 0;
    // Uses glyphCount to walk the array, so it must run before the array is freed and before a
    // caller stores a new count. Fonts from the game data leave ownsGlyphRecords false, since
    // their records lie inside the image.
    if (ownsGlyphRecords && glyphs)
        for (int i = 0; i < glyphCount; ++i) MemoryManager::Free(glyphs[i]);
    ownsGlyphRecords = false;
    MemoryManager::Free(glyphs);
    glyphs = nullptr;
    MemoryManager::Free(directIndex);
    directIndex = nullptr;
    MemoryManager::Free(glyphBlock);
    glyphBlock = nullptr;
    GlyphCache_Reset(&cache);
    MemoryManager::Free(cells);
    cells = nullptr;
    FreeTexture();
    MemoryManager::Free(bitmap);
    bitmap = nullptr;
    bitmapLength = 0;
    // The texture id is read from the entry, so the texture is freed before the entry is. A debug
    // font owns its entry but not the texture, which stays with whoever passed it in.
    if (ownedPageEntry && ownsPageTexture) Texture_Free(ownedPageEntry->tp);
    ownsPageTexture = false;
    MemoryManager::Free(ownedPageEntry);
    ownedPageEntry = nullptr;
    pageEntry = nullptr;
    size = 12.0f;
    ascenderOffset = ascender = 0;
    first = 32;
    last = 128;
    xScale = yScale = 1.0f;
    inset = 0.0f;
    bold = italic = 0;
    sprite = -1;
    lineHeight = 0;
    texture = -1;
    valid = 1;
}

// Moves only the pointers; the records stay where they are, so kerning pairs stored behind a glyph
// remain next to it.
void CFontTK::SortGlyphs() {
    // Stable, so glyph 0 (the space of a run-time font) stays ahead of a mapped space.
    std::stable_sort(glyphs, glyphs + glyphCount,
                     [](const FontGlyph* a, const FontGlyph* b) { return a->code < b->code; });
    if (!directIndex)
        directIndex =
            static_cast<uint16_t*>(MemoryManager::Alloc(256 * sizeof(uint16_t), __FILE__, __LINE__, false));
    std::fill(directIndex, directIndex + 256, kNoGlyph);
    // Runs downwards so that the lowest index is written last and wins for duplicate codes. For
    // codes 32, 32, 65 the entry for 65 becomes 2, and the entry for 32 becomes 1 and then 0.
    for (int i = glyphCount - 1; i >= 0 && i < kNoGlyph; --i)
        if (glyphs[i]->code < 256) directIndex[glyphs[i]->code] = static_cast<uint16_t>(i);
}

// Takes the height of the tallest glyph, or 0 for a font without glyphs. Run it after the glyph
// array and glyphCount are set.
void CFontTK::SetLineHeightFromGlyphs() {
    lineHeight = 0;
    for (int i = 0; i < glyphCount; ++i) lineHeight = std::max<int32_t>(lineHeight, glyphs[i]->h);
}

void CFontTK::LoadFromChunk(const uint8_t* base, uint32_t recordOffset, bool newLayout) {
    Clear();
    const uint8_t* r = base + recordOffset;
    const uint32_t face = LE_ReadU32(r + 4);
    name = CopyText(face ? reinterpret_cast<const char*>(base + face) : "");
    // The longer record holds the size as a float whose sign is dropped here; the shorter one
    // holds an integer.
    size = newLayout ? std::fabs(LE_ReadF32(r + 8)) : static_cast<float>(LE_ReadI32(r + 8));
    bold = LE_ReadU32(r + 12) != 0;
    italic = LE_ReadU32(r + 16) != 0;
    UnpackFirstWord(this, LE_ReadU32(r + 20));
    last = LE_ReadI32(r + 24);
    const uint32_t page = LE_ReadU32(r + 28);
    // Points into the image, as the glyph pointers below do, so the image must outlive the font.
    // Clear drops these pointers without freeing what they point at.
    pageEntry = page ? reinterpret_cast<const TPageEntry*>(base + page) : nullptr;
    pageWidth = pageEntry ? pageEntry->w : 0;
    pageHeight = pageEntry ? pageEntry->h : 0;
    xScale = LE_ReadF32(r + 32);
    yScale = LE_ReadF32(r + 36);
    uint32_t countAt = 40;
    if (newLayout) {
        ascenderOffset = LE_ReadI32(r + 40);
        ascender = LE_ReadI32(r + 44);
        countAt = 48;
    }
    glyphCount = LE_ReadI32(r + countAt);
    glyphs = static_cast<FontGlyph**>(
        MemoryManager::Alloc(sizeof(FontGlyph*) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    for (int i = 0; i < glyphCount; ++i) {
        const uint32_t at = LE_ReadU32(r + countAt + 4 + 4 * static_cast<uint32_t>(i));
        // Page-font glyphs are only read; the image stays as it is.
        glyphs[i] = const_cast<FontGlyph*>(reinterpret_cast<const FontGlyph*>(base + at));
    }
    SortGlyphs();
    SetLineHeightFromGlyphs();
}

void CFontTK::InitFromEmbedded(const EmbeddedFontRecord& record) {
    Clear();
    // The image is part of the program, so it outlives the texture made over it.
    const int id = Texture_CreateFromImageData(record.png, static_cast<size_t>(record.pngLength));
    // A negative id means no texture was made, so there is none for Clear to free. The width and
    // height below then fall back to 0 if no entry is found for the id.
    ownsPageTexture = id >= 0;
    ownedPageEntry =
        static_cast<TPageEntry*>(MemoryManager::Alloc(sizeof(TPageEntry), __FILE__, __LINE__, true));
    const TextureEntry* entry = Texture_GetEntry(id);
    const int16_t w = entry ? entry->width : 0;
    const int16_t h = entry ? entry->height : 0;
    *ownedPageEntry = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id)};
    pageEntry = ownedPageEntry;
    pageWidth = w;
    pageHeight = h;
    size = static_cast<float>(record.size);
    bold = record.bold != 0;
    italic = record.italic != 0;
    UnpackFirstWord(this, record.packed);
    last = record.last;
    xScale = record.xScale;
    yScale = record.yScale;
    glyphCount = record.glyphCount;
    // The first pass adds up the sizes and the second packs the glyphs into one block. Both must
    // count alike: two glyphs with 0 and 3 kerning pairs need 16 + 28 = 44 bytes.
    size_t bytes = 0;
    for (int i = 0; i < glyphCount; ++i)
        bytes +=
            sizeof(FontGlyph) + sizeof(FontKerning) * static_cast<size_t>(record.glyphs[i].head.kerningCount);
    glyphs = static_cast<FontGlyph**>(
        MemoryManager::Alloc(sizeof(FontGlyph*) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    glyphBlock = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    uint8_t* at = glyphBlock;
    for (int i = 0; i < glyphCount; ++i) {
        const EmbeddedFontGlyph& g = record.glyphs[i];
        std::memcpy(at, &g.head, sizeof(FontGlyph));
        const size_t kerning = sizeof(FontKerning) * static_cast<size_t>(g.head.kerningCount);
        // The pairs go directly behind the head because Kerning() reads them from the address just
        // after the glyph.
        if (kerning) std::memcpy(at + sizeof(FontGlyph), g.kerning, kerning);
        glyphs[i] = reinterpret_cast<FontGlyph*>(at);
        at += sizeof(FontGlyph) + kerning;
    }
    name = CopyText(record.faceName);
    SortGlyphs();
    SetLineHeightFromGlyphs();
}

void CFontTK::InitFromSprite(int spriteIndex, const char* text, bool proportional, float separation) {
    Clear();
    const CSprite* s = Sprite_Data(spriteIndex);
    if (!s || !HasPageFrames(*s)) {
        // Marks the failure for Font_Append and Font_Replace, which delete the object and report
        // it to their caller.
        valid = 0;
        return;
    }
    name = CopyText(s->m_name ? s->m_name : "");
    sprite = spriteIndex;
    std::vector<uint32_t> codes;
    for (const char* p = text ? text : ""; *p;) codes.push_back(UTF8_Decode(&p));
    // Characters beyond the frame count are dropped, as they would have no frame to show. A
    // negative frame count is taken as 0.
    const size_t n = std::min(codes.size(), static_cast<size_t>(std::max(0, s->m_frameCount)));
    // Only the kept characters count: a space beyond the frames would leave the font without one.
    const bool hasSpace = std::find(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(n), kSpace) !=
                          codes.begin() + static_cast<std::ptrdiff_t>(n);
    // With three characters kept and no space among them, this gives 4 glyphs and index 3 becomes
    // the added space.
    glyphCount = static_cast<int32_t>(n + (hasSpace ? 0 : 1));
    const auto count = static_cast<size_t>(glyphCount);
    glyphs =
        static_cast<FontGlyph**>(MemoryManager::Alloc(sizeof(FontGlyph*) * count, __FILE__, __LINE__, true));
    glyphBlock =
        static_cast<uint8_t*>(MemoryManager::Alloc(sizeof(FontGlyph) * count, __FILE__, __LINE__, true));
    const auto width = static_cast<float>(s->m_width);
    int16_t widest = kNoShift;
    for (size_t i = 0; i < count; ++i) {
        auto* g = reinterpret_cast<FontGlyph*>(glyphBlock + sizeof(FontGlyph) * i);
        const bool appended = i == n;
        g->code = static_cast<uint16_t>(appended ? kSpace : codes[i]);
        // Keeps the original index, which equals the frame number for a character of the text,
        // because the sort below changes the glyph's position in the array.
        g->w = static_cast<int16_t>(i);
        g->h = TruncateToShort(s->m_height);
        if (proportional) {
            float left = 0.0f, right = width;
            if (!appended) FrameExtent(*s, static_cast<int>(i), &left, &right);
            // The advance is the frame's visible width plus the separation, and the offset moves
            // the visible part back to the pen. With xoffset 3, cropWidth 10 and separation 2,
            // left is 3 and right is 13, giving shift 12 and offset -3.
            g->shift = TruncateToShort(static_cast<double>(right) - left + separation);
            g->offset = TruncateToShort(-static_cast<double>(left));
        } else {
            g->shift = TruncateToShort(static_cast<double>(separation) + width);
        }
        if (!appended && g->code != kSpace) widest = std::max(widest, g->shift);
        glyphs[i] = g;
    }
    // The added space takes the widest advance found. This has to happen before the sort, while
    // index n still refers to that space.
    if (!hasSpace) glyphs[n]->shift = widest;
    SortGlyphs();
    // After the sort the first glyph has the lowest code. At least one glyph exists here, since
    // even an empty text gets the space.
    first = glyphs[0]->code;
    last = first + glyphCount;
    SetLineHeightFromGlyphs();
}

void CFontTK::InitDebugFont(const uint8_t* metrics, int firstCode, int lastCode, int textureId) {
    Clear();
    name = CopyText("debug");
    size = 10.0f;
    first = firstCode;
    last = lastCode;
    // Charset and antialias are set outright because Clear leaves their old values in place.
    charset = 0;
    antialias = 3;
    inset = 0.5f;
    // Both ends count, so codes 32 to 127 give 96 glyphs. A last code below the first gives none.
    glyphCount = std::max(0, lastCode - firstCode + 1);
    glyphs = static_cast<FontGlyph**>(
        MemoryManager::Alloc(sizeof(FontGlyph*) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    glyphBlock = static_cast<uint8_t*>(
        MemoryManager::Alloc(sizeof(FontGlyph) * static_cast<size_t>(glyphCount), __FILE__, __LINE__, true));
    for (int i = 0; i < glyphCount; ++i) {
        auto* g = reinterpret_cast<FontGlyph*>(glyphBlock + sizeof(FontGlyph) * static_cast<size_t>(i));
        // Four bytes per glyph in the order x, y, width, height. The width is used a second time
        // as the advance, and the offset and kerning count are 0.
        const uint8_t* m = metrics + 4 * i;
        *g = FontGlyph{static_cast<uint16_t>(firstCode + i), m[0], m[1], m[2], m[3], m[2], 0, 0};
        glyphs[i] = g;
    }
    SortGlyphs();
    SetLineHeightFromGlyphs();
    ownedPageEntry =
        static_cast<TPageEntry*>(MemoryManager::Alloc(sizeof(TPageEntry), __FILE__, __LINE__, true));
    *ownedPageEntry = TPageEntry{0,
                                 0,
                                 kDebugPageWidth,
                                 kDebugPageHeight,
                                 0,
                                 0,
                                 kDebugPageWidth,
                                 kDebugPageHeight,
                                 kDebugPageWidth,
                                 kDebugPageHeight,
                                 static_cast<int16_t>(textureId)};
    pageEntry = ownedPageEntry;
    pageWidth = kDebugPageWidth;
    pageHeight = kDebugPageHeight;
}

void CFontTK::CreateTexture() {
    FreeTexture();
    // Leaves texture at -1 for sprite fonts, for fonts with an empty name and for fonts without a
    // bitmap. Otherwise the bitmap is taken as one alpha byte per pixel over the page size.
    if (sprite != -1 || !name || !name[0] || !bitmap) return;
    texture = Texture_CreateFromAlpha8(pageWidth, pageHeight, bitmap);
}

// Id 0 is a usable texture, hence the test for >= 0. Setting -1 makes a second call do nothing,
// which matters because Font_Shutdown frees the textures and then deletes the fonts, whose Clear
// calls this again.
void CFontTK::FreeTexture() {
    if (texture >= 0) Texture_Free(texture);
    texture = -1;
}

int CFontTK::GetTexture() const {
    return pageEntry ? pageEntry->tp : texture;
}

// ---- The font table ----

void Font_Init() {
    Font_FreeTypeLibrary();
    DeleteAll();
}

bool Font_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    // The table is emptied first, so a load replaces the earlier fonts and ids start again from 0.
    Font_Init();
    ChunkReader r(image, chunk);
    const uint32_t count = r.U32();
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    // Tested before the table is sized, so a damaged count is reported and does not lead to a huge
    // allocation.
    if (!CountFits(count, 4, r.Remaining())) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "FONT: font count %" PRIu32 " runs past the end of the chunk at offset 0x%" PRIx32,
                      count, chunk.offset);
        *error = text;
        return false;
    }
    const bool newLayout = BytecodeVersion > kNewLayoutVersion;
    FontTable& t = Table();
    Reserve(static_cast<int>(count));
    // Set before the slots are filled, so that DeleteAll covers the fonts already built when a
    // later record fails; the remaining slots are null.
    t.count = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = r.U32();
        // An offset of 0 leaves an empty slot and still uses up its id, so the fonts after it keep
        // their positions.
        if (at == 0) continue;
        if (!CheckRecord(image, static_cast<int>(i), at, newLayout, error)) {
            DeleteAll();
            return false;
        }
        auto* font = new CFontTK();
        font->LoadFromChunk(image.Data(), at, newLayout);
        t.fonts[i] = font;
        const uint32_t resource = LE_ReadU32(image.Data() + at);
        // This is the resource name that Font_Find compares. The face name is a separate text,
        // kept in the font itself.
        t.names[i] = CopyText(resource ? image.String(resource) : "");
    }
    return true;
}

void Font_RegisterWithLoader() {
    Runner_RegisterChunkReader("FONT", Font_Load, Font_Init);
}

int Font_Count() {
    return Table().count;
}

int Font_Capacity() {
    return Table().capacity;
}

// Counts filled slots, so the result drops below Font_Count once a font is deleted or the chunk
// had an empty record.
int Font_CountExisting() {
    int n = 0;
    for (int i = 0; i < Table().count; ++i) n += Table().fonts[i] != nullptr;
    return n;
}

CFontTK* Font_Data(int id) {
    const FontTable& t = Table();
    if (id < 0 || id >= t.count) return nullptr;
    return t.fonts[id];
}

bool Font_Exists(int id) {
    return Font_Data(id) != nullptr;
}

const char* Font_Name(int id) {
    const CFontTK* font = Font_Data(id);
    // The returned name belongs to the table, so the pointer is good until that font is deleted or
    // the table is emptied.
    if (!font || !font->valid || !Table().names[id]) return "<undefined>";
    return Table().names[id];
}

int Font_Find(const char* name) {
    if (!name) return -1;
    const FontTable& t = Table();
    for (int i = 0; i < t.count; ++i)
        if (t.fonts[i] && t.names[i] && std::strcmp(t.names[i], name) == 0) return i;
    return -1;
}

// Takes ownership of the font, so the caller must not use the pointer after a result of -1.
int Font_Append(CFontTK* font) {
    if (!font->valid) {
        delete font;
        return -1;
    }
    FontTable& t = Table();
    // Font_Load reserves exactly its own count, so the first append after it has to grow the
    // arrays. With 7 fonts the capacity becomes 12, and the four appends after this one need no
    // growth.
    if (t.count >= t.capacity) Reserve(t.count + kGrowBy);
    // Ids of deleted fonts are not handed out again here, because count goes up and empty slots
    // are not searched.
    const int id = t.count++;
    t.fonts[id] = font;
    char text[32];
    std::snprintf(text, sizeof text, "__newfont%d", id);
    t.names[id] = CopyText(text);
    return id;
}

int Font_AddFile(const char* fileName, bool bold, bool italic, int first, int last, float size) {
    auto* font = new CFontTK();
    font->InitFromFile(fileName, bold, italic, first, last, size);
    return Font_Append(font);
}

int Font_AddSprite(int sprite, int first, bool proportional, float separation) {
    auto* font = new CFontTK();
    // Turns the run of codes into text so that both kinds of sprite font share one build path.
    // First code 65 with three page frames gives "ABC".
    const std::string text = SpriteFontCodes(sprite, first);
    font->InitFromSprite(sprite, text.c_str(), proportional, separation);
    return Font_Append(font);
}

int Font_AddSpriteExt(int sprite, const char* text, bool proportional, float separation) {
    auto* font = new CFontTK();
    font->InitFromSprite(sprite, text, proportional, separation);
    return Font_Append(font);
}

// Takes ownership whatever the result. The font passed in must not be the one already in the slot,
// since that one is deleted before the new pointer is stored.
bool Font_Replace(int id, CFontTK* font) {
    FontTable& t = Table();
    if (id < 0 || id >= t.count || !font->valid) {
        delete font;
        return false;
    }
    delete t.fonts[id];
    t.fonts[id] = font;
    return true;
}

bool Font_ReplaceSprite(int id, int sprite, int first, bool proportional, float separation) {
    // Tested before building, so a bad id costs no work. An empty slot inside the range is
    // accepted.
    if (id < 0 || id >= Table().count) return false;
    auto* font = new CFontTK();
    const std::string text = SpriteFontCodes(sprite, first);
    // The new font is built before the old one is touched, so a failed build leaves the slot as it
    // was.
    font->InitFromSprite(sprite, text.c_str(), proportional, separation);
    return Font_Replace(id, font);
}

bool Font_ReplaceSpriteExt(int id, int sprite, const char* text, bool proportional, float separation) {
    if (id < 0 || id >= Table().count) return false;
    auto* font = new CFontTK();
    font->InitFromSprite(sprite, text, proportional, separation);
    return Font_Replace(id, font);
}

// Leaves count as it is, so the ids of other fonts stay valid. A second call for the same id finds
// the slot empty and returns false.
bool Font_Delete(int id) {
    if (!Font_Exists(id)) return false;
    FontTable& t = Table();
    delete t.fonts[id];
    t.fonts[id] = nullptr;
    MemoryManager::Free(t.names[id]);
    t.names[id] = nullptr;
    return true;
}

// Releases the textures held in the fonts' own texture field; the fonts stay in the table, and
// textures reached through a page entry are not touched.
void Font_FreeTextures() {
    const FontTable& t = Table();
    for (int i = 0; i < t.count; ++i)
        if (t.fonts[i]) t.fonts[i]->FreeTexture();
}

void Font_Shutdown() {
    Font_FreeTextures();
    DeleteAll();
}

// The array must not be null and must end in a zero; an array that starts with zero gives 0.
int Font_WideLength(const uint32_t* codes) {
    int n = 0;
    while (codes[n]) ++n;
    return n;
}
