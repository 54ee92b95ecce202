/*
 * Keeps the state of each pad and the table that finds pads by index. UpdateState moves the
 * current values to the previous set and takes in new ones; the button queries compare those sets
 * with the threshold, and AxisValue applies the dead zone. A code passed to a query is an index
 * plus flag bits, which can send a button query to an axis or an axis query to a button. The table
 * holds bare pointers, so a pad must be deleted before its entry is overwritten or cut off.
 */
#include "input/gamepad.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "input/gamepad_mapping.h"
#include "input/hooks.h"

namespace {

constexpr int kSystemEventKind = 75;

int g_GamepadCount = 0;
CGamepad** g_Gamepads = nullptr;

template <typename T>
T* AllocZeroed(int count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(
        MemoryManager::Alloc(sizeof(T) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

// Resizes to `count` entries, keeping values up to the smaller size and zero-filling the rest.
template <typename T>
void Resize(T** array, int old_count, int count) {
    T* fresh = AllocZeroed<T>(count);
    const int kept = old_count < count ? old_count : count;
    // Growing 4 to 6 copies 4 values and leaves 2 zeros; shrinking 16 to 12 copies 12. With
    // nothing to keep, either pointer may be null, so the copy is skipped.
    if (kept > 0) std::memcpy(fresh, *array, sizeof(T) * static_cast<size_t>(kept));
    MemoryManager::Free(*array);
    *array = fresh;
}

template <typename T>
void Zero(T* array, int count) {
    if (array && count > 0) std::memset(array, 0, sizeof(T) * static_cast<size_t>(count));
}

// A null source leaves the target as it was, which lets UpdateState be called without one of its
// arrays.
template <typename T>
void Copy(T* to, const T* from, int count) {
    if (to && from && count > 0) std::memcpy(to, from, sizeof(T) * static_cast<size_t>(count));
}

// A pair is passed as key, number and text: event_type uses the text, pad_index the number.
void PostConnectionEvent(const char* event_type, int index) {
    const int map = Input_CreateMapWithPairs(2, "event_type", 0.0, event_type, "pad_index",
                                             static_cast<double>(index), static_cast<const char*>(nullptr));
    Input_PostMapEvent(map, kSystemEventKind);
}

}  // namespace

CGamepad::CGamepad(int buttons, int axes)
    : buttonCount(buttons > 0 ? buttons : 0), axisCount(axes > 0 ? axes : 0) {
    previousButtons = AllocZeroed<float>(buttonCount);
    currentButtons = AllocZeroed<float>(buttonCount);
    currentAxes = AllocZeroed<float>(axisCount);
    previousAxes = AllocZeroed<float>(axisCount);
    Clear();
    description[0] = '\0';
}

CGamepad::~CGamepad() {
    Clear();  // releases the option values
    MemoryManager::Free(previousButtons);
    MemoryManager::Free(currentButtons);
    MemoryManager::Free(currentAxes);
    MemoryManager::Free(previousAxes);
    MemoryManager::Free(currentHats);
    MemoryManager::Free(previousHats);
    MemoryManager::Free(guidText);
    DropMapping();
    MemoryManager::Free(options);
}

// Keeps the counts, description and mapping. Option names are freed as well, and FindOption skips
// nameless entries, so no option is found until an entry has a name again.
void CGamepad::Clear() {
    Zero(previousButtons, buttonCount);
    Zero(currentButtons, buttonCount);
    Zero(currentAxes, axisCount);
    Zero(previousAxes, axisCount);
    Zero(currentHats, hatCount);
    Zero(previousHats, hatCount);
    for (int i = 0; i < optionCapacity; ++i) {
        GamepadOption& option = options[i];
        MemoryManager::Free(option.name);
        // Null names and undefined values let Clear run again over the same entries, as the
        // destructor does after a disconnect.
        option.name = nullptr;
        RValue_Free(&option.value);
        RValue_MakeUndefined(&option.value);
        option.inUse = false;
    }
}

// Posts an event only on a change, with index -1 if the pad is not in the table. Passing false
// clears the values even when the pad was already disconnected.
void CGamepad::SetConnected(bool flag) {
    const bool was = connected;
    connected = flag;
    if (flag != was) PostConnectionEvent(flag ? "gamepad discovered" : "gamepad lost", Gamepad_IndexOf(this));
    if (!flag) Clear();
}

void CGamepad::SetDescription(const char* text) {
    // The comparison also catches a pad given its own description, which strncpy must not copy
    // onto itself.
    if (!text || std::strncmp(text, description, kGamepadDescriptionSize) == 0) return;
    std::strncpy(description, text, kGamepadDescriptionSize - 1);
    description[kGamepadDescriptionSize - 1] = '\0';
}

void CGamepad::SetButtonAxisCounts(int buttons, int axes) {
    if (buttons < 0) buttons = 0;
    if (axes < 0) axes = 0;
    if (buttons != buttonCount) {
        // Resize needs the old count to know how much to keep, so buttonCount changes only after
        // both arrays are replaced.
        Resize(&previousButtons, buttonCount, buttons);
        Resize(&currentButtons, buttonCount, buttons);
        buttonCount = buttons;
    }
    if (axes != axisCount) {
        Resize(&currentAxes, axisCount, axes);
        Resize(&previousAxes, axisCount, axes);
        axisCount = axes;
    }
}

void CGamepad::SetCounts(int buttons, int axes, int hats) {
    SetButtonAxisCounts(buttons, axes);
    if (hats < 0) hats = 0;
    if (hats != hatCount) {
        Resize(&currentHats, hatCount, hats);
        Resize(&previousHats, hatCount, hats);
        hatCount = hats;
    }
}

// The shift to previous must come first, or both sets would hold the new values and no press or
// release would show. Call it once per step: a second call with the same input makes the sets
// equal and ends the edge.
void CGamepad::UpdateState(const float* buttons, const float* axes, const int32_t* hats) {
    Copy(previousButtons, currentButtons, buttonCount);
    Copy(previousAxes, currentAxes, axisCount);
    Copy(previousHats, currentHats, hatCount);
    Copy(currentButtons, buttons, buttonCount);
    Copy(currentAxes, axes, axisCount);
    Copy(currentHats, hats, hatCount);
}

// Mappings flagged inDatabase are shared and stay alive; others belong to the pad and are deleted
// here.
void CGamepad::DropMapping() {
    if (mapping && !mapping->inDatabase) delete mapping;
    mapping = nullptr;
}

void CGamepad::SetGuid(const uint8_t guid[16]) {
    DropMapping();
    if (!guidText) guidText = static_cast<char*>(MemoryManager::Alloc(33, __FILE__, __LINE__, false));
    GamepadMapping_GuidText(guid, guidText);
    mapping = GamepadMapping_Find(guid);
}

void CGamepad::RemoveMapping() {
    DropMapping();
}

void CGamepad::TestMapping(const char* text) {
    DropMapping();
    mapping = GamepadMapping_Parse(text);
}

char* CGamepad::GetMappingText() const {
    return mapping ? mapping->ToString() : nullptr;
}

float CGamepad::AxisHalf(int code, const float* axes) const {
    const int index = code & ~(kGamepadButtonAxisBit | kGamepadButtonNegativeBit | kGamepadButtonIgnoredBit);
    if (index >= axisCount || !axes) return 0.0f;
    const float v = axes[index];
    // The negative half is returned as a magnitude: with dead zone 0.2, -0.6 gives 0.6 and -0.1
    // gives 0.
    if (code & kGamepadButtonNegativeBit) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
    return v > -axisDeadZone ? v : 0.0f;
}

bool CGamepad::ButtonDown(int code) const {
    if (code < 0) return false;
    if (code & kGamepadButtonAxisBit) return AxisHalf(code, currentAxes) >= buttonThreshold;
    return code < buttonCount && currentButtons[code] >= buttonThreshold;
}

// True for the one step in which the value crosses the threshold: with 0.5, previous 0.3 and
// current 0.8 count as a press, while 0.8 after 0.8 does not.
bool CGamepad::ButtonPressed(int code) const {
    const float t = buttonThreshold;
    if (code < 0) return false;
    if (code & kGamepadButtonAxisBit)
        return AxisHalf(code, currentAxes) >= t && AxisHalf(code, previousAxes) < t;
    return code < buttonCount && currentButtons[code] >= t && previousButtons[code] < t;
}

bool CGamepad::ButtonReleased(int code) const {
    const float t = buttonThreshold;
    if (code < 0) return false;
    if (code & kGamepadButtonAxisBit)
        return AxisHalf(code, currentAxes) < t && AxisHalf(code, previousAxes) >= t;
    return code < buttonCount && currentButtons[code] < t && previousButtons[code] >= t;
}

float CGamepad::ButtonValue(int code) const {
    if (code < 0) return 0.0f;
    if (code & kGamepadButtonAxisBit) return AxisHalf(code, currentAxes);
    return code < buttonCount ? currentButtons[code] : 0.0f;
}

// The axis bit has the opposite role here: in the button queries it selects an axis, in this one a
// button, whose value is returned without a dead zone.
float CGamepad::AxisValue(int code) const {
    if (code < 0) return 0.0f;
    if (code & kGamepadButtonAxisBit) {
        const int index = code & ~kGamepadButtonAxisBit;
        return index < buttonCount ? currentButtons[index] : 0.0f;
    }
    const float s = (code & kGamepadAxisNegatedBit) ? -1.0f : 1.0f;
    const int index = code & ~kGamepadAxisNegatedBit;
    if (index >= axisCount) return 0.0f;
    const float v = currentAxes[index];
    const float d = axisDeadZone;
    if (d <= 0.0f) return s * v;
    if (std::fabs(v) < d) return 0.0f;
    const float sign = v >= 0.0f ? 1.0f : -1.0f;
    // Only full deflection gets past a dead zone of 1, and the division below would be by zero.
    if (d >= 1.0f) return s * sign;
    // Rescales what lies beyond the dead zone so that output starts at 0 and still reaches 1: with
    // 0.2, an input of -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5.
    return s * sign * (std::fabs(v) - d) / (1.0f - d);
}

int32_t CGamepad::HatValue(int index) const {
    return index >= 0 && index < hatCount ? currentHats[index] : 0;
}

void CGamepad::SetVibration(float left, float right) {
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    vibrationLeft = clamp(left);
    vibrationRight = clamp(right);
}

GamepadOption* CGamepad::FindOption(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < optionCapacity; ++i) {
        if (options[i].name && strcasecmp(options[i].name, name) == 0) return &options[i];
    }
    return nullptr;
}

// Changes existing options only; an unknown name returns false and adds nothing.
bool CGamepad::SetOption(const char* name, const RValue& value) {
    GamepadOption* option = FindOption(name);
    if (!option) return false;
    RValue_Free(&option->value);
    RValue_CopyConstruct(&option->value, &value);
    option->inUse = true;
    return true;
}

void Gamepad_SetCount(int count) {
    DebugConsole().Output("Attempting to set gamepadcount to %d\n", count);
    if (count < 0) count = 0;
    if (count == g_GamepadCount) return;
    MemoryManager::SetLength(&g_Gamepads, sizeof(CGamepad*) * static_cast<size_t>(count), __FILE__, __LINE__);
    // New entries are nulled so that Gamepad_Get reports them as empty and deleting them does
    // nothing.
    for (int i = g_GamepadCount; i < count; ++i) g_Gamepads[i] = nullptr;
    g_GamepadCount = count;
}

int Gamepad_GetCount() {
    return g_GamepadCount;
}

CGamepad* Gamepad_Get(int index) {
    return index >= 0 && index < g_GamepadCount ? g_Gamepads[index] : nullptr;
}

void Gamepad_Set(int index, CGamepad* pad) {
    if (index >= 0 && index < g_GamepadCount) g_Gamepads[index] = pad;
}

int Gamepad_IndexOf(const CGamepad* pad) {
    for (int i = 0; i < g_GamepadCount; ++i) {
        if (g_Gamepads[i] == pad) return i;
    }
    return -1;
}

// Repeats the event for pads that are already connected, which SetConnected would not post again.
void Gamepad_AnnounceConnected() {
    for (int i = 0; i < g_GamepadCount; ++i) {
        if (g_Gamepads[i] && g_Gamepads[i]->connected) PostConnectionEvent("gamepad discovered", i);
    }
}
