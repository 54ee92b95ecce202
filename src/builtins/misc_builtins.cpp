#include "builtins/misc_builtins.h"

#include <cstring>

#include "builtins/date_builtins.h"
#include "builtins/gc_builtins.h"
#include "builtins/platform_builtins.h"
#include "builtins/variable_builtins.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/game_header.h"
#include "core/gc_collector.h"
#include "core/hooks.h"
#include "core/ini_file.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "core/value_text.h"
#include "data/buffer_table.h"
#include "data/ds_ids.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "ext/native_lib.h"
#include "gfx/gif_writer.h"
#include "gfx/hooks.h"
#include "gfx/overlay_flags.h"
#include "gfx/surface.h"
#include "net/async_load.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/mp_grid.h"
#include "run/object.h"
#include "run/path.h"

namespace {

constexpr int32_t kUserEventBase = 10;
constexpr int kDebugMessageLine = 1024;
constexpr int kDebugMessagePiece = 1023;

void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*) {
    Perform_Event_Inherited(self, other);
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Event_Perform(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_EventPerformAsync(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Event_PerformAsync(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Event_User(self, other, Arg_GetInt32(args, 0));
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Event_PerformObject(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1.0);
    if (argc < 5 || argc != Arg_GetInt32(args, 4) + 5) {
        Runtime_Error("Wrong number of arguments to external_define()");
        return;
    }
    const int count = argc - 5;
    if (count > kNativeMaxArguments) {
        Runtime_Error("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t is_string[kNativeMaxArguments] = {};
    for (int i = 0; i < count; ++i) is_string[i] = Arg_GetInt32(args, 5 + i) == 1 ? 1 : 0;
    if (count >= 5) {
        for (int i = 0; i < count; ++i) {
            if (Arg_GetInt32(args, 5 + i) != 0) {
                Runtime_Error("DLL functions with more than 4 arguments cannot have string arguments");
                return;
            }
        }
    }
    const char* library = Arg_GetString(args, 0);
    const char* symbol = Arg_GetString(args, 1);
    const int call_kind = Arg_GetInt32(args, 2);
    const int returns_string = Arg_GetInt32(args, 3) == 1 ? 1 : 0;
    const int id = External_Define(library, symbol, call_kind, count, is_string, returns_string);
    if (id == -1) {
        Runtime_Error("Error defining an external function.");
        return;
    }
    SetReal(result, id);
}

// Only ids of the table of bound functions reach the native call.
void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int id = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (id < 0 || !NativeFunction_Get(id)) {
        SetReal(result, -1.0);
        return;
    }
    External_Call(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (const char* library = Arg_GetString(args, 0)) External_Free(library);
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Debug_ShowMessage(args[0]);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Arg_GetBool(args, 0))
        overlayFlags |= kDebugOverlayFrameRate;
    else
        overlayFlags &= ~kDebugOverlayFrameRate;
}

void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Debug_GetCallstack(result, self, other, argc, args);
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (self) self->SetAlarm(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, self ? self->GetAlarm(Arg_GetInt32(args, 0)) : -1);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const double value = Arg_GetReal(args, 0);
    const int kind = Arg_GetInt32(args, 1);
    if (value < 0) {
        Runtime_Error("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0) {
        GameTimer.SetFPS(0);
    } else if (kind == 0) {
        GameTimer.SetFPS(value);
    } else if (kind == 1) {
        GameTimer.SetFPS(1000000.0 / value);
    }
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (GameTimer.fixedRate <= 0) {
        SetReal(result, 0);
        return;
    }
    const double rate = GameTimer.GetFPS();
    SetReal(result, Arg_GetInt32(args, 0) == 0 ? rate : 1000000.0 / rate);
}

void F_ExtensionGetString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        Runtime_Error("extension_get_string() - should be passed two parameters");
        return;
    }
    const char* extension = Arg_GetString(args, 0);
    const char* option = Arg_GetString(args, 1);
    const IniFile* ini = Runner_GameData().options.get();
    if (!ini || !extension || !ini->FindSection(extension)) {
        Runtime_Error("extension_get_string() - Extension not found, extension name not listed with options");
        return;
    }
    const IniKey* entry = ini->FindKey(extension, option);
    RValue_Free(&result);
    RValue_InitString(&result, entry ? entry->value.c_str() : "<none>");
}

struct MiscRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

const MiscRow kEventRows[] = {
    {"event_inherited", F_EventInherited, 0},          {"event_perform", F_EventPerform, 2},
    {"event_perform_async", F_EventPerformAsync, 2},   {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};
const MiscRow kExternalRows[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
};
const MiscRow kDebugRows[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"show_debug_overlay", F_ShowDebugOverlay, 1},
    {"debug_event", F_DebugEvent, 1},
    {"debug_get_callstack", F_DebugGetCallstack, 0},
};
const MiscRow kGifRows[] = {
    {"gif_add_surface", F_GifAddSurface, 3},
    {"gif_save", F_GifSave, 2},
    {"gif_save_buffer", F_GifSaveBuffer, 1},
    {"gif_open", F_GifOpen, -1},
};
const MiscRow kAlarmRows[] = {
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
};
const MiscRow kGCRows[] = {
    {"gc_collect", F_GCCollect, 0},
    {"gc_enable", F_GCEnable, 1},
    {"gc_is_enabled", F_GCIsEnabled, 0},
    {"gc_get_stats", F_GCGetStats, 0},
    {"gc_target_frame_time", F_GCTargetFrameTime, 1},
    {"gc_get_target_frame_time", F_GCGetTargetFrameTime, 1},
};
const MiscRow kClipboardRows[] = {
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"clipboard_get_text", F_ClipboardGetText, 0},
};
const MiscRow kSpeedRows[] = {
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
    {"extension_get_string", F_ExtensionGetString, 2},
};

template <size_t N>
void RegisterRows(const MiscRow (&rows)[N]) {
    for (const MiscRow& row : rows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

bool EventTextsToDebugger() {
    return GameDataV2 && !g_GameHeader.debuggerDisabled && Debug_EventLogActive();
}

void AddMemoryEntry(void* user, const char* name, int64_t value) {
    static_cast<HbObjectBase*>(user)->DefineInt64(name, value, 0);
}

// One console line, and for the kinds with an id table its live count and table size.
void CountLine(HbObjectBase* counts, const char* format, int live, const char* count_name = nullptr,
               const char* max_name = nullptr, int slots = 0) {
    DebugConsole().Output(format, live);
    if (!count_name) return;
    counts->DefineReal(count_name, live, 0);
    counts->DefineReal(max_name, slots, 0);
}

void ResourceCounts(HbObjectBase* counts) {
    DebugConsole().Output("Resource Counts\n");
    int slots = 0;
    int live = DsList_CountLive(&slots);
    CountLine(counts, "DS Lists: %d\n", live, "listCount", "listMaxIndex", slots);
    live = DsMap_CountLive(&slots);
    CountLine(counts, "DS Maps: %d\n", live, "mapCount", "mapMaxIndex", slots);
    live = DsQueue_CountLive(&slots);
    CountLine(counts, "DS Queues: %d\n", live, "queueCount", "queueMaxIndex", slots);
    live = DsGrid_CountLive(&slots);
    CountLine(counts, "DS Grids: %d\n", live, "gridCount", "gridMaxIndex", slots);
    live = DsPriority_CountLive(&slots);
    CountLine(counts, "DS Priority: %d\n", live, "priorityCount", "priorityMaxIndex", slots);
    live = DsStack_CountLive(&slots);
    CountLine(counts, "DS Stacks: %d\n", live, "stackCount", "stackMaxIndex", slots);
    int32_t grid_slots = 0;
    live = MPGrid_Count(&grid_slots);
    CountLine(counts, "MP Grids: %d\n", live, "mpGridCount", "mpGridMaxIndex", grid_slots);
    if (Run_Room) CountLine(counts, "Instances: %d\n", Run_Room->m_active.count);
    CountLine(counts, "Sprites: %d\n", Sprite_CountLoaded());
    CountLine(counts, "Surfaces: %d\n", Surface_Count());
    CountLine(counts, "Paths: %d\n", Path_CountDefined());
    int32_t buffer_slots = 0;
    live = Buffer_CountLive(&buffer_slots);
    CountLine(counts, "Buffers: %d\n", live, "bufferCount", "bufferMaxIndex", buffer_slots);
    CountLine(counts, "Fonts: %d\n", Font_CountExisting());
    CountLine(counts, "Rooms: %d\n", Room_CountExisting());
    // Timelines, audio emitters and particles have no tables yet.
    for (const char* format : {"Timelines: %d\n", "Audio Emitters: %d\n", "Particle Systems: %d\n",
                               "Particle Types: %d\n", "Particle Emitters: %d\n"})
        CountLine(counts, format, 0);
}

}  // namespace

void Perform_Event_Inherited(CInstance* self, CInstance* other) {
    const CurrentEventState& current = CurrentEvent();
    if (!Object_Exists(current.objectIndex)) return;
    const int32_t parent = Object_Data(current.objectIndex)->m_parentIndex;
    if (!Object_Exists(parent)) return;
    Perform_Event_Object(self, other, parent, current.type, current.subtype);
}

void Event_PerformAsync(CInstance*, CInstance*, int32_t kind, int32_t map) {
    Async_PostMapEvent(map, kind);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    Perform_Event(self, other, type, number);
}

void Event_User(CInstance* self, CInstance* other, int32_t n) {
    Perform_Event(self, other, kEventOther, kUserEventBase + n);
}

void Event_PerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number) {
    Perform_Event_Object(self, other, object, type, number);
}

void Debug_ShowMessage(const RValue& value) {
    char* buffer = nullptr;
    const char* text;
    if (value.Kind() == kValueString) {
        text = RValue_StringText(&value);
        if (!text) text = "";
    } else {
        int32_t capacity = 256;
        buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
        char* cursor = buffer;
        RValue_FormatText(cursor, buffer, capacity, &value);
        text = buffer;
    }
    tagIConsole& console = DebugConsole();
    const size_t length = std::strlen(text);
    if (length <= static_cast<size_t>(kDebugMessageLine)) {
        console.Output("%s\n", text);
    } else {
        size_t at = 0;
        for (; length - at > static_cast<size_t>(kDebugMessagePiece); at += kDebugMessagePiece)
            console.Output("%.*s", kDebugMessagePiece, text + at);
        console.Output("%s\n", text + at);
    }
    if (EventTextsToDebugger()) Debug_LogEvent(1, "%s", text);
    MemoryManager::Free(buffer);
}

DebugEventSwitches& Debug_EventSwitches() {
    static DebugEventSwitches switches;
    return switches;
}

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    RValue_NewStruct(&result);
    HbObjectBase* reply = result.obj;
    const char* command = Arg_GetString(args, 0);
    if (!command) return;
    const auto is = [command](const char* word, size_t n) { return std::strncmp(command, word, n) == 0; };
    DebugEventSwitches& switches = Debug_EventSwitches();
    if (is("DumpMemory", 6)) {
        MemoryManager::DumpMemory(AddMemoryEntry, reply);
    } else if (is("CheckGLError", 12)) {
    } else if (is("VMTraceOn", 9)) {
        switches.vmTrace = true;
    } else if (is("VMTraceOff", 10)) {
        switches.vmTrace = false;
    } else if (is("VMBadRefsIgnore", 15)) {
        switches.vmBadRefsIgnore = true;
    } else if (is("VMBadRefsCrash", 14)) {
        switches.vmBadRefsIgnore = false;
    } else if (is("MultithreadGCOn", 15)) {
        GC_State().threadRequested = true;
    } else if (is("MultithreadGCOff", 15)) {
        GC_State().threadRequested = false;
    } else if (is("OutputDebugOn", 13)) {
        switches.outputDebug = true;
    } else if (is("OutputDebugOff", 14)) {
        switches.outputDebug = false;
    } else if (is("BreakOnError", 12)) {
        switches.breakOnError = true;
    } else if (is("ResourceCounts", 14)) {
        ResourceCounts(reply);
    }
    if (EventTextsToDebugger()) Debug_LogEvent(1, "%s", command);
}

void InitMiscFunctions() {
    const bool version2 = GameDataV2;
    RegisterRows(kEventRows);
    if (!RunnerOptions.steam) RegisterRows(kExternalRows);
    RegisterRows(kDebugRows);
    if (version2) RegisterRows(kGifRows);
    RegisterRows(kAlarmRows);
    Variable_RegisterFunctions();
    if (version2) RegisterRows(kGCRows);
    RegisterRows(kClipboardRows);
    Date_RegisterFunctions();
    RegisterRows(kSpeedRows);
}
