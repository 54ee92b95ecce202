// The font rows of the resource family: queries, run-time fonts from files and sprites, their
// replacement and deletion, and the anti-aliasing switch of added fonts.
#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/runtime_error.h"
#include "draw/font.h"
#include "draw/sprite.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

// Gives null for an id that names no font, and asks for the font data just after the id has passed
// Font_Exists. The getters below test the pointer and answer with a fallback, so an unknown id
// raises no error in them.
const CFontTK* FontArg(RValue* args, int index) {
    const int32_t id = Arg_GetInt32(args, index);
    return Font_Exists(id) ? Font_Data(id) : nullptr;
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Font_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

// The id goes to Font_Name unchecked, unlike the getters built on FontArg; the answer for an
// unknown id is whatever Font_Name gives.
void F_FontGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetString(result, Font_Name(Arg_GetInt32(args, 0)));
}

// Reads the name stored in the font's own data, not the one Font_Name gives. An unknown id and a
// font with a null name get the same fallback, so a script can't tell them apart here.
void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetString(result, font && font->name ? font->name : "");
}

void F_FontGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetReal(result, font ? font->size : 0);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetReal(result, font && font->bold ? 1 : 0);
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetReal(result, font && font->italic ? 1 : 0);
}

// An unknown id gives -1 here and in font_get_last, but 0 in the size, bold and italic queries, so
// no single fallback value marks a missing font.
void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetReal(result, font ? font->first : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = FontArg(args, 0);
    SetReal(result, font ? font->last : -1);
}

// Changes just the global switch that font_add_get_enable_aa reads back; result is left as it
// came.
void F_FontAddEnableAA(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_FontAddEnableAA = Arg_GetBool(args, 0);
}

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_FontAddEnableAA ? 1 : 0);
}

// Scripts give the size second, while Font_AddFile takes it last: font_add("a.ttf", 12, true,
// false, 32, 127) becomes Font_AddFile("a.ttf", true, false, 32, 127, 12).
void F_FontAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const float size = Arg_GetFloat(args, 1);
    const bool bold = Arg_GetBool(args, 2), italic = Arg_GetBool(args, 3);
    SetReal(result, Font_AddFile(name, bold, italic, Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), size));
}

// font_add_sprite and its _ext form differ in how the characters are given.
template <bool kText>
void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first so that the missing-sprite exit below already carries the failure value.
    SetReal(result, -1);
    const int32_t sprite = Arg_GetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Trying to create font from non-existing sprite.");
        return;
    }
    const bool proportional = Arg_GetBool(args, 2);
    // Read as an integer and then widened, so the font gets a whole number and a fractional
    // separation does not survive.
    const auto separation = static_cast<float>(Arg_GetInt32(args, 3));
    // kText decides how argument 1 is read: as a string for the _ext form, as a number otherwise.
    // Both branches compile in both forms, but just the chosen one runs, so a string is not read
    // as a number.
    SetReal(result, kText ? Font_AddSpriteExt(sprite, Arg_GetString(args, 1), proportional, separation)
                          : Font_AddSprite(sprite, Arg_GetInt32(args, 1), proportional, separation));
}

// Same split by kText as in F_FontAddSprite, but the font id comes first, so each later argument
// sits one place further on: the characters are argument 2, not 1. The font is checked before the
// sprite; with both missing, the font error is the one raised.
template <bool kText>
void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t font = Arg_GetInt32(args, 0), sprite = Arg_GetInt32(args, 1);
    if (!Font_Exists(font)) {
        Runtime_Error("Trying to replace non-existing font.");
        return;
    }
    if (!Sprite_Exists(sprite)) {
        SetReal(result, 0);
        Runtime_Error("Trying to replace font from non-existing sprite.");
        return;
    }
    const bool proportional = Arg_GetBool(args, 3);
    const auto separation = static_cast<float>(Arg_GetInt32(args, 4));
    const bool replaced =
        kText ? Font_ReplaceSpriteExt(font, sprite, Arg_GetString(args, 2), proportional, separation)
              : Font_ReplaceSprite(font, sprite, Arg_GetInt32(args, 2), proportional, separation);
    SetReal(result, replaced ? 1 : 0);
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t font = Arg_GetInt32(args, 0);
    if (!Font_Exists(font)) {
        // The result is written before the error is raised, so it is in place however
        // Runtime_Error ends.
        SetReal(result, 0);
        Runtime_Error("Trying to delete non-existing font.");
        return;
    }
    SetReal(result, Font_Delete(font) ? 1 : 0);
}

}  // namespace

// The handlers ignore argc and index args directly, so the count given here must cover the highest
// index read: F_FontAdd reads argument 5 and needs 6. The paired sprite names share one template,
// with true for the _ext form.
void Resource_RegisterFontFunctions() {
    Builtin_Register("font_exists", F_FontExists, 1);
    Builtin_Register("font_get_name", F_FontGetName, 1);
    Builtin_Register("font_get_fontname", F_FontGetFontName, 1);
    Builtin_Register("font_get_size", F_FontGetSize, 1);
    Builtin_Register("font_get_bold", F_FontGetBold, 1);
    Builtin_Register("font_get_italic", F_FontGetItalic, 1);
    Builtin_Register("font_get_first", F_FontGetFirst, 1);
    Builtin_Register("font_get_last", F_FontGetLast, 1);
    Builtin_Register("font_add_enable_aa", F_FontAddEnableAA, 1);
    Builtin_Register("font_add_get_enable_aa", F_FontAddGetEnableAA, 0);
    Builtin_Register("font_add", F_FontAdd, 6);
    Builtin_Register("font_add_sprite", F_FontAddSprite<false>, 4);
    Builtin_Register("font_add_sprite_ext", F_FontAddSprite<true>, 4);
    Builtin_Register("font_replace_sprite", F_FontReplaceSprite<false>, 5);
    Builtin_Register("font_replace_sprite_ext", F_FontReplaceSprite<true>, 5);
    Builtin_Register("font_delete", F_FontDelete, 1);
}
