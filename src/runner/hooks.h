// What the runner asks of the program it is linked into. Each pointer has a default that answers as
// the failure case; the program installs the real one before the runner starts.
#pragma once

struct GameCodeInfo;

// Owner: the compiled game (the program's own code, before the first pass).
// Fills the record of the game's compiled scripts; false (record untouched) when the program has no
// compiled game, and the game data is then run alone.
extern bool (*GameCode_GetInfo)(GameCodeInfo* info);
