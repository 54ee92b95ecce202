#include "vm/debug_overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void VMOverlay_Start() {}

int64_t VMOverlay_FrameStart() {
    return 0;
}

void VMOverlay_FrameEnd() {}

void VMOverlay_BeginMarker(uint32_t, const char*) {}

void VMOverlay_EndMarker() {}

std::vector<DebugOverlayCall>& DebugOverlay_RecordedCalls() {
    static std::vector<DebugOverlayCall> calls;
    return calls;
}

void DebugOverlay_PrintOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* format,
                                ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugOverlay_RecordedCalls().push_back({'T', x, y, 0.0f, 0.0f, colour, outline, text});
}

void DebugOverlay_FillRect(float x1, float y1, float x2, float y2, uint32_t colour) {
    DebugOverlay_RecordedCalls().push_back({'R', x1, y1, x2, y2, colour, 0, {}});
}

int DebugOverlay_TextWidth(const char* text) {
    return 8 * static_cast<int>(std::strlen(text));
}

int DebugOverlay_LineHeight() {
    return 16;
}
