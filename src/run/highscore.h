// The table of the ten best scores with their players' names, kept in "hiscore.dat" in the save
// area: reset when the game initialises, read when the built-ins are registered, written back at
// shutdown when it changed.
#pragma once

#include <cstdint>

constexpr int32_t kHighScoreCount = 10;

// Positions 1 to 10 get the default name (position 0's, which nothing sets: empty) and 0.
void HighScore_Reset();
// Stores the score at the first position holding a smaller one, the rest moving down (the tenth
// drops out); equal scores stay ahead. Nothing changes when no position holds a smaller score.
void HighScore_Add(const char* name, int32_t score);
// By the script's position, 1 the best; 0 and "" outside 0 to 10.
int32_t HighScore_GetValue(int32_t position);
const char* HighScore_GetName(int32_t position);
// Where the last add stored its score, counted from 0 for the first position.
int32_t HighScore_LastAdded();
// Set by an add, cleared when the table is read or written.
bool HighScore_Changed();

// Reads "hiscore.dat" over the table; a damaged entry ends the reading, leaving it and the rest.
void HighScore_Load();
// Writes the table when it changed, replacing the file whole. On failure the old file stays, a
// line goes to the debug console and the table stays marked changed.
void HighScore_Save();
