#include "input/mouse_buttons_seam.h"

#include <cstring>

#include "core/rvalue.h"

namespace {

constexpr int kDevices = 10;
constexpr int kButtons = 16;

struct ButtonState {
    bool held, pressed, released;
};
ButtonState g_Buttons[kDevices][kButtons];

const ButtonState* Find(int device, int button) {
    if (device < 0 || device >= kDevices || button < 0 || button >= kButtons) return nullptr;
    return &g_Buttons[device][button];
}

void Answer(RValue& result, bool on) {
    result = RValue_Real(on ? 1.0 : 0.0);
}

}  // namespace

void Mouse_CheckButton(RValue& result, CInstance*, CInstance*, int button, int device) {
    const ButtonState* state = Find(device, button);
    Answer(result, state && state->held);
}

void Mouse_CheckButtonPressed(RValue& result, CInstance*, CInstance*, int button, int device) {
    const ButtonState* state = Find(device, button);
    Answer(result, state && state->pressed);
}

void Mouse_CheckButtonReleased(RValue& result, CInstance*, CInstance*, int button, int device) {
    const ButtonState* state = Find(device, button);
    Answer(result, state && state->released);
}

void Mouse_SetButtonState(int device, int button, bool held, bool pressed, bool released) {
    if (!Find(device, button)) return;
    g_Buttons[device][button] = ButtonState{held, pressed, released};
}

void Mouse_ClearButtonStates() {
    std::memset(g_Buttons, 0, sizeof g_Buttons);
}
