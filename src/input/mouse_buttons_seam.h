// Interim cores of the device mouse built-ins: a table of button states per device, set through
// Mouse_SetButtonState until the input subsystem keeps the real mouse state under these names.
#pragma once

#include "core/object_base.h"

// result := 1 when the button of the device is held (pressed, released) this step, else 0.
void Mouse_CheckButton(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int button, int device);

// Devices 0..9 and buttons 0..15; others are ignored and read as 0.
void Mouse_SetButtonState(int device, int button, bool held, bool pressed, bool released);
void Mouse_ClearButtonStates();
