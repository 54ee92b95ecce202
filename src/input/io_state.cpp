/*
 * Keeps keyboard and mouse state in two sets: a pending one that event handlers write and a
 * per-step one that queries read. IO_Update first drops the last step's edges, then either loads a
 * raw frame record or copies the pending set across and lets gamepads, virtual keys and the input
 * recorder work on the result, and lastly offers the step to the raw frame file. Key codes pass
 * through the key map once, as events enter the pending set, so queries take mapped codes. IO_Init
 * must run before events arrive, because until then the key map holds zeros and sends each code in
 * range to key 0.
 */
#include "input/io_state.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ini_file.h"

#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/utf8.h"
#include "input/evdev_joystick.h"
#include "input/gamepad_poll.h"
#include "input/input_recorder.h"
#include "input/input_seam.h"
#include "input/virtual_keys.h"

int32_t IO_WindowMouseX = 0;
int32_t IO_WindowMouseY = 0;

namespace {

struct KeyTables {
    uint8_t down[kKeyCount];
    uint8_t pressed[kKeyCount];
    uint8_t released[kKeyCount];
};

struct KeySet {
    KeyTables keys;
    int32_t currentKey, lastKey, lastChar;
    // Code points, ended by a zero; the extra element leaves room for that zero after 1024
    // characters.
    int32_t text[kKeyboardStringMax + 1];
};

struct ButtonTables {
    uint8_t down[kMouseButtonCount];
    uint8_t pressed[kMouseButtonCount];
    uint8_t released[kMouseButtonCount];
};

struct MouseDevice {
    // Both hold button numbers 1..5, or 0 for none, while the tables below are indexed from 0.
    int32_t lastButton, button;
    int32_t x, y;
    ButtonTables buttons;
    uint8_t wheelUp, wheelDown;
};

KeySet g_Step;
KeySet g_Pending;
int32_t g_PendingLength = 0;
// The key that was current before the latest key-down; IO_KeyUpEvent can make it current again.
int32_t g_PreviousKey = 0;
AnyKeyFlags g_AnyKey = {};
int32_t g_KeyMap[kKeyCount];

MouseDevice g_Mouse[kMouseDeviceCount];
MouseDevice g_PendingMouse;  // device 0; its position lives in IO_WindowMouseX/Y
int32_t g_SingleMouseX = 0, g_SingleMouseY = 0;

FILE* g_RawFrameFile = nullptr;
bool g_RawRecord = false, g_RawPlayback = false;

// False until the first IO_StepCopy after IO_Init, which then fills the pending set from the
// per-step one.
bool g_StepCopied = false;

VirtualKeyRecord* g_VirtualKeys = nullptr;
int g_VirtualKeyCount = 0;

// UTF-8 of the per-step string: at most 4 bytes a character plus the terminator.
char g_TextUtf8[kKeyboardStringMax * 4 + 1];

bool IsKey(int code) {
    return code >= 0 && code < kKeyCount;
}

bool IsDevice(int device) {
    return device >= 0 && device < kMouseDeviceCount;
}

bool IsButton(int button) {
    return button >= 1 && button <= kMouseButtonCount;
}

void ClearButtons(MouseDevice& device) {
    device.lastButton = device.button = 0;
    std::memset(&device.buttons, 0, sizeof device.buttons);
    device.wheelUp = device.wheelDown = 0;
}

// Zeroing the first element is enough to empty a string, since it ends at its first zero. The
// pending length has to be reset along with it, because IO_CharInput appends at that index.
void ClearState() {
    g_Step.text[0] = g_Pending.text[0] = 0;
    g_PendingLength = 0;
    g_Step.lastChar = g_Pending.lastChar = 0;
    g_Step.lastKey = g_Pending.lastKey = 0;
    g_Step.currentKey = g_Pending.currentKey = 0;
    std::memset(&g_Step.keys, 0, sizeof g_Step.keys);
    std::memset(&g_Pending.keys, 0, sizeof g_Pending.keys);
    ClearButtons(g_Mouse[0]);
    ClearButtons(g_PendingMouse);
    g_AnyKey = {};
}

void CloseRawFrameFile() {
    if (g_RawFrameFile) std::fclose(g_RawFrameFile);
    g_RawFrameFile = nullptr;
}

void OpenRawFrameFile() {
    g_RawPlayback = RunnerOptions.playback;
    // Playback wins when both options are set, so a run never records and plays raw frames at
    // once.
    g_RawRecord = RunnerOptions.record && !g_RawPlayback;
    if (!g_RawPlayback && !g_RawRecord) return;
    const std::string& name = g_RawPlayback ? RunnerOptions.playbackFile : RunnerOptions.recordFile;
    CloseRawFrameFile();
    // Recording opens with "w+b", which empties an existing file of that name.
    g_RawFrameFile = std::fopen(name.c_str(), g_RawPlayback ? "rb" : "w+b");
    if (!g_RawFrameFile) {
        DebugConsole().Output("Unable to open the input %s file %s\n",
                              g_RawPlayback ? "playback" : "recording", name.c_str());
        return;
    }
    // Without buffering, each record goes to the file as it is written rather than when a buffer
    // fills.
    std::setvbuf(g_RawFrameFile, nullptr, _IONBF, 0);
}

bool MappedFlag(const uint8_t* table, int code) {
    int mapped = IO_MapKey(code);
    return IsKey(mapped) && table[mapped];
}

// The generic shift, control and alt keys follow their left and right keys.
void MergeModifiers() {
    // Each row is generic, left, right. The generic flags are assigned, not or-ed, so they always
    // mirror the two sides: with 160 released while 161 is still held, key 16 stays down but also
    // reads released for that step. Codes go through the key map because the pending tables are
    // stored under mapped codes.
    static const int kModifiers[3][3] = {{16, 160, 161}, {17, 162, 163}, {18, 164, 165}};
    KeyTables& k = g_Pending.keys;
    for (const auto& m : kModifiers) {
        int generic = IO_MapKey(m[0]);
        if (!IsKey(generic)) continue;
        for (uint8_t* table : {k.pressed, k.released, k.down})
            table[generic] = MappedFlag(table, m[1]) || MappedFlag(table, m[2]);
    }
}

// Carries values put into the per-step set before the first step over to the pending set;
// otherwise the copy that follows would overwrite them with the pending values. The length is
// counted again from the text so that later characters append at the right place.
void SeedPendingFromStep() {
    g_Pending.lastChar = g_Step.lastChar;
    std::memcpy(g_Pending.text, g_Step.text, sizeof g_Pending.text);
    g_PendingLength = 0;
    while (g_PendingLength < kKeyboardStringMax && g_Pending.text[g_PendingLength]) ++g_PendingLength;
    g_Pending.lastKey = g_Step.lastKey;
    g_Pending.currentKey = g_Step.currentKey;
    g_Pending.keys = g_Step.keys;
    const MouseDevice& step = g_Mouse[0];
    g_PendingMouse.lastButton = step.lastButton;
    g_PendingMouse.button = step.button;
    g_PendingMouse.buttons = step.buttons;
    g_PendingMouse.wheelUp = step.wheelUp;
    g_PendingMouse.wheelDown = step.wheelDown;
}

}  // namespace

void Input_InstallHooks() {
    IO_Clear = ClearState;
}

void IO_Init() {
    ClearState();
    IO_ResetKeyMap();
    g_StepCopied = false;
    OpenRawFrameFile();
    g_VirtualKeyCount = kVirtualKeyCount;
    // The old table is released first so that a repeated IO_Init does not leak it.
    MemoryManager::Free(g_VirtualKeys);
    g_VirtualKeys = static_cast<VirtualKeyRecord*>(MemoryManager::Alloc(
        sizeof(VirtualKeyRecord) * kVirtualKeyCount, "Files/IO/IO_Main", __LINE__, true));
    for (int i = 0; i < kVirtualKeyCount; ++i) g_VirtualKeys[i].index = static_cast<uint16_t>(i);
    IO_ResetTouches();
}

namespace {
bool g_ClickOnTap = false;
}  // namespace

void IO_ReadIniOptions(const IniFile& ini) {
    const IniKey* entry = ini.FindKey("IPAD_OPTIONS", "CLICK_ON_TAP");
    if (!entry) return;
    const char* value = entry->value.c_str();
    // Either test is enough: "1" passes as a number, "TRUE" gives 0 from strtol but matches
    // without regard to case, and "0" or "yes" leaves the option off.
    g_ClickOnTap = std::strtol(value, nullptr, 10) != 0 || strcasecmp(value, "true") == 0;
}

bool IO_ClickOnTap() {
    return g_ClickOnTap;
}

void IO_End() {
    Gamepad_Quit();
    CloseRawFrameFile();
    g_RawRecord = g_RawPlayback = false;
    MemoryManager::Free(g_VirtualKeys);
    g_VirtualKeys = nullptr;
    // The count drops to 0 together with the pointer, so a loop bounded by IO_VirtualKeyCount does
    // not touch the freed table.
    g_VirtualKeyCount = 0;
}

void IO_Update() {
    KeyTables& k = g_Step.keys;
    // Edges last one step. They are cleared here because IO_StepCopy and the raise functions only
    // or into them; without this a key would read pressed on every later step. Held flags stay,
    // since devices 1..9 have no pending set to restore them from.
    std::memset(k.pressed, 0, sizeof k.pressed);
    std::memset(k.released, 0, sizeof k.released);
    for (MouseDevice& device : g_Mouse) {
        std::memset(device.buttons.pressed, 0, sizeof device.buttons.pressed);
        std::memset(device.buttons.released, 0, sizeof device.buttons.released);
        device.wheelUp = device.wheelDown = 0;
    }
    // A raw file that could not be opened leaves the live input going.
    if (IO_RawPlayingBack()) {
        // The result is not needed: after the last record the file stays open, so this branch is
        // still taken, held keys and buttons keep their last values, and the edges stay cleared.
        IO_ReadFrameRecord();
    } else {
        // The copy comes first because it assigns the held flags of keys and of device 0, which
        // would wipe anything raised earlier. The recorder comes after the virtual keys so that a
        // recorded frame includes them.
        IO_StepCopy();
        Gamepad_Update();
        IO_UpdateVirtualKeys();
        if (g_InputRecorder.recording)
            g_InputRecorder.RecordFrame();
        else if (g_InputRecorder.playing)
            g_InputRecorder.PlayFrame();
    }
    IO_WriteFrameRecord();
}

void IO_StepCopy() {
    if (!g_StepCopied) {
        g_StepCopied = true;
        SeedPendingFromStep();
    }
    g_Mouse[0].x = g_SingleMouseX = IO_WindowMouseX;
    g_Mouse[0].y = g_SingleMouseY = IO_WindowMouseY;
    // Has to precede the copy so that the generic modifiers reach the per-step set in the same
    // step as their left and right keys.
    MergeModifiers();

    g_Step.lastChar = g_Pending.lastChar;
    std::memcpy(g_Step.text, g_Pending.text, sizeof g_Step.text);
    g_Step.lastKey = g_Pending.lastKey;
    g_Step.currentKey = g_Pending.currentKey;
    KeyTables& step = g_Step.keys;
    KeyTables& pending = g_Pending.keys;
    // Held flags are replaced while edges are or-ed in, so edges already in the per-step set
    // survive. A key tapped between two steps arrives as down 0, pressed 1, released 1.
    std::memcpy(step.down, pending.down, sizeof step.down);
    for (int i = 0; i < kKeyCount; ++i) {
        step.pressed[i] |= pending.pressed[i];
        step.released[i] |= pending.released[i];
    }

    MouseDevice& mouse = g_Mouse[0];
    mouse.lastButton = g_PendingMouse.lastButton;
    mouse.button = g_PendingMouse.button;
    std::memcpy(mouse.buttons.down, g_PendingMouse.buttons.down, sizeof mouse.buttons.down);
    mouse.wheelUp = g_PendingMouse.wheelUp;
    mouse.wheelDown = g_PendingMouse.wheelDown;
    for (int b = 0; b < kMouseButtonCount; ++b) {
        mouse.buttons.pressed[b] |= g_PendingMouse.buttons.pressed[b];
        mouse.buttons.released[b] |= g_PendingMouse.buttons.released[b];
    }

    // Edges are handed over once. The pending held flags are kept, since a key that stays down may
    // send no further event.
    std::memset(pending.pressed, 0, sizeof pending.pressed);
    std::memset(pending.released, 0, sizeof pending.released);
    std::memset(g_PendingMouse.buttons.pressed, 0, sizeof g_PendingMouse.buttons.pressed);
    std::memset(g_PendingMouse.buttons.released, 0, sizeof g_PendingMouse.buttons.released);
    // The wheel is a flag, not a count: several notches between two steps read as one.
    g_PendingMouse.wheelUp = g_PendingMouse.wheelDown = 0;
}

void IO_KeyDownEvent(int code) {
    code = IO_MapKey(code);
    if (!IsKey(code)) return;
    // Saved before the new key replaces it. With 37 held and then 39 pressed, previous is 37 and
    // current is 39; releasing 39 makes 37 current again if it is still down.
    g_PreviousKey = g_Pending.currentKey;
    g_Pending.lastKey = g_Pending.currentKey = code;
    // Only a change from up to down counts as a press, so repeated key-down events for a held key
    // raise no new edge.
    if (!g_Pending.keys.down[code]) g_Pending.keys.pressed[code] = 1;
    g_Pending.keys.down[code] = 1;
}

void IO_KeyUpEvent(int code) {
    code = IO_MapKey(code);
    if (!IsKey(code)) return;
    if (g_Pending.currentKey == code) {
        // Falls back only to a different key that is still held. After a repeated key-down the
        // previous key equals the current one, and the release then gives 0. Releasing a key that
        // is not current leaves the current key alone.
        bool fallBack = g_PreviousKey != code && IsKey(g_PreviousKey) && g_Pending.keys.down[g_PreviousKey];
        g_Pending.currentKey = fallBack ? g_PreviousKey : 0;
    }
    // A press since the last step stays raised, so a tap shorter than a step still reads pressed.
    g_Pending.keys.down[code] = 0;
    g_Pending.keys.released[code] = 1;
}

void IO_CharInput(uint32_t character) {
    const uint32_t low = character & 0xFF;
    if (low != 0) g_Pending.lastChar = static_cast<int32_t>(character);
    int32_t* text = g_Pending.text;
    // At 1023 characters the string restarts with only its last character, moved to the front, and
    // the new one is handled after it. This keeps the write and the terminator below inside the
    // array.
    if (g_PendingLength >= kKeyboardStringMax - 1) {
        text[0] = text[g_PendingLength - 1];
        g_PendingLength = 1;
    }
    // Backspace removes one character, or nothing from an empty string. Other control codes below
    // 32 can become the last character but do not enter the string.
    if (low == 8) {
        if (g_PendingLength > 0) --g_PendingLength;
    } else if (low >= 32) {
        text[g_PendingLength++] = static_cast<int32_t>(character);
    }
    text[g_PendingLength] = 0;
}

bool IO_KeyDown(int code) {
    return IsKey(code) && g_Step.keys.down[code];
}

bool IO_KeyPressed(int code) {
    return IsKey(code) && g_Step.keys.pressed[code];
}

bool IO_KeyReleased(int code) {
    return IsKey(code) && g_Step.keys.released[code];
}

// Both sets are cleared, as the next copy would otherwise bring the held state back. A key still
// held physically reads up until its next key-down event, which then counts as a new press.
void IO_KeyClear(int code) {
    if (!IsKey(code)) return;
    for (KeyTables* k : {&g_Step.keys, &g_Pending.keys})
        k->down[code] = k->pressed[code] = k->released[code] = 0;
}

int IO_GetCurrentKey() {
    return g_Step.currentKey;
}

int IO_GetLastKey() {
    return g_Step.lastKey;
}

int IO_GetLastChar() {
    return g_Step.lastChar;
}

void IO_SetCurrentKey(int code) {
    // Changes only the per-step set, so the value lasts until the next IO_StepCopy.
    if (IsKey(code)) g_Step.currentKey = code;
}

void IO_SetLastKey(int code) {
    // Written to both sets to outlast the next copy, with no range check. The pending current key
    // is dropped too, so the current key reads 0 from the next step unless another key goes down.
    g_Step.lastKey = g_Pending.lastKey = code;
    g_Pending.currentKey = 0;
}

void IO_SetLastChar(int character) {
    g_Step.lastChar = g_Pending.lastChar = character;
}

const char* IO_GetKeyboardString() {
    char* out = g_TextUtf8;
    for (const int32_t* c = g_Step.text; *c; ++c) UTF8_Encode(&out, static_cast<uint32_t>(*c));
    *out = 0;
    return g_TextUtf8;
}

void IO_SetKeyboardString(const char* text) {
    int n = 0;
    if (text) {
        const char* cursor = text;
        // Stops after 1024 characters and cuts off the rest; a null text skips the loop and
        // empties the string. The result goes to both sets, because the next copy would otherwise
        // restore the old text.
        while (n < kKeyboardStringMax) {
            uint32_t c = UTF8_Decode(&cursor);
            if (c == 0) break;
            g_Step.text[n++] = static_cast<int32_t>(c);
        }
    }
    g_Step.text[n] = 0;
    std::memcpy(g_Pending.text, g_Step.text, sizeof g_Pending.text);
    g_PendingLength = n;
}

void IO_ClearKeyboardString() {
    g_Step.text[0] = g_Pending.text[0] = 0;
    g_PendingLength = 0;
}

// Clears the tables only; the current and last key, the text and the mouse keep their values.
void IO_ClearKeys() {
    std::memset(&g_Step.keys, 0, sizeof g_Step.keys);
    std::memset(&g_Pending.keys, 0, sizeof g_Pending.keys);
}

int IO_MapKey(int code) {
    // One lookup without chaining: with 65 mapped to 66 and 66 to 67, code 65 gives 66. A code out
    // of range comes back unchanged, so callers must still test it with IsKey.
    return IsKey(code) ? g_KeyMap[code] : code;
}

void IO_SetKeyMap(int code, int value) {
    // The value is not checked. Mapping a key to a value outside 0..255 mutes it, since the event
    // writers drop such codes.
    if (IsKey(code)) g_KeyMap[code] = value;
}

void IO_ResetKeyMap() {
    for (int i = 0; i < kKeyCount; ++i) g_KeyMap[i] = i;
}

AnyKeyFlags& IO_AnyKeyFlags() {
    // Returns the flags themselves, so a caller's writes take effect at once; the edge clearing in
    // IO_Update does not cover them.
    return g_AnyKey;
}

bool IO_ButtonDown(int button, int device) {
    return IsDevice(device) && IsButton(button) && g_Mouse[device].buttons.down[button - 1];
}

bool IO_ButtonPressed(int button, int device) {
    return IsDevice(device) && IsButton(button) && g_Mouse[device].buttons.pressed[button - 1];
}

bool IO_ButtonReleased(int button, int device) {
    return IsDevice(device) && IsButton(button) && g_Mouse[device].buttons.released[button - 1];
}

bool IO_WheelUp(int device) {
    return IsDevice(device) && g_Mouse[device].wheelUp;
}

bool IO_WheelDown(int device) {
    return IsDevice(device) && g_Mouse[device].wheelDown;
}

int IO_GetButton(int device) {
    return IsDevice(device) ? g_Mouse[device].button : 0;
}

int IO_GetLastButton(int device) {
    return IsDevice(device) ? g_Mouse[device].lastButton : 0;
}

void IO_SetButton(int value, int device) {
    // A value of 0 is ignored, so this cannot reset the button to none. For device 0 the next copy
    // replaces the value.
    if (IsDevice(device) && IsButton(value)) g_Mouse[device].button = value;
}

void IO_SetLastButton(int value, int device) {
    if (IsDevice(device) && IsButton(value)) g_Mouse[device].lastButton = value;
}

void IO_ButtonClear(int button, int device) {
    if (!IsDevice(device) || !IsButton(button)) return;
    const int b = button - 1;
    ButtonTables& step = g_Mouse[device].buttons;
    step.down[b] = step.pressed[b] = step.released[b] = 0;
    // Only device 0 has a pending set, and its held flag would return at the next copy if it were
    // left.
    if (device != 0) return;
    ButtonTables& pending = g_PendingMouse.buttons;
    pending.down[b] = pending.pressed[b] = pending.released[b] = 0;
}

void IO_SetStepButtonDown(int button, int device, bool down) {
    if (!IsDevice(device) || !IsButton(button)) return;
    g_Mouse[device].buttons.down[button - 1] = down ? 1 : 0;
}

void IO_ClearMouseDevice(int device) {
    if (!IsDevice(device)) return;
    ClearButtons(g_Mouse[device]);
    if (device == 0) ClearButtons(g_PendingMouse);
}

int32_t IO_GetRawMouseX(int device) {
    return IsDevice(device) ? g_Mouse[device].x : 0;
}

int32_t IO_GetRawMouseY(int device) {
    return IsDevice(device) ? g_Mouse[device].y : 0;
}

void IO_SetRawMouse(int device, int32_t x, int32_t y) {
    if (!IsDevice(device)) return;
    // For device 0 this lasts until the next IO_StepCopy, which takes the window position again;
    // the single-mouse position is not changed.
    g_Mouse[device].x = x;
    g_Mouse[device].y = y;
}

int32_t IO_GetSingleMouseX() {
    return g_SingleMouseX;
}

int32_t IO_GetSingleMouseY() {
    return g_SingleMouseY;
}

int IO_GamepadButtonCode(int code) {
    static const int kButtons[16] = {0, 1, 2, 3, 4, 5, 20482, 20485, 6, 7, 9, 10, 12295, 4103, 12294, 4102};
    // The offset from 32769 is the table index: 32775 gives index 6 and so 20482.
    return code >= 32769 && code <= 32784 ? kButtons[code - 32769] : code;
}

int IO_GamepadAxisCode(int code) {
    static const int kAxes[4] = {0, 1, 3, 4};
    // Works the same way from 32785: 32787 gives index 2 and so axis 3.
    return code >= 32785 && code <= 32788 ? kAxes[code - 32785] : code;
}

VirtualKeyRecord* IO_VirtualKeys() {
    return g_VirtualKeys;
}

int IO_VirtualKeyCount() {
    return g_VirtualKeyCount;
}

namespace {

// Offsets of the raw frame record.
constexpr size_t kRawText = 4, kRawLastKey = 4104, kRawCurrentKey = 4108, kRawKeyDown = 4112,
                 kRawKeyReleased = 4368, kRawKeyPressed = 4624, kRawLastButton = 4880, kRawButton = 4920,
                 kRawButtonDown = 4960, kRawButtonReleased = 5010, kRawButtonPressed = 5060,
                 kRawWheelUp = 5110, kRawWheelDown = 5120, kRawSingleX = 5138, kRawSingleY = 5142;
// The text takes 1025 * 4 = 4100 bytes, exactly the gap from offset 4 to 4104. A different string
// limit would run into the last key and change the file format.
static_assert(sizeof(KeySet::text) == kRawLastKey - kRawText);

// Copies bytes instead of casting the pointer, because offsets such as 5138 are not multiples of
// 4.
template <typename T>
void Put(uint8_t* record, size_t offset, const T& value) {
    std::memcpy(record + offset, &value, sizeof value);
}

template <typename T>
void Get(const uint8_t* record, size_t offset, T* value) {
    std::memcpy(value, record + offset, sizeof *value);
}

}  // namespace

void IO_WriteFrameRecord() {
    if (!g_RawRecord || !g_RawFrameFile) return;
    // Zero-filled so that bytes no field covers, 5130..5137, are written as 0. The text is stored
    // whole, but the any-key flags are not part of the record.
    uint8_t record[kRawFrameRecordSize] = {};
    Put(record, 0, g_Step.lastChar);
    Put(record, kRawText, g_Step.text);
    Put(record, kRawLastKey, g_Step.lastKey);
    Put(record, kRawCurrentKey, g_Step.currentKey);
    Put(record, kRawKeyDown, g_Step.keys.down);
    Put(record, kRawKeyReleased, g_Step.keys.released);
    Put(record, kRawKeyPressed, g_Step.keys.pressed);
    for (int d = 0; d < kMouseDeviceCount; ++d) {
        const MouseDevice& m = g_Mouse[d];
        // Per-device fields are arrays indexed by device: for device 3 the last button is at 4880
        // + 12 = 4892 and the held flags start at 4960 + 15 = 4975.
        Put(record, kRawLastButton + 4 * d, m.lastButton);
        Put(record, kRawButton + 4 * d, m.button);
        Put(record, kRawButtonDown + kMouseButtonCount * d, m.buttons.down);
        Put(record, kRawButtonReleased + kMouseButtonCount * d, m.buttons.released);
        Put(record, kRawButtonPressed + kMouseButtonCount * d, m.buttons.pressed);
        record[kRawWheelUp + d] = m.wheelUp;
        record[kRawWheelDown + d] = m.wheelDown;
    }
    Put(record, kRawSingleX, g_SingleMouseX);
    Put(record, kRawSingleY, g_SingleMouseY);
    if (std::fwrite(record, 1, sizeof record, g_RawFrameFile) != sizeof record ||
        std::fflush(g_RawFrameFile) != 0) {
        DebugConsole().Output("Unable to write the input recording %s; recording stopped\n",
                              RunnerOptions.recordFile.c_str());
        CloseRawFrameFile();
        g_RawRecord = false;
    }
}

bool IO_ReadFrameRecord() {
    if (!g_RawPlayback || !g_RawFrameFile) return false;
    uint8_t record[kRawFrameRecordSize];
    // Reads into a local buffer first, so a short read leaves the per-step set untouched.
    if (std::fread(record, 1, sizeof record, g_RawFrameFile) != sizeof record) return false;
    Get(record, 0, &g_Step.lastChar);
    Get(record, kRawText, &g_Step.text);
    // Forces a terminator in case the record holds none; IO_GetKeyboardString would otherwise read
    // past the array.
    g_Step.text[kKeyboardStringMax] = 0;
    Get(record, kRawLastKey, &g_Step.lastKey);
    Get(record, kRawCurrentKey, &g_Step.currentKey);
    Get(record, kRawKeyDown, &g_Step.keys.down);
    Get(record, kRawKeyReleased, &g_Step.keys.released);
    Get(record, kRawKeyPressed, &g_Step.keys.pressed);
    for (int d = 0; d < kMouseDeviceCount; ++d) {
        MouseDevice& m = g_Mouse[d];
        Get(record, kRawLastButton + 4 * d, &m.lastButton);
        Get(record, kRawButton + 4 * d, &m.button);
        Get(record, kRawButtonDown + kMouseButtonCount * d, &m.buttons.down);
        Get(record, kRawButtonReleased + kMouseButtonCount * d, &m.buttons.released);
        Get(record, kRawButtonPressed + kMouseButtonCount * d, &m.buttons.pressed);
        m.wheelUp = record[kRawWheelUp + d];
        m.wheelDown = record[kRawWheelDown + d];
    }
    Get(record, kRawSingleX, &g_SingleMouseX);
    Get(record, kRawSingleY, &g_SingleMouseY);
    // Positions are stored for device 0 alone; the other devices keep theirs.
    g_Mouse[0].x = g_SingleMouseX;
    g_Mouse[0].y = g_SingleMouseY;
    return true;
}

bool IO_RawRecording() {
    // The flag alone is not enough, since it stays set when the file could not be opened.
    return g_RawRecord && g_RawFrameFile;
}

bool IO_RawPlayingBack() {
    return g_RawPlayback && g_RawFrameFile;
}

// The buffer needs kRecordDeviceWords entries: 4 + 5 * 3 + 2 = 21. A bad device leaves it
// unwritten, so the caller cannot count on zeros.
void IO_GetStepDeviceWords(int device, int32_t* words) {
    if (!IsDevice(device)) return;
    const MouseDevice& m = g_Mouse[device];
    int32_t* w = words;
    *w++ = m.x;
    *w++ = m.y;
    *w++ = m.lastButton;
    *w++ = m.button;
    for (int b = 0; b < kMouseButtonCount; ++b) {
        *w++ = m.buttons.down[b];
        *w++ = m.buttons.released[b];
        *w++ = m.buttons.pressed[b];
    }
    *w++ = m.wheelUp;
    *w = m.wheelDown;
}

void IO_SetStepDeviceWords(int device, const int32_t* words) {
    if (!IsDevice(device)) return;
    MouseDevice& m = g_Mouse[device];
    const int32_t* w = words;
    // The reads must follow the order in IO_GetStepDeviceWords exactly, since words are matched by
    // position alone.
    m.x = *w++;
    m.y = *w++;
    m.lastButton = *w++;
    m.button = *w++;
    for (int b = 0; b < kMouseButtonCount; ++b) {
        m.buttons.down[b] = *w++ > 0;
        m.buttons.released[b] = *w++ > 0;
        m.buttons.pressed[b] = *w++ > 0;
    }
    m.wheelUp = *w++ > 0;
    m.wheelDown = *w > 0;
}

void IO_GetStepKeyboardWords(int32_t* words) {
    int32_t* w = words;
    *w++ = g_Step.lastKey;
    *w++ = g_Step.currentKey;
    // Three words a key after the first two: key 32 has down at word 2 + 96 = 98, released at 99
    // and pressed at 100. The total is 2 + 768 + 3 = 773.
    for (int k = 0; k < kKeyCount; ++k) {
        *w++ = g_Step.keys.down[k];
        *w++ = g_Step.keys.released[k];
        *w++ = g_Step.keys.pressed[k];
    }
    *w++ = g_AnyKey.pressed;
    *w++ = g_AnyKey.released;
    *w = g_AnyKey.held;
}

void IO_SetStepKeyboardWords(const int32_t* words) {
    const int32_t* w = words;
    g_Step.lastKey = *w++;
    g_Step.currentKey = *w++;
    for (int k = 0; k < kKeyCount; ++k) {
        g_Step.keys.down[k] = *w++ > 0;
        g_Step.keys.released[k] = *w++ > 0;
        g_Step.keys.pressed[k] = *w++ > 0;
    }
    // The word order is pressed, released, held, which differs from the order of the struct's
    // fields.
    g_AnyKey.pressed = *w++ > 0;
    g_AnyKey.released = *w++ > 0;
    g_AnyKey.held = *w > 0;
}

void IO_RaiseStepKey(int code, bool pressed, bool down, bool released) {
    if (!IsKey(code)) return;
    KeyTables& k = g_Step.keys;
    // A false argument leaves the flag as it was. A raised down flag lasts until the next
    // IO_StepCopy assigns the table, so a source that holds a key has to raise it on each step.
    k.pressed[code] |= pressed;
    k.down[code] |= down;
    k.released[code] |= released;
}

void IO_RaiseStepButton(int button, int device, bool pressed, bool down, bool released) {
    if (!IsDevice(device) || !IsButton(button)) return;
    ButtonTables& b = g_Mouse[device].buttons;
    b.pressed[button - 1] |= pressed;
    // On devices 1..9 no copy replaces this flag, so it stays until something clears it.
    b.down[button - 1] |= down;
    b.released[button - 1] |= released;
}

namespace io_detail {

void MouseButtonDown(int button) {
    if (!IsButton(button)) return;
    g_PendingMouse.lastButton = g_PendingMouse.button = button;
    ButtonTables& b = g_PendingMouse.buttons;
    if (!b.down[button - 1]) b.pressed[button - 1] = 1;
    b.down[button - 1] = 1;
}

void MouseButtonUp(int button) {
    // Done before the range check, so any release resets the current button, even with another
    // button still held; unlike keys, there is no fallback.
    g_PendingMouse.button = 0;
    if (!IsButton(button)) return;
    // As with keys, a press since the last step stays raised.
    g_PendingMouse.buttons.down[button - 1] = 0;
    g_PendingMouse.buttons.released[button - 1] = 1;
}

void Wheel(bool up) {
    (up ? g_PendingMouse.wheelUp : g_PendingMouse.wheelDown) = 1;
}

}  // namespace io_detail
