#include "input/input_seam.h"

void IO_UpdateVirtualKeys() {}
void Gesture_Update() {}
void Gestures_Free() {}
void Input_EndFrame() {}
void Input_ResetTransient() {}
