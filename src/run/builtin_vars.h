// The three families of built-in variables the run loop serves: the instance family (ids 0 .. 88,
// read and written on an instance), the global family and, inside it, the room, view and
// background variables. Run_InstallBuiltinVariables hands the two registration functions to the
// core's registry, which calls them from BuiltinVar_Init.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

// Points the core's family hooks at the registrations below.
void Run_InstallBuiltinVariables();

void Run_RegisterInstanceVars();
void Run_RegisterGlobalVars();
// Registered by the global family between instance_id and mouse_x.
void Run_RegisterRoomVars();

// The global state the global family owns.
struct GlobalVarState {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    bool showScore = true, showScoreSetByScript = false, showLives = false, showHealth = false;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    int32_t transitionKind = 0;
    int32_t cursorSprite = -1;
    int32_t fontTexturePageSize = 1024;
};
extern GlobalVarState g_GlobalVars;
// Back to the start values (captions released, "Health: " for health).
void GlobalVars_Reset();
// Releases the caption texts.
void GlobalVars_Free();
