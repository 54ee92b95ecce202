// The gesture framework's records, shared by the framework and its recognisers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "input/gesture.h"

struct GestureSample {
    int64_t time = 0;
    int32_t x = 0, y = 0;  // window pixels
    float ix = 0, iy = 0;  // inches
    float vx = 0, vy = 0;  // inches per second against the previous sample
};

// One pressed device, from its press to the step after its release is seen.
struct GestureTouch {
    static constexpr int kRingSize = 64;
    int32_t device = 0;
    int32_t id = 0;
    GestureSample start;
    GestureSample ring[kRingSize];
    int head = 0;   // the oldest sample
    int count = 0;  // samples held, at most kRingSize
    bool released = false;
    int64_t releaseTime = 0;

    void Add(int64_t now, int32_t x, int32_t y);
    // The k-th newest sample (0 the latest); k must be below count.
    const GestureSample& Back(int k) const { return ring[(head + count - 1 - k) % kRingSize]; }
    const GestureSample& Latest() const { return Back(0); }
};

class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Process(int64_t now) = 0;
    virtual bool UsesDevice(int device) const = 0;
    virtual bool UsesTouch(int32_t touch_id) const = 0;
    virtual int FingerCount() const = 0;

    int32_t id = 0;
    int32_t type = 0;
    std::vector<int32_t> instances;  // instance ids the gesture's events go to
    int32_t state = 0;               // 0 new, 1 or 2 in progress, -1 finished
    int64_t startTime = 0;
    int64_t lastUpdateTime = 0;

protected:
    CGesture(int32_t gesture_type, int64_t now);
};

// The services the recognisers use.
void Gesture_Append(std::unique_ptr<CGesture> gesture);
void Gesture_Emit(const CGesture& gesture, int32_t subtype, int map_id);
// Replaces or keeps the gesture's instance list with the (13, subtype) instances at a window point.
void Gesture_Gather(CGesture& gesture, int32_t subtype, int32_t x, int32_t y, bool keep);
GestureTouch* Gesture_FindTouch(int32_t touch_id);
const std::vector<std::unique_ptr<GestureTouch>>& Gesture_Touches();
const std::vector<std::unique_ptr<CGesture>>& Gesture_List();

// The display's dots per inch of each axis; 96 for an axis the display gives no usable value for.
float Gesture_DpiX();
float Gesture_DpiY();

// Room and GUI positions of a window point; the room one through `view`, or the topmost view when
// it is -1.
void Gesture_ToRoom(int view, int32_t x, int32_t y, double* room_x, double* room_y);
void Gesture_ToGUI(int32_t x, int32_t y, double* gui_x, double* gui_y);

// The recognisers' start of new gestures, step 7 of the update.
// `down`: the devices seen with button 1 down by this step's touch update; no event can press a
// button, so only those are asked again.
void Gesture_StartSingleFinger(int64_t now, uint32_t down);
void Gesture_DetectPinches(int64_t now);
void Gesture_DetectRotations(int64_t now);
