// Fonts: the glyph records, the font object that measures and draws lines of code points, and the
// process-wide font table indexed by font id. A font is a page font (glyphs are rectangles of one
// texture-page entry: fonts of the game data and the built-in fonts), a run-time font (a font file
// rendered with FreeType into a glyph cache texture, glyph_cache.h) or a sprite font (each glyph
// a frame of a sprite, drawn through the sprite). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "draw/glyph_cache.h"

class CSprite;
struct TPageEntry;
class GameDataImage;
struct GameDataChunk;

// One kerning pair: `amount` pixels are added to the pen before the glyph when it follows `other`.
struct __attribute__((packed)) FontKerning {
    int16_t other;
    int16_t amount;
};

// One glyph: 16 bytes followed by its kerning pairs (sorted by `other`), the same in the game data
// and in memory. x and y are the rectangle on the font's page, or the glyph's cache cell (-1, -1
// while not cached); h counts from the top of the line.
struct __attribute__((packed)) FontGlyph {
    uint16_t code;
    int16_t x, y, w, h;
    int16_t shift;
    int16_t offset;
    int16_t kerningCount;

    const FontKerning* Kerning() const { return reinterpret_cast<const FontKerning*>(this + 1); }
};
static_assert(sizeof(FontGlyph) == 16 && sizeof(FontKerning) == 4);

// The built-in default font as the program carries it (generated at build time).
struct EmbeddedFontGlyph {
    FontGlyph head;
    const FontKerning* kerning;  // head.kerningCount pairs, or null
};
struct EmbeddedFontRecord {
    const char* resourceName;
    const char* faceName;
    int32_t size;
    int32_t bold;
    int32_t italic;
    uint32_t packed;  // first | charset << 16 | (antialias + 1) << 24
    int32_t last;
    float xScale, yScale;
    int32_t glyphCount;
    const EmbeddedFontGlyph* glyphs;
    int32_t kerningCount;
    int32_t pngLength;
    const uint8_t* png;
};
extern const EmbeddedFontRecord g_DefaultFontRecord;

class CFontTK {
public:
    CFontTK();
    virtual ~CFontTK();
    CFontTK(const CFontTK&) = delete;
    CFontTK& operator=(const CFontTK&) = delete;

    // Frees everything the font owns and sets the defaults; charset, antialias, the page size and
    // the glyph count are left as they are.
    void Clear();
    // A "FONT" record already checked by the reader; `newLayout` picks the record layout.
    void LoadFromChunk(const uint8_t* base, uint32_t recordOffset, bool newLayout);
    void InitFromEmbedded(const EmbeddedFontRecord& record);
    // A sprite font: one glyph per UTF-8 character of the text, up to the sprite's frame count
    // (glyph i is frame i), plus a space when the text held none. Not valid when the sprite does
    // not exist or has no page frames.
    void InitFromSprite(int spriteIndex, const char* text, bool proportional, float separation);
    // One glyph per code from first to last from four metric bytes each (x, y, w, h) on a 256 x 128
    // page of the given texture.
    void InitDebugFont(const uint8_t* metrics, int first, int last, int texture);
    // The run-time font constructor: reads the file (save area, then bundle) and builds its glyphs.
    void InitFromFile(const char* fileName, bool bold, bool italic, int first, int last, float size);
    bool LoadFromFile();

    void CreateTexture();
    void FreeTexture();

    // The glyph of a code, U+25AF for a missing one, else null; places a run-time font's glyph in
    // its cache and stamps the cell with the frame.
    FontGlyph* GetGlyph(uint32_t code);
    int GetShift(uint32_t code) const;
    // The page entry's texture for page fonts, else the owned texture.
    int GetTexture() const;

    void Draw(const uint32_t* codes, uint32_t colour, float x, float y, float alpha);
    void DrawSpaced(const uint32_t* codes, uint32_t colour, float x, float y, float alpha,
                    float letterSpacing, float wordSpacing);
    // The scales already include the font's own.
    void DrawTransformed(const uint32_t* codes, uint32_t colour, float x, float y, float xscale, float yscale,
                         float angle, float alpha);
    void DrawColour(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                    float y, float alpha);
    void DrawTransformedColour(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                               float x, float y, float xscale, float yscale, float angle, float alpha);
    int TextWidth(const uint32_t* codes, int spacing) const;
    float TextWidthN(const uint32_t* codes, int n, float spacing) const;
    int LineHeight() const;

    char* name = nullptr;
    const TPageEntry* pageEntry = nullptr;
    TPageEntry* ownedPageEntry = nullptr;  // the built-in fonts' entry (pageEntry points at it)
    int32_t bitmapLength = 0;
    uint8_t* bitmap = nullptr;
    FontGlyph** glyphs = nullptr;
    uint8_t* glyphBlock = nullptr;  // the built-in fonts' glyph records, in one block
    uint8_t* fileData = nullptr;
    FontGlyphCache cache;
    FontGlyphCacheCell** cells = nullptr;
    int32_t fileLength = 0;
    float size = 12.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t charset = 0;
    int32_t antialias = 0;
    int32_t first = 32;
    int32_t last = 128;
    int32_t sprite = -1;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t lineHeight = 0;
    int32_t texture = -1;
    int32_t glyphCount = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float inset = 0.0f;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t valid = 1;
    bool ownsGlyphRecords = false;  // run-time fonts: one block per glyph record
    bool ownsPageTexture = false;   // the default font's page, made from its image
    // Index of the first glyph of each code below 256 (kNoGlyph for none), so the common codes
    // skip the binary search; rebuilt whenever the glyphs are sorted.
    static constexpr uint16_t kNoGlyph = 0xFFFF;
    uint16_t* directIndex = nullptr;

private:
    void SortGlyphs();
    FontGlyph** Find(uint32_t code) const;
    // Places the glyph in the cache when it is not there and stamps its cell with the frame; the
    // cell, or null for fonts without a cache. The caller stamps the cell's batch.
    FontGlyphCacheCell* Resolve(FontGlyph** at, int32_t frame);
    void DrawLine(const uint32_t* codes, uint32_t colour, float x, float top, float alpha,
                  float letterSpacing, float wordSpacing);
    void DrawGradient(const uint32_t* codes, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                      float y, float xs, float ys, float angle, float alpha, bool transformed);
    void SetLineHeightFromGlyphs();
    // The sprite of a sprite font while it exists, else null.
    CSprite* FontSprite() const;
    void DrawSpriteLine(const uint32_t* codes, uint32_t colour, float x, float y, float alpha,
                        float letterSpacing);
    // Texture and texel sizes of the glyph quads; false when the font has no texture.
    bool QuadTexture(struct GLTexture** gl, float* texelWidth, float* texelHeight) const;
};

// The FreeType library of the run-time fonts; null when it failed to start.
struct FT_LibraryRec_;
FT_LibraryRec_* Font_FreeTypeLibrary();

// Initial glyph cache texture size (font_texture_page_size) and the antialias switch of
// font_add_enable_aa; module settings until the built-in variables hold them.
extern int g_FontTexturePageSize;
extern bool g_FontAddEnableAA;

// Starts FreeType and empties the table. The loader's reset before any chunk.
void Font_Init();
// The "FONT" chunk reader: every count, offset and name is checked against the image.
bool Font_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
void Font_RegisterWithLoader();
int Font_Count();
int Font_Capacity();
int Font_CountExisting();
bool Font_Exists(int id);
// Null for an empty slot or an id out of range.
CFontTK* Font_Data(int id);
// "<undefined>" for an empty or invalid slot.
const char* Font_Name(int id);
// The first existing font whose resource name equals the text byte for byte; -1 when none.
int Font_Find(const char* name);
// The back end of font_add: the new id, or -1 (nothing added) when the font could not be built.
int Font_AddFile(const char* fileName, bool bold, bool italic, int first, int last, float size);
// Appends a font built elsewhere, named "__newfont<id>"; -1 (font deleted) when it is not valid.
int Font_Append(CFontTK* font);
// The back ends of font_add_sprite (consecutive codes from `first`, one per frame) and
// font_add_sprite_ext (the characters of a UTF-8 text): the new id, or -1.
int Font_AddSprite(int sprite, int first, bool proportional, float separation);
int Font_AddSpriteExt(int sprite, const char* text, bool proportional, float separation);
// Puts a font built elsewhere in slot `id`, deleting the one there; the slot keeps its name. False
// (font deleted) for an id out of range or a font that is not valid.
bool Font_Replace(int id, CFontTK* font);
// The back ends of font_replace_sprite and font_replace_sprite_ext.
bool Font_ReplaceSprite(int id, int sprite, int first, bool proportional, float separation);
bool Font_ReplaceSpriteExt(int id, int sprite, const char* text, bool proportional, float separation);
bool Font_Delete(int id);
void Font_FreeTextures();
// Game end: textures, fonts and names.
void Font_Shutdown();
// Code points before the terminating zero.
int Font_WideLength(const uint32_t* codes);
