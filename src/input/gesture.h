// Touch gestures: presses of button 1 on the ten pointer devices become Gesture events (type 13)
// with a map of positions and measurements. Recognition runs once per step at the start of the
// mouse stage, only in layer mode and only when some object has a Gesture event. Main thread only.
#pragma once

#include <cstdint>

// Gesture event subtypes; the global form of each is subtype + 64.
enum GestureSubtype : int32_t {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};
constexpr int32_t kGestureGlobalOffset = 64;

// The process-wide settings the recognisers read and the gesture built-ins read and write.
struct GestureSettings {
    int64_t dragTime = 160000;  // microseconds
    float dragDistance = 0.1f;  // inches
    float flickSpeed = 2.0f;    // inches per second
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;  // degrees
    float pinchAngleAway = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;  // degrees
    bool tapCount = true;
};
GestureSettings& Gesture_Settings();

// One step of recognition, at the time Gesture_Clock gives (Timing_Time unless a test steps it).
void Gesture_Update();
extern int64_t (*Gesture_Clock)();

// Game end: destroys every gesture, touch and the current step's events with their maps. The
// presence count is forgotten too, so the next game counts its own objects.
void Gestures_Free();

// What is alive, for tests and the debug overlay.
int Gesture_LiveCount();
int Gesture_TouchCount();
