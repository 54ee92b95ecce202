/*
 * Answers the script's gamepad calls by turning script arguments into operations on CGamepad
 * objects and mapping records. kRows binds each script name to a handler, and
 * Gamepad_RegisterFunctions hands the rows to the builtin table before starting the gamepad
 * system. Handlers that take a device fetch the pad through DeviceArg and must cope with null,
 * then store their answer through the Set helpers. Button and axis codes pass through the two
 * script code converters before the pad sees them. No state is kept here between calls: it lives
 * in the pads and the mapping list.
 */
#include "input/gamepad_builtins.h"

#include <string>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"

// Both ends of the range are included: 32769 becomes 0 and 32784 becomes 15. A code such as 4097,
// the half of axis 1 that has no negative bit, is outside the range and reaches the pad with its
// bits intact.
int Gamepad_ScriptButtonCode(int code) {
    return code >= kScriptButtonFirst && code <= kScriptButtonLast ? code - kScriptButtonFirst : code;
}

// Kept apart from the button conversion because the same number differs by context: 32786 becomes
// axis 1 here, while 32769 lies below the range and goes through as axis 1 with the negated bit
// (32768 + 1).
int Gamepad_ScriptAxisCode(int code) {
    return code >= kScriptAxisFirst && code <= kScriptAxisLast ? code - kScriptAxisFirst : code;
}

namespace {

// The old value is released before it is overwritten, so whatever the result held is not lost.
void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

// Gives a plain real, 1.0 or 0.0, not a value of bool kind; SetBool is the variant that sets the
// kind.
void SetFlag(RValue& result, bool on) {
    SetReal(result, on ? 1.0 : 0.0);
}

void SetBool(RValue& result, bool on) {
    RValue_Free(&result);
    result = RValue_Real(on ? 1.0 : 0.0);
    result.kind = kValueBool;
}

void SetUndefined(RValue& result) {
    RValue_Free(&result);
    result = RValue_Undefined();
}

void SetString(RValue& result, const char* text) {
    RValue_AssignString(&result, text);
}

// The pad named by argument 0; null when the index is outside the table.
CGamepad* DeviceArg(RValue* args, int* index = nullptr) {
    // The index is stored before the lookup, so a caller that wants it for a log message has it
    // even when the pad is null.
    const int32_t device = Arg_GetInt32(args, 0);
    if (index) *index = device;
    return Gamepad_Get(device);
}

// A name argument as text; null for any value that is not a string, which names no option.
const char* OptionName(const RValue& value) {
    return value.Kind() == kValueString ? RValue_StringText(&value) : nullptr;
}

void F_IsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetFlag(result, true);
}

void F_GetDeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Gamepad_GetCount());
}

// An empty table entry and a pad that is present but not connected both answer 0.
void F_IsConnected(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetFlag(result, pad && pad->connected);
}

void F_GetDescription(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetString(result, pad ? pad->description : "");
}

void F_GetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->buttonThreshold : 0.0);
}

void F_GetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->axisDeadZone : 0.0);
}

// NaN fails both comparisons of a plain range test, and a NaN threshold would make every button
// read up, so it counts as outside.
bool InUnitRange(float value) {
    return value >= 0.0f && value <= 1.0f;
}

// The pointer to member lets both unit settings share one path. The pad is looked up before the
// value is checked, so a value of 5 for a device that does not exist returns 0 quietly, while the
// same value for an existing pad is a runtime error. The result is set first so that each way out
// leaves 0 in it.
void SetUnitSetting(RValue& result, RValue* args, float CGamepad::*field, const char* message) {
    SetReal(result, 0.0);
    CGamepad* pad = DeviceArg(args);
    if (!pad) return;
    // The value is narrowed to float before the range test, so what is tested is exactly what gets
    // stored.
    const float value = Arg_GetFloat(args, 1);
    if (!InUnitRange(value)) {
        // On this path the field keeps its earlier value.
        Runtime_Error("%s", message);
        return;
    }
    pad->*field = value;
}

void F_SetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUnitSetting(result, args, &CGamepad::buttonThreshold,
                   "Button threshold is outside the accepted range");
}

void F_SetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUnitSetting(result, args, &CGamepad::axisDeadZone, "Axis dead zone is outside the accepted range");
}

// ButtonCount is already 0 while the pad is disconnected, so scripts cannot tell that case from a
// missing pad.
void F_ButtonCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->ButtonCount() : 0);
}

void F_AxisCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->AxisCount() : 0);
}

void F_HatCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->HatCount() : 0);
}

// The query is a template argument so that each of the three button tests becomes a separate plain
// function, which fits the handler column of kRows with no extra state.
template <bool (CGamepad::*Query)(int) const>
void F_ButtonState(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    // With a null pad the && stops early, so argument 1 is not even converted. For script code
    // 32770 the query receives button 1.
    SetFlag(result, pad && (pad->*Query)(Gamepad_ScriptButtonCode(Arg_GetInt32(args, 1))));
}

void F_ButtonValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->ButtonValue(Gamepad_ScriptButtonCode(Arg_GetInt32(args, 1))) : 0.0);
}

void F_AxisValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    SetReal(result, pad ? pad->AxisValue(Gamepad_ScriptAxisCode(Arg_GetInt32(args, 1))) : 0.0);
}

void F_HatValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    // Hats have no script code range, so the index goes to the pad as given.
    SetReal(result, pad ? pad->HatValue(Arg_GetInt32(args, 1)) : 0);
}

// The result is left exactly as the caller prepared it; the same holds for the other handlers here
// whose result parameter has no name.
void F_RemoveMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CGamepad* pad = DeviceArg(args)) pad->RemoveMapping();
}

void F_TestMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CGamepad* pad = DeviceArg(args);
    // The text is copied before the pad is touched: the converter's text area is shared.
    const std::string text = Arg_GetString(args, 1);
    if (pad) pad->TestMapping(text.c_str());
}

void F_GetMapping(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    if (!pad) {
        SetString(result, "device index out of range");
        return;
    }
    // This text is ours to free, and only after SetString has used it. A null means the pad has no
    // mapping, and the script then gets the fixed wording instead.
    char* text = pad->GetMappingText();
    SetString(result, text ? text : "no mapping");
    MemoryManager::Free(text);
}

void F_GetGuid(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGamepad* pad = DeviceArg(args);
    if (!pad) {
        SetString(result, "device index out of range");
        return;
    }
    // guidText starts out null, so a pad that has never been given a GUID reports "none".
    SetString(result, pad->guidText ? pad->guidText : "none");
}

void F_SetVibration(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0.0);
    CGamepad* pad = DeviceArg(args);
    if (!pad) return;
    // Read into a local first so that argument 1 is converted before argument 2.
    const float left = Arg_GetFloat(args, 1);
    pad->SetVibration(left, Arg_GetFloat(args, 2));
}

// The arguments are converted and then dropped: no pad is looked up or changed, and the answer is
// 0.
void F_SetColour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0.0);
    Arg_GetInt32(args, 0);
    Arg_GetInt32(args, 1);
}

// There are two ways to answer false: a missing pad does so silently, while a name that is not a
// string or an option the pad refuses is also logged. A name that is not a string is logged as ''.
void F_SetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int device = 0;
    CGamepad* pad = DeviceArg(args, &device);
    if (!pad) {
        SetBool(result, false);
        return;
    }
    const char* name = OptionName(args[1]);
    const bool done = name && pad->SetOption(name, args[2]);
    if (!done) DebugConsole().Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", device);
    SetBool(result, done);
}

void F_GetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int device = 0;
    CGamepad* pad = DeviceArg(args, &device);
    // Undefined is the answer for a missing pad, a bad name and an unknown option alike, so it is
    // stored before any of them is checked.
    SetUndefined(result);
    if (!pad) return;
    const char* name = OptionName(args[1]);
    const GamepadOption* option = name ? pad->FindOption(name) : nullptr;
    if (!option) {
        DebugConsole().Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", device);
        return;
    }
    // The undefined stored above holds nothing to release, so the copy can be constructed straight
    // over it.
    RValue_CopyConstruct(&result, &option->value);
}

void F_AddMappingFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = Arg_GetString(args, 0);
    // Parse returns a record we own; adding it to the database hands that ownership over, so
    // nothing is deleted here.
    if (GamepadMapping* mapping = GamepadMapping_Parse(text.data(), text.size())) {
        GamepadMapping_AddToDatabase(mapping);
    } else {
        DebugConsole().Output("Unable to parse mapping string - %s\n", text.c_str());
    }
}

void F_AddMappingFromFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    SetReal(result, GamepadMapping_AddFromFile(name.c_str()));
}

void F_GetHardwareMappings(RValue& result, CInstance*, CInstance*, int, RValue*) {
    std::string text;
    // The walk starts at the newest record. Adding this text back line by line would reverse the
    // precedence of records that share a GUID, since each added line goes to the head of the list.
    for (const GamepadMapping* mapping = GamepadMapping_Database(); mapping; mapping = mapping->next) {
        char* line = mapping->ToString();
        if (line) text += line;
        text += '\n';
        MemoryManager::Free(line);
    }
    RValue_AssignString(&result, text.data(), text.size());
}

// Handlers ignore the count they are passed and index args directly, so argumentCount must cover
// the highest argument a handler reads: gamepad_set_option reads args[2] and so needs 3.
struct Row {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// A new script function needs a handler above and a row here; the order of rows has no meaning.
// The two spellings of colour share one handler.
const Row kRows[] = {
    {"gamepad_is_supported", F_IsSupported, 0},
    {"gamepad_get_device_count", F_GetDeviceCount, 0},
    {"gamepad_is_connected", F_IsConnected, 1},
    {"gamepad_get_description", F_GetDescription, 1},
    {"gamepad_get_button_threshold", F_GetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_SetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_SetAxisDeadzone, 2},
    {"gamepad_button_count", F_ButtonCount, 1},
    {"gamepad_button_check", F_ButtonState<&CGamepad::ButtonDown>, 2},
    {"gamepad_button_check_pressed", F_ButtonState<&CGamepad::ButtonPressed>, 2},
    {"gamepad_button_check_released", F_ButtonState<&CGamepad::ButtonReleased>, 2},
    {"gamepad_button_value", F_ButtonValue, 2},
    {"gamepad_axis_count", F_AxisCount, 1},
    {"gamepad_axis_value", F_AxisValue, 2},
    {"gamepad_hat_value", F_HatValue, 2},
    {"gamepad_hat_count", F_HatCount, 1},
    {"gamepad_remove_mapping", F_RemoveMapping, 1},
    {"gamepad_test_mapping", F_TestMapping, 2},
    {"gamepad_get_mapping", F_GetMapping, 1},
    {"gamepad_get_guid", F_GetGuid, 1},
    {"gamepad_set_vibration", F_SetVibration, 3},
    {"gamepad_add_hardware_mapping_from_string", F_AddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GetHardwareMappings, 0},
    {"gamepad_set_color", F_SetColour, 2},
    {"gamepad_set_colour", F_SetColour, 2},
    {"gamepad_set_option", F_SetOption, 3},
    {"gamepad_get_option", F_GetOption, 2},
};

}  // namespace

// The name pointers passed on are string literals, so they stay valid for the life of the process.
void Gamepad_RegisterFunctions() {
    for (const Row& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
    Gamepad_StartUp();
}
