// The one place the upward hooks are wired: every owner's installer, called once by InitGame
// before the game data is read.
#pragma once

void Runner_InstallHooks();
