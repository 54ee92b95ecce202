/*
 * Prints one console line per input event and keeps no key or button state; its only data is the
 * pointer position, which starts at 0,0, is not changed here, and is read by the button-down line
 * alone.
 */
#include "input/io_seam.h"

#include "core/console.h"

int32_t IO_WindowMouseX = 0;
int32_t IO_WindowMouseY = 0;

void IO_Init() {
    DebugConsole().Output("IO: init\n");
}

void IO_End() {
    DebugConsole().Output("IO: end\n");
}

void IO_X11KeyDown(uint32_t keysym, uint32_t character) {
    DebugConsole().Output("IO: key down 0x%x %u\n", keysym, character);
}

void IO_X11KeyUp(uint32_t keysym, uint32_t character) {
    DebugConsole().Output("IO: key up 0x%x %u\n", keysym, character);
}

void IO_CharInput(uint32_t character) {
    DebugConsole().Output("IO: char %u\n", character);
}

void IO_X11ButtonDown(int button) {
    DebugConsole().Output("IO: button down %d at %d,%d\n", button, IO_WindowMouseX, IO_WindowMouseY);
}

void IO_X11ButtonUp(int button) {
    DebugConsole().Output("IO: button up %d\n", button);
}

void Gestures_Free() {}
