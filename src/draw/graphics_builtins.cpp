// The graphics family's registration table, the drawing-state built-ins and the text built-ins.
#include "draw/graphics_builtins.h"

#include <algorithm>
#include <memory>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/memory_manager.h"
#include "core/value_text.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/primitives.h"
#include "draw/text.h"
#include "gfx/colour.h"

namespace {

// Off until draw_enable_swf_aa turns it on; other code reads it through Graphics_SwfAntialiasing.
bool g_SwfAA = false;
// Stays within 0 to 1, because F_DrawSetSwfAaLevel is its only writer and limits what it stores.
float g_SwfAALevel = 1.0f;

// First buffer size in bytes for a text argument. Graphics_ValueToText trims the block afterwards,
// so short texts do not keep all of it.
constexpr int32_t kTextStartSize = 1024;

struct FreeBlock {
    // The blocks come from MemoryManager, so they must go back to it rather than to delete, which
    // a plain unique_ptr would use.
    void operator()(char* p) const { MemoryManager::Free(p); }
};
// Owned on every path, also when a later argument's type error unwinds the handler.
using TextBlock = std::unique_ptr<char, FreeBlock>;

// Formats the argument into a new block, whatever type the value has, and hands its ownership to
// the caller. The text stays valid only while the returned TextBlock lives, so handlers keep it in
// a local until the draw call returns.
TextBlock TextArgument(const RValue* args, int index) {
    return TextBlock(Graphics_ValueToText(&args[index], kTextStartSize));
}

// Keeps the 32 bits of the integer unchanged: -1 becomes 0xFFFFFFFF. Nothing is masked here, so a
// caller that needs only the 24 colour bits, or a fixed alpha byte, must see to that itself.
uint32_t Colour(const RValue* args, int index) {
    return static_cast<uint32_t>(Arg_GetInt32(args, index));
}

// Numeric results of the handlers here go through this helper. A double holds each 32-bit integer
// and each float exactly, so the widening loses nothing.
void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

}  // namespace

// Writes the value's text into a growable block, then trims the block to fit. For the text "abc"
// the cursor ends 3 bytes past the start and the block returned has 4 bytes. The caller owns it
// and must release it with MemoryManager::Free, which TextBlock does for the handlers.
char* Graphics_ValueToText(const RValue* value, int32_t start_size) {
    // A start size of zero or less still has to leave room for the terminator written below.
    int32_t capacity = std::max<int32_t>(start_size, 1);
    char* buffer =
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = buffer;
    *cursor = '\0';
    RValue_FormatText(cursor, buffer, capacity, value);
    // Buffer and cursor are both read after the formatting, so the distance between them is the
    // length of the finished text without its terminator.
    const size_t length = static_cast<size_t>(cursor - buffer);
    // One byte more than the length keeps the terminator. The block may move here, so only the
    // returned pointer is valid afterwards.
    return static_cast<char*>(MemoryManager::ReAlloc(buffer, length + 1, __FILE__, __LINE__));
}

// Reports the switch alone; the level is kept separately and survives turning the switch off and
// on.
bool Graphics_SwfAntialiasing() {
    return g_SwfAA;
}

// Returns the stored level even while antialiasing is switched off, so callers have to ask
// Graphics_SwfAntialiasing as well.
float Graphics_SwfAntialiasLevel() {
    return g_SwfAALevel;
}

// Drawing state.

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The top byte is passed on as it came; F_DrawGetColour masks it away when the colour is read
    // back.
    Draw_SetColour(Colour(args, 0));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // No range check happens at this level; the value goes to Draw_SetAlpha as given.
    Draw_SetAlpha(Arg_GetFloat(args, 0));
}

// Only the low 24 bits reach the script, so a stored 0xFF0000FF reads back as 255 and compares
// equal to a colour built by make_colour_rgb.
void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Draw_GetColour() & 0xFFFFFFu);
}

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Draw_GetAlpha());
}

// Packs red into the low byte, green into the next and blue into the third: (255, 128, 0) gives
// 255 + 32768 = 33023. Components are not limited to a byte, so red 300 leaves 44 in red and
// carries 1 into green. The sum is unsigned, so large or negative input wraps around instead of
// overflowing a signed integer.
int32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue) {
    const uint32_t sum = static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                         static_cast<uint32_t>(blue) * 65536u;
    return static_cast<int32_t>(sum);
}

// The inverse of MakeColourRGB for components from 0 to 255: 33023 is 0x80FF, and its low byte is
// 255.
int32_t ColourGetRed(int32_t colour) {
    return colour & 255;
}

// For 33023 the shift leaves 128. The mask drops blue and, for a negative colour, the sign bits
// that the shift brings down.
int32_t ColourGetGreen(int32_t colour) {
    return (colour >> 8) & 255;
}

// The mask matters when the top byte is set: 0xFF0000 and 0x1FF0000 both give 255.
int32_t ColourGetBlue(int32_t colour) {
    return (colour >> 16) & 255;
}

void F_MakeColourRgb(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The arguments are read into locals because C++ leaves the evaluation order of call arguments
    // open. This way the leftmost bad argument is the one that raises the type error.
    const int32_t red = Arg_GetInt32(args, 0);
    const int32_t green = Arg_GetInt32(args, 1);
    const int32_t blue = Arg_GetInt32(args, 2);
    SetReal(result, MakeColourRGB(red, green, blue));
}

// Converts hue, saturation and value to a packed colour. All three are read before the shared
// clamp, which takes pointers and adjusts them in place, so Colour_FromHSV gets the adjusted
// values and not the script's.
void F_MakeColourHsv(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float hue = Arg_GetFloat(args, 0);
    float saturation = Arg_GetFloat(args, 1);
    float value = Arg_GetFloat(args, 2);
    Colour_ClampComponents(&hue, &saturation, &value);
    SetReal(result, Colour_FromHSV(hue, saturation, value));
}

void F_ColourGetRed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Any bits above the low byte are ignored, so a colour that carries an alpha byte gives the
    // same answer as one without.
    SetReal(result, ColourGetRed(Arg_GetInt32(args, 0)));
}

void F_ColourGetGreen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ColourGetGreen(Arg_GetInt32(args, 0)));
}

void F_ColourGetBlue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ColourGetBlue(Arg_GetInt32(args, 0)));
}

namespace {

// Holds all three results of one conversion, so that each getter below can pick its own field.
struct HSV {
    float hue, saturation, value;
};

// Reads the colour from argument 0 and does the full conversion each time. The struct starts at
// zero, so its fields have defined values before the conversion fills them.
HSV ColourHSV(const RValue* args) {
    HSV hsv{};
    Colour_ToHSV(Colour(args, 0), &hsv.hue, &hsv.saturation, &hsv.value);
    return hsv;
}

}  // namespace

void F_ColourGetHue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Computes saturation and value too and drops them; a script that asks for all three
    // components runs the conversion three times.
    SetReal(result, ColourHSV(args).hue);
}

void F_ColourGetSaturation(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The component is returned on whatever scale Colour_ToHSV uses; no rescaling is done here.
    SetReal(result, ColourHSV(args).saturation);
}

void F_ColourGetValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Stays a real and is not rounded to a whole number, unlike the red, green and blue getters,
    // which return integers.
    SetReal(result, ColourHSV(args).value);
}

// Blends two colours by an amount that is not limited here. Reading the arguments into locals
// fixes their order, as in F_MakeColourRgb.
void F_MergeColour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t c1 = Colour(args, 0);
    const uint32_t c2 = Colour(args, 1);
    const float amount = Arg_GetFloat(args, 2);
    SetReal(result, Colour_Merge(c1, c2, amount));
}

// Forces the alpha byte to 255, so the clear is opaque whatever the script put in the top byte:
// 0x0000FF becomes 0xFF0000FF.
void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Draw_Clear(Colour(args, 0) | 0xFF000000u);
}

// Here the alpha comes as its own argument, so the colour's top byte is left as given and both are
// handed over separately.
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Read on its own line so that a bad colour is reported before a bad alpha.
    const uint32_t colour = Colour(args, 0);
    Draw_ClearAlpha(colour, Arg_GetFloat(args, 1));
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The number is not checked here. A script that needs the value in effect should read it back
    // with draw_get_circle_precision.
    Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Asks the drawing state each time; no copy is kept in this layer that could fall out of step.
    SetReal(result, Draw_GetCirclePrecision());
}

// The typed form for callers in C++. F_DrawSetFont goes through it as well, so a change made here
// reaches scripts and native callers alike.
void DrawSetFont(int font) {
    Text_SetFont(font);
}

// Shared by native callers and F_DrawSetHalign; the alignment number is passed on unchecked.
void DrawSetHAlign(int alignment) {
    Text_SetHAlign(alignment);
}

// The vertical counterpart, shared with F_DrawSetValign in the same way.
void DrawSetVAlign(int alignment) {
    Text_SetVAlign(alignment);
}

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DrawSetFont(Arg_GetInt32(args, 0));
}

void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The font index is widened to a real and can be passed back to draw_set_font, which lets a
    // script save and restore the font around its own drawing.
    SetReal(result, Text_GetFont());
}

void F_DrawSetHalign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DrawSetHAlign(Arg_GetInt32(args, 0));
}

void F_DrawGetHalign(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Returned in the same numbering that draw_set_halign accepts, so a saved value can be
    // restored unchanged.
    SetReal(result, Text_GetHAlign());
}

void F_DrawSetValign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DrawSetVAlign(Arg_GetInt32(args, 0));
}

void F_DrawGetValign(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Independent of the horizontal setting; a script that restores its text state has to save
    // both.
    SetReal(result, Text_GetVAlign());
}

void F_DrawEnableDrawevent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Writes the global flag directly, so the new value is visible to its readers as soon as the
    // handler returns.
    Run_DrawEnabled = Arg_GetBool(args, 0);
}

void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Leaves g_SwfAALevel alone, so a level set earlier applies again once the switch is back on.
    g_SwfAA = Arg_GetBool(args, 0);
}

// Limits the level to 0 to 1 before storing it: 1.5 stores 1, -0.2 stores 0 and 0.25 stays as it
// is. Graphics_SwfAntialiasLevel hands the stored value out without checking it again.
void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float level = Arg_GetFloat(args, 0);
    // NaN compares false both ways: it stores 0, as a level below the range does.
    g_SwfAALevel = level > 1.0f ? 1.0f : (level >= 0.0f ? level : 0.0f);
}

// Returns the limited level, not the one passed in. It is kept as a float, so a level of 0.1 reads
// back as about 0.1000000015 and should not be compared for equality with the literal.
void F_DrawGetSwfAaLevel(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_SwfAALevel);
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A mode that stays set until the next call; nothing here resets it after a draw.
    g_CornerIdMode = Arg_GetBool(args, 0);
}

// Text. The drawing forms take any value as their text and read the rest after it.

void DrawText(float x, float y, const char* text) {
    // Null text is drawn as an empty string. The two -1 values fill the places of line separation
    // and wrap width, which this short form does not offer.
    Text_Draw(text ? text : "", -1, -1, x, y);
}

// Takes the same defaults for null text, separation and width as DrawText, and adds scale and
// angle.
void DrawTextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle) {
    Text_DrawTransformed(text ? text : "", -1, -1, x, y, xscale, yscale, angle);
}

// The signed corner colours keep their bits when cast, so -1 becomes 0xFFFFFFFF. The parameter
// order differs from the call below, where the position moves behind the colours; check both lists
// when adding a parameter.
void DrawTextExtColour(float x, float y, const char* text, int32_t sep, int32_t w, int32_t c1, int32_t c2,
                       int32_t c3, int32_t c4, float alpha) {
    Text_DrawColour(text ? text : "", sep, w, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2),
                    static_cast<uint32_t>(c3), static_cast<uint32_t>(c4), x, y, alpha);
}

// Leaves the null check to DrawTextExtColour and supplies -1 for separation and width.
void DrawTextColour(float x, float y, const char* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                    float alpha) {
    DrawTextExtColour(x, y, text, -1, -1, c1, c2, c3, c4, alpha);
}

// The fullest of the typed text forms: separation, width, scale, angle, four corner colours and
// alpha. DrawTextTransformedColour and two script handlers end here, so the null check and the
// colour casts are written only once for them.
void DrawTextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t w, float xscale,
                                  float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                  float alpha) {
    Text_DrawTransformedColour(text ? text : "", sep, w, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2),
                               static_cast<uint32_t>(c3), static_cast<uint32_t>(c4), x, y, xscale, yscale,
                               angle, alpha);
}

// Supplies -1 for separation and width and leaves everything else, null text included, to the
// fuller form.
void DrawTextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
    DrawTextExtTransformedColour(x, y, text, -1, -1, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

namespace {

// The four colours in argument order. They stay signed because the typed drawing functions above
// take int32_t.
struct Corners {
    int32_t c[4];
};

// Reads four consecutive arguments starting at first, so first = 3 covers 3 to 6 and the next free
// argument is 7. The caller must be registered with enough arguments to cover them. The loop also
// fixes the order in which type errors surface.
Corners CornerColours(const RValue* args, int first) {
    Corners corners{};
    for (int i = 0; i < 4; ++i) corners.c[i] = Arg_GetInt32(args, first + i);
    return corners;
}

}  // namespace

// Argument 2 is formatted before the position is read. If x or y then raises a type error, the
// TextBlock releases the text while the handler unwinds. The other text handlers follow the same
// pattern.
void F_DrawText(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    Text_Draw(text.get(), -1, -1, x, y);
}

// Separation and width sit at 3 and 4, right behind the text, and go to Text_Draw in place of the
// -1 defaults.
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t sep = Arg_GetInt32(args, 3);
    const int32_t w = Arg_GetInt32(args, 4);
    Text_Draw(text.get(), sep, w, x, y);
}

// With no separation or width in the list, scale and angle move up to arguments 3 to 5. Compare
// F_DrawTextExtTransformed, where they start at 5.
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const float xscale = Arg_GetFloat(args, 3);
    const float yscale = Arg_GetFloat(args, 4);
    const float angle = Arg_GetFloat(args, 5);
    Text_DrawTransformed(text.get(), -1, -1, x, y, xscale, yscale, angle);
}

// Separation and width come first at 3 and 4, which pushes the scales to 5 and 6 and the angle to
// 7, eight arguments in all.
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t sep = Arg_GetInt32(args, 3);
    const int32_t w = Arg_GetInt32(args, 4);
    const float xscale = Arg_GetFloat(args, 5);
    const float yscale = Arg_GetFloat(args, 6);
    const float angle = Arg_GetFloat(args, 7);
    Text_DrawTransformed(text.get(), sep, w, x, y, xscale, yscale, angle);
}

// The corner colours take arguments 3 to 6, so alpha is argument 7. It goes through
// DrawTextExtColour with -1 for both separation and width.
void F_DrawTextColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const Corners k = CornerColours(args, 3);
    const float alpha = Arg_GetFloat(args, 7);
    DrawTextExtColour(x, y, text.get(), -1, -1, k.c[0], k.c[1], k.c[2], k.c[3], alpha);
}

// Scale and angle take 3 to 5, the corner colours 6 to 9 and alpha 10, which matches the count of
// 11 in the table.
void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const float xscale = Arg_GetFloat(args, 3);
    const float yscale = Arg_GetFloat(args, 4);
    const float angle = Arg_GetFloat(args, 5);
    const Corners k = CornerColours(args, 6);
    const float alpha = Arg_GetFloat(args, 10);
    DrawTextExtTransformedColour(x, y, text.get(), -1, -1, xscale, yscale, angle, k.c[0], k.c[1], k.c[2],
                                 k.c[3], alpha);
}

// Separation and width at 3 and 4 move the corner colours to 5 to 8 and alpha to 9.
void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t sep = Arg_GetInt32(args, 3);
    const int32_t w = Arg_GetInt32(args, 4);
    const Corners k = CornerColours(args, 5);
    const float alpha = Arg_GetFloat(args, 9);
    DrawTextExtColour(x, y, text.get(), sep, w, k.c[0], k.c[1], k.c[2], k.c[3], alpha);
}

// The longest text form: the colours start at 8, behind separation, width, both scales and the
// angle, and end at 11. Alpha is therefore argument 12, the last of the 13 registered.
void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const TextBlock text = TextArgument(args, 2);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int32_t sep = Arg_GetInt32(args, 3);
    const int32_t w = Arg_GetInt32(args, 4);
    const float xscale = Arg_GetFloat(args, 5);
    const float yscale = Arg_GetFloat(args, 6);
    const float angle = Arg_GetFloat(args, 7);
    const Corners k = CornerColours(args, 8);
    const float alpha = Arg_GetFloat(args, 12);
    DrawTextExtTransformedColour(x, y, text.get(), sep, w, xscale, yscale, angle, k.c[0], k.c[1], k.c[2],
                                 k.c[3], alpha);
}

// The measures are whole pixels handed back as reals.

void F_StringWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Measuring reads the argument as a string and does not format other values as the drawing
    // forms do, so there is no block to own. The -1 values mean that no separation or width was
    // given.
    SetReal(result, Text_Width(Arg_GetString(args, 0), -1, -1));
}

void F_StringHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Uses the same two defaults as the width, so both measures describe the text that draw_text
    // would draw.
    SetReal(result, Text_Height(Arg_GetString(args, 0), -1, -1));
}

// Separation and width must be the same as those given to draw_text_ext for the measure to match
// the drawn text.
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    const int32_t sep = Arg_GetInt32(args, 1);
    const int32_t w = Arg_GetInt32(args, 2);
    SetReal(result, Text_Width(text, sep, w));
}

// Reads its arguments in the same order as F_StringWidthExt. The wrap width matters for the height
// too, since it decides how the text breaks into lines.
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    const int32_t sep = Arg_GetInt32(args, 1);
    const int32_t w = Arg_GetInt32(args, 2);
    SetReal(result, Text_Height(text, sep, w));
}

// Registration.

namespace {

// One script name with its handler and argument count. The handlers here index args without
// checking a count of their own, so the number must cover the highest index they read.
struct GraphicsRow {
    const char* name;
    BuiltinHandler handler;
    int32_t count;
};

// Keeps each row to one line; it is undefined again after the table so that the short name does
// not leak into later code.
#define ROW(name, handler, count) \
    { name, handler, count }

// The array size is fixed by kGraphicsBuiltinCount, so adding or removing a row means changing
// that constant too. Surplus rows fail to compile, while missing ones would leave zeroed entries
// that the registration loop still walks over. Rows spelled color and colour share a handler and
// must keep equal counts. A shared handler can also have different counts: skeleton_animation_get
// takes 0 arguments and skeleton_animation_get_ext takes 1.
const GraphicsRow kGraphicsRows[kGraphicsBuiltinCount] = {
    ROW("display_get_width", F_DisplayGetWidth, 0),
    ROW("display_get_height", F_DisplayGetHeight, 0),
    ROW("display_get_frequency", F_DisplayGetFrequency, 0),
    ROW("display_get_orientation", F_DisplayGetOrientation, 0),
    ROW("display_reset", F_DisplayReset, 2),
    ROW("display_mouse_get_x", F_DisplayMouseGetX, 0),
    ROW("display_mouse_get_y", F_DisplayMouseGetY, 0),
    ROW("display_mouse_set", F_DisplayMouseSet, 2),
    ROW("draw_enable_drawevent", F_DrawEnableDrawevent, 1),
    ROW("display_set_windows_alternate_sync", F_DisplaySetWindowsAlternateSync, 1),
    ROW("display_set_ui_visibility", F_DisplaySetUiVisibility, 1),
    ROW("display_set_timing_method", F_DisplaySetTimingMethod, 1),
    ROW("display_get_timing_method", F_DisplayGetTimingMethod, 0),
    ROW("display_set_sleep_margin", F_DisplaySetSleepMargin, 1),
    ROW("display_get_sleep_margin", F_DisplayGetSleepMargin, 0),
    ROW("window_set_visible", F_WindowSetVisible, 1),
    ROW("window_get_visible", F_WindowGetVisible, 0),
    ROW("window_set_fullscreen", F_WindowSetFullscreen, 1),
    ROW("window_get_fullscreen", F_WindowGetFullscreen, 0),
    ROW("window_set_showborder", F_WindowSetShowborder, 1),
    ROW("window_get_showborder", F_WindowGetShowborder, 0),
    ROW("window_set_showicons", F_WindowSetShowicons, 1),
    ROW("window_get_showicons", F_WindowGetShowicons, 0),
    ROW("window_set_stayontop", F_WindowSetStayontop, 1),
    ROW("window_get_stayontop", F_WindowGetStayontop, 0),
    ROW("window_set_sizeable", F_WindowSetSizeable, 1),
    ROW("window_get_sizeable", F_WindowGetSizeable, 0),
    ROW("window_set_caption", F_WindowSetCaption, 1),
    ROW("window_get_caption", F_WindowGetCaption, 0),
    ROW("window_set_cursor", F_WindowSetCursor, 1),
    ROW("window_get_cursor", F_WindowGetCursor, 0),
    ROW("window_set_color", F_WindowSetColour, 1),
    ROW("window_set_colour", F_WindowSetColour, 1),
    ROW("window_get_color", F_WindowGetColour, 0),
    ROW("window_get_colour", F_WindowGetColour, 0),
    ROW("window_set_min_width", F_WindowSetMinWidth, 1),
    ROW("window_set_max_width", F_WindowSetMaxWidth, 1),
    ROW("window_set_min_height", F_WindowSetMinHeight, 1),
    ROW("window_set_max_height", F_WindowSetMaxHeight, 1),
    ROW("window_set_position", F_WindowSetPosition, 2),
    ROW("window_set_size", F_WindowSetSize, 2),
    ROW("window_set_rectangle", F_WindowSetRectangle, 4),
    ROW("window_center", F_WindowCenter, 0),
    ROW("window_default", F_WindowDefault, 0),
    ROW("window_get_x", F_WindowGetX, 0),
    ROW("window_get_y", F_WindowGetY, 0),
    ROW("window_get_width", F_WindowGetWidth, 0),
    ROW("window_get_height", F_WindowGetHeight, 0),
    ROW("window_get_visible_rects", F_WindowGetVisibleRects, 4),
    ROW("window_mouse_get_x", F_WindowMouseGetX, 0),
    ROW("window_mouse_get_y", F_WindowMouseGetY, 0),
    ROW("window_mouse_set", F_WindowMouseSet, 2),
    ROW("window_view_mouse_get_x", F_WindowViewMouseGetX, 1),
    ROW("window_view_mouse_get_y", F_WindowViewMouseGetY, 1),
    ROW("window_view_mouse_set", F_WindowViewMouseSet, 3),
    ROW("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0),
    ROW("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0),
    ROW("window_views_mouse_set", F_WindowViewsMouseSet, 2),
    ROW("screen_save", F_ScreenSave, 1),
    ROW("screen_save_part", F_ScreenSavePart, 5),
    ROW("draw_getpixel", F_DrawGetPixel, 2),
    ROW("draw_getpixel_ext", F_DrawGetPixelExt, 2),
    ROW("draw_set_color", F_DrawSetColour, 1),
    ROW("draw_set_colour", F_DrawSetColour, 1),
    ROW("draw_set_alpha", F_DrawSetAlpha, 1),
    ROW("draw_get_color", F_DrawGetColour, 0),
    ROW("draw_get_colour", F_DrawGetColour, 0),
    ROW("draw_get_alpha", F_DrawGetAlpha, 0),
    ROW("make_color_rgb", F_MakeColourRgb, 3),
    ROW("make_colour_rgb", F_MakeColourRgb, 3),
    ROW("make_color_hsv", F_MakeColourHsv, 3),
    ROW("make_colour_hsv", F_MakeColourHsv, 3),
    ROW("color_get_red", F_ColourGetRed, 1),
    ROW("colour_get_red", F_ColourGetRed, 1),
    ROW("color_get_green", F_ColourGetGreen, 1),
    ROW("colour_get_green", F_ColourGetGreen, 1),
    ROW("color_get_blue", F_ColourGetBlue, 1),
    ROW("colour_get_blue", F_ColourGetBlue, 1),
    ROW("color_get_hue", F_ColourGetHue, 1),
    ROW("colour_get_hue", F_ColourGetHue, 1),
    ROW("color_get_saturation", F_ColourGetSaturation, 1),
    ROW("colour_get_saturation", F_ColourGetSaturation, 1),
    ROW("color_get_value", F_ColourGetValue, 1),
    ROW("colour_get_value", F_ColourGetValue, 1),
    ROW("merge_color", F_MergeColour, 3),
    ROW("merge_colour", F_MergeColour, 3),
    ROW("draw_clear", F_DrawClear, 1),
    ROW("draw_clear_alpha", F_DrawClearAlpha, 2),
    ROW("draw_point", F_DrawPoint, 2),
    ROW("draw_line", F_DrawLine, 4),
    ROW("draw_line_width", F_DrawLineWidth, 5),
    ROW("draw_rectangle", F_DrawRectangle, 5),
    ROW("draw_roundrect", F_DrawRoundrect, 5),
    ROW("draw_roundrect_ext", F_DrawRoundrectExt, 7),
    ROW("draw_triangle", F_DrawTriangle, 7),
    ROW("draw_circle", F_DrawCircle, 4),
    ROW("draw_ellipse", F_DrawEllipse, 5),
    ROW("draw_arrow", F_DrawArrow, 5),
    ROW("draw_button", F_DrawButton, 5),
    ROW("draw_healthbar", F_DrawHealthbar, 11),
    ROW("draw_path", F_DrawPath, 4),
    ROW("draw_point_color", F_DrawPointColour, 3),
    ROW("draw_point_colour", F_DrawPointColour, 3),
    ROW("draw_line_color", F_DrawLineColour, 6),
    ROW("draw_line_colour", F_DrawLineColour, 6),
    ROW("draw_line_width_color", F_DrawLineWidthColour, 7),
    ROW("draw_line_width_colour", F_DrawLineWidthColour, 7),
    ROW("draw_rectangle_color", F_DrawRectangleColour, 9),
    ROW("draw_rectangle_colour", F_DrawRectangleColour, 9),
    ROW("draw_roundrect_color", F_DrawRoundrectColour, 7),
    ROW("draw_roundrect_colour", F_DrawRoundrectColour, 7),
    ROW("draw_roundrect_color_ext", F_DrawRoundrectColourExt, 9),
    ROW("draw_roundrect_colour_ext", F_DrawRoundrectColourExt, 9),
    ROW("draw_triangle_color", F_DrawTriangleColour, 10),
    ROW("draw_triangle_colour", F_DrawTriangleColour, 10),
    ROW("draw_circle_color", F_DrawCircleColour, 6),
    ROW("draw_circle_colour", F_DrawCircleColour, 6),
    ROW("draw_ellipse_color", F_DrawEllipseColour, 7),
    ROW("draw_ellipse_colour", F_DrawEllipseColour, 7),
    ROW("draw_get_circle_precision", F_DrawGetCirclePrecision, 0),
    ROW("draw_set_circle_precision", F_DrawSetCirclePrecision, 1),
    ROW("draw_primitive_begin", F_DrawPrimitiveBegin, 1),
    ROW("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2),
    ROW("draw_primitive_end", F_DrawPrimitiveEnd, 0),
    ROW("draw_vertex", F_DrawVertex, 2),
    ROW("draw_vertex_color", F_DrawVertexColour, 4),
    ROW("draw_vertex_colour", F_DrawVertexColour, 4),
    ROW("draw_vertex_texture", F_DrawVertexTexture, 4),
    ROW("draw_vertex_texture_color", F_DrawVertexTextureColour, 6),
    ROW("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6),
    ROW("sprite_get_uvs", F_SpriteGetUvs, 2),
    ROW("font_get_uvs", F_FontGetUvs, 2),
    ROW("font_get_info", F_FontGetInfo, 1),
    ROW("font_cache_glyph", F_FontCacheGlyph, 2),
    ROW("sprite_get_texture", F_SpriteGetTexture, 2),
    ROW("sprite_get_info", F_SpriteGetInfo, 1),
    ROW("font_get_texture", F_FontGetTexture, 1),
    ROW("texture_get_width", F_TextureGetWidth, 1),
    ROW("texture_get_height", F_TextureGetHeight, 1),
    ROW("texture_preload", F_TexturePreload, 1),
    ROW("texture_set_priority", F_TextureSetPriority, 2),
    ROW("texture_global_scale", F_TextureGlobalScale, 1),
    ROW("texture_get_uvs", F_TextureGetUvs, 1),
    ROW("draw_get_font", F_DrawGetFont, 0),
    ROW("draw_set_font", F_DrawSetFont, 1),
    ROW("draw_get_halign", F_DrawGetHalign, 0),
    ROW("draw_set_halign", F_DrawSetHalign, 1),
    ROW("draw_get_valign", F_DrawGetValign, 0),
    ROW("draw_set_valign", F_DrawSetValign, 1),
    ROW("string_width", F_StringWidth, 1),
    ROW("string_height", F_StringHeight, 1),
    ROW("string_width_ext", F_StringWidthExt, 3),
    ROW("string_height_ext", F_StringHeightExt, 3),
    ROW("draw_text", F_DrawText, 3),
    ROW("draw_text_ext", F_DrawTextExt, 5),
    ROW("draw_text_transformed", F_DrawTextTransformed, 6),
    ROW("draw_text_ext_transformed", F_DrawTextExtTransformed, 8),
    ROW("draw_text_color", F_DrawTextColour, 8),
    ROW("draw_text_colour", F_DrawTextColour, 8),
    ROW("draw_text_transformed_color", F_DrawTextTransformedColour, 11),
    ROW("draw_text_transformed_colour", F_DrawTextTransformedColour, 11),
    ROW("draw_text_ext_color", F_DrawTextExtColour, 10),
    ROW("draw_text_ext_colour", F_DrawTextExtColour, 10),
    ROW("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13),
    ROW("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13),
    ROW("draw_self", F_DrawSelf, 0),
    ROW("draw_sprite", F_DrawSprite, 4),
    ROW("draw_sprite_ext", F_DrawSpriteExt, 9),
    ROW("draw_sprite_pos", F_DrawSpritePos, 11),
    ROW("draw_sprite_stretched", F_DrawSpriteStretched, 6),
    ROW("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8),
    ROW("draw_sprite_part", F_DrawSpritePart, 8),
    ROW("draw_sprite_part_ext", F_DrawSpritePartExt, 12),
    ROW("draw_sprite_general", F_DrawSpriteGeneral, 16),
    ROW("draw_sprite_tiled", F_DrawSpriteTiled, 4),
    ROW("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8),
    ROW("shader_enable_corner_id", F_ShaderEnableCornerId, 1),
    ROW("surface_create", F_SurfaceCreate, 2),
    ROW("surface_create_ext", F_SurfaceCreateExt, 3),
    ROW("surface_resize", F_SurfaceResize, 3),
    ROW("surface_free", F_SurfaceFree, 1),
    ROW("surface_exists", F_SurfaceExists, 1),
    ROW("surface_get_width", F_SurfaceGetWidth, 1),
    ROW("surface_get_height", F_SurfaceGetHeight, 1),
    ROW("surface_get_texture", F_SurfaceGetTexture, 1),
    ROW("surface_get_target", F_SurfaceGetTarget, 0),
    ROW("surface_set_target", F_SurfaceSetTarget, 1),
    ROW("surface_get_target_ext", F_SurfaceGetTargetExt, 1),
    ROW("surface_set_target_ext", F_SurfaceSetTargetExt, 2),
    ROW("surface_reset_target", F_SurfaceResetTarget, 0),
    ROW("surface_depth_disable", F_SurfaceDepthDisable, 1),
    ROW("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0),
    ROW("draw_surface", F_DrawSurface, 3),
    ROW("draw_surface_ext", F_DrawSurfaceExt, 8),
    ROW("draw_surface_stretched", F_DrawSurfaceStretched, 5),
    ROW("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7),
    ROW("draw_surface_part", F_DrawSurfacePart, 7),
    ROW("draw_surface_part_ext", F_DrawSurfacePartExt, 11),
    ROW("draw_surface_general", F_DrawSurfaceGeneral, 15),
    ROW("draw_surface_tiled", F_DrawSurfaceTiled, 3),
    ROW("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7),
    ROW("surface_save", F_SurfaceSave, 2),
    ROW("surface_save_part", F_SurfaceSavePart, 6),
    ROW("surface_getpixel", F_SurfaceGetPixel, 3),
    ROW("surface_getpixel_ext", F_SurfaceGetPixelExt, 3),
    ROW("surface_copy", F_SurfaceCopy, 4),
    ROW("surface_copy_part", F_SurfaceCopyPart, 8),
    ROW("skeleton_animation_set", F_SkeletonAnimationSet, 1),
    ROW("skeleton_animation_get", F_SkeletonAnimationGet, 0),
    ROW("skeleton_animation_mix", F_SkeletonAnimationMix, 3),
    ROW("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2),
    ROW("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1),
    ROW("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1),
    ROW("skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1),
    ROW("skeleton_animation_clear", F_SkeletonAnimationClear, 1),
    ROW("skeleton_skin_set", F_SkeletonSkinSet, 2),
    ROW("skeleton_skin_get", F_SkeletonSkinGet, 2),
    ROW("skeleton_attachment_set", F_SkeletonAttachmentSet, 2),
    ROW("skeleton_attachment_get", F_SkeletonAttachmentGet, 2),
    ROW("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8),
    ROW("skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10),
    ROW("skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10),
    ROW("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1),
    ROW("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2),
    ROW("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2),
    ROW("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2),
    ROW("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2),
    ROW("draw_skeleton", F_DrawSkeleton, 11),
    ROW("draw_skeleton_time", F_DrawSkeletonTime, 11),
    ROW("draw_skeleton_instance", F_DrawSkeletonInstance, 11),
    ROW("draw_skeleton_collision", F_DrawSkeletonCollision, 9),
    ROW("draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendmodes, 1),
    ROW("draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendmodes, 0),
    ROW("skeleton_animation_list", F_SkeletonAnimationList, 2),
    ROW("skeleton_skin_list", F_SkeletonSkinList, 2),
    ROW("skeleton_bone_list", F_SkeletonBoneList, 2),
    ROW("skeleton_slot_list", F_SkeletonSlotList, 2),
    ROW("skeleton_slot_data", F_SkeletonSlotData, 2),
    ROW("skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1),
    ROW("skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3),
    ROW("skeleton_slot_color_set", F_SkeletonSlotColourSet, 3),
    ROW("skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1),
    ROW("skeleton_slot_color_get", F_SkeletonSlotColourGet, 1),
    ROW("skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1),
    ROW("skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1),
    ROW("skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2),
    ROW("skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2),
    ROW("skeleton_get_minmax", F_SkeletonGetMinmax, 0),
    ROW("skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0),
    ROW("skeleton_get_bounds", F_SkeletonGetBounds, 1),
    ROW("skeleton_find_slot", F_SkeletonFindSlot, 3),
    ROW("draw_enable_swf_aa", F_DrawEnableSwfAa, 1),
    ROW("draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1),
    ROW("draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0),
};

#undef ROW

}  // namespace

// Passes the rows on in table order. The names are string literals and live as long as the
// program, so the pointers stay valid after this returns.
void Graphics_RegisterFunctions() {
    for (const GraphicsRow& row : kGraphicsRows) Builtin_Register(row.name, row.handler, row.count);
}
