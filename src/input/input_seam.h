// Input services of later modules that the key and mouse state already calls: the virtual keys
// and the run loop's per-frame and per-room bookkeeping.
// Interim: each does nothing until the virtual-key module lands under these names.
#pragma once

void IO_UpdateVirtualKeys();
// The pointer devices' bookkeeping after each step.
void Input_EndFrame();
// The per-device transient state, cleared at room end.
void Input_ResetTransient();
