// Load errors of skeletal sprites: how many the sprite loader counted and the last one's text,
// reported once start-up has loaded the game.
// Interim: nothing counts them until skeletal sprites load.
#pragma once

#include <string>

extern int Spine_ErrorCount;
extern std::string Spine_LastError;
