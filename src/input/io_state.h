// The keyboard and mouse state. The X11 handlers write a pending set between steps; IO_Update, at
// the start of every step, turns it into the one per-step set that events, built-ins and built-in
// variables read, so a press and a release between two steps read as pressed and released in the
// same step. Key codes are virtual-key codes 0..255 (0 no key, 1 any key in queries).
// Everything is process-wide and main-thread only; bad codes, devices and buttons read as false
// or 0 and writes to them are ignored.
#pragma once

#include <cstdint>

constexpr int kKeyCount = 256;
constexpr int kMouseDeviceCount = 10;
constexpr int kMouseButtonCount = 5;
constexpr int kKeyboardStringMax = 1024;
constexpr int kVirtualKeyCount = 128;

// A touch-screen virtual key; the table is allocated here, filled by the virtual-key module.
struct VirtualKeyRecord {
    uint16_t flags;  // bit 0 active, bit 1 shown; 0: a free slot
    uint16_t index;  // its own position 0..127
    int32_t x, y, right, bottom, width, height;
    int32_t reserved[2];
    int32_t keyCode;      // 0: the key drives a mouse button
    int32_t mouseButton;  // 1..5 of device 0
};

// Points the core's IO_Clear hook (core/hooks.h) at the input state: it empties the strings and
// the key and device-0 tables of both sets; previous key, devices 1..9, positions, the key map and
// the virtual keys are left alone. Called at start-up.
void Input_InstallHooks();

// Lifecycle. IO_Init starts from the same cleared state.
void IO_Init();
void IO_End();
void IO_Update();
// The pending set into the per-step set (the update without gamepads, virtual keys and recording).
void IO_StepCopy();

// Pending-set writers (the X11 handlers and keyboard_key_press/release).
void IO_KeyDownEvent(int code);
void IO_KeyUpEvent(int code);
void IO_CharInput(uint32_t character);
// The pending window position of device 0; the main loop's X handling writes it directly.
extern int32_t IO_WindowMouseX;
extern int32_t IO_WindowMouseY;

bool IO_KeyDown(int code);
bool IO_KeyPressed(int code);
bool IO_KeyReleased(int code);
void IO_KeyClear(int code);
int IO_GetCurrentKey();
int IO_GetLastKey();
int IO_GetLastChar();
void IO_SetCurrentKey(int code);
void IO_SetLastKey(int code);
void IO_SetLastChar(int character);
// The per-step string as UTF-8, owned here and valid until the next call.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
void IO_ClearKeyboardString();
void IO_ClearKeys();

int IO_MapKey(int code);
void IO_SetKeyMap(int code, int value);
void IO_ResetKeyMap();

// The three any-key flags (held, pressed, released) of the per-step set.
struct AnyKeyFlags {
    bool held, pressed, released;
};
AnyKeyFlags& IO_AnyKeyFlags();

bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
int IO_GetButton(int device);
int IO_GetLastButton(int device);
void IO_SetButton(int value, int device);
void IO_SetLastButton(int value, int device);
void IO_ButtonClear(int button, int device);
// The held state of a button in the per-step set, written directly: the devices 1..9 that only
// playback fills (and tests) have no pending set.
void IO_SetStepButtonDown(int button, int device, bool down);
void IO_ClearMouseDevice(int device);

// The per-step window position of a device (0 outside 0..9), and its setter.
int32_t IO_GetRawMouseX(int device);
int32_t IO_GetRawMouseY(int device);
void IO_SetRawMouse(int device, int32_t x, int32_t y);
// Device 0's position as the debug overlay reads it.
int32_t IO_GetSingleMouseX();
int32_t IO_GetSingleMouseY();

// Gamepad codes 32769..32788 as button and axis codes; others pass unchanged.
int IO_GamepadButtonCode(int code);
int IO_GamepadAxisCode(int code);

VirtualKeyRecord* IO_VirtualKeys();
int IO_VirtualKeyCount();

// The raw frame file of -record and -playback: one record of the per-step set per step, in the
// machine's byte order, with no header.
constexpr int kRawFrameRecordSize = 5146;
// Writes and flushes one record when raw recording has a file; a failed write logs one line and
// stops raw recording.
void IO_WriteFrameRecord();
// Reads one record into the per-step set when raw playback has a file; at its end (a cut record
// counts as the end) nothing changes and false is returned. Device 0 takes the single-mouse
// position too, so mouse_x/mouse_y, mouse events and taps follow the recording; this reverses on
// purpose the older rule that raw playback restores no positions (the file format is unchanged).
bool IO_ReadFrameRecord();
bool IO_RawRecording();
bool IO_RawPlayingBack();

// The per-step set as the input recorder's words. A device block: x, y, last button, button, then
// per button 1..5 down, released, pressed, then wheel up, wheel down. The keyboard block: last
// key, current key, per key 0..255 down, released, pressed, then the any-key pressed, released and
// held flags. Setting writes positions and buttons as given and a flag as true for a word above 0.
constexpr int kRecordDeviceWords = 21;
constexpr int kRecordKeyboardWords = 773;
void IO_GetStepDeviceWords(int device, int32_t* words);
void IO_SetStepDeviceWords(int device, const int32_t* words);
void IO_GetStepKeyboardWords(int32_t* words);
void IO_SetStepKeyboardWords(const int32_t* words);

// Raises per-step edges and levels (or-ed in) of a key 0..255 or of a button 1..5 of a device, as
// the virtual keys do; anything out of range is ignored.
void IO_RaiseStepKey(int code, bool pressed, bool down, bool released);
void IO_RaiseStepButton(int button, int device, bool pressed, bool down, bool released);

class IniFile;
// Reads "CLICK_ON_TAP" of section "IPAD_OPTIONS" from options.ini (a non-zero number or "true"
// sets it; a missing key leaves it). The loader calls it before IO_Init, which keeps the value.
void IO_ReadIniOptions(const IniFile& ini);
bool IO_ClickOnTap();

// The pending-set writers of the mouse, for the X11 handlers (buttons 1..5 after mapping).
namespace io_detail {
void MouseButtonDown(int button);
void MouseButtonUp(int button);
void Wheel(bool up);
}  // namespace io_detail
