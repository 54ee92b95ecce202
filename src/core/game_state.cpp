/*
 * Defines the run's shared state, starting stopped with no room requested.
 */
#include "core/game_state.h"

bool GameRunning = false;
int32_t RequestedRoom = kRoomNone;
int32_t g_ExitCode = 0;
bool HeadlessMode = false;
