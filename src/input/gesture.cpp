/*
 * Runs the per-step loop that turns presses of button 1 into touches, touches into gestures and
 * gestures into events for the objects. A step drops the previous step's events, samples the
 * touches, processes the live gestures, dispatches what they emitted, removes the finished ones
 * and lastly looks for new ones. Touches, gestures and events live in file-level lists without
 * locking. Recognisers reach them through the Gesture_ functions and look touches up by id, so a
 * lookup may find nothing. A pinch or rotation found at the end of a step is first processed in
 * the next one.
 */
#include "input/gesture.h"

#include <algorithm>
#include <cmath>

#include "core/path_text.h"
#include "core/timing.h"
#include "input/gesture_internal.h"
#include "input/hooks.h"
#include "input/io_state.h"

namespace {

struct GestureEvent {
    int32_t subtype;
    int mapId;
    std::vector<int32_t> instances;  // the emitting gesture's list as it stood then
};

std::vector<std::unique_ptr<CGesture>> g_Gestures;
std::vector<std::unique_ptr<GestureTouch>> g_Touches;
std::vector<GestureEvent> g_Events;
std::vector<int32_t> g_Gathered;  // scratch of one gathering
std::vector<GestureDispatch> g_Dispatch;
int32_t g_TouchCounter = 0;
int32_t g_GestureCounter = 0;
// Negative means not counted yet; zero keeps the whole update off until Gestures_Free resets it.
int g_PresenceCount = -1;  // objects with a Gesture event, counted on first use
GestureSettings g_Settings;

int64_t WallClock() {
    return Timing_Time();
}

// The queue owns the maps of its events, so they stay readable until the next step starts or the
// game ends. A negative map id is skipped.
void DestroyEvents() {
    for (GestureEvent& event : g_Events)
        if (event.mapId >= 0) Input_DestroyMap(event.mapId);
    g_Events.clear();
}

// Add divides by the result, so a zero, negative, infinite or NaN resolution must not get through.
float UsableDpi(float dpi) {
    return std::isfinite(dpi) && dpi > 0 ? dpi : 96.0f;
}

bool HasTouchFor(int device) {
    for (const auto& touch : g_Touches)
        if (touch->device == device) return true;
    return false;
}

// Updates the touches; the devices with button 1 down, as a mask.
uint32_t UpdateTouches(int64_t now) {
    // A touch marked released in one step is erased only in the next, which gives the gestures one
    // Process call that still finds it. Erasing first also lets a device pressed again at once get
    // a new touch with a new id.
    if (!g_Touches.empty())
        std::erase_if(g_Touches, [](const std::unique_ptr<GestureTouch>& touch) { return touch->released; });
    for (auto& touch : g_Touches) {
        if (IO_ButtonDown(1, touch->device)) {
            touch->Add(now, IO_GetRawMouseX(touch->device), IO_GetRawMouseY(touch->device));
        } else {
            // No sample is added on release, so Latest() stays the last position seen while the
            // button was down.
            touch->released = true;
            touch->releaseTime = now;
        }
    }
    uint32_t down = 0;
    for (int device = 0; device < kMouseDeviceCount; ++device) {
        if (!IO_ButtonDown(1, device)) continue;
        // One bit per device: devices 0 and 2 down give 5.
        down |= 1u << device;
        if (HasTouchFor(device)) continue;
        auto touch = std::make_unique<GestureTouch>();
        touch->device = device;
        touch->id = g_TouchCounter++;
        touch->Add(now, IO_GetRawMouseX(device), IO_GetRawMouseY(device));
        // Kept apart from the ring, which overwrites its first sample once more than kRingSize
        // have been added.
        touch->start = touch->Latest();
        g_Touches.push_back(std::move(touch));
    }
    return down;
}

// Most steps have no touch, gesture or event: each part is skipped when it has nothing to do.
void Step(int64_t now) {
    if (!g_Events.empty()) DestroyEvents();
    const uint32_t down = UpdateTouches(now);
    // Gestures appended while walking are processed in the same walk, so walk by index.
    for (size_t i = 0; i < g_Gestures.size(); ++i) {
        g_Gestures[i]->Process(now);
        g_Gestures[i]->lastUpdateTime = now;
    }
    if (!g_Events.empty()) {
        // The entries borrow the instance arrays inside g_Events, so the queue must stay unchanged
        // until the dispatch returns.
        g_Dispatch.clear();
        for (const GestureEvent& event : g_Events)
            g_Dispatch.push_back({event.subtype, event.mapId, event.instances.data(),
                                  static_cast<int>(event.instances.size())});
        Input_DispatchGestureEvents(g_Dispatch.data(), static_cast<int>(g_Dispatch.size()));
    }
    // Finished gestures go before the detection below, because Claimed would otherwise still count
    // their touches as taken.
    if (!g_Gestures.empty())
        std::erase_if(g_Gestures,
                      [](const std::unique_ptr<CGesture>& gesture) { return gesture->state == -1; });
    if (down) Gesture_StartSingleFinger(now, down);
    if (g_Touches.size() >= 2) {
        Gesture_DetectPinches(now);
        Gesture_DetectRotations(now);
    }
}

}  // namespace

int64_t (*Gesture_Clock)() = WallClock;

void GestureTouch::Add(int64_t now, int32_t x, int32_t y) {
    GestureSample sample;
    sample.time = now;
    sample.x = x;
    sample.y = y;
    sample.ix = static_cast<float>(x) / Gesture_DpiX();
    sample.iy = static_cast<float>(y) / Gesture_DpiY();
    if (count > 0) {
        const GestureSample& previous = Latest();
        // Microseconds to seconds. Two samples with the same time leave the velocity at 0 instead
        // of dividing by zero; half an inch in 250000 microseconds gives 2 inches per second.
        const double dt = static_cast<double>(now - previous.time) / 1000000.0;
        if (dt != 0) {
            sample.vx = static_cast<float>((sample.ix - previous.ix) / dt);
            sample.vy = static_cast<float>((sample.iy - previous.iy) / dt);
        }
    }
    // A full ring gives up its oldest sample: with head 0 and count 64, head becomes 1 and count
    // 63, so the new sample lands in slot (1 + 63) % 64 = 0.
    if (count == kRingSize) {
        head = (head + 1) % kRingSize;
        --count;
    }
    ring[(head + count) % kRingSize] = sample;
    ++count;
}

CGesture::CGesture(int32_t gesture_type, int64_t now)
    : id(g_GestureCounter++), type(gesture_type), startTime(now), lastUpdateTime(now) {}

GestureSettings& Gesture_Settings() {
    return g_Settings;
}

void Gesture_Update() {
    if (!GameDataV2) return;
    if (g_PresenceCount < 0) g_PresenceCount = Input_GestureObjectCount();
    if (g_PresenceCount <= 0) return;
    Step(Gesture_Clock());
}

// The id counters keep running, so touch and gesture ids are not started over for the next game.
void Gestures_Free() {
    DestroyEvents();
    g_Gestures.clear();
    g_Touches.clear();
    g_PresenceCount = -1;
}

int Gesture_LiveCount() {
    return static_cast<int>(g_Gestures.size());
}

int Gesture_TouchCount() {
    return static_cast<int>(g_Touches.size());
}

void Gesture_Append(std::unique_ptr<CGesture> gesture) {
    g_Gestures.push_back(std::move(gesture));
}

// The instance list is copied, so a later gathering or the end of the gesture does not change an
// event already queued. The map passes to the queue, which destroys it.
void Gesture_Emit(const CGesture& gesture, int32_t subtype, int map_id) {
    g_Events.push_back(GestureEvent{subtype, map_id, gesture.instances});
}

void Gesture_Gather(CGesture& gesture, int32_t subtype, int32_t x, int32_t y, bool keep) {
    int32_t room_x = 0, room_y = 0;
    Input_WindowToRoom(-1, x, y, &room_x, &room_y);
    g_Gathered.clear();
    Input_GatherGestureInstances(subtype, room_x, room_y, &g_Gathered);
    std::vector<int32_t>& list = gesture.instances;
    if (!keep) {
        list.assign(g_Gathered.begin(), g_Gathered.end());
        return;
    }
    // Only the part held before this call is searched: {5, 7} merged with {7, 9} gives {5, 7, 9}.
    // The iterators are taken anew for each id because push_back may move the list.
    const size_t before = list.size();
    for (int32_t id : g_Gathered)
        if (std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), id) ==
            list.begin() + static_cast<std::ptrdiff_t>(before))
            list.push_back(id);
}

// The pointer is good only until the touch is erased in a later step, so hold the id and look it
// up again.
GestureTouch* Gesture_FindTouch(int32_t touch_id) {
    for (auto& touch : g_Touches)
        if (touch->id == touch_id) return touch.get();
    return nullptr;
}

const std::vector<std::unique_ptr<GestureTouch>>& Gesture_Touches() {
    return g_Touches;
}

const std::vector<std::unique_ptr<CGesture>>& Gesture_List() {
    return g_Gestures;
}

float Gesture_DpiX() {
    return UsableDpi(Input_GetDPIX());
}

float Gesture_DpiY() {
    return UsableDpi(Input_GetDPIY());
}

void Gesture_ToRoom(int view, int32_t x, int32_t y, double* room_x, double* room_y) {
    int32_t rx = 0, ry = 0;
    Input_WindowToRoom(view, x, y, &rx, &ry);
    *room_x = rx;
    *room_y = ry;
}

void Gesture_ToGUI(int32_t x, int32_t y, double* gui_x, double* gui_y) {
    int32_t gx = 0, gy = 0;
    Input_WindowToGUI(x, y, &gx, &gy);
    *gui_x = gx;
    *gui_y = gy;
}
