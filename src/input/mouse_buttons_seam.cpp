/*
 * Turns the bool that the IO_Button queries give for a button and device into a script real, 1.0
 * or 0.0. The two instance arguments are ignored.
 */
#include "input/mouse_buttons_seam.h"

#include "core/rvalue.h"
#include "input/io_state.h"

namespace {

void Answer(RValue& result, bool on) {
    result = RValue_Real(on ? 1.0 : 0.0);
}

}  // namespace

void Mouse_CheckButton(RValue& result, CInstance*, CInstance*, int button, int device) {
    Answer(result, IO_ButtonDown(button, device));
}

void Mouse_CheckButtonPressed(RValue& result, CInstance*, CInstance*, int button, int device) {
    Answer(result, IO_ButtonPressed(button, device));
}

void Mouse_CheckButtonReleased(RValue& result, CInstance*, CInstance*, int button, int device) {
    Answer(result, IO_ButtonReleased(button, device));
}
