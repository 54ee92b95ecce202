#include "vm/debug_overlay.h"

int64_t DebugOverlay_PresentTime = 0;

void DebugOverlay_Start() {}

int64_t DebugOverlay_FrameStart() {
    return 0;
}

void DebugOverlay_FrameEnd() {}

void DebugOverlay_BeginMarker(uint32_t, const char*) {}

void DebugOverlay_EndMarker() {}
