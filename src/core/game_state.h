// State of the run that the core reads and the run loop sets.
#pragma once

#include <cstdint>

// Set by Run_Start, cleared when the game ends.
extern bool GameRunning;

// The room change the run loop carries out at the end of the frame: -1 none, a room index, -100
// end, -200 restart, -400 end (also the request of an error that ends the game).
constexpr int32_t kRoomNone = -1;
constexpr int32_t kRoomEndGame = -100;
constexpr int32_t kRoomRestartGame = -200;
constexpr int32_t kRoomEndForNewGame = -400;
extern int32_t RequestedRoom;

// The game's exit code: game_end stores its argument here, the unhandled-error path its status.
extern int32_t g_ExitCode;

// The "-headless" switch, set by the command line: no window, no dialogs.
extern bool HeadlessMode;

// The run's score, lives, cursor sprite and room transition kind, reset before the first room.
