// Fonts: the font resource table and the font object that measures and draws lines of code points.
// Interim until fonts land: every font has one fixed advance for every code point and its line
// drawers record each call instead of drawing glyphs; tests fill the table with Font_AddForTest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One call of a line drawer, as the interim fonts record it.
struct FontLineDraw {
    enum Kind { kPlain, kTransformed, kColour, kTransformedColour } kind;
    std::u32string text;
    uint32_t colour[4];  // the plain forms fill only [0]
    float x, y;
    float xscale, yscale, angle;  // 1, 1, 0 for the untransformed forms
    float alpha;
};

// What the program carries to build the default font from in layer mode.
struct DefaultFontDescription {
    int advance;
    int lineHeight;
};
extern const DefaultFontDescription g_DefaultFontDescription;

class CFontTK {
public:
    CFontTK(int advance, int lineHeight);
    // The built-in default font: from the program's own description, or over a texture id with
    // the built-in glyph table.
    explicit CFontTK(const DefaultFontDescription& description);
    explicit CFontTK(int textureId);

    // Unscaled pixels; 0 for the terminator.
    int GetAdvance(uint32_t codePoint) const;
    // Over a 0-terminated line: advance × x scale plus the spacing per code point, truncated at
    // each step.
    int TextWidth(const uint32_t* text, int spacing) const;
    // Line height × y scale; the text is not used.
    int TextHeight(const uint32_t* text) const;

    void Draw(const uint32_t* text, uint32_t colour, float x, float y, float alpha);
    void DrawTransformed(const uint32_t* text, uint32_t colour, float x, float y, float xscale, float yscale,
                         float angle, float alpha);
    void DrawColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                    float y, float alpha);
    void DrawTransformedColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                               float x, float y, float xscale, float yscale, float angle, float alpha);

    int advance;
    int lineHeight;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int textureId = -1;            // the texture the default font was built over, -1 for none
    bool fromDescription = false;  // built from the program's description
    bool recordDraws = true;       // off for benchmarks, which draw far too many lines to keep
    std::vector<FontLineDraw> drawn;

private:
    void Record(FontLineDraw::Kind kind, const uint32_t* text, const uint32_t (&colours)[4], float x, float y,
                float xscale, float yscale, float angle, float alpha);
};

bool Font_Exists(int index);
// Null when the index names no font.
CFontTK* Font_Data(int index);

// The table takes the font; returns its index.
int Font_AddForTest(CFontTK* font);
// Deletes every font of the table.
void Font_ClearForTest();
