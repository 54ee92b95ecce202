// The keyboard and mouse stages of the step: the per-step input set into Keyboard, Key Press,
// Key Release and Mouse events of the instances whose objects have them.
#pragma once

#include <cstdint>

void HandleKeyboard();
void HandleMouse();
// Every live instance of the objects listed for (type, subtype), as one dispatch pass: instances
// created during the pass do not get its event.
void Event_FireAll(int32_t type, int32_t subtype);
// The Mouse event for the live instances of its objects whose collision area holds the mouse.
void Event_FireAtMouse(int32_t subtype);
