/*
 * Times nested markers within a frame, turns the frame's span into currentFps and draws the
 * frame-rate bars, header, menu and audio views over the game, along with text and shapes for
 * other callers. VMOverlay_BeginFrame opens a root marker, markers nest inside it, and
 * VMOverlay_EndFrame closes them, reads the hidden tap controls and draws between
 * DebugOverlay_SetupRender and DebugOverlay_RestoreRender. The marker state lives in the single
 * g_overlay, and what to show in overlayFlags. VMOverlay_Init must run at a graphics start,
 * because the cached font texture does not survive one.
 */
#include "vm/debug_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/ogg_audio.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/timing.h"
#include "gfx/builtin_image.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix.h"
#include "gfx/overlay_flags.h"
#include "gfx/vertex_batch.h"
#include "input/io_state.h"
#include "platform/linux_window.h"
#include "room/room.h"
#include "run/object_chunk.h"
#include "run/run_frame.h"
#include "vm/audio_debug.h"

namespace {

// There is one saved copy, not a stack; g_RenderSetUp guards it, so a nested setup cannot
// overwrite the game's state with the overlay's.
struct SavedRender {
    Matrix4x4 world, view, projection;
    int viewport[4];
    uint32_t states[4];
};
// Z test, culling, lighting and fog: off while the overlay draws, then given
// back.
constexpr int kSavedStates[4] = {kRenderZTestEnable, kRenderCullMode, kRenderLightingEnable,
                                 kRenderFogEnable};
SavedRender g_SavedRender;
bool g_RenderSetUp = false;

Matrix4x4 IdentityMatrix() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

constexpr int kMaxText = 2048;
constexpr unsigned kFirstGlyph = 32;
GLTexture* g_fontTexture = nullptr;

// Four bytes per character, indexed by the code itself: x and y in the font texture, then width
// and height in pixels. '@' is code 64, so its entry starts at byte 256.
const uint8_t* Glyph(unsigned code) {
    return g_BuiltinDebugFontGlyphs + 4 * code;
}

// Swaps red and blue and keeps alpha and green: 0xffffff00 becomes 0xff00ffff.
uint32_t VertexColour(uint32_t argb) {
    return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

// Made on first use, so it must be reached only while graphics are up.
GLTexture* FontTexture() {
    if (!g_fontTexture) g_fontTexture = BuiltinImage_CreateTexture(kBuiltinImageDebugFont);
    return g_fontTexture;
}

}  // namespace

// False both without graphics and when a setup is already in force. Only a caller that got true
// should restore; otherwise an inner user would end the outer one's setup.
bool DebugOverlay_SetupRender() {
    if (!Graphics_IsInitialised() || g_RenderSetUp) return false;
    // Geometry already batched must be drawn with the game's own states and matrices, so it goes
    // out before they change.
    Graphics_FlushBatch();
    GPUState::Push();
    SavedRender& saved = g_SavedRender;
    for (int i = 0; i < 4; ++i) saved.states[i] = GPUState::GetRenderState(kSavedStates[i]);
    // The world matrix and the viewport are saved too: a script's world transform
    // and a view's port would otherwise not survive the virtual keys drawn
    // mid-frame.
    Graphics_GetMatrix(kMatrixWorld, &saved.world);
    Graphics_GetMatrix(kMatrixView, &saved.view);
    Graphics_GetMatrix(kMatrixProjection, &saved.projection);
    Graphics_GetViewport(&saved.viewport[0], &saved.viewport[1], &saved.viewport[2], &saved.viewport[3]);
    const int width = g_ClientWidth, height = g_ClientHeight;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Graphics_SetViewport(0, 0, width, height);
    const Matrix4x4 world = IdentityMatrix();
    // Pixels from the top-left corner, nudged by a fraction of a pixel so that
    // edges on whole pixels fall the same way on every driver.
    Matrix4x4 view = IdentityMatrix();
    // For a 1280 by 720 window the shift is about -640.0008 across and -359.9986 down. The half is
    // an integer division, so an odd width of 1281 also shifts by 640.
    view.m[3][0] = -static_cast<float>(width / 2) - 1.0f / w;
    view.m[3][1] = -static_cast<float>(height / 2) + 1.0f / h;
    // Moves the overlay's depths, 0.4 to 0.7, well inside the projection's range of 1 to 32000.
    view.m[3][2] = 16000.0f;
    Matrix4x4 projection;
    Matrix_BuildOrtho(projection, w, -h * static_cast<float>(Graphics_GetYFlipMode()), 1.0f, 32000.0f);
    Graphics_SetMatrices(&world, &view, &projection);
    for (int state : kSavedStates) GPUState::SetRenderState(state, 0);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    SetTexture(0, FontTexture());
    g_RenderSetUp = true;
    return true;
}

void DebugOverlay_RestoreRender() {
    if (!g_RenderSetUp) return;
    g_RenderSetUp = false;
    // The overlay's own vertices are flushed while its matrices and states still hold; later they
    // would be drawn with the game's. The Pop at the end matches the Push in the setup.
    Graphics_FlushBatch();
    SetTexture(0, nullptr);
    const SavedRender& saved = g_SavedRender;
    for (int i = 0; i < 4; ++i) GPUState::SetRenderState(kSavedStates[i], saved.states[i]);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    Graphics_SetMatrices(&saved.world, &saved.view, &saved.projection);
    Graphics_SetViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    GPUState::Pop();
}

// A pointer, so another clock can be put in its place. It must count microseconds, since the frame
// rate is 1000000 divided by a span.
int64_t (*DebugOverlay_Clock)() = Timing_Time;

namespace {

struct Overlay {
    // Filled in order of begin, with the root at index 0. The entries of `open` point into this
    // array.
    OverlayMarker markers[kOverlayMarkerCount];
    int32_t markerCount = 0;
    // The stack of markers still open. A marker is pushed only after it got a slot, so depth
    // cannot exceed markerCount and this array cannot overflow.
    OverlayMarker* open[kOverlayMarkerCount];
    int32_t depth = 0;
    int32_t refused = 0;  // begins refused at the limit and not yet ended
    bool frameStarted = false;
    int32_t frameCounter = 0;
    // The next cell awaited in a tap sequence, shared by the header and menu sequences.
    int32_t tapIndex = 0;
};
Overlay g_overlay;

// Writes six vertices, two triangles sharing the edge from top right to bottom left; the caller
// must have reserved room for them.
void Quad(ColourVertex* v, float x1, float y1, float x2, float y2, float z, uint32_t colour) {
    const ColourVertex a{x1, y1, z, colour}, b{x2, y1, z, colour}, c{x1, y2, z, colour}, d{x2, y2, z, colour};
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = b;
    v[4] = d;
    v[5] = c;
}

void DrawBars() {
    Overlay& o = g_overlay;
    const float w = static_cast<float>(Window_GetRenderWidth());
    // The root's start is the left edge, and kOverlayBarSpan is the time that fills the window's
    // width: a marker that begins half a span after the root starts at mid-screen.
    const int64_t root = o.markers[0].start;
    auto* v = static_cast<ColourVertex*>(
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, sizeof(ColourVertex), 6 * o.markerCount));
    // Markers go in order of begin, so with the depth test off a nested one is painted over its
    // parent.
    for (int i = 0; i < o.markerCount; ++i) {
        const OverlayMarker& m = o.markers[i];
        const float x1 = static_cast<float>(m.start - root) / kOverlayBarSpan * w;
        const float x2 = static_cast<float>(m.end - root) / kOverlayBarSpan * w;
        Quad(v + 6 * i, x1, 10.0f, x2, 20.0f, 0.5f, VertexColour(m.colour));
    }
    auto* t = static_cast<ColourVertex*>(
        Graphics_ReserveVertices(kPrimLineList, nullptr, sizeof(ColourVertex), 10));
    // Five marks at the quarters, cut to whole pixels: 0, 320, 640, 960 and 1280 at a width of
    // 1280, but the last at 1364 when the width is 1366.
    const float q = static_cast<float>(static_cast<int>(w / 4.0f));
    for (int i = 0; i < 5; ++i) {
        t[2 * i] = {q * static_cast<float>(i), 8.0f, 0.4f, 0xffffffffu};
        t[2 * i + 1] = {q * static_cast<float>(i), 20.0f, 0.4f, 0xffffffffu};
    }
}

// Like DebugOverlay_FillRect but not recorded, and without its check for graphics: it runs only
// between setup and restore.
void FillBand(float x1, float y1, float x2, float y2, uint32_t colour) {
    auto* v = static_cast<ColourVertex*>(
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, sizeof(ColourVertex), 6));
    Quad(v, x1, y1, x2, y2, 0.5f, VertexColour(colour));
}

void DrawHeader() {
    const int w = Window_GetRenderWidth();
    constexpr uint32_t kWhite = 0xffffffffu;
    FillBand(0.0f, 0.0f, static_cast<float>(w), 100.0f, 0xc0000000u);
    DebugOverlay_PrintCentred(kWhite, 40.0f, w, "Hobbworks Runner v%d.%d(%d)[%s]%c", 1, 0, 999,
                              kOverlayBuildTag, Object_SpriteOverlayMarker() ? '*' : ' ');
    if (g_GameHeader.headerFormat != 0)
        DebugOverlay_PrintCentred(kWhite, 54.0f, w, "Game : %s v%d.%d", g_GameHeader.displayName.c_str(),
                                  g_GameOptions.versionMajor, g_GameOptions.versionMinor);
    // This label and the two menu labels below have their click areas as fixed numbers in
    // HandleHiddenControls; move them together.
    DebugOverlay_Print(kWhite, static_cast<float>(w - 80), 80.0f, "CLOSE");
    if (overlayFlags & kDebugOverlayMenu) {
        DebugOverlay_Print(kWhite, 10.0f, 10.0f,
                           (overlayFlags & kDebugOverlayFrameRate) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_Print(kWhite, 10.0f, 30.0f,
                           (overlayFlags & kDebugOverlayAudio) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

// The mouse of the frame in room units, or in the first view's port when that
// view shows.
void MouseInRoom(int* x, int* y) {
    // The render size is the fallback; a room replaces it, and a visible first view replaces the
    // room's size. In a window 1280 wide showing a room 640 wide, a mouse at 640 gives 320.
    float w = static_cast<float>(Window_GetRenderWidth()), h = static_cast<float>(Window_GetRenderHeight());
    if (const CRoom* room = Run_Room) {
        w = static_cast<float>(room->m_width);
        h = static_cast<float>(room->m_height);
        if (room->m_viewsEnabled && room->m_views[0] && room->m_views[0]->visible) {
            w = static_cast<float>(room->m_views[0]->portWidth);
            h = static_cast<float>(room->m_views[0]->portHeight);
        }
    }
    // A client size of 0 would divide by zero below, so it counts as 1.
    const float cw = static_cast<float>(g_ClientWidth > 0 ? g_ClientWidth : 1);
    const float ch = static_cast<float>(g_ClientHeight > 0 ? g_ClientHeight : 1);
    *x = static_cast<int>(static_cast<float>(IO_GetSingleMouseX()) * w / cw);
    *y = static_cast<int>(static_cast<float>(IO_GetSingleMouseY()) * h / ch);
}

// Advances through the sequence on a release in its next cell; a release on the
// grid elsewhere starts again, one off the grid changes nothing. True when the
// sequence was completed.
bool Tap(const OverlayTapCell* cells, int count, int x, int y) {
    const int w = Window_GetRenderWidth(), h = Window_GetRenderHeight();
    if (w <= 0 || h <= 0) return false;
    // The window is a grid of ten by ten cells: x 500 in a width of 1280 falls in column 3.
    const int column = static_cast<int>(static_cast<float>(x) / static_cast<float>(w) * 10.0f);
    const int row = static_cast<int>(static_cast<float>(y) / static_cast<float>(h) * 10.0f);
    // The sign is tested on x and y themselves, because truncation would put a small negative
    // position in cell 0. A position equal to the width gives column 10 and is off the grid.
    if (x < 0 || y < 0 || column > 9 || row > 9) return false;
    int32_t& index = g_overlay.tapIndex;
    // Both sequences share the index, so one left by a longer sequence could lie past the end of
    // this one.
    if (index >= count) index = 0;
    const OverlayTapCell& cell = cells[index];
    if (std::abs(column - cell.column) > cell.tolerance || std::abs(row - cell.row) > cell.tolerance) {
        // The wrong release is only a reset; it is not tried as the first cell of a new attempt.
        index = 0;
        return false;
    }
    if (++index < count) return false;
    index = 0;
    return true;
}

void HandleHiddenControls() {
    if (!IO_ButtonReleased(1, 0)) return;
    int x = 0, y = 0;
    MouseInRoom(&x, &y);
    const int w = Window_GetRenderWidth();
    // While the header is hidden its own tap sequence is the only control; the menu and its
    // switches are reachable only once the header shows.
    if (!(overlayFlags & kDebugOverlayHeader)) {
        if (Tap(kOverlayHeaderTaps, kOverlayHeaderTapCount, x, y)) overlayFlags |= kDebugOverlayHeader;
        return;
    }
    // The CLOSE label. At a width of 1280 it takes x 1201 to 1263 and hides the menu together with
    // the header.
    if (x > w - 80 && x < w - 16 && y >= 81 && y <= 95)
        overlayFlags &= ~(kDebugOverlayHeader | kDebugOverlayMenu);
    if (overlayFlags & kDebugOverlayMenu) {
        if (x >= 11 && x <= 73) {
            if (y >= 11 && y <= 25) overlayFlags ^= kDebugOverlayFrameRate;
            if (y >= 31 && y <= 45) overlayFlags ^= kDebugOverlayAudio;
        }
        return;
    }
    if (Tap(kOverlayMenuTaps, kOverlayMenuTapCount, x, y)) overlayFlags |= kDebugOverlayMenu;
}

}  // namespace

void VMOverlay_Init() {
    // Graphics start-up: a texture from an earlier start is gone with it.
    g_fontTexture = nullptr;
    // With no frame started, the next marker call begins a fresh frame rather than adding to one
    // from before the restart.
    g_overlay.depth = 0;
    g_overlay.refused = 0;
    g_overlay.frameStarted = false;
}

void VMOverlay_BeginFrame() {
    Overlay& o = g_overlay;
    o.depth = o.markerCount = o.refused = 0;
    // Set before the root marker begins; otherwise VMOverlay_BeginMarker would call back here
    // without end.
    o.frameStarted = true;
    Graphics_ResetTextureBindCount();
    g_VertexBatch.batchCount = 0;
    // The root takes slot 0, which DrawBars and VMOverlay_EndFrame read without checking.
    VMOverlay_BeginMarker(kOverlayRootColour, "Total");
}

void VMOverlay_BeginMarker(uint32_t colour, const char* label) {
    Overlay& o = g_overlay;
    // A marker outside a frame starts one, so it still has a root above it.
    if (!o.frameStarted) VMOverlay_BeginFrame();
    // With the array full the begin is only counted. Uncounted, its matching end would close the
    // marker around it instead.
    if (o.markerCount >= kOverlayMarkerCount) {
        ++o.refused;
        return;
    }
    OverlayMarker* m = &o.markers[o.markerCount++];
    // The end starts out equal to the begin, so a marker still open has no length rather than a
    // stale end.
    const int64_t now = DebugOverlay_Clock();
    *m = {now, now, colour, label};
    o.open[o.depth++] = m;
}

void VMOverlay_EndMarker() {
    Overlay& o = g_overlay;
    if (!o.frameStarted) VMOverlay_BeginFrame();
    // Refused begins come after the accepted ones and ends run innermost first, so the refused
    // ones are always settled before the stack is touched.
    if (o.refused > 0) {
        --o.refused;
        return;
    }
    // An end with nothing open is ignored.
    if (o.depth < 1) return;
    o.open[--o.depth]->end = DebugOverlay_Clock();
}

void VMOverlay_EndFrame() {
    Overlay& o = g_overlay;
    if (!o.frameStarted) VMOverlay_BeginFrame();
    // Every marker left open ends with the frame, so the root always has its end.
    const int64_t now = DebugOverlay_Clock();
    while (o.depth > 0) o.open[--o.depth]->end = now;
    o.refused = 0;
    const int64_t root_time = o.markers[0].end - o.markers[0].start;
    ++o.frameCounter;
    // Taps are handled before drawing, so a changed flag shows in this same frame.
    HandleHiddenControls();
    const bool render = DebugOverlay_SetupRender();
    // The text shows the rate of the frame before; the new one is stored for the next frame and
    // for the debugger's samples. A root span of 5000 microseconds gives 200.
    const float previous = currentFps;
    // A clock that did not advance keeps the last rate rather than an infinite
    // one.
    if (root_time > 0) currentFps = 1000000.0f / static_cast<float>(root_time);
    if (render) {
        if (overlayFlags & kDebugOverlayFrameRate) {
            // Bars are left out while the debugger holds the run; the text line stays.
            if (!Run_WaitingForDebugger) DrawBars();
            DebugOverlay_PrintOutlined(0.0f, 0.0f, 0xffffffffu, 0xff000000u, "%dfps\t\t(%d)(%d)",
                                       static_cast<int>(previous), Graphics_GetTextureBindCount(),
                                       g_VertexBatch.batchCount);
        }
        if (overlayFlags & kDebugOverlayHeader) DrawHeader();
        if (overlayFlags & kDebugOverlayAudio) Audio_DrawDebug();
        if (overlayFlags & kDebugOverlaySyncGroups) g_OggAudio.DrawSyncGroupDebug();
        DebugOverlay_RestoreRender();
    }
    o.frameStarted = false;
}

// The array is fixed, so the pointer stays good, but the next VMOverlay_BeginFrame overwrites it
// from slot 0.
const OverlayMarker* DebugOverlay_Markers() {
    return g_overlay.markers;
}
int32_t DebugOverlay_MarkerCount() {
    return g_overlay.markerCount;
}
int32_t DebugOverlay_Depth() {
    return g_overlay.depth;
}
bool DebugOverlay_FrameStarted() {
    return g_overlay.frameStarted;
}
int32_t DebugOverlay_FrameCounter() {
    return g_overlay.frameCounter;
}
int32_t DebugOverlay_TapIndex() {
    return g_overlay.tapIndex;
}

namespace {
// Off until someone asks for the calls, so a game's frames allocate nothing for
// them.
bool g_recording = false;
// Built inside the function, so the list does not exist until it is first asked for.
std::vector<DebugOverlayCall>& Calls() {
    static std::vector<DebugOverlayCall> calls;
    return calls;
}
// 'T' marks text and 'R' a rectangle. The text passed in is the finished one, after formatting.
void Record(char kind, float x, float y, float x2, float y2, uint32_t colour, uint32_t outline,
            const char* text = "") {
    if (g_recording) Calls().push_back({kind, x, y, x2, y2, colour, outline, text});
}
// Four outline copies, then the text; the text's width.
int DrawOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* text, int length) {
    constexpr float kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The copies go one pixel out on each diagonal and are drawn first, so the text proper covers
    // them.
    for (const auto& d : kOffsets) DebugOverlay_DrawText(outline, text, length, x + d[0], y + d[1], 1, 1);
    return DebugOverlay_DrawText(colour, text, length, x, y, 1, 1);
}
}  // namespace

std::vector<DebugOverlayCall>& DebugOverlay_RecordedCalls() {
    // Recording stays on from here, and the list grows until the caller empties it through the
    // returned reference.
    g_recording = true;
    return Calls();
}

int DebugOverlay_PrintOutlined(float x, float y, uint32_t colour, uint32_t outline, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One record for the whole print, not one for each outline copy.
    Record('T', x, y, 0.0f, 0.0f, colour, outline, text);
    // The 2 covers the outline's pixel on either side.
    return DrawOutlined(x, y, colour, outline, text, kMaxText) + 2;
}

// Breaks at spaces to fit the window and at line breaks in the text, and returns the number of
// lines. An empty text still counts as one line, and a trailing line break adds an empty one, so
// "a\n" gives 2.
int DebugOverlay_PrintWrapped(int32_t x, float y, uint32_t colour, uint32_t outline, const char* format,
                              ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Leaves 4 pixels of the width free.
    const int w = Window_GetRenderWidth(), limit = w - 4;
    const float line_height = static_cast<float>(DebugOverlay_LineHeight());
    int lines = 0;
    const char* line = text;
    for (;;) {
        // Take words while the line stays within the limit; the first word always
        // goes in.
        const char* end = line;
        for (const char* word = line;;) {
            const char* word_end = word;
            while (*word_end && *word_end != ' ' && *word_end != '\n') ++word_end;
            // Measures from the start of the line through this word, spaces included. If "load
            // all" fits but "load all files" does not, `end` stays behind "all" and the next line
            // starts at "files". A first word wider than the limit is kept whole and runs past it.
            if (end != line && DebugOverlay_TextWidth(line, static_cast<int>(word_end - line)) > limit) break;
            end = word_end;
            if (*word_end != ' ') break;
            word = word_end + 1;
        }
        const int length = static_cast<int>(end - line);
        // The added 1 rounds an odd gap up: a text of 101 pixels in a width of 640 starts at 270.
        const float lx = x == kOverlayCentreX
                             ? static_cast<float>((w + 1 - DebugOverlay_TextWidth(line, length)) / 2)
                             : static_cast<float>(x);
        // The line is not terminated where it ends, so recording needs a copy; the test here
        // avoids making one when recording is off.
        if (g_recording) Record('T', lx, y, 0.0f, 0.0f, colour, outline, std::string(line, length).c_str());
        DrawOutlined(lx, y, colour, outline, line, length);
        ++lines;
        y += line_height;
        if (!*end) break;
        line = end + 1;  // past the space or line break that ended the line
    }
    return lines;
}

// The scale is the start value tripled until it is strictly above the total, so it changes in
// steps rather than with every allocation. A total equal to the start value already gives three
// times that value.
int64_t DebugOverlay_MemorySpan(int64_t total) {
    int64_t span = kOverlayMemorySpanStart;
    while (span <= total) span *= 3;
    return span;
}

void DebugOverlay_DrawMemoryBar(float x, float y, float width, float height, int64_t used,
                                int64_t free_bytes) {
    if (!Graphics_IsInitialised()) return;
    // Negative amounts count as 0, which keeps the three parts in order from left to right.
    used = std::max<int64_t>(used, 0);
    free_bytes = std::max<int64_t>(free_bytes, 0);
    // The span is larger than the sum, so the grey part keeps some width. With 40 used and 20 free
    // on a span of 120, green takes the first third, yellow the next sixth and grey the last half.
    const double span = static_cast<double>(DebugOverlay_MemorySpan(used + free_bytes));
    const float x1 = x + static_cast<float>(static_cast<double>(used) / span * width);
    const float x2 = x + static_cast<float>(static_cast<double>(used + free_bytes) / span * width);
    auto* v = static_cast<ColourVertex*>(
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, sizeof(ColourVertex), 18));
    Quad(v, x, y, x1, y + height, 0.5f, VertexColour(0xff00ff00u));
    Quad(v + 6, x1, y, x2, y + height, 0.5f, VertexColour(0xffffff00u));
    Quad(v + 12, x2, y, x + width, y + height, 0.5f, VertexColour(0xff808080u));
}

void DebugOverlay_DrawMemoryBar(float x, float y, float width, float height) {
    int64_t used = 0, free_bytes = 0;
    Debug_GetMemoryInfo(&used, &free_bytes);
    DebugOverlay_DrawMemoryBar(x, y, width, height, used, free_bytes);
}

void DebugOverlay_Print(uint32_t colour, float x, float y, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // An outline colour of 0 in the record means the text was drawn without one.
    Record('T', x, y, 0.0f, 0.0f, colour, 0, text);
    DebugOverlay_DrawText(colour, text, kMaxText, x, y, 1, 1);
}

void DebugOverlay_PrintCentred(uint32_t colour, float y, int width, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The x is worked out from `width` as given, not from the window, and rounds up as in the
    // wrapped print.
    const float x = static_cast<float>((width + 1 - DebugOverlay_TextWidth(text)) / 2);
    Record('T', x, y, 0.0f, 0.0f, colour, 0, text);
    DebugOverlay_DrawText(colour, text, kMaxText, x, y, 1, 1);
}

void DebugOverlay_FillRect(float x1, float y1, float x2, float y2, uint32_t colour) {
    // Recorded before the graphics check, so the list is complete even when nothing can be drawn.
    Record('R', x1, y1, x2, y2, colour, 0);
    if (!Graphics_IsInitialised()) return;
    auto* v = static_cast<ColourVertex*>(
        Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, sizeof(ColourVertex), 4));
    const uint32_t c = VertexColour(colour);
    // Strip order, left and right alternating from top to bottom: four vertices make both
    // triangles.
    v[0] = {x1, y1, 0.5f, c};
    v[1] = {x2, y1, 0.5f, c};
    v[2] = {x1, y2, 0.5f, c};
    v[3] = {x2, y2, 0.5f, c};
}

// Unscaled width. Tabs and characters outside the font add nothing, so it equals what
// DebugOverlay_DrawText returns at scale 1 only for text without tabs.
int DebugOverlay_TextWidth(const char* text, int max_chars) {
    int width = 0;
    for (int i = 0; i < max_chars && text[i]; ++i) {
        // Unsigned, so bytes above 127 do not turn into negative codes.
        const auto code = static_cast<unsigned char>(text[i]);
        if (code >= kFirstGlyph && code <= kBuiltinDebugFontLastCode) width += Glyph(code)[2];
    }
    return width;
}

int DebugOverlay_LineHeight() {
    // The height of '@' stands for every line; the extra 2 pixels leave room for the outline above
    // and below.
    return Glyph('@')[3] + 2;
}

// Draws one quad per visible character and returns the distance the pen moved, cut to a whole
// number. Stops at max_chars or the terminator, whichever comes first.
int DebugOverlay_DrawText(uint32_t colour, const char* text, int max_chars, float x, float y, float x_scale,
                          float y_scale) {
    int n = 0;
    while (n < max_chars && text[n]) ++n;
    // Whole pixels, so at scale 1 the glyphs line up with the screen's pixels.
    const float start = std::trunc(x);
    float pen = start;
    const float top = std::trunc(y);
    if (n == 0) return 0;
    // Without the graphics core the text is only measured.
    TexturedVertex* v = nullptr;
    if (Graphics_IsInitialised()) {
        // Room for the worst case, a quad for every character; what spaces, tabs and skipped codes
        // leave over is given back at the end.
        v = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, FontTexture(), sizeof(TexturedVertex), 6 * n));
    }
    const uint32_t c = VertexColour(colour);
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code == '\t') {
            // Moves up to the next multiple of 64 on the screen, not counted from the text's
            // start: a pen at 10 goes to 64, and one already at 64 stays there, so a second tab in
            // a row changes nothing.
            pen = std::trunc((pen + 63.0f) / 64.0f) * 64.0f;
            continue;
        }
        // Codes outside the font are skipped and take no width.
        if (code < kFirstGlyph || code > kBuiltinDebugFontLastCode) continue;
        const uint8_t* g = Glyph(code);
        const float w = static_cast<float>(g[2]) * x_scale;
        if (code == ' ') {
            pen += w;
            continue;
        }
        const float x2 = pen + w, y2 = top + static_cast<float>(g[3]) * y_scale;
        // Measuring only: the pen moves exactly as it would when drawing.
        if (!v) {
            pen = x2;
            continue;
        }
        // The font texture is 256 by 128, so a glyph at x 64 with a width of 8 spans 0.25 to
        // 0.28125.
        const float u1 = g[0] / 256.0f, v1 = g[1] / 128.0f;
        const float u2 = (g[0] + g[2]) / 256.0f, v2 = (g[1] + g[3]) / 128.0f;
        // Indexed by quads written, not by character, so skipped characters leave no gap and the
        // unused vertices lie together at the end.
        TexturedVertex* q = v + 6 * written++;
        q[0] = {u1, v1, c, pen, top, 0.7f};
        q[1] = {u2, v1, c, x2, top, 0.7f};
        q[2] = {u1, v2, c, pen, y2, 0.7f};
        q[3] = q[1];
        q[4] = {u2, v2, c, x2, y2, 0.7f};
        q[5] = q[2];
        pen = x2;
    }
    // "a b" reserves 18 vertices, writes 12 and returns 6.
    if (v) Graphics_ReturnVertices(6 * (n - written));
    return static_cast<int>(pen - start);
}
