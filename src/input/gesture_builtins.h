// The gesture settings functions of a layer-model game: eleven setters and eleven getters over
// Gesture_Settings(). Times are seconds to scripts and microseconds inside.
#pragma once

#include <cstdint>

// Seconds as whole microseconds: truncated toward zero, NaN as 0, clamped to the int64 range.
int64_t Gesture_SecondsToMicros(double seconds);

// Registers the setters (one argument each), then the getters (none), in settings order.
void Gesture_RegisterFunctions();
