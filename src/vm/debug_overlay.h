// The debug overlay's work in the frame: its start-up, the per-frame reset and drawing, and the
// timing markers around expensive work. gfx, draw and run call these through gfx/hooks.h, which
// VM_InstallHooks points here. Markers are fixed records: nothing is allocated per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One timed span of the current frame; marker 0 is the frame's root "Total".
struct OverlayMarker {
    int64_t start;
    int64_t end;
    uint32_t colour;  // ARGB
    const char* label;
};
constexpr int kOverlayMarkerCount = 1024;
// The microseconds that the full render width stands for: four frames at 60 per second.
constexpr float kOverlayBarSpan = 66666.664f;
constexpr uint32_t kOverlayRootColour = 0xff000080u;
// The runner's build tag, shown in the header.
constexpr const char* kOverlayBuildTag = "r32908";

// The hidden tap sequences on a 10 x 10 grid over the window: released in order, the first shows
// the header, the second (with the header shown) its menu. A cell matches within `tolerance`
// cells in each direction.
struct OverlayTapCell {
    int8_t column, row, tolerance;
};
constexpr int kOverlayHeaderTapCount = 7;
constexpr OverlayTapCell kOverlayHeaderTaps[kOverlayHeaderTapCount] = {
    {0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {9, 9, 1}, {5, 5, 1},
};
constexpr int kOverlayMenuTapCount = 8;
constexpr OverlayTapCell kOverlayMenuTaps[kOverlayMenuTapCount] = {
    {5, 5, 1}, {0, 5, 1}, {9, 5, 1}, {5, 5, 1}, {5, 0, 1}, {5, 9, 1}, {5, 5, 1}, {9, 9, 1},
};

// The markers' clock: Timing_Time, unless a test steps its own.
extern int64_t (*DebugOverlay_Clock)();

// Behind gfx/hooks.h's DebugOverlay_Init, _BeginFrame, _EndFrame, _BeginMarker and _EndMarker.
void VMOverlay_Init();
void VMOverlay_BeginFrame();
// Closes every open marker, measures currentFps, then draws what overlayFlags asks for.
void VMOverlay_EndFrame();
// Beyond the 1024th marker of a frame a begin is refused; its end is counted off against it.
void VMOverlay_BeginMarker(uint32_t colour, const char* label);
void VMOverlay_EndMarker();

// The frame's markers, for the debugger's frame samples and for tests.
const OverlayMarker* DebugOverlay_Markers();
int32_t DebugOverlay_MarkerCount();
int32_t DebugOverlay_Depth();
bool DebugOverlay_FrameStarted();
int32_t DebugOverlay_FrameCounter();
int32_t DebugOverlay_TapIndex();

// Window-space drawing: pushes the GPU state, saves the z test, culling, lighting and fog states
// and the matrices, sets a projection of the window in pixels (y down, depth 0..1 usable) with
// those four off and blending on, and binds the font; false (nothing set) before the back end is
// up. RestoreRender draws what was queued, unbinds and puts everything back.
bool DebugOverlay_SetupRender();
void DebugOverlay_RestoreRender();

// Text in the built-in debug font, formatted into at most 2048 bytes, and filled rectangles. Once
// DebugOverlay_RecordedCalls has been asked for, each call is also kept there for tests to read.
// PrintOutlined draws four outline copies around the text and returns its width + 2.
int DebugOverlay_PrintOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_Print(uint32_t colour, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Centred in `width`: x = (width + 1 - text width) / 2.
void DebugOverlay_PrintCentred(uint32_t colour, float y, int width, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_FillRect(float x1, float y1, float x2, float y2, uint32_t colour);
// The sum of the glyph widths of up to `max_chars` characters, stopping at the terminator.
int DebugOverlay_TextWidth(const char* text, int max_chars = 0x7fffffff);
// The '@' glyph's height plus 2: the line spacing of every debug display.
int DebugOverlay_LineHeight();
// The glyph drawer under every text call: from x truncated, a tab moves to the next multiple of 64,
// a space advances, other codes outside 33 to 136 neither draw nor move. Returns the drawn width.
int DebugOverlay_DrawText(uint32_t colour, const char* text, int max_chars, float x, float y, float x_scale,
                          float y_scale);

// The x that asks PrintWrapped to centre each line in the render width.
constexpr int32_t kOverlayCentreX = static_cast<int32_t>(0x81234567u);
// Outlined text broken at spaces and line breaks into lines at most the render width less 4 wide
// (a longer word keeps a line of its own), `lineHeight` apart. Returns the number of lines.
int DebugOverlay_PrintWrapped(int32_t x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The memory bar: `used` in green, then `free_bytes` in yellow, the rest of the span in grey. The
// span starts at 24 MiB and triples until it exceeds used + free. The short form reads the
// memory manager's figures.
constexpr int64_t kOverlayMemorySpanStart = int64_t{24} << 20;
int64_t DebugOverlay_MemorySpan(int64_t total);
void DebugOverlay_DrawMemoryBar(float x, float y, float width, float height, int64_t used,
                                int64_t free_bytes);
void DebugOverlay_DrawMemoryBar(float x, float y, float width, float height);

struct DebugOverlayCall {
    char kind;  // 'T' text, 'R' rectangle
    float x, y, x2, y2;
    uint32_t colour, outline;
    std::string text;
};
std::vector<DebugOverlayCall>& DebugOverlay_RecordedCalls();
