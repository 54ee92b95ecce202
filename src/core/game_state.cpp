#include "core/game_state.h"

bool GameRunning = false;
int32_t RequestedRoom = kRoomNone;
bool HeadlessMode = false;
int32_t Score = 0;
int32_t Lives = -1;
int32_t CursorSprite = -1;
int32_t TransitionKind = 0;
