// The debug overlay's work in the frame: its start-up, the per-frame reset and drawing, and the
// timing markers around expensive work. gfx and draw call these through gfx/hooks.h, which
// VM_InstallHooks points here. Interim: no-ops until the profiler and the debug overlay land.
#pragma once

#include <cstdint>

void VMOverlay_Start();
// Resets the per-frame counters; returns the frame's start time.
int64_t VMOverlay_FrameStart();
// Draws the overlay when it is shown; runs before the frame's last flush.
void VMOverlay_FrameEnd();
void VMOverlay_BeginMarker(uint32_t colour, const char* label);
void VMOverlay_EndMarker();
