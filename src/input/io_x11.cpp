/*
 * Translates X11 key and button events and passes them to the pending input set. A key-down stores
 * its translated code under the X keycode, and the matching key-up uses that stored code, so a
 * modifier change in between cannot leave a key stuck. Wheel buttons become wheel flags and side
 * buttons are renumbered.
 */
#include "input/io_x11.h"

#include <climits>

#include "core/console.h"
#include "core/runner_options.h"
#include "input/io_state.h"

namespace {

struct KeysymCode {
    uint32_t keysym;
    int code;
};

constexpr KeysymCode kKeysymCodes[] = {
    {0xff08, 8},   {0xff09, 9},   {0xff0d, 13},  {0xff13, 19},  {0xff1b, 27},  {0xff50, 36},  {0xff51, 37},
    {0xff52, 38},  {0xff53, 39},  {0xff54, 40},  {0xff55, 33},  {0xff56, 34},  {0xff57, 35},  {0xff63, 45},
    {0xffff, 46},  {0xff67, 93},  {0x12, 93},    {0xff95, 103}, {0xff96, 100}, {0xff97, 104}, {0xff98, 102},
    {0xff99, 98},  {0xff9a, 105}, {0xff9b, 99},  {0xff9c, 97},  {0xff9d, 101}, {0xff9e, 96},  {0xff9f, 110},
    {0xffaa, 106}, {0xffab, 107}, {0xffad, 109}, {0xffae, 110}, {0xffaf, 111}, {0xffc8, 122}, {0xffc9, 123},
    {0xffe1, 160}, {0xffe2, 161}, {0xffe3, 162}, {0xffe4, 163}, {0xffe5, 20},  {0xffe9, 164}, {0xffea, 165},
    {0xfe03, 165}, {0xffeb, 91},  {0xffec, 92},  {0x20, 32},    {0x23, 222},   {0x27, 192},   {0x2c, 188},
    {0x2d, 189},   {0x2e, 190},   {0x2f, 191},   {0x3b, 186},   {0x3d, 187},   {0x5b, 219},   {0x5c, 220},
    {0x5d, 221},   {0x60, 223},
};

constexpr uint32_t kFirstKeycode = 8, kLastKeycode = 255;
// Lies outside anything the translation can return, which includes 0 and negative codes.
constexpr int kNothingRemembered = INT_MIN;

// The code each X keycode went down as; its release lets go of that code.
int g_DownCode[kLastKeycode + 1] = {};
bool g_DownCodeReady = false;

int* DownCodeSlot(uint32_t keycode) {
    if (keycode < kFirstKeycode || keycode > kLastKeycode) return nullptr;
    if (!g_DownCodeReady) {
        // Filled on first use because the array starts as zeros, and 0 is a possible code.
        for (int& code : g_DownCode) code = kNothingRemembered;
        g_DownCodeReady = true;
    }
    return &g_DownCode[keycode];
}

}  // namespace

int IO_KeyboardKeyToVirtual(uint32_t keysym, uint32_t character) {
    // Keypad digits are contiguous: 0xffb5 gives 96 + 5 = 101.
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return 96 + static_cast<int>(keysym - 0xffb0);
    if (keysym >= 0xffbe && keysym <= 0xffc7) return 112 + static_cast<int>(keysym - 0xffbe);
    for (const KeysymCode& entry : kKeysymCodes)
        if (entry.keysym == keysym) return entry.code;
    // Read as signed, so 0xE9 becomes -23 and cannot pass for a virtual key.
    const int c = static_cast<signed char>(character & 0xFF);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

void IO_X11KeyDown(uint32_t keysym, uint32_t character, uint32_t keycode) {
    const int code = IO_KeyboardKeyToVirtual(keysym, character);
    if (int* slot = DownCodeSlot(keycode)) *slot = code;
    IO_KeyDownEvent(code);
}

void IO_X11KeyUp(uint32_t keysym, uint32_t character, uint32_t keycode) {
    int* slot = DownCodeSlot(keycode);
    // Translates afresh when no key-down was remembered or the keycode is outside 8..255.
    int code = slot && *slot != kNothingRemembered ? *slot : IO_KeyboardKeyToVirtual(keysym, character);
    if (slot) *slot = kNothingRemembered;
    IO_KeyUpEvent(code);
}

void IO_X11ButtonDown(int button) {
    if (button == 4 || button == 5) {
        io_detail::Wheel(button == 4);
        return;
    }
    // Must follow the wheel test, since 8 and 9 become 4 and 5, the numbers X uses for the wheel.
    if (button == 8 || button == 9) button -= 4;
    io_detail::MouseButtonDown(button);
}

void IO_X11ButtonUp(int button) {
    // The wheel has no held state, so its release means nothing.
    if (button == 4 || button == 5) return;
    if (button == 8 || button == 9) button -= 4;
    io_detail::MouseButtonUp(button);
}

void IO_ToggleInterpreter() {
    RunnerOptions.codeExecution = !RunnerOptions.codeExecution;
    DebugConsole().Output(RunnerOptions.codeExecution ? "VM ENABLED\n" : "VM DISABLED\n");
}
