// The evdev joystick driver: 32 device slots, slot n feeding pad n of the gamepad table. A slot
// opens "<root>/event<n>", tests whether the device is a joystick, builds its 16-byte GUID, finds
// its mapping, enumerates and calibrates its buttons, axes and hats, and drains its events into
// raw values each step. Lines marked console go to the debug console, the others to standard
// output. Main thread only; descriptors are non-blocking.
#pragma once

#include <cstdint>
#include <string>

class CGamepad;
class GamepadMapping;

constexpr int kJoystickSlotCount = 32;
constexpr int kJoystickKeyCodes = 767;  // key codes 0..766
constexpr int kJoystickAbsCodes = 63;   // absolute-axis codes 0..62
constexpr int kJoystickHatCount = 4;    // hat codes 16..23
constexpr int kJoystickNameSize = 128;

// Calibration of one absolute axis. The coefficients are kept in 64 bits so that ranges near the
// 32-bit limits neither overflow nor change the results of ordinary ranges.
struct AxisCorrection {
    int32_t used;
    int64_t lowEdge, highEdge, scale;
};

class JoystickDevice {
public:
    // Opens the slot's node read-only and keeps its path; false (slot free) when that fails.
    bool Open(int slot);
    // Closes the descriptor and frees the raw arrays; the slot is free.
    void Close();
    bool IsOpen() const { return fd >= 0; }
    // Whether the slot's node still exists.
    bool PathExists() const;
    // Tests, identifies and enumerates the device for the pad. A device that is not a joystick
    // is closed and the slot freed, the pad untouched.
    void Configure(CGamepad* pad);
    // Drains every pending event into the raw arrays (re-reading the axes on the first call).
    void ReadEvents();
    void ReReadAxes();
    // The corrected value of a raw reading, -32768..32767.
    int32_t AxisCorrect(int code, int32_t value) const;

    int fd = -1;
    std::string path;
    char name[kJoystickNameSize] = {};
    GamepadMapping* mapping = nullptr;
    uint8_t guid[16] = {};
    bool axesPolled = false;
    uint8_t buttonCount = 0, axisCount = 0, hatCount = 0;
    int32_t hatState[kJoystickHatCount][2] = {};  // x, y: 0 negative, 1 centre, 2 positive
    uint8_t keyMap[kJoystickKeyCodes] = {};
    uint8_t axisMap[kJoystickAbsCodes] = {};
    AxisCorrection calibration[kJoystickAbsCodes] = {};
    uint8_t* buttons = nullptr;
    int16_t* axes = nullptr;
    int32_t* hats = nullptr;  // 1 up, 2 right, 4 down, 8 left

private:
    void FreeRaw();
};

// The slot (null outside 0..31).
JoystickDevice* Joystick_Slot(int slot);
// Calibration of an axis from its range and flat band.
AxisCorrection Joystick_Calibrate(int32_t minimum, int32_t maximum, int32_t flat);
int32_t Joystick_AxisCorrect(const AxisCorrection& correction, int32_t value);

// "GAMEPAD: Initialising Ubuntu support\n", a table of 32 pads (16 buttons, 4 axes each), and
// every slot opened and configured that can be.
void Gamepad_Init();
// Destroys the pads, sets the count to 0 and closes every open slot.
void Gamepad_Quit();
// The start-up of gamepads: the mapping database, then Gamepad_Init.
void Gamepad_StartUp();
