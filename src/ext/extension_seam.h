// The native extensions' initialisation and final functions the game start and end run.
// Interim: both succeed without doing anything until extensions are bound at start-up.
#pragma once

// False when an initialiser failed: the game then starts no room.
bool Extension_CallInitFunctions();
// False when a final function failed: the run's end then skips its resets.
bool Extension_CallFinalFunctions();
// The prepare chain's step for the extension packages; true (nothing to prepare) until they land.
bool Extension_Prepare();
