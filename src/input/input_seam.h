// Input services of later modules that the key and mouse state already calls: the virtual keys,
// the gesture recogniser and the run loop's per-frame and per-room bookkeeping.
// Interim: each does nothing until the virtual-key and gesture modules land under these names.
#pragma once

void IO_UpdateVirtualKeys();
// Gesture recognition, the first part of the mouse stage.
void Gesture_Update();
void Gestures_Free();
// The pointer devices' bookkeeping after each step.
void Input_EndFrame();
// The per-device transient state, cleared at room end.
void Input_ResetTransient();
