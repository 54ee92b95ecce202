// The per-step gamepad poll: notices vanished devices and newly usable pads, drains each device's
// events and rewrites its pad, raw or translated into the standard layout through the pad's
// mapping. Free slots are reopened one per step in rotation (slot k when the step counter mod 32
// is k), so a plugged pad is found within 32 steps. Main thread only.
//
// The standard layout of a mapped pad: buttons 0..15 the mapping slots 0..15 and button 16 the
// back slot, then the raw buttons no slot claims, in raw order; axes 0..3 leftx, lefty, rightx,
// righty, then the unclaimed raw axes; hats the raw hats.
#pragma once

class CGamepad;
class JoystickDevice;

// Called by IO_Update once per step.
void Gamepad_Update();
// The mapped translation of the slot's raw values into the pad.
void Gamepad_ApplyMapping(CGamepad* pad, const JoystickDevice& device);
// The unmapped translation: buttons 0/1, axes (raw / 32768 + 1) x 0.5, the raw hats.
void Gamepad_ApplyRaw(CGamepad* pad, const JoystickDevice& device);
