// The native extensions' initialisation and final functions the game start and end run.
// Interim: both succeed without doing anything until the extensions issue lands them.
#pragma once

// False when an initialiser failed: the game then starts no room.
bool Extension_CallInitFunctions();
// False when a final function failed: the run's end then skips its resets.
bool Extension_CallFinalFunctions();
// The prepare chain's step for the extension packages; true (nothing to prepare) until they land.
bool Extension_Prepare();
// Loads a native library and calls one of its functions with the argument text. Interim: nothing
// is loaded; the request is written to the debug console.
void NativeLib_CallSymbol(const char* library, const char* symbol, const char* argument);
