// State of the run that the core reads and the run loop sets.
#pragma once

// Set by Run_Start, cleared when the game ends.
extern bool GameRunning;
