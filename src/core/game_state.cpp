#include "core/game_state.h"

bool GameRunning = false;
int32_t RequestedRoom = kRoomNone;
bool HeadlessMode = false;
