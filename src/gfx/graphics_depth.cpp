/*
 * Keeps one depth value, clamped when set and returned as stored.
 */
#include "gfx/graphics_depth.h"

#include <algorithm>

namespace {
float g_Depth = 0;
}

void Graphics_SetDepth(float depth) {
    g_Depth = std::clamp(depth, -16000.0f, 16000.0f);
}

float Graphics_GetDepth() {
    return g_Depth;
}
