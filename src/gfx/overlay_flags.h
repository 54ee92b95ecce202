// The debug overlay's shared state: which displays it draws, and the frame rate it measured.
// Scripts switch bits with show_debug_overlay and the audio debug built-ins; the overlay (vm) reads
// them each frame and writes currentFps, which fps_real reads.
#pragma once

#include <cstdint>

// Bits of overlayFlags.
constexpr uint32_t kDebugOverlayHeader = 1;
constexpr uint32_t kDebugOverlayFrameRate = 2;
constexpr uint32_t kDebugOverlayMenu = 8;
constexpr uint32_t kDebugOverlayAudio = 16;
constexpr uint32_t kDebugOverlaySyncGroups = 32;

// Starts at 2; the runner's start-up sets it from the command line and options.
extern uint32_t overlayFlags;
// 1,000,000 / the last frame's duration in microseconds.
extern float currentFps;
