// Interim frame of the run loop: Run_Start starts the game running (in layer mode with the default
// draw colour), Run_Frame carries out a pending display reset, begins and ends the GPU frame and
// paces to 60 frames a second, Run_End resets the draw and GPU state. Replaced by the run loop
// under these names.
#pragma once

#include <cstdint>

// Set to 1 by display_reset and by a new window size; Run_Frame counts it down and resets the
// graphics when it reaches 1.
extern int32_t DisplayResetCountdown;

void Run_Start();
// The frames per second of the frame just run.
int Run_Frame();
void Run_End();

// Interim state of the frame loop that the built-in variables read.
// Microseconds between the starts of the last two steps.
int64_t Run_DeltaTime();
// The frames counted during the last whole second of the clock.
int32_t Run_FramesPerSecond();
// The index of the current room; -1 before the first room.
extern int32_t Run_CurrentRoomIndex;
