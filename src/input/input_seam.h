// Input services of later modules that the key and mouse state and the built-ins already call:
// the run loop's per-frame and per-room bookkeeping.
// Interim: each does the least until its module lands under these names.
#pragma once

// The pointer devices' bookkeeping after each step.
void Input_EndFrame();
// The per-device transient state, cleared at room end.
void Input_ResetTransient();
