// One pass of the program: first-stage initialisation, the runner initialisation that loads the
// game and opens the window, the built-in registration, shutdown, and the restart that a game's
// "-exit" file asks for.
#pragma once

#include <string>

// The joined command line of the next pass.
extern std::string CommandLine;
// The restart loop of main repeats while this is set.
extern bool RestartRequested;
// Set when a pass's game data failed to load: the program then ends with status 1.
extern bool GameLoadFailed;
// The "-exit" file of the pass that just ended, handed to Runner_PrepareRestart ("" for none).
extern std::string PendingGameFile;

bool InitGame();
void Runner_Init();
bool PrepareGame();
void InitTSKFunctions();
void Runner_Shutdown();
void EndGame();
// A pending game file becomes the next pass's command line: the words "-game" and the name.
void Runner_PrepareRestart();

// The executable's path, read once from /proc/self/exe ("" when the link cannot be read).
const char* Platform_GetExePath();
