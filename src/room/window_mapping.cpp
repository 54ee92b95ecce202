/*
 * Converts points between window pixels and room coordinates through a table of view records that
 * callers fill with Window_SetViewRecord. A window point first loses the letterbox offset and is
 * scaled to port units by ToPortSpace; MapInView then carries it into the room through one
 * record's port and view or, for version-2 data, through its camera's inverse matrix. FindView
 * tries that mapping on the visible records from the highest index down, and the room mouse
 * position is built on it. Room size, view visibility and camera matrices come through function
 * pointers that may be null. Records, port scales and surface size are globals, so an answer
 * reflects what was last stored there.
 */
#include "room/window_mapping.h"

#include <cmath>

#include "core/game_header.h"
#include "core/path_text.h"
#include "input/io_state.h"
#include "platform/linux_window.h"

float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;

// While this is null HaveRoom reports no room, so the hit test finds no view and
// Window_GetMouseRoomX and Y return the raw position.
bool (*Window_CurrentRoomSize)(int32_t* width, int32_t* height) = nullptr;
bool (*Window_RoomViewVisible)(int index) = nullptr;
bool (*Window_CameraMatrices)(int32_t cameraId, float viewProj[16], float inverseViewProj[16]) = nullptr;

namespace {

constexpr uint32_t kWindowFlagKeepAspect = 0x10;
constexpr float kPi = 3.1415927f;

WindowViewRecord g_records[kWindowViewRecords];
// Number of records whose active flag is set. It moves only when a record changes between inactive
// and active, so overwriting a live record does not count it twice.
int g_activeCount = 0;

// Either output may be null. Without the hook both sizes come back as 0.
bool HaveRoom(int32_t* width = nullptr, int32_t* height = nullptr) {
    int32_t w = 0, h = 0;
    const bool have = Window_CurrentRoomSize && Window_CurrentRoomSize(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return have;
}

// A record drawn to a surface other than -1 is left out of the hit test. The record index doubles
// as the room's view index in the visibility hook.
bool IsCandidate(int index) {
    const WindowViewRecord& record = g_records[index];
    return record.active && record.surfaceId == -1 && Window_RoomViewVisible && Window_RoomViewVisible(index);
}

// A truncation that is defined: false for a value no int32 holds.
bool Truncate(float value, int32_t* out) {
    // The upper bound is exclusive because a float cannot hold 2147483647 and would round it to
    // 2147483648, which no int32 holds. The lower bound is exactly the smallest int32 and is
    // allowed.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool Round(float value, int32_t* out) {
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f) return false;
    *out = static_cast<int32_t>(lrintf(value));
    return true;
}

// Step 1 of the mapping: the window point in port space before the port offset.
bool ToPortSpace(int32_t x, int32_t y, float* px, float* py) {
    int32_t left = 0, top = 0;
    Window_GetLetterbox(&left, &top);
    // The bars lie on both sides, so twice the offset comes off. A span of 0 or less is refused
    // before it is divided by.
    const int32_t spanX = g_ClientWidth - 2 * left, spanY = g_ClientHeight - 2 * top;
    if (spanX <= 0 || spanY <= 0) return false;
    int32_t tx = 0, ty = 0;
    // The scaled point is cut to a whole number here, before any port offset comes off. With an
    // application width of 640, a span of 1280 and a port scale of 1, x - left = 101 gives 50.5
    // and so 50.
    if (!Truncate(static_cast<float>(g_ApplicationWidth) / static_cast<float>(spanX) / g_PortScaleX *
                      static_cast<float>(x - left),
                  &tx) ||
        !Truncate(static_cast<float>(g_ApplicationHeight) / static_cast<float>(spanY) / g_PortScaleY *
                      static_cast<float>(y - top),
                  &ty))
        return false;
    *px = static_cast<float>(tx);
    *py = static_cast<float>(ty);
    return true;
}

// The mapping through one record, also giving the port-space point the version-2 hit test uses.
bool MapInView(int index, int32_t x, int32_t y, int32_t* rx, int32_t* ry, float* portSpaceX,
               float* portSpaceY) {
    // rx and ry are written only on success, but the port-space point is handed out earlier and
    // may be set even when the call then fails. An empty port is refused because both branches
    // divide by its size.
    if (index < 0 || index >= kWindowViewRecords) return false;
    const WindowViewRecord& r = g_records[index];
    if (!r.active || r.portWidth == 0 || r.portHeight == 0) return false;
    float px = 0, py = 0;
    if (!ToPortSpace(x, y, &px, &py)) return false;
    if (portSpaceX) *portSpaceX = px;
    if (portSpaceY) *portSpaceY = py;
    // The port offset is truncated like the point itself: a portX of 10.7 takes off 10.
    px -= std::trunc(r.portX);
    py -= std::trunc(r.portY);
    int32_t ox = 0, oy = 0;
    if (GameDataV2) {
        float viewProj[16], inverse[16];
        // With no matrices to use, the point relative to the port is returned as the room point
        // and the call still succeeds.
        if (!Window_CameraMatrices || !Window_CameraMatrices(r.cameraId, viewProj, inverse)) {
            ox = static_cast<int32_t>(px);
            oy = static_cast<int32_t>(py);
        } else {
            // Maps the port onto -1..1, the range the inverse matrix starts from: in a port 200
            // wide, px = 50 gives -0.5.
            const float nx = px / r.portWidth * 2 - 1, ny = py / r.portHeight * 2 - 1;
            // A row-vector product with z taken as 0 and no divide by w, which suits a matrix that
            // keeps w at 1. The added 0.5 makes the truncation round a positive result to the
            // nearest: 12.6 becomes 13.1 and so 13.
            if (!Truncate(inverse[4] * ny + inverse[0] * nx + inverse[12] + 0.5f, &ox) ||
                !Truncate(inverse[5] * ny + inverse[1] * nx + inverse[13] + 0.5f, &oy))
                return false;
        }
    } else {
        const float cx = px * r.viewWidth / r.portWidth, cy = py * r.viewHeight / r.portHeight;
        if (std::fabs(r.angle) < 0.0001f) {
            if (!Round(cx + r.viewX, &ox) || !Round(cy + r.viewY, &oy)) return false;
        } else {
            // Turns the point about the view's centre by the negated angle. For a 100 by 100 view
            // at 0,0 and an angle of 90, cx = 100, cy = 50 lands on 50,100;
            // Window_RoomToScreenInView turns it back.
            const float a = -r.angle * kPi / 180.0f;
            const float hw = r.viewWidth / 2, hh = r.viewHeight / 2;
            if (!Round(hw + r.viewX + std::cos(a) * (cx - hw) + std::sin(a) * (cy - hh), &ox) ||
                !Round(hh + r.viewY - std::sin(a) * (cx - hw) + std::cos(a) * (cy - hh), &oy))
                return false;
        }
    }
    *rx = ox;
    *ry = oy;
    return true;
}

// The left and top edges belong to the rectangle and the right and bottom ones do not, so two that
// share an edge never both claim a point on it.
bool Inside(float x, float y, float left, float top, float width, float height) {
    return x >= left && y >= top && x < left + width && y < top + height;
}

// The hit test shared by the two callers; `last` receives the index of the last candidate tried.
int FindView(int32_t x, int32_t y, int32_t* rx, int32_t* ry, int* last) {
    *last = -1;
    if (!HaveRoom()) return -1;
    // Going down lets the higher index win where views overlap. After a miss, `last` holds the
    // lowest candidate index, including one whose mapping failed.
    for (int index = kWindowViewRecords - 1; index >= 0; --index) {
        if (!IsCandidate(index)) continue;
        *last = index;
        const WindowViewRecord& r = g_records[index];
        int32_t mx = 0, my = 0;
        float px = 0, py = 0;
        if (!MapInView(index, x, y, &mx, &my, &px, &py)) continue;
        // Version-2 data compares the port-space point, still with its port offset, against the
        // port. Other data compares the mapped room point against the view.
        const bool hit = GameDataV2 ? Inside(px, py, r.portX, r.portY, r.portWidth, r.portHeight)
                                    : Inside(static_cast<float>(mx), static_cast<float>(my), r.viewX, r.viewY,
                                             r.viewWidth, r.viewHeight);
        if (hit) {
            *rx = mx;
            *ry = my;
            return index;
        }
    }
    return -1;
}

}  // namespace

// Copies the header's window size, so those values have to be set before this runs.
void Window_InitViews() {
    g_ApplicationSurfaceEnabled = g_ApplicationSurfaceDraw = true;
    g_ApplicationWidth = g_WindowWidthFromHeader;
    g_ApplicationHeight = g_WindowHeightFromHeader;
    g_PortScaleX = g_PortScaleY = 1.0f;
    for (WindowViewRecord& record : g_records) record = WindowViewRecord{};
    g_activeCount = 0;
}

void Window_SetViewRecord(int index, int32_t surfaceId, int32_t cameraId, float portX, float portY,
                          float portW, float portH, float viewX, float viewY, float viewW, float viewH,
                          float angle) {
    if (index < 0 || index >= kWindowViewRecords) return;
    WindowViewRecord& r = g_records[index];
    // This has to look at the old flag before the assignment below sets it.
    if (!r.active) ++g_activeCount;
    // The initialiser follows the field order of WindowViewRecord, view before port, while the
    // parameters put the port first. Reordering the struct's fields would silently mix up these
    // values.
    r = WindowViewRecord{true,  viewX, viewY, viewW, viewH,     portX,
                         portY, portW, portH, angle, surfaceId, cameraId};
}

// Only the flag is dropped; the other fields keep their old values. Clearing an inactive record
// does nothing, which keeps the count right.
void Window_ClearViewRecord(int index) {
    if (index < 0 || index >= kWindowViewRecords || !g_records[index].active) return;
    g_records[index].active = false;
    --g_activeCount;
}

// Inactive records are returned too, so the caller has to look at active. The pointer leads into
// the shared table and shows later changes.
const WindowViewRecord* Window_GetViewRecord(int index) {
    return index >= 0 && index < kWindowViewRecords ? &g_records[index] : nullptr;
}

int Window_ActiveViewRecordCount() {
    return g_activeCount;
}

void Window_GetLetterbox(int32_t* left, int32_t* top) {
    *left = *top = 0;
    if (!(g_WindowFlags & kWindowFlagKeepAspect) || !g_ApplicationSurfaceEnabled) return;
    if (g_ApplicationWidth <= 0 || g_ApplicationHeight <= 0) return;
    const float w = static_cast<float>(DeviceWidth), h = static_cast<float>(DeviceHeight);
    const float appW = static_cast<float>(g_ApplicationWidth), appH = static_cast<float>(g_ApplicationHeight);
    const float ratio = appW / appH;
    // A window taller than the picture's shape gets bars above and below, otherwise left and
    // right. A 1920 by 1080 device with a 640 by 480 surface needs a height of 1440 for full
    // width, so left becomes (1920 - 1440) / 2 = 240.
    if (h > w / ratio)
        *top = static_cast<int32_t>((h - appH / appW * w) * 0.5f);
    else
        *left = static_cast<int32_t>((w - ratio * h) * 0.5f);
}

WindowRect Window_GetAppSurfaceRect() {
    int32_t left = 0, top = 0;
    Window_GetLetterbox(&left, &top);
    const float w = static_cast<float>(DeviceWidth), h = static_cast<float>(DeviceHeight);
    // Zero offsets can mean no letterboxing at all or a picture that happens to fit. Only the
    // first case returns the whole device here, which also keeps a surface size of 0 out of the
    // divisions below.
    if (left == 0 && top == 0) {
        const bool letterboxed = (g_WindowFlags & kWindowFlagKeepAspect) && g_ApplicationSurfaceEnabled &&
                                 g_ApplicationWidth > 0 && g_ApplicationHeight > 0;
        if (!letterboxed) return {0, 0, DeviceWidth, DeviceHeight};
    }
    const float appW = static_cast<float>(g_ApplicationWidth), appH = static_cast<float>(g_ApplicationHeight);
    const float ratio = appW / appH;
    if (h > w / ratio)
        return {0, top, DeviceWidth, static_cast<int32_t>(static_cast<float>(top) + appH / appW * w)};
    // Right and bottom are edge positions, not sizes: a 640 by 480 surface on a 1920 by 1080
    // device gives 240, 0, 1680, 1080.
    return {left, 0, static_cast<int32_t>(static_cast<float>(left) + ratio * h), DeviceHeight};
}

bool Window_WindowToRoomInView(int index, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
    return MapInView(index, x, y, rx, ry, nullptr, nullptr);
}

void Window_RoomToScreenInView(int index, float x, float y, int32_t* sx, int32_t* sy) {
    // The rounded room point is stored first, so it remains the answer at each early return below.
    int32_t ox = static_cast<int32_t>(lrintf(x)), oy = static_cast<int32_t>(lrintf(y));
    *sx = ox;
    *sy = oy;
    if (index < 0 || index >= kWindowViewRecords) return;
    const WindowViewRecord& r = g_records[index];
    if (!r.active || r.viewWidth == 0 || r.viewHeight == 0) return;
    if (GameDataV2) {
        float v[16], inverse[16];
        if (!Window_CameraMatrices || !Window_CameraMatrices(r.cameraId, v, inverse)) return;
        // Dividing by w gives -1..1, which is then halved and shifted to a fraction of the port. A
        // w of 0 yields a value that is not finite, and Truncate rejects it.
        const float w = y * v[7] + x * v[3] + v[15];
        if (!Truncate(((v[4] * y + v[0] * x + v[12]) / w * 0.5f + 0.5f) * r.portWidth + r.portX, &ox) ||
            !Truncate(((v[5] * y + v[1] * x + v[13]) / w * 0.5f + 0.5f) * r.portHeight + r.portY, &oy))
            return;
    } else {
        const float bx = (x - r.viewX) * r.portWidth / r.viewWidth,
                    by = (y - r.viewY) * r.portHeight / r.viewHeight;
        if (std::fabs(r.angle) < 0.01f) {
            if (!Round(bx + r.portX, &ox) || !Round(by + r.portY, &oy)) return;
        } else {
            // Here the turn is about the port's centre and with the angle's own sign, the opposite
            // of MapInView.
            const float a = r.angle * kPi / 180.0f;
            const float hw = r.portWidth / 2, hh = r.portHeight / 2;
            if (!Round(hw + r.portX + std::cos(a) * (bx - hw) + std::sin(a) * (by - hh), &ox) ||
                !Round(hh + r.portY - std::sin(a) * (bx - hw) + std::cos(a) * (by - hh), &oy))
                return;
        }
    }
    *sx = ox;
    *sy = oy;
}

int Window_FindViewAtPoint(int32_t x, int32_t y) {
    int32_t rx = 0, ry = 0;
    int last = -1;
    return FindView(x, y, &rx, &ry, &last);
}

// Falls back step by step: the view under the point, the last candidate tried, the room stretched
// over the picture, and finally the point less the letterbox offset. A later step overwrites the
// outputs only when it succeeds.
void Window_WindowToRoom(int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
    int32_t left = 0, top = 0;
    Window_GetLetterbox(&left, &top);
    *rx = x - left;
    *ry = y - top;
    int32_t roomW = 0, roomH = 0;
    if (!HaveRoom(&roomW, &roomH)) return;
    int last = -1;
    if (FindView(x, y, rx, ry, &last) >= 0) return;
    // The point lies outside the candidates, so the lowest-index one is extended past its edges to
    // give the mouse a room position there.
    if (last >= 0) {
        int32_t mx = 0, my = 0;
        if (Window_WindowToRoomInView(last, x, y, &mx, &my)) {
            *rx = mx;
            *ry = my;
        }
        return;
    }
    const int32_t spanX = g_ClientWidth - 2 * left, spanY = g_ClientHeight - 2 * top;
    if (spanX <= 0 || spanY <= 0) return;
    int32_t mx = 0, my = 0;
    // With no candidate view the whole room is taken to fill the picture: a room 1000 wide over a
    // span of 500 turns 100 into 200.
    if (Truncate(static_cast<float>(x - left) * static_cast<float>(roomW) / static_cast<float>(spanX), &mx) &&
        Truncate(static_cast<float>(y - top) * static_cast<float>(roomH) / static_cast<float>(spanY), &my)) {
        *rx = mx;
        *ry = my;
    }
}

// Both axes are mapped although one is returned, because the hit test needs the whole point and a
// turned view mixes x and y.
int32_t Window_GetMouseRoomX(int device) {
    if (device < 0 || device >= kMouseDeviceCount) return 0;
    if (!HaveRoom()) return IO_GetRawMouseX(device);
    int32_t rx = 0, ry = 0;
    Window_WindowToRoom(IO_GetRawMouseX(device), IO_GetRawMouseY(device), &rx, &ry);
    return rx;
}

int32_t Window_GetMouseRoomY(int device) {
    if (device < 0 || device >= kMouseDeviceCount) return 0;
    if (!HaveRoom()) return IO_GetRawMouseY(device);
    int32_t rx = 0, ry = 0;
    Window_WindowToRoom(IO_GetRawMouseX(device), IO_GetRawMouseY(device), &rx, &ry);
    return ry;
}

int32_t Window_GetViewMouseX(int view) {
    // Preloaded with the raw position because a failed mapping leaves its outputs untouched.
    int32_t rx = IO_GetRawMouseX(0), ry = IO_GetRawMouseY(0);
    Window_WindowToRoomInView(view, IO_GetRawMouseX(0), IO_GetRawMouseY(0), &rx, &ry);
    return rx;
}

int32_t Window_GetViewMouseY(int view) {
    int32_t rx = IO_GetRawMouseX(0), ry = IO_GetRawMouseY(0);
    Window_WindowToRoomInView(view, IO_GetRawMouseX(0), IO_GetRawMouseY(0), &rx, &ry);
    return ry;
}

int32_t Window_GetRawMouseX() {
    return IO_GetRawMouseX(0);
}

int32_t Window_GetRawMouseY() {
    return IO_GetRawMouseY(0);
}
