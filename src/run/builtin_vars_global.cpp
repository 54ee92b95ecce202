// The global family: the running script's arguments, constants, room flow, score, lives and health
// with their captions, the game's names and directories, the room's instances, input, timing, the
// calendar, the running event and the error state. Getters ignore self.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <unistd.h>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/console.h"
#include "core/file_support.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "core/script.h"
#include "core/timing.h"
#include "core/utf8.h"
#include "gfx/overlay_flags.h"
#include "gfx/surface.h"
#include "input/io_state.h"
#include "room/room.h"
#include "room/room_list.h"
#include "room/window_mapping.h"
#include "run/builtin_vars.h"
#include "run/event_dispatch.h"
#include "run/game_commands.h"
#include "run/hooks.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/run_frame.h"

// Among the variables registered here, only font_texture_page_size lives in this object; score,
// lives, captions and the like are kept in g_RunState.
GlobalVarState g_GlobalVars;

namespace {

// Sets how many argumentN variables are registered and the bound given to BuiltinVar_FixedIndex.
// kNames in RegisterArgumentVariables needs a name for each of them.
constexpr int32_t kArgumentVariables = 16;
// What instance_id reads as when there is no such instance.
constexpr double kNoone = -4;

// The Out helpers return true so that a getter can store its result and report success in one
// return statement.
bool Out(RValue* out, double value) {
    BuiltinVar_OutReal(out, value);
    return true;
}
bool OutFlag(RValue* out, bool value) {
    BuiltinVar_OutTruth(out, value);
    return true;
}
bool OutText(RValue* out, const char* text) {
    RValue_AssignString(out, text ? text : "");
    return true;
}
// Passes on the existing text record instead of assigning from its characters as OutText does. A
// null record reads as empty text.
bool OutShared(RValue* out, RefString* record) {
    if (!record) return OutText(out, "");
    RValue_SetStringShared(out, record);
    out->flags = 0;
    return true;
}
// The old content is freed first, while the value's kind still describes it; only then are the
// fields overwritten by hand.
bool OutPointer(RValue* out, void* pointer) {
    RValue_Free(out);
    out->ptr = pointer;
    out->flags = 0;
    out->kind = kValuePtr;
    return true;
}

// A directory text always ends in a separator.
bool OutDirectory(RValue* out, const char* text) {
    // "saves" becomes "saves/", while a text already ending in a slash or backslash stays as it
    // is. Null or empty text becomes "/".
    std::string directory = text ? text : "";
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\')) directory += '/';
    return OutText(out, directory.c_str());
}

// Takes a string value's text record, giving the previous one back; other kinds change nothing.
void TakeCaption(RefString** caption, const RValue* value) {
    if (value->Kind() != kValueString) return;
    RefString* record = value->str;
    // The new record gains its reference before the old one is released. When a caption is
    // assigned to itself both are the same record, and releasing first could destroy it.
    if (record) RefString::AddRef(record);
    // The old pointer is read inside the lock, so two writers going through here cannot both
    // release the same record.
    RefStringLock_Acquire();
    RefString* old = *caption;
    *caption = record;
    if (old) RefString::Release(old);
    RefStringLock_Release();
}

// Arguments of the running script.
bool GetArgument(CInstance*, int32_t index, RValue* out) {
    // A missing argument is a script error here and the only case in which this getter returns
    // false. The numbered variables argument0 to argument15 read as undefined instead.
    if (index < 0 || index >= g_CurrentArgumentCount || !g_CurrentArguments) {
        Runtime_Error("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_CopyConstruct(out, &g_CurrentArguments[index]);
    return true;
}

// The argument array holds exactly the passed arguments: a write past them is dropped.
bool SetArgument(CInstance*, int32_t index, RValue* value) {
    // The unsigned comparison follows the null test, so with no argument array nothing is indexed.
    // A dropped write still reports success, unlike a failed read.
    const uint32_t n = BuiltinVar_FixedIndex(index, kArgumentVariables);
    if (!g_CurrentArguments || n >= static_cast<uint32_t>(g_CurrentArgumentCount)) return true;
    g_CurrentArguments[n] = *value;
    return true;
}

// K is the argument's position and index the element asked of it, so element 5 of argument2
// arrives as K = 2, index = 5. An argument that was not passed gives undefined, and the old
// content of out is freed before that.
template <int K>
bool GetArgumentK(CInstance* self, int32_t index, RValue* out) {
    if (K >= g_CurrentArgumentCount || !g_CurrentArguments) {
        RValue_Free(out);
        RValue_MakeUndefined(out);
        return true;
    }
    return Array_GetElementRef(out, &g_CurrentArguments[K], self, index, false, false);
}

// Writes into the stored argument itself, so later reads by the running script see the change. A
// write to an argument that was not passed is ignored and counts as success.
template <int K>
bool SetArgumentK(CInstance* self, int32_t index, RValue* value) {
    if (K >= g_CurrentArgumentCount || !g_CurrentArguments) return true;
    Array_SetElement(&g_CurrentArguments[K], value, self, index);
    return true;
}

// The fold over the comma operator makes one registration per K, from left to right, so argument0
// comes first and argument15 last. K picks both the name and the pair of accessors, which keeps
// them in step.
template <int... K>
void RegisterArgumentVariables(std::integer_sequence<int, K...>) {
    static constexpr const char* kNames[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                             "argument4",  "argument5",  "argument6",  "argument7",
                                             "argument8",  "argument9",  "argument10", "argument11",
                                             "argument12", "argument13", "argument14", "argument15"};
    (BuiltinVar_Register(kNames[K], GetArgumentK<K>, SetArgumentK<K>), ...);
}

bool SetLives(CInstance*, int32_t, RValue* value) {
    const int32_t old = g_RunState.lives;
    g_RunState.lives = BuiltinVar_ReadInt(value);
    // Fires only when lives drop from above 0 to below 1: 3 to 0 raises the event, 0 to -1 does
    // not. The new value is already stored, so the event's code sees it and may set lives again.
    if (old > 0 && g_RunState.lives < 1) Perform_Event_All(kEventOther, 6);
    return true;
}

// Works like SetLives but on a real number, so the limit is 0 itself: going from 5 to 0.5 raises
// nothing, and 0.5 to 0 raises the event.
bool SetHealth(CInstance*, int32_t, RValue* value) {
    const double old = g_RunState.health;
    g_RunState.health = BuiltinVar_ReadReal(value);
    if (old > 0 && g_RunState.health <= 0) Perform_Event_All(kEventOther, 9);
    return true;
}

// Whatever is written, the variable holds 0 afterwards, and each write prints the message.
bool SetTransitionKind(CInstance*, int32_t, RValue* value) {
    g_RunState.transitionKind = BuiltinVar_ReadInt(value);
    DebugConsole().Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    g_RunState.transitionKind = 0;
    return true;
}

// Resolves the Linux link to the running executable and cuts off the file name: /opt/game/run
// gives /opt/game. The result has no trailing slash, which OutDirectory adds; for a program
// directly under the root the text is empty and so becomes "/". On failure the answer is ".".
std::string ProgramDirectory() {
    char path[4096];
    // readlink does not terminate the text, so one byte is held back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, slash - path) : ".";
}

bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
    char* directory = Temp_GetDirectory();
    // P_tmpdir, the C library's default, is used when no directory is returned. The buffer may be
    // freed only after this call, which makes its own copy of the text.
    OutDirectory(out, directory ? directory : P_tmpdir);
    MemoryManager::Free(directory);
    return true;
}

// Walks the active list from its start on each read, so visiting all instances by index takes time
// that grows with the square of their number. No room, a negative index and an index past the end
// all give kNoone. Creating or removing instances can shift which one an index means.
bool GetInstanceId(CInstance*, int32_t index, RValue* out) {
    if (!Run_Room || index < 0) return Out(out, kNoone);
    int32_t n = 0;
    for (CInstance* instance = Run_Room->m_active.first; instance; instance = instance->m_roomNext, ++n)
        if (n == index) return Out(out, instance->m_id);
    return Out(out, kNoone);
}

bool GetLastChar(CInstance*, int32_t, RValue* out) {
    char text[8] = {};
    char* cursor = text;
    const int character = IO_GetLastChar();
    // The encoder moves the cursor past the bytes it wrote, which is where the terminator then
    // goes. A character of 0 or less leaves the text empty.
    if (character > 0) UTF8_Encode(&cursor, static_cast<uint32_t>(character));
    *cursor = '\0';
    return OutText(out, text);
}

bool SetLastChar(CInstance*, int32_t, RValue* value) {
    if (value->Kind() != kValueString) return true;
    // Stores the first byte of the text only. The unsigned cast keeps bytes of 128 and above
    // positive; a negative number would read back as empty text in GetLastChar.
    IO_SetLastChar(static_cast<unsigned char>(RValue_StringText(value)[0]));
    return true;
}

bool SetKeyboardString(CInstance*, int32_t, RValue* value) {
    // Other kinds leave the keyboard text as it was, and the write still reports success.
    if (value->Kind() == kValueString) IO_SetKeyboardString(RValue_StringText(value));
    return true;
}

// Filled in by hand because the result is a 64-bit integer value, where Out would produce a real.
bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out) {
    RValue_Free(out);
    out->v64 = g_GlobalVars.fontTexturePageSize;
    out->flags = 0;
    out->kind = kValueInt64;
    return true;
}

// A number of the broken-down current time.
template <int std::tm::*Field, int Offset>
bool GetCalendar(CInstance*, int32_t, RValue* out) {
    const std::tm now = BuiltinVar_CurrentTime();
    return Out(out, now.*Field + Offset);
}

bool SetErrorOccurred(CInstance*, int32_t, RValue* value) {
    const uint32_t kind = value->Kind();
    // Numbers and booleans are read directly from the real field, and other kinds go through the
    // general conversion. From 0.5 upwards the flag is set, so 0.4 and negative numbers clear it.
    const double number =
        kind == kValueNumber || kind == kValueBool ? value->real : BuiltinVar_ReadReal(value);
    g_ErrorOccurred = number >= 0.5;
    return true;
}

bool SetErrorLast(CInstance*, int32_t, RValue* value) {
    // A value that is not a string is ignored and the last error text stays.
    if (value->Kind() == kValueString) Error_SetLastText(value->str);
    return true;
}

}  // namespace

void GlobalVars_Reset() {
    // Assigning a fresh object takes the defaults from the struct, so a field added there is reset
    // without a change here. Score, lives and the captions are not touched.
    g_GlobalVars = GlobalVarState{};
}

// Fills the registry with name, getter and setter, passing null where no setter is supplied. The
// accessors read their globals at the time of the call, so registering copies no values. The short
// setters use the comma operator to do the write and return true in one expression.
void Run_RegisterGlobalVars() {
    // The running script's arguments.
    BuiltinVar_Register(
        "argument_relative", [](CInstance*, int32_t, RValue* o) { return OutFlag(o, g_ArgumentRelative); },
        nullptr);
    BuiltinVar_Register("argument", GetArgument, SetArgument);
    RegisterArgumentVariables(std::make_integer_sequence<int, kArgumentVariables>{});
    BuiltinVar_Register(
        "argument_count", [](CInstance*, int32_t, RValue* o) { return Out(o, g_CurrentArgumentCount); },
        nullptr);

    // Constants. The debugger is enabled exactly when the header's flag byte is 0.
    BuiltinVar_Register(
        "debug_mode",
        [](CInstance*, int32_t, RValue* o) { return OutFlag(o, !g_GameHeader.debuggerDisabled); }, nullptr);
    // The address with all bits set, which differs from the null address of pointer_null.
    BuiltinVar_Register(
        "pointer_invalid",
        [](CInstance*, int32_t, RValue* o) { return OutPointer(o, reinterpret_cast<void*>(intptr_t{-1})); },
        nullptr);
    BuiltinVar_Register(
        "pointer_null", [](CInstance*, int32_t, RValue* o) { return OutPointer(o, nullptr); }, nullptr);
    BuiltinVar_Register(
        "undefined",
        [](CInstance*, int32_t, RValue* o) {
            RValue_Free(o);
            RValue_MakeUndefined(o);
            return true;
        },
        nullptr);
    // A NaN compares unequal even to itself, so a script cannot recognise it by comparing with
    // this variable under ordinary floating-point rules.
    BuiltinVar_Register(
        "NaN",
        [](CInstance*, int32_t, RValue* o) { return Out(o, std::numeric_limits<double>::quiet_NaN()); },
        nullptr);
    BuiltinVar_Register(
        "infinity",
        [](CInstance*, int32_t, RValue* o) { return Out(o, std::numeric_limits<double>::infinity()); },
        nullptr);

    // Room flow, score, lives and health.
    BuiltinVar_Register(
        "room", [](CInstance*, int32_t, RValue* o) { return Out(o, Run_RoomIndex); },
        [](CInstance*, int32_t, RValue* v) { return Room_Goto(BuiltinVar_ReadInt(v)), true; });
    BuiltinVar_Register(
        "room_first", [](CInstance*, int32_t, RValue* o) { return Out(o, Room_First()); }, nullptr);
    BuiltinVar_Register(
        "room_last", [](CInstance*, int32_t, RValue* o) { return Out(o, Room_Last()); }, nullptr);
    BuiltinVar_Register(
        "transition_kind", [](CInstance*, int32_t, RValue* o) { return Out(o, g_RunState.transitionKind); },
        SetTransitionKind);
    // Reads as 0 at all times. The setter accepts a value and drops it, so assigning to the
    // variable has no effect but does not fail.
    BuiltinVar_Register(
        "transition_steps", [](CInstance*, int32_t, RValue* o) { return Out(o, 0); },
        [](CInstance*, int32_t, RValue*) { return true; });
    // Unlike lives and health, a new score is just stored and raises no event.
    BuiltinVar_Register(
        "score", [](CInstance*, int32_t, RValue* o) { return Out(o, g_RunState.score); },
        [](CInstance*, int32_t, RValue* v) { return (g_RunState.score = BuiltinVar_ReadInt(v)), true; });
    BuiltinVar_Register(
        "lives", [](CInstance*, int32_t, RValue* o) { return Out(o, g_RunState.lives); }, SetLives);
    BuiltinVar_Register(
        "health", [](CInstance*, int32_t, RValue* o) { return Out(o, g_RunState.health); }, SetHealth);

    // The game, its directories and the room's instances.
    BuiltinVar_Register(
        "game_id", [](CInstance*, int32_t, RValue* o) { return Out(o, g_GameHeader.gameId); }, nullptr);
    BuiltinVar_Register(
        "game_display_name",
        [](CInstance*, int32_t, RValue* o) { return OutText(o, g_GameHeader.displayName.c_str()); }, nullptr);
    BuiltinVar_Register(
        "game_project_name",
        [](CInstance*, int32_t, RValue* o) { return OutText(o, g_GameHeader.projectName.c_str()); }, nullptr);
    BuiltinVar_Register(
        "game_save_id", [](CInstance*, int32_t, RValue* o) { return OutText(o, Platform_GetSavePrePend()); },
        nullptr);
    // Taken from the bundle prefix, not from the process's current directory.
    BuiltinVar_Register(
        "working_directory",
        [](CInstance*, int32_t, RValue* o) { return OutDirectory(o, Platform_GetBundlePrefix()); }, nullptr);
    BuiltinVar_Register("temp_directory", GetTempDirectory, nullptr);
    // The temporary string lives until the end of the full expression, so its characters stay
    // valid throughout the OutDirectory call.
    BuiltinVar_Register(
        "program_directory",
        [](CInstance*, int32_t, RValue* o) { return OutDirectory(o, ProgramDirectory().c_str()); }, nullptr);
    // Counts the list that GetInstanceId walks. Without a room the answer is -1, which tells that
    // case from an empty room's 0.
    BuiltinVar_Register(
        "instance_count",
        [](CInstance*, int32_t, RValue* o) { return Out(o, Run_Room ? Run_Room->m_active.count : -1); },
        nullptr);
    BuiltinVar_Register("instance_id", GetInstanceId, nullptr);

    // Called at this point to keep the registration order that builtin_vars.h gives: after
    // instance_id and before mouse_x.
    Run_RegisterRoomVars();

    // Input of device 0.
    BuiltinVar_Register(
        "mouse_x", [](CInstance*, int32_t, RValue* o) { return Out(o, Window_GetMouseRoomX(0)); }, nullptr);
    // Like mouse_x, this maps the raw position again on each read, so a moved view changes the
    // result even while the mouse rests.
    BuiltinVar_Register(
        "mouse_y", [](CInstance*, int32_t, RValue* o) { return Out(o, Window_GetMouseRoomY(0)); }, nullptr);
    // The setter passes the value first and the device, 0, second. Both are whole numbers, so
    // swapping them would still compile.
    BuiltinVar_Register(
        "mouse_button", [](CInstance*, int32_t, RValue* o) { return Out(o, IO_GetButton(0)); },
        [](CInstance*, int32_t, RValue* v) { return IO_SetButton(BuiltinVar_ReadInt(v), 0), true; });
    BuiltinVar_Register(
        "mouse_lastbutton", [](CInstance*, int32_t, RValue* o) { return Out(o, IO_GetLastButton(0)); },
        [](CInstance*, int32_t, RValue* v) { return IO_SetLastButton(BuiltinVar_ReadInt(v), 0), true; });
    BuiltinVar_Register(
        "keyboard_key", [](CInstance*, int32_t, RValue* o) { return Out(o, IO_GetCurrentKey()); },
        [](CInstance*, int32_t, RValue* v) { return IO_SetCurrentKey(BuiltinVar_ReadInt(v)), true; });
    BuiltinVar_Register(
        "keyboard_lastkey", [](CInstance*, int32_t, RValue* o) { return Out(o, IO_GetLastKey()); },
        [](CInstance*, int32_t, RValue* v) { return IO_SetLastKey(BuiltinVar_ReadInt(v)), true; });
    BuiltinVar_Register("keyboard_lastchar", GetLastChar, SetLastChar);
    BuiltinVar_Register(
        "keyboard_string", [](CInstance*, int32_t, RValue* o) { return OutText(o, IO_GetKeyboardString()); },
        SetKeyboardString);
    BuiltinVar_Register(
        "cursor_sprite", [](CInstance*, int32_t, RValue* o) { return Out(o, g_RunState.cursorSprite); },
        [](CInstance*, int32_t, RValue* v) {
            return (g_RunState.cursorSprite = BuiltinVar_ReadInt(v)), true;
        });

    // What the score, lives and health show.
    BuiltinVar_Register(
        "show_score", [](CInstance*, int32_t, RValue* o) { return OutFlag(o, g_RunState.showScore); },
        [](CInstance*, int32_t, RValue* v) {
            g_RunState.showScore = BuiltinVar_ReadTruth(v);
            // Set by any write, even one that leaves show_score as it was. The setters of
            // show_lives and show_health keep no such mark.
            g_RunState.showScoreSetByScript = true;
            return true;
        });
    BuiltinVar_Register(
        "show_lives", [](CInstance*, int32_t, RValue* o) { return OutFlag(o, g_RunState.showLives); },
        [](CInstance*, int32_t, RValue* v) {
            return (g_RunState.showLives = BuiltinVar_ReadTruth(v)), true;
        });
    BuiltinVar_Register(
        "show_health", [](CInstance*, int32_t, RValue* o) { return OutFlag(o, g_RunState.showHealth); },
        [](CInstance*, int32_t, RValue* v) {
            return (g_RunState.showHealth = BuiltinVar_ReadTruth(v)), true;
        });
    // Reads share the caption's record and writes go through TakeCaption, which balances the
    // references. Storing into captionScore directly would lose the old record without releasing
    // it.
    BuiltinVar_Register(
        "caption_score", [](CInstance*, int32_t, RValue* o) { return OutShared(o, g_RunState.captionScore); },
        [](CInstance*, int32_t, RValue* v) { return TakeCaption(&g_RunState.captionScore, v), true; });
    BuiltinVar_Register(
        "caption_lives", [](CInstance*, int32_t, RValue* o) { return OutShared(o, g_RunState.captionLives); },
        [](CInstance*, int32_t, RValue* v) { return TakeCaption(&g_RunState.captionLives, v), true; });
    BuiltinVar_Register(
        "caption_health",
        [](CInstance*, int32_t, RValue* o) { return OutShared(o, g_RunState.captionHealth); },
        [](CInstance*, int32_t, RValue* v) { return TakeCaption(&g_RunState.captionHealth, v), true; });

    // Timing and the calendar.
    BuiltinVar_Register(
        "fps", [](CInstance*, int32_t, RValue* o) { return Out(o, Run_FramesLastSecond); }, nullptr);
    BuiltinVar_Register(
        "fps_real", [](CInstance*, int32_t, RValue* o) { return Out(o, currentFps); }, nullptr);
    // The division comes before the cast to double, so an integer time loses its remainder: 1999
    // gives 1, not 1.999.
    BuiltinVar_Register(
        "current_time",
        [](CInstance*, int32_t, RValue* o) { return Out(o, static_cast<double>(Timing_Time() / 1000)); },
        nullptr);
    // std::tm counts years from 1900 and months from 0, hence the offsets here and on the next
    // line: a tm_year of 100 reads as 2000 and a tm_mon of 0 as 1.
    BuiltinVar_Register("current_year", GetCalendar<&std::tm::tm_year, 1900>, nullptr);
    BuiltinVar_Register("current_month", GetCalendar<&std::tm::tm_mon, 1>, nullptr);
    BuiltinVar_Register("current_day", GetCalendar<&std::tm::tm_mday, 0>, nullptr);
    // Left without an offset, so Sunday is 0 and Saturday 6, while current_day starts at 1 because
    // tm_mday already does.
    BuiltinVar_Register("current_weekday", GetCalendar<&std::tm::tm_wday, 0>, nullptr);
    BuiltinVar_Register("current_hour", GetCalendar<&std::tm::tm_hour, 0>, nullptr);
    BuiltinVar_Register("current_minute", GetCalendar<&std::tm::tm_min, 0>, nullptr);
    BuiltinVar_Register("current_second", GetCalendar<&std::tm::tm_sec, 0>, nullptr);

    // The running event and the error state.
    BuiltinVar_Register(
        "event_type", [](CInstance*, int32_t, RValue* o) { return Out(o, CurrentEvent().type); }, nullptr);
    // CurrentEvent is asked on each read, so the event variables describe whatever event is
    // current at that moment and not the one at registration.
    BuiltinVar_Register(
        "event_number", [](CInstance*, int32_t, RValue* o) { return Out(o, CurrentEvent().subtype); },
        nullptr);
    BuiltinVar_Register(
        "event_object", [](CInstance*, int32_t, RValue* o) { return Out(o, CurrentEvent().objectIndex); },
        nullptr);
    BuiltinVar_Register(
        "event_action", [](CInstance*, int32_t, RValue* o) { return Out(o, CurrentEvent().action); },
        nullptr);
    BuiltinVar_Register(
        "error_occurred", [](CInstance*, int32_t, RValue* o) { return OutFlag(o, g_ErrorOccurred); },
        SetErrorOccurred);
    // Goes through OutShared, so the variable reads as empty text when there is no error record.
    BuiltinVar_Register(
        "error_last", [](CInstance*, int32_t, RValue* o) { return OutShared(o, Error_LastText()); },
        SetErrorLast);
    BuiltinVar_Register(
        "application_surface", [](CInstance*, int32_t, RValue* o) { return Out(o, g_ApplicationSurface); },
        nullptr);
    // The setter treats the value as an argument list of one, hence index 0. It stores an int32,
    // which the getter widens to 64 bits.
    BuiltinVar_Register("font_texture_page_size", GetFontTexturePageSize, [](CInstance*, int32_t, RValue* v) {
        return (g_GlobalVars.fontTexturePageSize = Arg_GetInt32(v, 0)), true;
    });

    BuiltinVar_RegisterOSVariables();
}
