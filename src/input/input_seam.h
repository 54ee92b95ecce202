// Input services of later modules that the key and mouse state already calls: the gamepads, the
// virtual keys, the gesture recogniser and the run loop's per-frame and per-room bookkeeping.
// Interim: each does nothing until the gamepad, virtual-key and gesture modules land under these
// names.
#pragma once

void Gamepad_Update();
void Gamepad_Quit();
void IO_UpdateVirtualKeys();
// Gesture recognition, the first part of the mouse stage.
void Gesture_Update();
void Gestures_Free();
// The pointer devices' bookkeeping after each step.
void Input_EndFrame();
// The per-device transient state, cleared at room end.
void Input_ResetTransient();
// A system asynchronous event for every connected gamepad (after a restart).
void Gamepad_AnnounceConnected();
