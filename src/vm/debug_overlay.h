// The debug overlay's hooks into the frame: its start-up, the per-frame reset and drawing, and the
// timing markers around expensive work.
// Interim: no-ops until the profiler and the debug overlay land.
#pragma once

#include <cstdint>

void DebugOverlay_Start();
// Resets the per-frame counters; returns the frame's start time.
int64_t DebugOverlay_FrameStart();
// Draws the overlay when it is shown; runs before the frame's last flush.
void DebugOverlay_FrameEnd();
void DebugOverlay_BeginMarker(uint32_t colour, const char* label);
void DebugOverlay_EndMarker();
// Microseconds the last presented frame took to present; End_Frame stores it.
extern int64_t DebugOverlay_PresentTime;
