// What the platform layer asks of the floors above it. Each pointer has a default that answers as
// the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// Owner: gfx (Graphics_InstallHooks), the image codecs.
// The window icon: RGBA pixels (red in the low byte) from PNG bytes, freed with Window_FreeIcon;
// null when the bytes cannot be decoded, and the window then has no icon.
extern uint32_t* (*Window_DecodeIcon)(const void* data, size_t size, int* width, int* height);
extern void (*Window_FreeIcon)(uint32_t* pixels);

// Owner: the run loop (Run_InstallHooks).
// Raises the display-reset request that the next frame carries out (a new window size,
// display_reset); nothing by default.
extern void (*Window_RequestDisplayReset)();

// Owner: runner (Runner_InstallHooks), the main loop.
// A modal dialog's pump: serves events until the dialog is closed. By default nothing is served,
// and a modal dialog is taken down at once.
extern void (*Dialog_RunModalPump)();
