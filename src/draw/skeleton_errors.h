// Errors of the skeleton runtime: how many its error callback counted and the last one's text,
// reported once start-up has loaded the game.
#pragma once

#include <string>

extern int Spine_ErrorCount;
extern std::string Spine_LastError;
