// Tap, double tap, drag and flick: the recognisers of one pressed device.
#include <algorithm>
#include <cmath>
#include <limits>

#include "input/gesture_internal.h"
#include "input/hooks.h"
#include "input/io_state.h"

namespace {

// Values for the gesture_type argument of the CGesture constructor; the recognisers below each
// pass their own.
enum GestureType : int32_t { kTypeUnknown = 0, kTypeTap = 1, kTypeDoubleTap = 2, kTypeDrag = 3 };

// Length in inches of a pixel offset, each axis divided by its own DPI first, so thresholds hold
// on screens with unequal axes. At 96 DPI, dx 72 and dy 96 give 0.75 and 1, so 1.25. A
// pixels-per-second pair gives inches per second the same way.
double InchLength(double dx, double dy) {
    return std::sqrt((dx / Gesture_DpiX()) * (dx / Gesture_DpiX()) +
                     (dy / Gesture_DpiY()) * (dy / Gesture_DpiY()));
}

// Pixels per second, in double and clamped, so a tiny time difference cannot overflow.
int32_t Velocity(int32_t moved, double dt) {
    // Without this, 0 / 0 would be NaN, which passes through clamp and has no defined conversion
    // to int32_t.
    if (dt == 0) return 0;
    const double v = static_cast<double>(moved) / dt;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::clamp(v, kMin, kMax));
}

// One stage in following a press; each stage appends its successor and finishes itself. An unknown
// press becomes a drag or, on release, a tap; a tap may lead to a double tap, and that to a drag.
// Subclasses call Track first in Process, because the tests below read the positions it stores.
// State 0 is the first step and -1 is finished.
class CSingleFingerGesture : public CGesture {
public:
    CSingleFingerGesture(int32_t gesture_type, int64_t now, int32_t dev, int32_t x, int32_t y,
                         int32_t start_x, int32_t start_y)
        : CGesture(gesture_type, now), device(dev), cx(x), cy(y), sx(start_x), sy(start_y) {}

    bool UsesDevice(int d) const override { return d == device; }
    bool UsesTouch(int32_t) const override { return false; }
    int FingerCount() const override { return 1; }

    virtual void Track(int64_t) {
        // After the release the last pressed position and movement stay, and the release events
        // are built from them.
        if (!Down()) return;
        px = cx;
        py = cy;
        cx = IO_GetRawMouseX(device);
        cy = IO_GetRawMouseY(device);
        mx = cx - px;
        my = cy - py;
        // The view is fixed once one is found, so a gesture crossing into another view keeps its
        // first; -1 searches again next step.
        if (view == -1) view = Input_FindViewAtPoint(cx, cy);
    }

    // Room and GUI differences are taken after conversion, so they follow the view's scale while
    // the rawdiff values stay in pixels. Returns the map's id.
    virtual int BuildEventMap(int32_t x, int32_t y, int32_t prev_x, int32_t prev_y) {
        double rx, ry, rpx, rpy, gx, gy, gpx, gpy, gsx, gsy, vsx, vsy;
        Gesture_ToRoom(view, x, y, &rx, &ry);
        Gesture_ToRoom(view, prev_x, prev_y, &rpx, &rpy);
        Gesture_ToRoom(view, sx, sy, &vsx, &vsy);
        Gesture_ToGUI(x, y, &gx, &gy);
        Gesture_ToGUI(prev_x, prev_y, &gpx, &gpy);
        Gesture_ToGUI(sx, sy, &gsx, &gsy);
        // The count must equal the number of key, real, text triples, here 20. Reals must be
        // doubles because a variadic call does not convert int32_t to double, hence the casts.
        return Input_CreateMapWithPairs(
            20, "gesture", static_cast<double>(id), nullptr, "touch", static_cast<double>(device), nullptr,
            "posX", rx, nullptr, "posY", ry, nullptr, "rawposX", static_cast<double>(x), nullptr, "rawposY",
            static_cast<double>(y), nullptr, "guiposX", gx, nullptr, "guiposY", gy, nullptr, "diffX",
            rx - rpx, nullptr, "diffY", ry - rpy, nullptr, "rawdiffX", static_cast<double>(x - prev_x),
            nullptr, "rawdiffY", static_cast<double>(y - prev_y), nullptr, "guidiffX", gx - gpx, nullptr,
            "guidiffY", gy - gpy, nullptr, "rawstartposX", static_cast<double>(sx), nullptr, "rawstartposY",
            static_cast<double>(sy), nullptr, "guistartposX", gsx, nullptr, "guistartposY", gsy, nullptr,
            "viewstartposX", vsx, nullptr, "viewstartposY", vsy, nullptr);
    }

protected:
    bool Down() const { return IO_ButtonDown(1, device); }
    // Still a candidate tap: not held past the drag time, no jump above the drag distance.
    bool DragTestPasses(int64_t now) const {
        const GestureSettings& settings = Gesture_Settings();
        // mx and my are the movement of the last tracked step, not the distance from the start, so
        // slow travel fails only by time. Both limits are inclusive.
        return now - startTime <= settings.dragTime && InchLength(mx, my) <= settings.dragDistance;
    }
    // Only marks the gesture; the running method goes on, so callers return or reach their end
    // straight after.
    void Finish() { state = -1; }

    void EmitTap(int32_t x, int32_t y, int32_t prev_x, int32_t prev_y, int32_t count) {
        const int map = BuildEventMap(x, y, prev_x, prev_y);
        Input_MapAddReal(map, "tapcount", count);
        Gesture_Gather(*this, kGestureTap, x, y, false);
        Gesture_Emit(*this, kGestureTap, map);
    }

    template <typename Gesture>
    void AppendAt(int64_t now, int32_t x, int32_t y, int32_t start_x, int32_t start_y) {
        // The successor keeps the device but not the view: it starts at -1 and looks up its own
        // while the button is down.
        Gesture_Append(std::make_unique<Gesture>(now, device, x, y, start_x, start_y));
    }

public:
    int32_t device;
    int32_t view = -1;
    int32_t cx, cy;
    int32_t px = 0, py = 0;
    int32_t sx, sy;
    int32_t mx = 0, my = 0;
    int32_t tapCount = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag(int64_t now, int32_t dev, int32_t x, int32_t y, int32_t start_x, int32_t start_y)
        : CSingleFingerGesture(kTypeDrag, now, dev, x, y, start_x, start_y) {}

    // The first step only announces the drag, even if the button is already up; the end then comes
    // on the next step.
    void Process(int64_t now) override {
        Track(now);
        if (state == 0) {
            Gesture_Gather(*this, kGestureDragStart, sx, sy, false);
            // Later drag events also go to what lay under the start point, so these instances are
            // gathered now, before the pointer moves on.
            for (int32_t subtype : {kGestureDragging, kGestureDragEnd, kGestureFlick})
                Gesture_Gather(*this, subtype, sx, sy, true);
            Gesture_Emit(*this, kGestureDragStart, BuildEventMap(sx, sy, sx, sy));
            state = 1;
            return;
        }
        if (Down()) {
            if (cx != px || cy != py) Gesture_Emit(*this, kGestureDragging, BuildEventMap(cx, cy, px, py));
            return;
        }
        const int map = BuildEventMap(cx, cy, px, py);
        // Microseconds to seconds: 30 pixels in 16000 give 30 / 0.016 = 1875 pixels per second, or
        // about 19.5 inches per second at 96 DPI.
        const double dt = static_cast<double>(now - lastUpdateTime) / 1000000.0;
        const int32_t vx = Velocity(cx - px, dt), vy = Velocity(cy - py, dt);
        const bool flick = InchLength(vx, vy) > Gesture_Settings().flickSpeed;
        Input_MapAddReal(map, "isflick", flick ? 1.0 : 0.0);
        Gesture_Emit(*this, kGestureDragEnd, map);
        if (flick) {
            // A flick adds the instances under the release point to those gathered at the start,
            // and gets its own map, without isflick.
            Gesture_Gather(*this, kGestureFlick, cx, cy, true);
            Gesture_Emit(*this, kGestureFlick, BuildEventMap(cx, cy, px, py));
        }
        Finish();
    }
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int64_t now, int32_t dev, int32_t x, int32_t y, int32_t start_x, int32_t start_y)
        : CSingleFingerGesture(kTypeTap, now, dev, x, y, start_x, start_y) {}

    void Process(int64_t now) override {
        Track(now);
        if (Gesture_Settings().tapCount)
            CountingTaps(now);
        else
            SingleTap(now);
    }

protected:
    CGestureTap(int32_t gesture_type, int64_t now, int32_t dev, int32_t x, int32_t y, int32_t start_x,
                int32_t start_y)
        : CSingleFingerGesture(gesture_type, now, dev, x, y, start_x, start_y) {}

    // Compares the current press with the first one, as sx and sy never move. Meaningful only
    // while the button is down, when Track has refreshed cx and cy.
    bool WithinDoubleTap() const {
        return InchLength(cx - sx, cy - sy) < Gesture_Settings().doubleTapDistance;
    }

private:
    void CountingTaps(int64_t now);
    void SingleTap(int64_t now);
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap(int64_t now, int32_t dev, int32_t x, int32_t y, int32_t start_x, int32_t start_y)
        : CGestureTap(kTypeDoubleTap, now, dev, x, y, start_x, start_y) {}

    void Process(int64_t now) override {
        Track(now);
        if (Down()) {
            if (DragTestPasses(now)) return;
            // When taps are counted, the CGestureTap that appended this gesture is still alive and
            // starts the drag itself; doing it here too would give two drags. Otherwise the first
            // tap was held back by SingleTap and is emitted now.
            if (!Gesture_Settings().tapCount) {
                AppendAt<CGestureDrag>(now, sx, sy, sx, sy);
                EmitTap(sx, sy, px, py, 1);
            }
            Finish();
            return;
        }
        const int map = BuildEventMap(cx, cy, px, py);
        Gesture_Gather(*this, kGestureDoubleTap, cx, cy, false);
        Gesture_Emit(*this, kGestureDoubleTap, map);
        Finish();
    }
};

// State 1 waits for the next press and state 2 for its release. Three quick taps emit tapcount 1,
// 2 and 3, while the double tap recogniser is appended only at the second press.
void CGestureTap::CountingTaps(int64_t now) {
    const GestureSettings& settings = Gesture_Settings();
    if (state == 0) {
        tapCount = 1;
        EmitTap(cx, cy, px, py, tapCount);
        // The clock is restarted at each change of state: from a tap it measures the wait for the
        // next press, from a press the hold for DragTestPasses.
        startTime = now;
        state = 1;
    } else if (state == 1) {
        if (now - startTime > settings.doubleTapTime) {
            Finish();
        } else if (Down()) {
            if (!WithinDoubleTap()) {
                Finish();
                return;
            }
            startTime = now;
            state = 2;
            if (tapCount == 1) AppendAt<CGestureDoubleTap>(now, cx, cy, cx, cy);
        }
    } else if (Down()) {
        if (DragTestPasses(now)) return;
        AppendAt<CGestureDrag>(now, sx, sy, sx, sy);
        Finish();
    } else {
        ++tapCount;
        EmitTap(cx, cy, px, py, tapCount);
        startTime = now;
        state = 1;
    }
}

// Holds the tap back until doubleTapTime has passed, since a nearby press in that time turns it
// into a double tap. A press too far away ends the wait early and the tap is emitted at once.
void CGestureTap::SingleTap(int64_t now) {
    if (now - startTime <= Gesture_Settings().doubleTapTime) {
        if (!Down()) return;
        if (WithinDoubleTap()) {
            AppendAt<CGestureDoubleTap>(now, cx, cy, cx, cy);
            Finish();
            return;
        }
    }
    EmitTap(cx, cy, px, py, 1);
    Finish();
}

// First stage of a fresh press, with start and current position equal. A release seen here makes a
// tap without testing the hold time.
class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int64_t now, int32_t dev, int32_t x, int32_t y)
        : CSingleFingerGesture(kTypeUnknown, now, dev, x, y, x, y) {}

    void Process(int64_t now) override {
        Track(now);
        if (Down()) {
            if (DragTestPasses(now)) return;
            AppendAt<CGestureDrag>(now, sx, sy, sx, sy);
        } else {
            AppendAt<CGestureTap>(now, cx, cy, sx, sy);
        }
        Finish();
    }
};

// A tap waiting for its second press still claims its device, so that press reaches it instead of
// starting a new recogniser.
bool Claimed(int device) {
    for (const auto& gesture : Gesture_List())
        if (gesture->UsesDevice(device)) return true;
    return false;
}

}  // namespace

// Bit n of down stands for device n, so 5 means devices 0 and 2; the loop is skipped when no bit
// is set. Button 1 must also be down.
void Gesture_StartSingleFinger(int64_t now, uint32_t down) {
    for (int device = 0; down && device < kMouseDeviceCount; ++device) {
        if (!(down & (1u << device)) || !IO_ButtonDown(1, device) || Claimed(device)) continue;
        Gesture_Append(
            std::make_unique<CGestureUnknown>(now, device, IO_GetRawMouseX(device), IO_GetRawMouseY(device)));
    }
}
