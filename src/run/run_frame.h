// The frame loop: Run_Frame paces the game to its frame rate, holds "g_pBufferMutex" around the
// frame's work, runs the step and then carries out the room change, restart or game end the step
// asked for through RequestedRoom. Run_Step is the fixed order of a step's stages.
#pragma once

#include <cstdint>

// Set to 1 by display_reset and by a new window size; Run_Frame counts it down and resets the
// graphics when it reaches 1.
extern int32_t DisplayResetCountdown;
// On at start; off, frames run back to back.
extern bool Run_FramePacing;
// While set, frames only service the debugger link.
extern bool Run_WaitingForDebugger;
// Set by a change of game data: the frame ends the run.
extern bool Run_GameChangePending;
// Run_DrawEnabled (draw_enable_drawevent) is the drawing state's: draw/draw_state.h.
// The frames of the last whole second of the clock (`fps`).
extern int32_t Run_FramesLastSecond;
// Microseconds between the starts of the last two steps (`delta_time`).
extern int64_t Run_DeltaTime;
// Steps completed since the globals were reset.
extern int32_t Run_StepCounter;

// Once, after the game data is loaded: the game starts running and the timing bases are set.
void Run_Start();
// One frame; the target frame rate for the next one (60 after the game ended).
int Run_Frame();
void Run_Step();
// The movement stage; true when the room's physics world was stepped instead.
bool HandleInstanceMovement(bool any_on_path);
// The physics world's steps per second: the game timer's rate under GameDataV2, else the current
// room's speed (0 without a room).
float Run_PhysicsStepRate();
// The target frame rate of the current game speed or room (a room speed below 1 becomes 1).
int32_t Run_TargetFrameRate();
// The frame budget in microseconds for `elapsed` microseconds already spent at `rate`.
int64_t Run_FrameBudget(int32_t rate, int64_t elapsed);
// Destroys pooled script objects until the budget is spent, checking the clock after every 8th;
// the objects destroyed.
int32_t Run_FreePooledObjects(int64_t start, int64_t budget);
