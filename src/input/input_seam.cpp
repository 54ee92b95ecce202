#include "input/input_seam.h"

void Gamepad_Update() {}
void Gamepad_Quit() {}
void IO_UpdateVirtualKeys() {}
void Gesture_Update() {}
void Gestures_Free() {}
void Input_EndFrame() {}
void Input_ResetTransient() {}
void Gamepad_AnnounceConnected() {}
