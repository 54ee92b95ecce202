// Interim raw mouse positions of the pointer devices 0..9 in window pixels, settable until the
// keyboard and mouse state lands under these names.
#pragma once

#include <cstdint>

constexpr int kMouseDeviceCount = 10;

// The device's last window position; 0 for a device outside 0..9.
int32_t IO_GetRawMouseX(int device);
int32_t IO_GetRawMouseY(int device);
// Sets the device's window position (ignored outside 0..9).
void IO_SetRawMouse(int device, int32_t x, int32_t y);
