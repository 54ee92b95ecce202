/*
 * Defines the overlay state with only the frame-rate display on.
 */
#include "gfx/overlay_flags.h"

uint32_t overlayFlags = kDebugOverlayFrameRate;
float currentFps = 0.0f;
