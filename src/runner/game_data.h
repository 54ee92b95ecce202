// The game-data file: finding and reading it whole with its side files (options.ini and the
// ".hbdebug" debug file), the header pre-pass before the window exists, the chunk walk that hands
// each chunk to the reader its subsystem registered, the prepare chain and the graphics step.
//
// Start-up calls, in order: RunnerLoadGame, Runner_HeaderPrePass, (window), Runner_InitGraphics,
// LoadGameData, Runner_PrepareChain; Runner_FreeGameData at the end of a pass. A false answer
// stops start-up with exit code 1; the message (if any) has been shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chunk_registry.h"
#include "core/game_data_state.h"

// A program whose compiled game hands over no function table clears g_CompiledMode here.
bool RunnerLoadGame();
bool Runner_HeaderPrePass(uint8_t* image, size_t size);
bool LoadGameData();
bool Runner_PrepareChain();
bool Runner_InitGraphics(void* window = nullptr);
void Runner_FreeGameData();

// The text of debug-information entry `index`; null out of range.
const char* Debug_GetSourceText(int32_t index);
// The side file's name of instance creation code n ("INST"); null when the file, the entry or a
// whole zero-terminated text at its offset is missing.
const char* Debug_GetInstanceCodeName(int32_t n);
// The side file's bytes as loaded, for the debugger; null and size 0 without one.
const uint8_t* Debug_GetSideFileBytes(size_t* size);
