// The display and window built-ins: thin calls into the X11 window layer, plus the frame-timing
// options that only read back. Window options this platform lacks do nothing and read 0.
#include <algorithm>

#include "core/arg_access.h"
#include "core/game_header.h"
#include "core/ref_array.h"
#include "core/rvalue.h"
#include "draw/graphics_builtins.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "gfx/gl_texture.h"
#include "input/io_state.h"
#include "platform/hooks.h"
#include "platform/linux_os.h"
#include "platform/linux_window.h"

namespace {

// Set by display_set_timing_method(0), cleared by (1); only read back here.
bool g_TimingFlag = false;
// A fixed answer; the display is not asked for its rate.
constexpr double kDisplayFrequency = 60.0;

// Numbers go back to scripts as reals, whatever type the window layer returns.
void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

// A script size the screen target cannot take would end the program at the next frame.
int ScreenSize(int32_t size) {
    // The lower bound is applied first, then the upper one if the limit is known: with a limit of
    // 4096, a size of 0 becomes 1 and 10000 becomes 4096. A limit of 0 or less leaves large sizes
    // as they are.
    const int most = GetMaxTextureSize();
    size = std::max(size, 1);
    return most > 0 ? std::min(size, most) : size;
}

// Draw_MouseInRoom works out both coordinates in one call and this picks one, so reading x and y
// from a script converts the position twice.
int32_t MouseInRoom(bool oneView, int view, bool wantY) {
    int32_t x = 0, y = 0;
    Draw_MouseInRoom(oneView, view, &x, &y);
    return wantY ? y : x;
}

}  // namespace

void WindowSetCaption(const char* caption) {
    Window_SetCaption(caption, true);
}

// The display.
void F_DisplayGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Display_GetWidth());
}

void F_DisplayGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Display_GetHeight());
}

void F_DisplayGetFrequency(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, kDisplayFrequency);
}

void F_DisplayGetOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Platform_GetOrientation());
}

void F_DisplayReset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The antialias level is read for its type; this platform has nothing to hand it to.
    (void)Arg_GetInt32(args, 0);
    // The sync setting goes in before the reset is requested, so the reset finds the new value.
    Window_SetVSync(Arg_GetBool(args, 1) ? 1 : 0);
    Window_RequestDisplayReset();
}

void F_DisplayMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Display_GetMouseX());
}

void F_DisplayMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Display_GetMouseY());
}

void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Read into a local first because C++ does not fix the order in which call arguments are
    // evaluated; this way argument 0 is converted before argument 1.
    const int32_t x = Arg_GetInt32(args, 0);
    Display_WarpMouse(x, Arg_GetInt32(args, 1));
}

// Has no effect on this platform: the script's argument is not even read, and the answer is 0.
void F_DisplaySetWindowsAlternateSync(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_DisplaySetUiVisibility(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

// Any method other than 0 or 1 leaves the flag as it was.
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t method = Arg_GetInt32(args, 0);
    if (method == 0) g_TimingFlag = true;
    if (method == 1) g_TimingFlag = false;
}

// Answers 1 until a script has chosen method 0, since the flag starts out false.
void F_DisplayGetTimingMethod(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_TimingFlag ? 0 : 1);
}

// Stored as given, with no range check.
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_GameOptions.sleepMarginMs = Arg_GetInt32(args, 0);
}

void F_DisplayGetSleepMargin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Read back as unsigned, so a margin set to -1 comes back as 4294967295.
    SetReal(result, static_cast<uint32_t>(g_GameOptions.sleepMarginMs));
}

// The window.
void F_WindowSetVisible(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Reports the window layer's own flag, which F_WindowSetVisible does not touch.
void F_WindowGetVisible(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_WindowVisible);
}

void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetFullscreen(Arg_GetBool(args, 0));
}

void F_WindowGetFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_IsFullscreen() ? 1 : 0);
}

// These four accept the call and change nothing. The arguments are not read, so a value of the
// wrong type raises no error here.
void F_WindowSetShowborder(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetShowicons(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetStayontop(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetSizeable(RValue&, CInstance*, CInstance*, int, RValue*) {}

// This and the three getters after it answer a constant 0, whatever was passed to the matching
// setters.
void F_WindowGetShowborder(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_WindowGetShowicons(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_WindowGetStayontop(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

void F_WindowGetSizeable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

// Goes through WindowSetCaption, so captions set by scripts and by other callers of that function
// take one path.
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    WindowSetCaption(Arg_GetString(args, 0));
}

void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A string result needs RValue_AssignString; SetReal handles numbers only.
    RValue_AssignString(&result, Window_GetCaption());
}

void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetCursor(Arg_GetInt32(args, 0));
}

void F_WindowGetCursor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetCursor());
}

void F_WindowSetColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The cast keeps the bit pattern, so a negative script value such as -1 becomes 0xFFFFFFFF.
    Window_SetColour(static_cast<uint32_t>(Arg_GetInt32(args, 0)));
}

void F_WindowGetColour(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetColour());
}

// The four size limits are handed on as given; unlike the sizes in F_WindowSetSize they do not
// pass through ScreenSize.
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetMinWidth(Arg_GetInt32(args, 0));
}

void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetMaxWidth(Arg_GetInt32(args, 0));
}

void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetMinHeight(Arg_GetInt32(args, 0));
}

void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Window_SetMaxHeight(Arg_GetInt32(args, 0));
}

void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A local for the same reason as in F_DisplayMouseSet: argument 0 is converted first.
    const int32_t x = Arg_GetInt32(args, 0);
    Window_SetPosition(x, Arg_GetInt32(args, 1));
}

void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    // Each side is limited on its own, so an oversized request can change the proportions: with a
    // limit of 4096, 8192 by 2048 becomes 4096 by 2048.
    Window_SetSize(ScreenSize(width), ScreenSize(height));
}

void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t x = Arg_GetInt32(args, 0);
    const int32_t y = Arg_GetInt32(args, 1);
    const int32_t width = Arg_GetInt32(args, 2);
    const int32_t height = Arg_GetInt32(args, 3);
    // Only the size is limited; the position may be negative or lie outside the display.
    Window_SetRectangle(x, y, ScreenSize(width), ScreenSize(height));
}

void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*) {
    Window_Centre();
}

// Does nothing, so a script that calls it keeps its current window settings.
void F_WindowDefault(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_WindowGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetX());
}

void F_WindowGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetY());
}

void F_WindowGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetWidth());
}

void F_WindowGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Window_GetHeight());
}

void F_WindowGetVisibleRects(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The four values are read only so that arguments of the wrong type are still noticed; the
    // results are dropped.
    for (int i = 0; i < 4; ++i) (void)Arg_GetReal(args, i);
    // Eight reals per visible rectangle, and the window reports none.
    const int count = Window_GetVisibleRectCount();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    // The count taken here is the reference that `result` will hold.
    array->IncRef();
    array->m_owner = CurrentArrayOwner;
    // The old content is released before the fields are overwritten by hand; without this, a
    // string or array held there would leak.
    RValue_Free(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = kValueArray;
    // With a count of 0 the script gets an empty array, not undefined. Two rectangles would give
    // 16 zeros. The elements are written only if Resize succeeds.
    if (count > 0 && array->Resize(8 * count))
        for (int i = 0; i < 8 * count; ++i) *array->ElementAt(i) = RValue_Real(0);
}

// Comes from the input state, without the conversion to room coordinates that the view functions
// below apply.
void F_WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, IO_GetRawMouseX(0));
}

void F_WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, IO_GetRawMouseY(0));
}

void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The x argument is converted before y, as in F_DisplayMouseSet.
    const int32_t x = Arg_GetInt32(args, 0);
    Window_WarpMouse(x, Arg_GetInt32(args, 1));
}

// The view number goes to Draw_MouseInRoom without a check here.
void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, MouseInRoom(true, Arg_GetInt32(args, 0), false));
}

void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, MouseInRoom(true, Arg_GetInt32(args, 0), true));
}

// The mouse position can be read in view coordinates but not set in them; this call is ignored.
void F_WindowViewMouseSet(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // With oneView false no single view is meant, and the 0 only fills the parameter.
    SetReal(result, MouseInRoom(false, 0, false));
}

void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, MouseInRoom(false, 0, true));
}

// Ignored, like F_WindowViewMouseSet.
void F_WindowViewsMouseSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
