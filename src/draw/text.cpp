/*
 * Lays out, measures and draws text with the current font. Text is decoded into a buffer of code
 * points owned by a TStringList, and the layout cuts it into lines by writing zeros into that
 * buffer, so the list's entries are pointers into it and not copies. There are two layouts: a
 * plain one, used by the width, height and draw calls, which work out alignment as they go, and a
 * framed one, which stores offsets in the entries for Text_DrawList to use later. Measuring and
 * drawing go through g_ActiveFont, so Text_SelectFont has to run before them; the plain entry
 * points do this on each call, the framed ones only when no font is active.
 */
#include "draw/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/utf8.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "gfx/builtin_image.h"
#include "gfx/gl_texture.h"
#include "gfx/hooks.h"
#include "gfx/texture_table.h"

// Only the chosen index; it changes nothing in drawing until Text_SelectFont turns it into
// g_ActiveFont. It becomes -1 when Text_SetFont is given a font that doesn't exist.
int g_CurrentFont = -1;
// 0 is left, 1 centre and 2 right; for the vertical setting below, 0 is top, 1 middle and 2
// bottom. The setters store 0 for other values.
int g_TextHAlign = 0;
int g_TextVAlign = 0;
CFontTK* g_DefaultFont = nullptr;
// A borrowed pointer, either to a font from the font table or to g_DefaultFont, so it must not be
// deleted through this variable.
CFontTK* g_ActiveFont = nullptr;

namespace {

// A marker as well as a width: Text_Layout turns negative widths into it and then compares for
// equality to choose the layout without wrapping.
constexpr int kNoWrap = 10000000;
constexpr uint32_t kLF = 10;
constexpr uint32_t kCR = 13;
constexpr uint32_t kSpace = 32;
constexpr uint32_t kTextMarkerColour = 0xFFFF00;
constexpr int kDefaultFontImageWidth = 256;
constexpr int kDefaultFontImageHeight = 128;
constexpr int kDebugFontFirstCode = 32;

bool IsLineBreak(uint32_t c) {
    return c == kLF || c == kCR;
}

// The second half of a CR LF or LF CR pair whose first half ended the previous line.
bool IsPairEnd(uint32_t previous, uint32_t c) {
    return (previous == kLF && c == kCR) || (previous == kCR && c == kLF);
}

// The hash conversion rewrites in place; a script's string may be shared, so convert a copy.
char* ScratchCopy(const char* text) {
    // The buffer grows to the longest text seen and is reused, so the returned pointer holds its
    // text only until the next call. DecodeInto has finished reading it by the time it returns.
    static char* scratch = nullptr;
    static size_t capacity = 0;
    const size_t size = std::strlen(text) + 1;
    if (size > capacity) {
        scratch = static_cast<char*>(MemoryManager::ReAlloc(scratch, size, __FILE__, __LINE__));
        capacity = size;
    }
    std::memcpy(scratch, text, size);
    return scratch;
}

// Cuts at line breaks only. `c` remembers the break that ended the previous line: in "a", CR, LF,
// "b" the CR ends "a", the LF is then skipped as its second half, and "b" follows directly. A
// break at the very end adds no empty line after it. `buf` needs its terminator at index n,
// because the last line reads buf[n].
void LayoutUnwrapped(uint32_t* buf, int n, TStringList* list) {
    int s = 0;
    // A first character that is a break can't pair with itself, so a leading break still gives an
    // empty line.
    uint32_t c = buf[0];
    while (s < n) {
        int e = s;
        while (e < n && !IsLineBreak(buf[e])) ++e;
        if (e != s) c = buf[e];
        if (e == s && IsPairEnd(c, buf[e])) {
            ++s;
            // A pair is one break: the next break is a line of its own.
            c = 0;
            continue;
        }
        // Keep the break before it is overwritten, as the next pass needs it to recognise a pair.
        c = buf[e];
        buf[e] = 0;
        list->Append(buf + s);
        s = e + 1;
    }
}

// Takes one line per pass: adds up glyph shifts until the width, a line break or the end is
// reached, then moves back or forward to a place where the line may be cut. Leading spaces don't
// count towards the width here but stay in the line's text.
void LayoutWrapped(const char* text, uint32_t* buf, int n, int w, TStringList* list) {
    const CFontTK* font = g_ActiveFont;
    int s = 0;
    uint32_t c = buf[0];
    while (s < n) {
        int p = s;
        while (p < n && buf[p] == kSpace) ++p;

        int64_t sum = 0;
        int e = p;
        bool breakFirst = false;
        if (p < n && w > 0) {
            for (;;) {
                if (IsLineBreak(buf[e])) {
                    breakFirst = e == p;
                    break;
                }
                // With no active font each character counts as 0 wide, so only line breaks split
                // the text.
                sum += font ? font->GetShift(buf[e]) : 0;
                ++e;
                if (e >= n || sum >= w) break;
            }
        }
        // Only a break right at the line start can close a pair; one after spaces ends a line of
        // spaces, as without wrapping.
        if (breakFirst && e == s && IsPairEnd(c, buf[e])) {
            ++s;
            c = 0;
            continue;
        }
        c = e < n ? buf[e] : 0;

        // The loop stops once the sum reaches the width, so the last character added fits only if
        // the sum is exact. With shifts of 10, a width of 30 keeps three characters, while a width
        // of 25 also stops after three but gives the third one back.
        const int last = sum > w ? e - 1 : e;
        if (last < n && IsLineBreak(buf[last])) {
            buf[last] = 0;
            list->Append(buf + s);
            s = last + 1;
            continue;
        }
        // Not even one character fits, as with a width of 0 or a first glyph wider than the line.
        // Going on would never advance `s`, so the layout stops here: lines already in the list
        // stay and the rest of the text is dropped.
        if (last == s) {
            DebugConsole().Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, w,
                                  CallStack_GetText());
            return;
        }

        int cut;
        if (last == n) {
            cut = n;
        } else if (Text_IsBreakChar(buf[last])) {
            cut = last;
        } else {
            // Back up to the last space after the line's start. With shifts of 10 and a width of
            // 30, "ab cd" stops with `last` on the "c", and the cut falls at index 2, leaving
            // "ab". A space at `s` itself doesn't count, since cutting there would give an empty
            // line.
            int k = last - 1;
            while (k >= s && buf[k] != kSpace) --k;
            if (k > s) {
                cut = k;
            } else {
                // A word longer than the width stays whole and overflows.
                cut = last;
                while (cut < n && !Text_IsBreakChar(buf[cut])) ++cut;
            }
        }
        // A cut that lands on a line break has ended the line with it.
        if (cut < n && IsLineBreak(buf[cut])) c = buf[cut];
        // Trim white space before the cut so that it doesn't widen the line and shift centred or
        // right-aligned text.
        int end = cut;
        while (end > s && Text_IsBreakChar(buf[end - 1])) --end;
        buf[end] = 0;
        buf[cut] = 0;
        list->Append(buf + s);
        // Only the cut character is dropped; further spaces after it open the next line.
        s = cut + 1;
    }
}

// Empties the list and gives it the text's code points, 0-terminated; returns their count.
int DecodeInto(const char* text, TStringList* list) {
    // Clearing also frees the previous buffer, which the old entries point into, so both have to
    // go together.
    list->Clear();
    // In layer mode the text is not rewritten, so it needs no copy.
    char* converted = GameDataV2 ? const_cast<char*>(text) : ScratchCopy(text);
    const int length = String_ConvertHashNewlines(converted);
    // Widen before adding and multiplying so that a long text can't overflow int; the extra
    // element is for the terminator.
    const auto bytes = (static_cast<uint64_t>(length) + 1) * sizeof(uint32_t);
    auto* buf = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    // From here the list owns the buffer and frees it in Clear or its destructor.
    list->buffer = buf;
    // Invalid sequences can decode to fewer code points than were counted: stop at the end.
    const char* cursor = converted;
    int n = 0;
    while (n < length) {
        const uint32_t c = UTF8_Decode(&cursor);
        if (c == 0) break;
        buf[n++] = c;
    }
    buf[n] = 0;
    return n;
}

// A view into the list's buffer, valid only as long as that buffer is.
struct Paragraph {
    uint32_t* start;
    int length;
};

// Cuts the buffer into paragraphs: every run of CR and LF ends one and is zeroed.
int SplitParagraphs(uint32_t* buf, int n, Paragraph** table) {
    // The table grows by ReAlloc, so the caller must start it at null and free it afterwards. A
    // whole run of breaks ends one paragraph: "a", LF, LF, "b" gives two, with no empty one
    // between. A leading run gives an empty first paragraph, and a trailing run adds nothing.
    int count = 0;
    auto add = [&](int start, int length) {
        *table = static_cast<Paragraph*>(
            MemoryManager::ReAlloc(*table, sizeof(Paragraph) * (count + 1), __FILE__, __LINE__));
        (*table)[count++] = {buf + start, length};
    };
    int start = 0;
    for (int i = 0; i < n;) {
        if (!IsLineBreak(buf[i])) {
            ++i;
            continue;
        }
        add(start, i - start);
        while (i < n && IsLineBreak(buf[i])) buf[i++] = 0;
        start = i;
    }
    if (start < n) add(start, n - start);
    return count;
}

// The returned pointer is good only until the next append, which may move the entries.
TStringEntry* AppendLine(TStringList* list, uint32_t* text, float y, float width, int words) {
    list->Append(text);
    TStringEntry* e = list->tail;
    e->yOffset = y;
    e->width = width;
    e->wordCount = words;
    return e;
}

// Greedy word wrap of one paragraph at the frame width. Runs of two or more spaces after a word
// collapse to one by moving the rest of the paragraph left, so the paragraph may get shorter.
void WrapParagraph(TStringList* list, uint32_t* p, int length, const FramedLayout& f, float spaceW,
                   float lineStep, float* y, float* maxW) {
    const CFontTK* font = g_ActiveFont;
    int first = 0;
    while (first < length && p[first] == kSpace) ++first;
    // A paragraph that is empty or all spaces adds no line but still takes up the height of one.
    if (first == length) {
        *y += lineStep + f.paragraphSpacing;
        return;
    }
    const auto frame = static_cast<float>(f.frameWidth);
    const int before = list->count;
    // `cut` is the end of the last word that fitted, which is where the line is terminated when
    // the next word doesn't. `lineStart` is where the pending line begins, and `words` counts what
    // it holds.
    int lineStart = first, pos = first, cut = first, words = 0;
    float lineW = 0.0f;
    while (pos < length) {
        int wordEnd = pos;
        while (wordEnd < length && p[wordEnd] != kSpace) ++wordEnd;
        const float wordW = font->TextWidthN(p + pos, wordEnd - pos, f.charSpacing);
        int spacesFrom = wordEnd;
        // With a frame of 100, a space of 10 and three words of 40, the first two make a line of
        // 90; the third would bring it to 130, so the line is closed after the second word and the
        // third starts a new one.
        if (lineW + wordW > frame && words > 0) {
            p[cut] = 0;
            AppendLine(list, p + lineStart, *y, lineW, words);
            *maxW = std::max(*maxW, lineW);
            *y += lineStep;
            lineStart = pos;
            // A word wider than the frame can start a line here too; the next word's test then
            // closes that line with the long word alone on it.
            lineW = wordW;
            words = 1;
            cut = wordEnd;
        } else if (lineW + wordW > frame) {
            // One word wider than the frame stands alone, unbroken.
            AppendLine(list, p + lineStart, *y, wordW, 1);
            *maxW = std::max(*maxW, wordW);
            p[wordEnd] = 0;
            *y += lineStep;
            // The position at `wordEnd` now holds the terminator, so the next line and the search
            // for spaces both begin one past it.
            lineStart = cut = spacesFrom = wordEnd + 1;
            lineW = 0.0f;
            words = 0;
        } else {
            lineW += (words > 0 ? spaceW : 0.0f) + wordW;
            ++words;
            cut = wordEnd;
        }
        // After a long word at the very end the next line would start past it: nothing is left.
        if (spacesFrom >= length) {
            pos = length;
            break;
        }
        int spacesEnd = spacesFrom;
        while (spacesEnd < length && p[spacesEnd] == kSpace) ++spacesEnd;
        if (spacesEnd - spacesFrom >= 2) {
            // The ranges overlap, so this has to be memmove. In "ab   cd" the two letters move
            // from index 5 to 3 and the length drops from 7 to 5. Only this paragraph's characters
            // move, so the start pointers of later paragraphs stay right.
            std::memmove(p + spacesFrom + 1, p + spacesEnd, sizeof(uint32_t) * (length - spacesEnd));
            length -= spacesEnd - spacesFrom - 1;
            p[length] = 0;
            pos = spacesFrom + 1;
        } else {
            pos = spacesEnd;
        }
    }
    if (lineStart < length) {
        // A space left at the start of the line (after a long word) is drawn but not measured.
        int measured = lineStart;
        while (measured < length && p[measured] == kSpace) ++measured;
        const float w = font->TextWidthN(p + measured, length - measured, f.charSpacing);
        AppendLine(list, p + lineStart, *y, w, words);
        *maxW = std::max(*maxW, w);
        *y += lineStep;
    }
    if (list->count != before) {
        // Marks the line that justified alignment must leave unstretched.
        list->tail->paragraphEnd = 1;
        *y += f.paragraphSpacing;
    }
}

// A negative separation asks for the font's own line height; 0 is kept and puts the lines on top
// of each other. Needs an active font.
int SeparationOrHeight(int separation) {
    return separation < 0 ? g_ActiveFont->LineHeight() : separation;
}

int LineWidth(const uint32_t* line) {
    return g_ActiveFont->TextWidth(line, 0);
}

// The plain and coloured forms: whole-pixel alignment offsets, y stepping by the separation.
template <typename DrawLine>
void DrawLines(const char* text, int separation, int width, float x, float y, DrawLine drawLine) {
    // The font comes first, since the layout and the widths below are measured with it.
    Text_SelectFont();
    TStringList list;
    Text_Layout(text, width, &list);
    // 64-bit, so that a large separation times many lines doesn't overflow.
    const int64_t sep = SeparationOrHeight(separation);
    const int64_t block = sep * list.count;
    // The block counts a full separation for each line, the last included. Three lines at 15 make
    // 45, and middle alignment moves up by 22, as the half is cut to whole pixels.
    if (g_TextVAlign == 1) y -= static_cast<float>(block / 2);
    if (g_TextVAlign == 2) y -= static_cast<float>(block);
    for (const TStringEntry* line = list.head; line; line = line->next) {
        if (line->text[0] != 0) {
            const int w = LineWidth(line->text);
            const int offset = g_TextHAlign == 1 ? -(w / 2) : g_TextHAlign == 2 ? -w : 0;
            drawLine(line->text, x + static_cast<float>(offset), y);
        }
        y += static_cast<float>(sep);
    }
}

// The transformed forms: lines step along the rotated y axis, offsets along the rotated x axis.
template <typename DrawLine>
void DrawLinesTransformed(const char* text, int separation, int width, float x, float y, float xscale,
                          float yscale, float angle, DrawLine drawLine) {
    Text_SelectFont();
    TStringList list;
    Text_Layout(text, width, &list);
    const float a = 3.1415927f * angle / 180.0f;
    const float s = std::sin(a), co = std::cos(a);
    const auto sep = static_cast<float>(SeparationOrHeight(separation));
    // The step from one line to the next. At 90 degrees the sine is 1 and the cosine about 0, so
    // the lines advance to the right instead of down.
    const float dx = sep * yscale * s, dy = sep * yscale * co;
    const auto count = static_cast<float>(list.count);
    if (g_TextVAlign == 1) {
        x -= count * dx * 0.5f;
        y -= count * dy * 0.5f;
    } else if (g_TextVAlign == 2) {
        x -= count * dx;
        y -= count * dy;
    }
    // The font's own scale goes only into the glyph scales handed to `drawLine`; the line steps
    // and alignment offsets use the caller's xscale and yscale alone.
    const float xs = xscale * g_ActiveFont->xScale;
    const float ys = yscale * g_ActiveFont->yScale;
    for (const TStringEntry* line = list.head; line; line = line->next) {
        if (line->text[0] != 0) {
            const auto w = static_cast<float>(LineWidth(line->text));
            const float o = g_TextHAlign == 1   ? -(w * xscale * 0.5f)
                            : g_TextHAlign == 2 ? -(w * xscale)
                                                : 0.0f;
            drawLine(line->text, x + co * o, y - s * o, xs, ys);
        }
        x += dx;
        y += dy;
    }
}

}  // namespace

TStringList::~TStringList() {
    Clear();
    MemoryManager::Free(entries_);
}

// Keeps the entry array and its capacity, so a list can be filled again without allocating it
// anew. Text pointers taken from the list are dead after this.
void TStringList::Clear() {
    head = tail = nullptr;
    count = 0;
    MemoryManager::Free(buffer);
    buffer = nullptr;
}

// Stores the pointer and copies no text. The entries sit in one array that doubles from 16 and are
// also linked by `next`, so an entry pointer held across an append can go stale.
void TStringList::Append(uint32_t* text) {
    if (count == capacity_) {
        const int grown = capacity_ > 0 ? capacity_ * 2 : 16;
        entries_ = static_cast<TStringEntry*>(MemoryManager::ReAlloc(
            entries_, sizeof(TStringEntry) * static_cast<size_t>(grown), __FILE__, __LINE__));
        capacity_ = grown;
        // The block moved: link the entries again.
        for (int i = 0; i + 1 < count; ++i) entries_[i].next = &entries_[i + 1];
        head = count > 0 ? entries_ : nullptr;
        tail = count > 0 ? &entries_[count - 1] : nullptr;
    }
    TStringEntry* e = &entries_[count];
    *e = TStringEntry{};
    e->text = text;
    if (tail)
        tail->next = e;
    else
        head = e;
    tail = e;
    ++count;
}

// Also true for 0, so a scan for the end of a word stops at a terminator.
bool Text_IsBreakChar(uint32_t c) {
    switch (c) {
        case 0:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 32:
        case 0x85:
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The gap at 0x2007 is the figure space, which Unicode treats as non-breaking, so a
            // line isn't cut there.
            return (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D);
    }
}

void Text_SetFont(int font) {
    if (!Font_Exists(font)) {
        Text_CreateDefaultFont();
        g_CurrentFont = -1;
        return;
    }
    g_CurrentFont = font;
}

int Text_GetFont() {
    return g_CurrentFont;
}

int Text_SetHAlign(int align) {
    // The cast turns negative values into huge ones, so a single comparison rejects both ends of
    // the range: -1 becomes 4294967295 and is stored as 0.
    g_TextHAlign = static_cast<unsigned>(align) <= 2 ? align : 0;
    return g_TextHAlign;
}

int Text_SetVAlign(int align) {
    g_TextVAlign = static_cast<unsigned>(align) <= 2 ? align : 0;
    return g_TextVAlign;
}

int Text_GetHAlign() {
    return g_TextHAlign;
}

int Text_GetVAlign() {
    return g_TextVAlign;
}

// Looks the font up afresh on each call, so a font that has gone since Text_SetFont gives way to
// the default one.
void Text_SelectFont() {
    if (Font_Exists(g_CurrentFont)) {
        g_ActiveFont = Font_Data(g_CurrentFont);
        return;
    }
    Text_CreateDefaultFont();
    g_ActiveFont = g_DefaultFont;
}

void Text_CreateDefaultFont() {
    if (g_DefaultFont) return;
    g_DefaultFont = new CFontTK();
    if (GameDataV2) {
        g_DefaultFont->InitFromEmbedded(g_DefaultFontRecord);
        return;
    }
    GLTexture* image = BuiltinImage_CreateTexture(kBuiltinImageDebugFont);
    const int id = Texture_AddGLTexture(image, kDefaultFontImageWidth, kDefaultFontImageHeight);
    // A texture that got no table slot has no other owner, so it is freed here.
    if (id < 0 && image) FreeTexture(image);
    // The glyph table has four values for each code, starting at code 0, so 4 * 32 = 128 values
    // are skipped to reach the first code used.
    g_DefaultFont->InitDebugFont(g_BuiltinDebugFontGlyphs + 4 * kDebugFontFirstCode, kDebugFontFirstCode,
                                 kBuiltinDebugFontLastCode, id);
    g_DefaultFont->ownsPageTexture = id >= 0;
}

void Text_FreeDefaultFont() {
    delete g_DefaultFont;
    // Text_LayoutFramed and Text_DrawList select a font only when this is null, so leaving the old
    // pointer would have them use a deleted font.
    if (g_ActiveFont == g_DefaultFont) g_ActiveFont = nullptr;
    g_DefaultFont = nullptr;
}

// Needs g_ActiveFont to be set already, as it doesn't select a font itself. Null text leaves the
// list as it was, while empty text clears it and adds no lines.
void Text_Layout(const char* text, int width, TStringList* list) {
    if (!text) return;
    const int n = DecodeInto(text, list);
    uint32_t* buf = list->buffer;
    if (n == 0) return;
    if (width < 0) width = kNoWrap;
    if (width == kNoWrap)
        LayoutUnwrapped(buf, n, list);
    else
        LayoutWrapped(text, buf, n, width, list);
}

// The unnamed parameter has no effect, because line separation doesn't change the width.
int Text_Width(const char* text, int, int width) {
    Text_SelectFont();
    TStringList list;
    Text_Layout(text, width, &list);
    int widest = 0;
    for (const TStringEntry* line = list.head; line; line = line->next) {
        const int w = LineWidth(line->text);
        if (w > widest) widest = w;
    }
    return widest;
}

int Text_Height(const char* text, int separation, int width) {
    Text_SelectFont();
    TStringList list;
    Text_Layout(text, width, &list);
    if (list.count == 0) return 0;
    const int64_t sep = SeparationOrHeight(separation);
    // The last line counts its full height and the others the separation: three lines of height 20
    // at a separation of 15 give 20 + 30 = 50. With no lines this would give 5, hence the early
    // return.
    return static_cast<int>(g_ActiveFont->LineHeight() + sep * (list.count - 1));
}

void Text_Draw(const char* text, int separation, int width, float x, float y) {
    DebugOverlay_BeginMarker(kTextMarkerColour, "Text");
    DrawLines(text, separation, width, x, y, [](const uint32_t* line, float lx, float ly) {
        g_ActiveFont->Draw(line, g_DrawColour, lx, ly, Draw_GetAlpha());
    });
    DebugOverlay_EndMarker();
}

// The four colours go to the font again for each line, so they apply line by line and not across
// the whole block. Alpha comes from the caller and not from the draw state.
void Text_DrawColour(const char* text, int separation, int width, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float x, float y, float alpha) {
    DrawLines(text, separation, width, x, y, [&](const uint32_t* line, float lx, float ly) {
        g_ActiveFont->DrawColour(line, c1, c2, c3, c4, lx, ly, alpha);
    });
}

void Text_DrawTransformed(const char* text, int separation, int width, float x, float y, float xscale,
                          float yscale, float angle) {
    DebugOverlay_BeginMarker(kTextMarkerColour, "Text");
    DrawLinesTransformed(text, separation, width, x, y, xscale, yscale, angle,
                         [&](const uint32_t* line, float lx, float ly, float xs, float ys) {
                             g_ActiveFont->DrawTransformed(line, g_DrawColour, lx, ly, xs, ys, angle,
                                                           Draw_GetAlpha());
                         });
    DebugOverlay_EndMarker();
}

void Text_DrawTransformedColour(const char* text, int separation, int width, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float x, float y, float xscale, float yscale,
                                float angle, float alpha) {
    DrawLinesTransformed(text, separation, width, x, y, xscale, yscale, angle,
                         [&](const uint32_t* line, float lx, float ly, float xs, float ys) {
                             g_ActiveFont->DrawTransformedColour(line, c1, c2, c3, c4, lx, ly, xs, ys, angle,
                                                                 alpha);
                         });
}

void Text_LayoutFramed(const char* text, TStringList* list, const FramedLayout& layout, float* outWidth,
                       float* outHeight) {
    // Null text returns before the outputs are written, so they keep the caller's values.
    if (!text) return;
    // Unlike the plain forms, this keeps a font that is already active, even if Text_SetFont has
    // chosen another since. Call Text_SelectFont first to lay out with the new one.
    if (!g_ActiveFont) Text_SelectFont();
    const CFontTK* font = g_ActiveFont;
    const int n = DecodeInto(text, list);
    Paragraph* paragraphs = nullptr;
    const int count = SplitParagraphs(list->buffer, n, &paragraphs);

    const auto lineStep = static_cast<float>(font->LineHeight()) + layout.lineSpacing;
    const float spaceW = static_cast<float>(font->GetShift(kSpace)) + layout.charSpacing;
    float y = 0.0f, maxW = 0.0f;
    for (int j = 0; j < count; ++j) {
        const Paragraph& para = paragraphs[j];
        if (layout.wrap) {
            WrapParagraph(list, para.start, para.length, layout, spaceW, lineStep, &y, &maxW);
            continue;
        }
        // The cast drops the fraction of the spacing here, so 1.5 is measured as 1.
        const auto w = static_cast<float>(font->TextWidth(para.start, static_cast<int>(layout.charSpacing)));
        AppendLine(list, para.start, y, w, 0)->paragraphEnd = j == count - 1;
        maxW = std::max(maxW, w);
        y += lineStep;
        // Added once, to balance the subtraction in the total below.
        if (j == count - 1) y += layout.paragraphSpacing;
    }
    // The lines point into the list's buffer and not into this table, so it can go now.
    MemoryManager::Free(paragraphs);

    // Take off the spacing that follows the last line. Two wrapped one-line paragraphs with height
    // 20, line spacing 2 and paragraph spacing 5 leave y at 54, and the total is 47.
    const float total = y - layout.lineSpacing - layout.paragraphSpacing;
    // The vertical alignment sits above the low byte and the horizontal one in it: 0x0201 means
    // bottom and centred.
    const int vertical = layout.alignment >> 8;
    if (layout.wrap && (vertical == 1 || vertical == 2)) {
        // A frame of 100 around a text of 60 shifts the lines by 20 for middle and 40 for bottom.
        // Text taller than the frame gives a negative shift and rises above its top.
        const float shift = (static_cast<float>(layout.frameHeight) - total) * (vertical == 1 ? 0.5f : 1.0f);
        if (shift != 0.0f)
            for (TStringEntry* e = list->head; e; e = e->next) e->yOffset += shift;
    }
    const int horizontal = layout.alignment & 0xFF;
    // Without wrapping there is no frame to align to, so the widest line serves as the reference.
    const float reference = layout.wrap ? static_cast<float>(layout.frameWidth) : maxW;
    for (TStringEntry* e = list->head; e; e = e->next) {
        if (horizontal == 1) {
            e->xOffset = (reference - e->width) * 0.5f;
        } else if (horizontal == 2) {
            e->xOffset = reference - e->width;
        } else if (horizontal == 3 && !e->paragraphEnd && e->wordCount >= 2) {
            // Justify by sharing the spare width among the gaps: a frame of 200, a line of 170 and
            // four words give 10 for each of three gaps. Requiring two words keeps the divisor
            // above zero.
            e->gapExtra = (reference - e->width) / static_cast<float>(e->wordCount - 1);
        }
    }
    if (outWidth) *outWidth = maxW;
    if (outHeight) *outHeight = total;
}

// Draws with the font active now, while the offsets were measured with the one active during
// layout. Both calls need the same font and `charSpacing`, or the alignment won't match the
// glyphs.
void Text_DrawList(const TStringList& list, float x, float y, float charSpacing) {
    if (!g_ActiveFont) Text_SelectFont();
    for (const TStringEntry* e = list.head; e; e = e->next) {
        if (e->text[0] == 0) continue;
        g_ActiveFont->DrawSpaced(e->text, g_DrawColour, x + e->xOffset, y + e->yOffset, Draw_GetAlpha(),
                                 charSpacing, e->gapExtra);
    }
}
