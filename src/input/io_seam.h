// Interim input entry points of the main loop: each call is recorded on the debug console
// ("IO: ..." lines) until the keyboard and mouse state lands under these names.
#pragma once

#include <cstdint>

void IO_Init();
void IO_End();
void IO_X11KeyDown(uint32_t keysym, uint32_t character);
void IO_X11KeyUp(uint32_t keysym, uint32_t character);
void IO_CharInput(uint32_t character);
void IO_X11ButtonDown(int button);
void IO_X11ButtonUp(int button);
void Gestures_Free();

// The window mouse position (window coordinates of the pointer).
extern int32_t IO_WindowMouseX;
extern int32_t IO_WindowMouseY;
