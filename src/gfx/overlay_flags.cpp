#include "gfx/overlay_flags.h"

uint32_t DebugOverlayFlags = 0;
