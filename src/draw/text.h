// Text: the current font and alignment, the built-in default font, the breaking of a UTF-8 text
// into lines (with or without a wrapping width), measuring, and drawing lines through the font's
// four line drawers. Every operation lays out afresh; nothing is cached between calls. The
// caller's text is never changed: '#' newlines are converted on a copy. Main thread only.
#pragma once

#include <cstdint>

class CFontTK;

// Font index; -1 selects the built-in default font.
extern int g_CurrentFont;
// 0 left/top, 1 centre/middle, 2 right/bottom.
extern int g_TextHAlign;
extern int g_TextVAlign;
// The built-in default font, built on first need.
extern CFontTK* g_DefaultFont;
// The font of the operation under way.
extern CFontTK* g_ActiveFont;

// An index that names no font builds the default font and stores -1.
void Text_SetFont(int font);
int Text_GetFont();
// Stores 0, 1 or 2, anything else as 0; returns what was stored.
int Text_SetHAlign(int align);
int Text_SetVAlign(int align);
int Text_GetHAlign();
int Text_GetVAlign();
// g_ActiveFont = the current font, or the default font when the index names none.
void Text_SelectFont();
void Text_CreateDefaultFont();
// Destroys the default font, when there is one, and clears the pointer.
void Text_FreeDefaultFont();

// True for the code points a wrapped line may be cut at (0, tab to CR, space, the Unicode spaces
// and separators); the no-break spaces are not.
bool Text_IsBreakChar(uint32_t codePoint);

// One line of a layout. The fields after the text belong to framed layouts and stay 0 here.
struct TStringEntry {
    TStringEntry* next;
    uint32_t* text;  // inside the list's buffer, 0-terminated
    float xOffset;
    float yOffset;
    float gapExtra;
    float width;
    uint8_t paragraphEnd;
    int wordCount;
};

// The lines of a laid-out text; the list owns its entries and the code-point buffer. The entries
// sit in one block that the list keeps for its next layout, so laying out again into the same list
// allocates nothing for them.
class TStringList {
public:
    TStringList() = default;
    ~TStringList();
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Clear();
    // A new last entry with its text set and every other field 0.
    void Append(uint32_t* text);

    TStringEntry* head = nullptr;
    TStringEntry* tail = nullptr;
    int count = 0;
    uint32_t* buffer = nullptr;

private:
    TStringEntry* entries_ = nullptr;
    int capacity_ = 0;
};

// Breaks `text` into lines measured with g_ActiveFont. A negative width lays out without
// wrapping. A null text leaves the list as it is.
void Text_Layout(const char* text, int width, TStringList* list);
// The widest line.
int Text_Width(const char* text, int separation, int width);
// 0 without lines; a negative separation counts as the font's text height.
int Text_Height(const char* text, int separation, int width);

// A negative separation is the font's text height.
void Text_Draw(const char* text, int separation, int width, float x, float y);
void Text_DrawTransformed(const char* text, int separation, int width, float x, float y, float xscale,
                          float yscale, float angle);
void Text_DrawColour(const char* text, int separation, int width, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float x, float y, float alpha);
void Text_DrawTransformedColour(const char* text, int separation, int width, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float x, float y, float xscale, float yscale,
                                float angle, float alpha);

// How a framed text is laid out: the frame (-1 without one), the alignment (bits 0-7: 0 left,
// 1 centre, 2 right, 3 justified; bits 8 and up: 0 top, 1 middle, 2 bottom), word wrap at the
// frame width, and the spacings in pixels.
struct FramedLayout {
    int frameWidth = -1;
    int frameHeight = -1;
    int alignment = 0;
    bool wrap = false;
    float charSpacing = 0.0f;
    float lineSpacing = 0.0f;
    float paragraphSpacing = 0.0f;
};

// Lays a text out in paragraphs (runs of CR and LF end one; empty lines vanish), wrapped at the
// frame width when asked, with each line's position, width, word count, justification gap and
// paragraph end, measured with g_ActiveFont. The widest line and the total height go through the
// pointers that are not null. A null text leaves the list and the outputs alone.
void Text_LayoutFramed(const char* text, TStringList* list, const FramedLayout& layout, float* outWidth,
                       float* outHeight);
// Draws every line with text through the spaced drawer at (x, y) + its offset, in the draw colour
// and alpha, with the justification gap at each space.
void Text_DrawList(const TStringList& list, float x, float y, float charSpacing);
