#include "vm/debug_overlay.h"

void VMOverlay_Start() {}

int64_t VMOverlay_FrameStart() {
    return 0;
}

void VMOverlay_FrameEnd() {}

void VMOverlay_BeginMarker(uint32_t, const char*) {}

void VMOverlay_EndMarker() {}
