// The main loop of a pass: the X event pump that feeds input and the window state, the frame
// after each emptied queue, the modal pump of dialogs and the splash frames.
#pragma once

union _XEvent;

// True while the splash frames run (the modal pump then runs before the game does).
extern bool SplashActive;
// Set when an error ends the game: stops the modal pump.
extern bool ErrorAbort;
extern bool WindowHasFocus;

// Handles one event of the main loop (events of the dialog window go to its handler).
void Runner_DispatchEvent(_XEvent* event);
// While GameRunning: empties the event queue, then runs one frame and presents it.
void Runner_MainLoop();
// Serves dialog events, window close and exposure, dropping game-window input, until the queue is
// empty and no dialog is visible.
void Window_ProcessModalEvents();
// The splash frames when the bundle holds "splash.png" and the run is not headless.
void Runner_ShowSplash();
