// STAND-IN for the game-data loader (header, options.ini, chunk dispatch, linking), which is being
// built on its own. Only what start-up and the window need, under the loader's own names; the
// real loader replaces this file and these bodies.
#pragma once

#include <cstddef>
#include <cstdint>

// Header state read by the pre-pass: 800 x 480 with flags 2 until a header is read.
extern int32_t g_HeaderWindowWidth;
extern int32_t g_HeaderWindowHeight;
extern uint32_t g_HeaderWindowFlags;
// "DisplayName" of options.ini's section "Linux", "" when none.
const char* RunnerOptions_GetIniDisplayName();
// The options chunk's show-cursor flag (on by default).
bool GameOptions_ShowCursor();

// Reads the "-game" file whole; a missing file shows "Unable to find game!!: %s" and exits 1.
void RunnerLoadGame();
// Reads the header for start-up (window size, flags, display name) and calls InitTSKFunctions.
void Runner_HeaderPrePass(const uint8_t* image, size_t size);
// The data image RunnerLoadGame read (null before).
const uint8_t* Runner_GetGameImage();
size_t Runner_GetGameImageSize();
bool LoadGameData();
bool Runner_PrepareChain();
bool Runner_InitGraphics();
void Runner_FreeGameData();
