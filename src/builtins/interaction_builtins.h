// The built-ins through which a script talks to the player: modal and asynchronous dialogs, the
// file dialogs, the high-score table and the keyboard and mouse tests and clears. Key code 0 means
// no key and 1 any key; mouse button 0 means no button and -1 any button.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// The caption of every dialog; InitInteractionFunctions copies it from RuntimeCaption.
extern char* DialogCaption;

// The "Interaction.." step: registers the family's names (with a layer-model game also the
// virtual-keyboard and gesture names) and sets DialogCaption.
void InitInteractionFunctions();

// result := 1 or 0 for a mouse button of a device held (pressed, released) this step; the
// device_mouse_* and mouse_check_button* handlers call these.
void Mouse_CheckButton(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int button, int device);
void Mouse_CheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int button, int device);

// keyboard_check's rules on the held keys, as 1 or 0.
double Keyboard_CheckDirect(int key);
// For compiled code: true when keyboard_check_direct(key) is non-zero.
bool Keyboard_CheckDirectKey(int key);

// The names the file dialogs gave, newest first (this platform's dialogs give none).
struct FileNameEntry {
    char* name;
    FileNameEntry* next;
};
extern FileNameEntry* OpenedFileNames;
extern FileNameEntry* SavedFileNames;

// The dbclick switch of device_mouse_dbclick_enable, which nothing else reads.
extern bool g_MouseDoubleClickEnabled;
