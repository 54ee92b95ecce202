// The gamepad table: one CGamepad per device slot, what scripts see of their pads. The evdev poll
// writes each pad once per step; connecting and disconnecting posts a system asynchronous event.
// Button values are 0..1; axis values are -1..1 on mapped pads and 0..1 on unmapped ones.
// Button codes: below 4096 an index into the buttons; bit 12 (4096) an axis half of the axis
// `code & ~(4096|8192|16384)`, the negative half with bit 13. Axis codes: an index; bit 15 the
// negated axis; bit 12 the value of button `code & ~4096`. Bad indexes and codes read 0 or false.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class GamepadMapping;

struct GamepadOption {
    char* name;  // null: a free record
    RValue value;
    bool inUse;
};

constexpr int kGamepadDescriptionSize = 512;
constexpr int kGamepadButtonAxisBit = 4096;
constexpr int kGamepadButtonNegativeBit = 8192;
constexpr int kGamepadButtonIgnoredBit = 16384;
constexpr int kGamepadAxisNegatedBit = 32768;

class CGamepad {
public:
    // Not connected, zeroed arrays of these sizes, no hats, threshold 0.5, no mapping.
    CGamepad(int buttonCount, int axisCount);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    // Zeroes every value array and empties the option table.
    void Clear();
    // Stores the flag; on a change posts {"event_type": "gamepad discovered"/"gamepad lost",
    // "pad_index": index} as a system event; clears the pad whenever the flag is false.
    void SetConnected(bool connected);
    // Copies at most 511 bytes of the text when it differs from the description.
    void SetDescription(const char* text);
    // Resizes the arrays whose count changes, keeping values up to the smaller size.
    void SetButtonAxisCounts(int buttons, int axes);
    void SetCounts(int buttons, int axes, int hats);
    // Current values into the previous arrays, then each given array into the current ones.
    void UpdateState(const float* buttons, const float* axes, const int32_t* hats);
    // guidText from the bytes and the database mapping for them (a pad-owned one is deleted).
    void SetGuid(const uint8_t guid[16]);
    void RemoveMapping();
    // The parsed string becomes a pad-owned mapping; none when it does not parse.
    void TestMapping(const char* text);
    // The mapping's text (memory manager; the caller frees it); null without a mapping.
    char* GetMappingText() const;

    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    float ButtonValue(int code) const;
    float AxisValue(int code) const;
    int32_t HatValue(int index) const;
    // The counts as scripts see them: 0 while not connected.
    int ButtonCount() const { return connected ? buttonCount : 0; }
    int AxisCount() const { return connected ? axisCount : 0; }
    int HatCount() const { return connected ? hatCount : 0; }

    // Each value clamped to 0..1; no device receives them.
    void SetVibration(float left, float right);
    GamepadOption* FindOption(const char* name);
    bool SetOption(const char* name, const RValue& value);

    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    float* previousButtons = nullptr;
    float* currentButtons = nullptr;
    float* currentAxes = nullptr;
    float* previousAxes = nullptr;
    int32_t* currentHats = nullptr;
    int32_t* previousHats = nullptr;
    GamepadMapping* mapping = nullptr;
    char* guidText = nullptr;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    char description[kGamepadDescriptionSize] = {};
    GamepadOption* options = nullptr;
    int32_t optionCapacity = 0;

private:
    void DropMapping();
    float AxisHalf(int code, const float* axes) const;
};

// The table. Gamepad_SetCount logs "Attempting to set gamepadcount to %d\n", then resizes (new
// entries null); it never destroys pads.
void Gamepad_SetCount(int count);
int Gamepad_GetCount();
// The pad at an index, null when out of range or empty.
CGamepad* Gamepad_Get(int index);
// Stores a pad at an index inside the table (ignored outside it).
void Gamepad_Set(int index, CGamepad* pad);
// The pad's index in the table, -1 when absent.
int Gamepad_IndexOf(const CGamepad* pad);
// "gamepad discovered" for every connected pad, in table order (after a game restart).
void Gamepad_AnnounceConnected();
