// The scratch arena for texts and values that live until the end of the frame: argument texts
// converted by built-ins, the results of property getters. Reservations never move: the arena
// grows by adding chunks, and a reset once per frame hands everything back at once.
#pragma once

#include <cstddef>

// n bytes that stay valid until the next TempString_Reset; null when no memory can be had.
char* TempString_Reserve(size_t n);
// Empties the arena, keeping its memory (merged into one chunk when it had grown to several).
void TempString_Reset();
