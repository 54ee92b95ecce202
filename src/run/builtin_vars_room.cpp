// The room, view and background variables of the global family. They work on the current room's
// record and its eight background and eight view records; without a room getters give their
// "none" value and setters do nothing. Background and view numbers are read as unsigned, and
// anything outside 0 .. 7 (no index included) means number 0.
#include <cmath>
#include <type_traits>

#include "core/builtin_variables.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "draw/background.h"
#include "gfx/graphics_view.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "run/builtin_vars.h"

namespace {

// Both slot arrays are indexed through this one bound, so 7 stays 7, while 8 and -1 (4294967295 as
// unsigned) become 0.
constexpr uint32_t kSlots = 8;

// Returns true so a getter can end in a single statement. The detour through double is exact for
// the int32_t, uint32_t, float and bool fields used here.
bool Out(RValue* out, double value) {
    BuiltinVar_OutReal(out, value);
    return true;
}

// Callers must test the result, because without a current room there is no slot to point at.
RoomView* View(int32_t index) {
    return Run_Room ? Run_Room->m_views[BuiltinVar_FixedIndex(index, kSlots)] : nullptr;
}

RoomBackground* Background(int32_t index) {
    return Run_Room ? Run_Room->m_backgrounds[BuiltinVar_FixedIndex(index, kSlots)] : nullptr;
}

// View fields. Rectangle, port and angle changes make the world-space view bounds stale, also
// without a room.
template <typename T, T RoomView::*Field, int None = -1>
bool GetView(CInstance*, int32_t index, RValue* out) {
    const RoomView* view = View(index);
    // None is the answer without a room. It is -1 unless the registration gives another value, as
    // view_camera does with 0.
    return Out(out, view ? static_cast<double>(view->*Field) : None);
}

// T must be the exact type of the member, because it is part of the pointer-to-member template
// argument. A registration that names the wrong type does not compile.
template <typename T, T RoomView::*Field, bool Invalidates>
bool SetView(CInstance*, int32_t index, RValue* value) {
    if (RoomView* view = View(index)) {
        // The field type picks the reader at compile time. Whatever is neither float nor bool
        // takes the integer branch, so a field of a further type, double for example, needs a
        // branch of its own to keep its fraction.
        if constexpr (std::is_same_v<T, float>)
            view->*Field = BuiltinVar_ReadFloat(value);
        else if constexpr (std::is_same_v<T, bool>)
            view->*Field = BuiltinVar_ReadTruth(value);
        else
            view->*Field = BuiltinVar_ReadInt(value);
    }
    // Stands outside the null test and compares nothing, so writing the value a field already has
    // invalidates the bounds too.
    if constexpr (Invalidates) Graphics_InvalidateViewBounds();
    return true;
}

// Invalidates comes before None, so a variable that needs another "none" value has to spell out
// the flag as well.
template <typename T, T RoomView::*Field, bool Invalidates = false, int None = -1>
void RegisterView(const char* name) {
    BuiltinVar_Register(name, GetView<T, Field, None>, SetView<T, Field, Invalidates>);
}

template <typename T, T RoomBackground::*Field>
bool GetBackground(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* background = Background(index);
    return Out(out, background ? static_cast<double>(background->*Field) : -1);
}

template <typename T, T RoomBackground::*Field>
bool SetBackground(CInstance*, int32_t index, RValue* value) {
    RoomBackground* background = Background(index);
    if (!background) return true;
    if constexpr (std::is_same_v<T, float>)
        background->*Field = BuiltinVar_ReadFloat(value);
    else if constexpr (std::is_same_v<T, bool>)
        background->*Field = BuiltinVar_ReadTruth(value);
    else
        background->*Field = BuiltinVar_ReadInt(value);
    return true;
}

template <typename T, T RoomBackground::*Field>
void RegisterBackground(const char* name) {
    BuiltinVar_Register(name, GetBackground<T, Field>, SetBackground<T, Field>);
}

// Width or height of the background asset the slot names; 0 when none.
template <bool Width>
bool GetBackgroundSize(CInstance*, int32_t index, RValue* out) {
    const RoomBackground* slot = Background(index);
    // The asset is looked up again on each read, so a change of background_index shows in the size
    // at once. Two things can be absent, the slot when there is no room and the asset the slot
    // names, and both end in 0 rather than the -1 of the other background getters.
    const CBackground* background = slot ? Background_Data(slot->index) : nullptr;
    if (!background) return Out(out, 0);
    return Out(out, Width ? background->GetWidth() : background->GetHeight());
}

// Room fields.
template <typename T, T CRoom::*Field>
bool GetRoom(CInstance*, int32_t, RValue* out) {
    // An unsigned colour is widened, not reinterpreted: 0xFFFFFFFF reads as 4294967295 and cannot
    // be confused with the -1 that stands for no room.
    return Out(out, Run_Room ? static_cast<double>(Run_Room->*Field) : -1);
}

template <typename T, T CRoom::*Field>
bool SetRoom(CInstance*, int32_t, RValue* value) {
    if (!Run_Room) return true;
    if constexpr (std::is_same_v<T, bool>)
        Run_Room->*Field = BuiltinVar_ReadTruth(value);
    else
        Run_Room->*Field = static_cast<T>(BuiltinVar_ReadInt(value));
    return true;
}

template <typename T, T CRoom::*Field>
void RegisterRoom(const char* name) {
    BuiltinVar_Register(name, GetRoom<T, Field>, SetRoom<T, Field>);
}

bool GetCaption(CInstance*, int32_t, RValue* out) {
    // A room whose caption is null reads the same as no room, so the null pointer is not handed to
    // RValue_AssignString.
    RValue_AssignString(out, Run_Room && Run_Room->m_caption ? Run_Room->m_caption : "");
    return true;
}

bool SetCaption(CInstance*, int32_t, RValue* value) {
    if (!Run_Room) return true;
    // The room owns its caption text. The old block is released and the pointer replaced straight
    // after, so the field does not go on pointing at freed memory. A value that is not a string
    // clears the caption to null instead of being converted to text.
    MemoryManager::Free(Run_Room->m_caption);
    Run_Room->m_caption =
        value->Kind() == kValueString ? String_Duplicate(RValue_StringText(value)) : nullptr;
    return true;
}

bool GetRoomSpeed(CInstance*, int32_t, RValue* out) {
    // With GameDataV2 set the speed belongs to the game timer, so it can be read without a room.
    // Otherwise it is a field of the current room.
    if (GameDataV2) return Out(out, GameTimer.GetFPS());
    return Out(out, Run_Room ? Run_Room->m_speed : -1);
}

bool SetRoomSpeed(CInstance*, int32_t, RValue* value) {
    const double speed = BuiltinVar_ReadReal(value);
    // Rounds before comparing, with halves going to the even number in the default rounding mode:
    // 0.5 becomes 0 and is refused, 0.6 becomes 1 and is accepted. The test comes before any
    // write, so a refused value leaves the old speed in place. This is the one setter here that
    // returns false.
    if (std::nearbyint(speed) < 1) {
        Runtime_Error("Trying to set the room speed to a value <= 0.");
        return false;
    }
    // Only the test above uses the rounded number. The timer is handed the speed as it was read,
    // while the room field takes an integer made by Real_ToInt32.
    if (GameDataV2)
        GameTimer.SetFPS(speed);
    else if (Run_Room)
        Run_Room->m_speed = Real_ToInt32(speed);
    return true;
}

}  // namespace

void Run_RegisterRoomVars() {
    RegisterRoom<int32_t, &CRoom::m_width>("room_width");
    RegisterRoom<int32_t, &CRoom::m_height>("room_height");
    BuiltinVar_Register("room_caption", GetCaption, SetCaption);
    BuiltinVar_Register("room_speed", GetRoomSpeed, SetRoomSpeed);
    RegisterRoom<bool, &CRoom::m_persistent>("room_persistent");
    // Both spellings, color and colour, are bound to the same two fields, so a write through one
    // name is seen through the other.
    RegisterRoom<uint32_t, &CRoom::m_colour>("background_color");
    RegisterRoom<bool, &CRoom::m_showColour>("background_showcolor");
    RegisterRoom<uint32_t, &CRoom::m_colour>("background_colour");
    RegisterRoom<bool, &CRoom::m_showColour>("background_showcolour");

    RegisterBackground<bool, &RoomBackground::visible>("background_visible");
    RegisterBackground<bool, &RoomBackground::foreground>("background_foreground");
    RegisterBackground<int32_t, &RoomBackground::index>("background_index");
    RegisterBackground<float, &RoomBackground::x>("background_x");
    RegisterBackground<float, &RoomBackground::y>("background_y");
    // The sizes have no setter because they are computed from the asset and no slot field holds
    // them.
    BuiltinVar_Register("background_width", GetBackgroundSize<true>, nullptr);
    BuiltinVar_Register("background_height", GetBackgroundSize<false>, nullptr);
    RegisterBackground<bool, &RoomBackground::tileHorizontally>("background_htiled");
    RegisterBackground<bool, &RoomBackground::tileVertically>("background_vtiled");
    RegisterBackground<float, &RoomBackground::xScale>("background_xscale");
    RegisterBackground<float, &RoomBackground::yScale>("background_yscale");
    RegisterBackground<float, &RoomBackground::hSpeed>("background_hspeed");
    RegisterBackground<float, &RoomBackground::vSpeed>("background_vspeed");
    // Unlike the room colour this field is signed, so a stored value with its top bit set reads
    // back negative.
    RegisterBackground<int32_t, &RoomBackground::blend>("background_blend");
    RegisterBackground<float, &RoomBackground::alpha>("background_alpha");

    RegisterRoom<bool, &CRoom::m_viewsEnabled>("view_enabled");
    // The index lives in a global and not in the room, yet the getter still answers -1 without a
    // room, like its neighbours. The lambda captures nothing, which lets it convert to a plain
    // function pointer.
    BuiltinVar_Register(
        "view_current",
        [](CInstance*, int32_t, RValue* o) { return Out(o, Run_Room ? View_CurrentIndex : -1); }, nullptr);
    RegisterView<bool, &RoomView::visible>("view_visible");
    // The view rectangle is kept in floats and holds fractions, while the port fields below are
    // integers and go through the integer reader.
    RegisterView<float, &RoomView::viewX, true>("view_xview");
    RegisterView<float, &RoomView::viewY, true>("view_yview");
    RegisterView<float, &RoomView::viewWidth, true>("view_wview");
    RegisterView<float, &RoomView::viewHeight, true>("view_hview");
    RegisterView<int32_t, &RoomView::portX, true>("view_xport");
    RegisterView<int32_t, &RoomView::portY, true>("view_yport");
    RegisterView<int32_t, &RoomView::portWidth, true>("view_wport");
    RegisterView<int32_t, &RoomView::portHeight, true>("view_hport");
    RegisterView<float, &RoomView::angle, true>("view_angle");
    RegisterView<int32_t, &RoomView::borderH>("view_hborder");
    RegisterView<int32_t, &RoomView::borderV>("view_vborder");
    RegisterView<int32_t, &RoomView::speedH>("view_hspeed");
    RegisterView<int32_t, &RoomView::speedV>("view_vspeed");
    RegisterView<int32_t, &RoomView::objectFollowed>("view_object");
    RegisterView<int32_t, &RoomView::surfaceId>("view_surface_id");
    // Passes false only to reach the last parameter: without a room this variable gives 0, not -1.
    RegisterView<int32_t, &RoomView::cameraId, false, 0>("view_camera");
}
