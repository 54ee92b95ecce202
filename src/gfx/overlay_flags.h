// The debug overlay's flag word: which displays it draws. Scripts switch bits with
// show_debug_overlay; the overlay reads them each frame.
#pragma once

#include <cstdint>

// The frame-rate display.
constexpr uint32_t kDebugOverlayFrameRate = 2;

extern uint32_t DebugOverlayFlags;
