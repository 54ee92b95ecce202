// Input services of later modules that the key and mouse state already calls: the gamepads, the
// virtual keys and the gesture recogniser.
// Interim: each does nothing until its module lands under these names.
#pragma once

void Gamepad_Update();
void Gamepad_Quit();
void IO_UpdateVirtualKeys();
// Gesture recognition, the first part of the mouse stage.
void Gesture_Update();
void Gestures_Free();
