// The debug overlay's work in the frame: its start-up, the per-frame reset and drawing, and the
// timing markers around expensive work. gfx and draw call these through gfx/hooks.h, which
// VM_InstallHooks points here. Interim: no-ops until the profiler and the debug overlay land.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void VMOverlay_Start();
// Resets the per-frame counters; returns the frame's start time.
int64_t VMOverlay_FrameStart();
// Draws the overlay when it is shown; runs before the frame's last flush.
void VMOverlay_FrameEnd();
void VMOverlay_BeginMarker(uint32_t colour, const char* label);
void VMOverlay_EndMarker();

// Window-space drawing: pushes the GPU state and the matrices and sets a projection of the window
// in pixels (y down, depth 0..1 usable), with no texture; false (nothing set) before the back end
// is up. RestoreRender draws what was queued and puts everything back.
bool DebugOverlay_SetupRender();
void DebugOverlay_RestoreRender();

// Interim drawing entries for the overlay's displays: they only record their calls, so tests can
// read what was drawn, until the debug overlay draws them in its font.
void DebugOverlay_PrintOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_FillRect(float x1, float y1, float x2, float y2, uint32_t colour);
// Width and line height of the overlay font: 8 pixels a character, 16 a line, for now.
int DebugOverlay_TextWidth(const char* text);
int DebugOverlay_LineHeight();

struct DebugOverlayCall {
    char kind;  // 'T' text, 'R' rectangle
    float x, y, x2, y2;
    uint32_t colour, outline;
    std::string text;
};
std::vector<DebugOverlayCall>& DebugOverlay_RecordedCalls();
