// Interim cores of the device mouse built-ins over the per-step mouse state, until the input
// built-ins land under these names.
#pragma once

#include "core/object_base.h"

// result := 1 when the button of the device is held (pressed, released) this step, else 0.
void Mouse_CheckButton(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int button, int device);
