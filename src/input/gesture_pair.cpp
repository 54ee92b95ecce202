// Pinch and rotate: the recognisers of two touches at once.
#include <algorithm>
#include <cmath>

#include "input/gesture_internal.h"
#include "input/hooks.h"

namespace {

// Stored as CGesture::type, by which Claimed tells a pinch from a rotation on the same two
// touches.
enum PairType : int32_t { kTypePinch = 4, kTypeRotate = 5 };

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.2957763671875;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr double kParallelDegrees = 45.0;
// Three ids, six positions for each of two touches, six for the centre and two measures: 3 + 12 +
// 6 + 2. The key tables, CreateMap and Emit must all agree on it.
constexpr int kPairKeys = 23;

// The keys of both maps, in order; the centre and the two measures differ.
const char* const kPinchKeys[kPairKeys] = {
    "gesture",      "touch1",       "touch2",       "posX1",         "posY1",        "rawposX1",
    "rawposY1",     "guiposX1",     "guiposY1",     "posX2",         "posY2",        "rawposX2",
    "rawposY2",     "guiposX2",     "guiposY2",     "midpointX",     "midpointY",    "rawmidpointX",
    "rawmidpointY", "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
const char* const kRotateKeys[kPairKeys] = {
    "gesture",   "touch1",    "touch2",    "posX1",         "posY1",        "rawposX1",
    "rawposY1",  "guiposX1",  "guiposY1",  "posX2",         "posY2",        "rawposX2",
    "rawposY2",  "guiposX2",  "guiposY2",  "pivotX",        "pivotY",       "rawpivotX",
    "rawpivotY", "guipivotX", "guipivotY", "relativeangle", "absoluteangle"};

// Keys and values are matched by index alone, so both arrays need kPairKeys entries in the same
// order. Each entry is passed as a key, a number and a typed null string.
int CreateMap(const char* const* k, const double* v) {
#define PAIR(i) k[i], v[i], static_cast<const char*>(nullptr)
    return Input_CreateMapWithPairs(kPairKeys, PAIR(0), PAIR(1), PAIR(2), PAIR(3), PAIR(4), PAIR(5), PAIR(6),
                                    PAIR(7), PAIR(8), PAIR(9), PAIR(10), PAIR(11), PAIR(12), PAIR(13),
                                    PAIR(14), PAIR(15), PAIR(16), PAIR(17), PAIR(18), PAIR(19), PAIR(20),
                                    PAIR(21), PAIR(22));
#undef PAIR
}

struct Vec {
    double x = 0, y = 0;
};

double Length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

Vec InchPosition(const GestureSample& sample) {
    return {sample.ix, sample.iy};
}

// The angle of (dx, dy) measured from the y axis, 0..2pi; the caller makes sure the length is not 0.
double Angle(double dx, double dy) {
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double c = std::clamp(dy / std::sqrt(dx * dx + dy * dy), -1.0, 1.0);
    // acos covers only half a circle, so a negative dx takes the other half: (0, 1) gives 0, (1,
    // 0) gives pi/2 and (-1, 0) gives 3pi/2.
    return dx >= 0 ? std::acos(c) : 2 * kPi - std::acos(c);
}

// A turn between two angles, the short way round.
double Turn(double from, double to) {
    // Crossing the zero angle must not count as nearly a full turn: from 6.2 to 0.1 the raw
    // difference is -6.1, which becomes about +0.18.
    double delta = to - from;
    if (delta > kPi) delta -= 2 * kPi;
    if (delta < -kPi) delta += 2 * kPi;
    return delta;
}

// A touch already erased counts as released too, so a gesture that missed the release step still
// ends.
bool Released(const GestureTouch* touch) {
    return !touch || touch->released;
}

// Compares whole window pixels of the two newest samples; a touch with a single sample has not
// moved.
bool MovedLastSample(const GestureTouch* touch) {
    if (touch->count < 2) return false;
    return touch->Back(0).x != touch->Back(1).x || touch->Back(0).y != touch->Back(1).y;
}

// Shared by pinch and rotate: two touches, a centre fixed at the start and the view under it.
class CTwoFingerGesture : public CGesture {
public:
    // Holds touch ids rather than pointers, since the touches may be erased while the gesture
    // lives.
    CTwoFingerGesture(int32_t gesture_type, int64_t now, int32_t a, int32_t b)
        : CGesture(gesture_type, now), touch1(a), touch2(b) {}

    bool UsesDevice(int device) const override {
        const GestureTouch* a = Gesture_FindTouch(touch1);
        const GestureTouch* b = Gesture_FindTouch(touch2);
        return (a && a->device == device) || (b && b->device == device);
    }
    bool UsesTouch(int32_t touch_id) const override { return touch_id == touch1 || touch_id == touch2; }
    int FingerCount() const override { return 2; }

protected:
    // Looks both touches up and takes their latest positions; true when either is released or
    // gone, whose last known position is kept.
    bool Refresh() {
        GestureTouch* a = Gesture_FindTouch(touch1);
        GestureTouch* b = Gesture_FindTouch(touch2);
        if (a) {
            // Copies the sample, so the end event can still report a position after the touch is
            // gone.
            p1 = a->Latest();
            device1 = a->device;
        }
        if (b) {
            p2 = b->Latest();
            device2 = b->device;
        }
        moved = (a && MovedLastSample(a)) || (b && MovedLastSample(b));
        return Released(a) || Released(b);
    }

    // The first gathering replaces the instance list and the others add to it, so one list serves
    // all the gesture's subtypes. A -1 ends a list shorter than four, as rotation's is. The
    // centre, instances and view are settled here once and do not follow the fingers.
    void StartAtCentre(const int32_t (&subtypes)[4]) {
        centreX = (static_cast<float>(p1.x) + static_cast<float>(p2.x)) / 2;
        centreY = (static_cast<float>(p1.y) + static_cast<float>(p2.y)) / 2;
        const int32_t x = static_cast<int32_t>(centreX), y = static_cast<int32_t>(centreY);
        Gesture_Gather(*this, subtypes[0], x, y, false);
        for (int i = 1; i < 4 && subtypes[i] >= 0; ++i) Gesture_Gather(*this, subtypes[i], x, y, true);
        view = Input_FindViewAtPoint(x, y);
    }

    // Fills the values in the order of the key tables: 0..2 the ids, 3..8 and 9..14 the two
    // touches, 15..20 the centre, 21 and 22 the measures. The touch positions are current, while
    // the centre is the one from the start.
    void Emit(int32_t subtype, const char* const* keys, double first, double second) {
        double v[kPairKeys];
        int n = 0;
        v[n++] = id;
        // The keys "touch1" and "touch2" carry device numbers, not touch ids.
        v[n++] = device1;
        v[n++] = device2;
        for (const GestureSample* p : {&p1, &p2}) {
            Gesture_ToRoom(view, p->x, p->y, &v[n], &v[n + 1]);
            v[n + 2] = p->x;
            v[n + 3] = p->y;
            Gesture_ToGUI(p->x, p->y, &v[n + 4], &v[n + 5]);
            n += 6;
        }
        const int32_t cx = static_cast<int32_t>(centreX), cy = static_cast<int32_t>(centreY);
        Gesture_ToRoom(view, cx, cy, &v[n], &v[n + 1]);
        // The raw centre keeps its half pixel: touches at x 101 and 104 report 102.5, while the
        // room and GUI lookups use 102.
        v[n + 2] = centreX;
        v[n + 3] = centreY;
        Gesture_ToGUI(cx, cy, &v[n + 4], &v[n + 5]);
        v[n + 6] = first;
        v[n + 7] = second;
        Gesture_Emit(*this, subtype, CreateMap(keys, v));
    }

    // Measured in inches, so a display with different resolutions per axis does not distort it.
    double InchDistance() const { return Length({p2.ix - p1.ix, p2.iy - p1.iy}); }

    int32_t touch1, touch2;
    int32_t device1 = 0, device2 = 0;
    GestureSample p1, p2;
    bool moved = false;
    float centreX = 0, centreY = 0;
    int32_t view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch(int64_t now, int32_t a, int32_t b) : CTwoFingerGesture(kTypePinch, now, a, b) {}

    void Process(int64_t) override {
        const bool released = Refresh();
        // The start comes before the release check, so a pair let go right after detection still
        // sends a start event, and its end event follows in the next step.
        if (state == 0) {
            StartAtCentre({kGesturePinchIn, kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd});
            startDistance = lastDistance = static_cast<float>(InchDistance());
            Emit(kGesturePinchStart, kPinchKeys, 1, 1);
            state = 1;
            return;
        }
        if (released) {
            Emit(kGesturePinchEnd, kPinchKeys, 1, 1);
            state = -1;
            return;
        }
        if (!moved || !(lastDistance > 0)) return;
        const double d = InchDistance();
        // Relative compares with the last measured distance, absolute with the starting one:
        // started at 2 inches, last 2.5 and now 3 gives 1.2 and 1.5, a pinch out. An unchanged
        // distance sends nothing.
        const double relative = d / lastDistance;
        lastDistance = static_cast<float>(d);
        const double absolute = startDistance == 0 ? 1.0 : d / startDistance;
        if (relative > 1)
            Emit(kGesturePinchOut, kPinchKeys, relative, absolute);
        else if (relative < 1)
            Emit(kGesturePinchIn, kPinchKeys, relative, absolute);
    }

private:
    float startDistance = 0, lastDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate(int64_t now, int32_t a, int32_t b) : CTwoFingerGesture(kTypeRotate, now, a, b) {}

    void Process(int64_t) override {
        const bool released = Refresh();
        const double dx = p2.ix - p1.ix, dy = p2.iy - p1.iy;
        if (state == 0) {
            StartAtCentre({kGestureRotating, kGestureRotateStart, kGestureRotateEnd, -1});
            // Touches at the same point have no direction, so the angle starts at 0 rather than
            // dividing by a zero length.
            startAngle = lastAngle = dx == 0 && dy == 0 ? 0.0f : static_cast<float>(Angle(dx, dy));
            Emit(kGestureRotateStart, kRotateKeys, 0, 0);
            state = 1;
            return;
        }
        if (released) {
            // The end event reports no further turn, only the total in degrees.
            Emit(kGestureRotateEnd, kRotateKeys, 0, accumulated * kDegreesPerRadian);
            state = -1;
            return;
        }
        // lastAngle is left alone while the touches coincide, so the next turn is measured from
        // the last real direction.
        if (dx == 0 && dy == 0) return;
        const float theta = static_cast<float>(Angle(dx, dy));
        if (theta == lastAngle) return;
        const float delta = static_cast<float>(Turn(lastAngle, theta));
        // Summing the short turns lets the total pass a full circle: two whole turns the same way
        // report about 720 degrees, which a difference of two angles could not show.
        accumulated += delta;
        lastAngle = theta;
        Emit(kGestureRotating, kRotateKeys, delta * kDegreesPerRadian, accumulated * kDegreesPerRadian);
    }

private:
    float startAngle = 0, lastAngle = 0, accumulated = 0;
};

// Skips a pair that a gesture of the detection's own kind already has, or of which any two-finger
// gesture has exactly one touch.
bool Claimed(int32_t kind, int32_t a, int32_t b) {
    // With a pinch on touches 1 and 2, the pair 1 and 3 is refused to both kinds, yet 1 and 2
    // remain open to a rotation, so one pair can pinch and rotate together. One-finger gestures do
    // not block a pair.
    for (const auto& gesture : Gesture_List()) {
        const bool usesA = gesture->UsesTouch(a), usesB = gesture->UsesTouch(b);
        if (gesture->type == kind && usesA && usesB) return true;
        if (gesture->FingerCount() >= 2 && usesA != usesB) return true;
    }
    return false;
}

// Visits each unordered pair once. The visitor may append gestures, and Claimed sees them at once,
// so a touch taken early in the walk is not paired with a third. It must not change the touch list
// being walked.
template <typename Visit>
void ForEachFreePair(int32_t kind, Visit visit) {
    const auto& touches = Gesture_Touches();
    for (size_t i = 0; i < touches.size(); ++i) {
        for (size_t j = i + 1; j < touches.size(); ++j) {
            const GestureTouch& a = *touches[i];
            const GestureTouch& b = *touches[j];
            // Touches released in this step are still in the list, and the visitors read the
            // latest sample, so it must exist.
            if (a.released || b.released || a.count == 0 || b.count == 0) continue;
            if (!Claimed(kind, a.id, b.id)) visit(a, b);
        }
    }
}

// Here `e` is the cosine between a finger's motion and the direction to the other finger: near 1
// when closing in, near -1 when moving off. At 45 degrees the limits are about 0.707, and a wider
// angle setting lowers them.
bool Approaches(double e, double towards, double away) {
    return e > towards || e < -away;
}

bool PinchStarts(const GestureTouch& a, const GestureTouch& b) {
    const GestureSettings& settings = Gesture_Settings();
    const Vec la = InchPosition(a.Latest()), lb = InchPosition(b.Latest());
    // Motion is taken from the press to now, not from the previous sample, so a slow pinch still
    // adds up.
    const Vec ma{la.x - a.start.ix, la.y - a.start.iy}, mb{lb.x - b.start.ix, lb.y - b.start.iy};
    const double lenA = Length(ma), lenB = Length(mb);
    if (!(lenA > settings.pinchDistance || lenB > settings.pinchDistance)) return false;
    Vec u{lb.x - la.x, lb.y - la.y};
    const double between = Length(u);
    // With both fingers on one point there is no direction, and u stays zero.
    if (between > 0) u = {u.x / between, u.y / between};
    const double towards = std::cos(settings.pinchAngleTowards * kRadiansPerDegree);
    const double away = std::cos(settings.pinchAngleAway * kRadiansPerDegree);
    const double parallel = std::cos(kParallelDegrees * kRadiansPerDegree);
    constexpr double kStill = 0.001;
    // A finger that moved less than 0.001 inch has no usable direction, so the other one decides
    // alone. For b the direction to its partner is -u: a still at (0, 0) and b moving from (2, 0)
    // to (1, 0) gives 1, a motion towards a.
    if (lenA < kStill) {
        const Vec db{mb.x / lenB, mb.y / lenB};
        return Approaches(-Dot(db, u), towards, away);
    }
    const Vec da{ma.x / lenA, ma.y / lenA};
    if (lenB < kStill) return Approaches(Dot(da, u), towards, away);
    const Vec db{mb.x / lenB, mb.y / lenB};
    // When both move they must go nearly opposite ways, more than 135 degrees apart. Two fingers
    // dragged side by side give a product near 1 and are refused.
    if (!(Dot(da, db) < -parallel)) return false;
    return Approaches(Dot(da, u), towards, away) || Approaches(-Dot(db, u), towards, away);
}

// Walks both rings back from their latest samples, summing the turn of the line between them
// until the walk leaves the rotate time or the turn changes direction.
bool RotationStarts(const GestureTouch& a, const GestureTouch& b, int64_t now) {
    const GestureSettings& settings = Gesture_Settings();
    const int64_t since = now - settings.rotateTime;
    int ia = 0, ib = 0;
    double sum = 0, previous = 0;
    bool started = false;
    for (;;) {
        // Both touches must hold at least one sample, which ForEachFreePair has checked.
        const GestureSample& sa = a.Back(ia);
        const GestureSample& sb = b.Back(ib);
        const double dx = sb.ix - sa.ix, dy = sb.iy - sa.iy;
        if (dx != 0 || dy != 0) {
            const double theta = Angle(dx, dy);
            if (started) {
                const double change = Turn(previous, theta);
                // A change against the sum's sign would shrink it, not reverse it, so only a
                // change that outweighs the whole sum stops the walk. It is left out of the sum.
                if (sum * (sum + change) < 0) break;
                sum += change;
            }
            previous = theta;
            started = true;
        }
        // Tested after the turn is added, so the first pair of samples beyond the window still
        // counts.
        if (sa.time < since && sb.time < since) break;
        // Steps back whichever sample is newer, or both when their times match, to keep the rings
        // aligned. With a at times 300, 200, 100 and b at 300, 100, the pairs are 300/300, 200/100
        // and 100/100.
        const bool backA = sa.time >= sb.time, backB = sb.time >= sa.time;
        if ((backA && ia + 1 >= a.count) || (backB && ib + 1 >= b.count)) break;
        ia += backA ? 1 : 0;
        ib += backB ? 1 : 0;
    }
    // The walk must have reached back through the whole rotate time, so a quick twist after a
    // fresh press is not enough. The sum runs from new to old and has the opposite sign to the
    // real turn, hence fabs; the default of 5 degrees is about 0.087 radians.
    const int64_t older = std::min(a.Back(ia).time, b.Back(ib).time);
    return older <= since && std::fabs(sum) > settings.rotateAngle * kRadiansPerDegree;
}

}  // namespace

void Gesture_DetectPinches(int64_t now) {
    ForEachFreePair(kTypePinch, [&](const GestureTouch& a, const GestureTouch& b) {
        if (PinchStarts(a, b)) Gesture_Append(std::make_unique<CGesturePinch>(now, a.id, b.id));
    });
}

void Gesture_DetectRotations(int64_t now) {
    ForEachFreePair(kTypeRotate, [&](const GestureTouch& a, const GestureTouch& b) {
        if (RotationStarts(a, b, now)) Gesture_Append(std::make_unique<CGestureRotate>(now, a.id, b.id));
    });
}
