/*
 * Gives the compiled-game query a default that reports no compiled game.
 */
#include "runner/hooks.h"

bool (*GameCode_GetInfo)(GameCodeInfo*) = [](GameCodeInfo*) { return false; };
