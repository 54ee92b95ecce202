// The engine's check of the mixer's error word.
#pragma once

// Reads and clears the mixer's error; a non-zero code is logged with the context text (or none)
// and returned.
int Audio_CheckError(const char* context);
