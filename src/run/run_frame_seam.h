// Interim frame of the run loop: Run_Start starts the game running, Run_Frame applies a pending
// window size, begins and ends the GPU frame and paces to 60 frames a second, Run_End stops.
// Replaced by the run loop under these names.
#pragma once

void Run_Start();
// The frames per second of the frame just run.
int Run_Frame();
void Run_End();
