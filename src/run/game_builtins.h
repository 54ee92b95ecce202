// The game family of built-in functions: motion and placement, paths and planners, planning
// grids, collision queries and their list forms, instance creation, destruction and
// (de)activation, rooms and the game, and plane geometry. Each handler reads its arguments with
// the core's accessors and calls the run loop's engine operations.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

// Enters the 99 built-ins in their fixed order (the second family of InitTSKFunctions).
void Function_Game_Register();

// The entries compiled code calls without the argument array; each gives exactly what its
// built-in gives.
bool Instance_ExistsDirect(CInstance* self, CInstance* other, int32_t target);
int32_t Instance_NumberDirect(CInstance* self, CInstance* other, int32_t target);
void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue** args);
void Game_EndDirect(int argc, RValue** args);
void Game_RestartDirect();
