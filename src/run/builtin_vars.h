// The three families of built-in variables the run loop serves: the instance family (ids 0 .. 88,
// read and written on an instance), the global family and, inside it, the room, view and
// background variables. Run_InstallHooks hands the two registration functions to the core's
// registry, which calls them from BuiltinVar_Init.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

void Run_RegisterInstanceVars();
void Run_RegisterGlobalVars();
// Registered by the global family between instance_id and mouse_x.
void Run_RegisterRoomVars();

// The global state the global family owns.
// The global family's own settings; the run state it reads and writes (score, lives, health, their
// captions, transition kind, cursor sprite) is the game commands' `g_RunState`.
struct GlobalVarState {
    int32_t fontTexturePageSize = 1024;
};
extern GlobalVarState g_GlobalVars;
// Back to the start values.
void GlobalVars_Reset();
