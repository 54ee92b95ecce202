/*
 * Turns touches on the on-screen rectangles into key and button signals, draws the rectangles, and
 * saves and restores their table. The update folds new touches into a mask with one bit per key
 * and compares it with the mask of the step before to tell press, hold and release apart. The
 * table comes from IO_VirtualKeys() and may be null, which each function using it checks.
 */
#include "input/virtual_keys.h"

#include <cstring>

#include "core/buffer.h"
#include "input/hooks.h"
#include "input/io_state.h"

namespace {

constexpr int32_t kStateTag = 852;
constexpr uint16_t kActive = 1, kShown = 2;
// Touches reach only the keys that fit in the 32-bit touch mask.
constexpr int kTouchableKeys = 32;
constexpr int kPrimTriangleList = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TouchEntry g_Touches[kTouchCount];
uint32_t g_PreviousTouchMask = 0;

// Written straight into the memory from Input_ReserveVertices, so the layout must stay packed: 8
// bytes of u and v, 4 of colour and 12 of position make 24.
struct KeyVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(KeyVertex) == 24);

RValue Int32Value(int32_t value) {
    RValue v;
    v.v64 = 0;
    v.v32 = value;
    v.flags = 0;
    v.kind = kValueInt32;
    return v;
}

bool Write(IBuffer* buffer, int32_t type, int32_t value) {
    return buffer->Write(type, Int32Value(value)) == 0;
}

bool Read(IBuffer* buffer, int32_t type, int32_t* out) {
    RValue v = RValue_Real(0);
    if (buffer->Read(type, &v) != 0) return false;
    *out = v.kind == kValueInt32 ? v.v32 : RValue_ToInt32(&v);
    return true;
}

constexpr int kRecordWords = 10;

// The ten words of a record from x to the mouse button, in their saved order.
struct RecordWords {
    int32_t* at[kRecordWords];
    // Holds pointers into k, so k must outlive it. Saving and loading share this one list, and
    // reordering it changes the saved format.
    explicit RecordWords(VirtualKeyRecord& k)
        : at{&k.x,      &k.y,           &k.right,       &k.bottom,  &k.width,
             &k.height, &k.reserved[0], &k.reserved[1], &k.keyCode, &k.mouseButton} {}
};

}  // namespace

TouchEntry* IO_TouchList() {
    return g_Touches;
}

void IO_ResetTouches() {
    std::memset(g_Touches, 0, sizeof g_Touches);
    g_PreviousTouchMask = 0;
}

VirtualKeyRecord* IO_FindFreeVirtualKey() {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (!keys) return nullptr;
    // A record counts as free until its flags are set, so calling twice without setting them
    // returns the same one.
    for (int i = 0; i < IO_VirtualKeyCount(); ++i)
        if (keys[i].flags == 0) return &keys[i];
    return nullptr;
}

void IO_DeleteVirtualKey(int index) {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (keys && index >= 0 && index < IO_VirtualKeyCount()) keys[index].flags = 0;
}

void IO_ClearVirtualKeys() {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    for (int i = 0; keys && i < IO_VirtualKeyCount(); ++i) keys[i].flags = 0;
}

void IO_UpdateVirtualKeys() {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    const int count = keys ? IO_VirtualKeyCount() : 0;
    const int touchable = count < kTouchableKeys ? count : kTouchableKeys;
    uint32_t mask = 0;
    for (TouchEntry& touch : g_Touches) {
        if (touch.state >= 0) continue;
        int32_t gx = 0, gy = 0;
        Input_WindowToGUI(touch.x, touch.y, &gx, &gy);
        for (int i = 0; i < touchable; ++i) {
            const VirtualKeyRecord& k = keys[i];
            // Right and bottom are exclusive: with x 10 and right 20, gx 19 hits and 20 does not.
            // The loop does not stop at a hit, so one touch can reach several overlapping keys.
            if ((k.flags & kActive) && k.x <= gx && gx < k.right && k.y <= gy && gy < k.bottom)
                mask |= 1u << i;
        }
        // Uses the touch up: unless a new touch hits the key, the next step sees it released.
        touch.state = 0;
    }
    // For example, a previous mask of binary 01 and a new one of 10 give 11: key 0 is released and
    // key 1 pressed. A bit set in both masks means held down.
    const uint32_t changedMask = mask ^ g_PreviousTouchMask;
    for (int i = 0; i < touchable; ++i) {
        const VirtualKeyRecord& k = keys[i];
        if (!(k.flags & kActive)) continue;
        const bool now = (mask >> i) & 1, changed = (changedMask >> i) & 1;
        const bool pressed = now && changed, down = now && !changed, released = changed && !now;
        if (k.keyCode != 0)
            IO_RaiseStepKey(k.keyCode, pressed, down, released);
        else
            IO_RaiseStepButton(k.mouseButton, 0, pressed, down, released);
    }
    g_PreviousTouchMask = mask;
}

void IO_DrawVirtualKeys() {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (!keys) return;
    int shown = 0;
    // Counts first because the vertices are reserved as one block of six per key; the drawing loop
    // must use the same test or it would write past the block.
    for (int i = 0; i < IO_VirtualKeyCount(); ++i) shown += (keys[i].flags & kShown) ? 1 : 0;
    if (shown == 0) return;
    int32_t guiW = 0, guiH = 0, clientW = 0, clientH = 0;
    Input_GetGuiSize(&guiW, &guiH);
    Input_GetClientSize(&clientW, &clientH);
    if (guiW <= 0 || guiH <= 0) return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Input_GetAppSurfaceRect(&left, &top, &right, &bottom);
    if (!Input_BeginWindowDraw()) return;
    auto* v = static_cast<KeyVertex*>(Input_ReserveVertices(kPrimTriangleList, 6 * shown));
    if (v) {
        // Takes the margin as equal on both sides: client width 1280, left 160 and GUI width 320
        // give 960 / 320 = 3, so GUI x 10 lands at 10 * 3 + 160 = 190.
        const float sx = static_cast<float>(clientW - 2 * left) / static_cast<float>(guiW);
        const float sy = static_cast<float>(clientH - 2 * top) / static_cast<float>(guiH);
        auto wx = [&](int32_t gx) { return static_cast<float>(gx) * sx + static_cast<float>(left); };
        auto wy = [&](int32_t gy) { return static_cast<float>(gy) * sy + static_cast<float>(top); };
        for (int i = 0; i < IO_VirtualKeyCount(); ++i) {
            const VirtualKeyRecord& k = keys[i];
            if (!(k.flags & kShown)) continue;
            const float x0 = wx(k.x), x1 = wx(k.right), y0 = wy(k.y), y1 = wy(k.bottom);
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
            for (const auto& c : corners) *v++ = KeyVertex{0, 0, kWhite, c[0], c[1], 0.5f};
        }
    }
    Input_EndWindowDraw();
}

bool IO_SaveState(IBuffer* buffer) {
    if (!buffer) return false;
    VirtualKeyRecord* keys = IO_VirtualKeys();
    const int count = keys ? IO_VirtualKeyCount() : 0;
    bool ok = Write(buffer, kBufferS32, kStateTag) && Write(buffer, kBufferS32, count);
    for (int i = 0; ok && i < count; ++i) {
        VirtualKeyRecord& k = keys[i];
        // The first failed write ends the saving; what was written before it stays in the buffer.
        ok = Write(buffer, kBufferS16, k.flags) && Write(buffer, kBufferS16, k.index);
        const RecordWords words(k);
        for (int w = 0; ok && w < kRecordWords; ++w) ok = Write(buffer, kBufferS32, *words.at[w]);
    }
    return ok;
}

bool IO_LoadState(IBuffer* buffer) {
    if (!buffer) return false;
    int32_t tag = 0, count = 0;
    if (!Read(buffer, kBufferS32, &tag) || tag != kStateTag) return false;
    if (!Read(buffer, kBufferS32, &count) || count < 0 || count > kVirtualKeyCount) return false;
    // Records are read here first, so a failure halfway leaves the live table as it was. The count
    // check above keeps the index in range.
    VirtualKeyRecord scratch[kVirtualKeyCount] = {};
    for (int i = 0; i < count; ++i) {
        int32_t flags = 0, index = 0;
        if (!Read(buffer, kBufferS16, &flags) || !Read(buffer, kBufferS16, &index)) return false;
        // Keeps the low 16 bits, so a value read back as -1 is stored as 65535.
        scratch[i].flags = static_cast<uint16_t>(flags);
        scratch[i].index = static_cast<uint16_t>(index);
        const RecordWords words(scratch[i]);
        for (int w = 0; w < kRecordWords; ++w)
            if (!Read(buffer, kBufferS32, words.at[w])) return false;
    }
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (!keys) return true;
    for (int i = 0; i < IO_VirtualKeyCount(); ++i) {
        keys[i] = i < count ? scratch[i] : VirtualKeyRecord{};
        // A record's index is its place in the table, whatever the file says.
        keys[i].index = static_cast<uint16_t>(i);
    }
    return true;
}
