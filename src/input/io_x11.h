// The X11 key and button handlers: the main loop's key, character and button events into the
// pending input set, with the translation of X keysyms into virtual-key codes.
#pragma once

#include <cstdint>

// The key event's keysym, its one looked-up character (0..255, 0 without text) and its X keycode.
// A key-down remembers the code it produced for its keycode, and that keycode's release lets go of
// exactly that code, whatever the modifiers give by then.
void IO_X11KeyDown(uint32_t keysym, uint32_t character, uint32_t keycode);
void IO_X11KeyUp(uint32_t keysym, uint32_t character, uint32_t keycode);
// Buttons as the main loop maps them: 1 left, 2 right, 3 middle, 4 and 5 the wheel, 8 and 9 the
// side buttons.
void IO_X11ButtonDown(int button);
void IO_X11ButtonUp(int button);
// The keysym table, else the character with a..z upper-cased; a character of 128 or more gives a
// code outside 0..255, which the key writers drop.
int IO_KeyboardKeyToVirtual(uint32_t keysym, uint32_t character);
// Flips the code-execution switch and says so on the console.
void IO_ToggleInterpreter();
