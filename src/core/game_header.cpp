/*
 * Defines the shared header and option values, with defaults that stand until they are
 * overwritten.
 */
#include "core/game_header.h"

GameHeader g_GameHeader;
const char* RuntimeCaption = "Made with Tessel";
uint8_t BytecodeVersion = 0;
int32_t g_WindowWidthFromHeader = 800;
int32_t g_WindowHeightFromHeader = 480;
uint32_t g_WindowFlags = 2;
GameOptions g_GameOptions;
bool CollisionCompatibilityMode = false;
