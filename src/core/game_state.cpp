#include "core/game_state.h"

bool GameRunning = false;
