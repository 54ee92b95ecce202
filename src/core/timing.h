// The runtime's one clock: monotonic microseconds since Timing_Init, precise sleeping for frame
// pacing, and the frame timer that turns the clock into a frame rate.
#pragma once

#include <cstdint>
#include <ctime>

// Microseconds of the monotonic clock at Timing_Init; kept for seeding from an absolute value.
extern int64_t Timing_StartTime;

void Timing_Init();
// Microseconds since Timing_Init (before it, since the machine's monotonic origin), as
// Timing_TimeHook gives them.
int64_t Timing_Time();
// Test seam: the clock behind Timing_Time (the monotonic clock unless a test steps it). Every test
// that steps the clock points this at its own and puts the old one back.
extern int64_t (*Timing_TimeHook)();
// Does nothing below 1 microsecond; waits at most 3 seconds. A precise sleep gives up the
// processor in 1 ms slices and busy-waits the last part.
void Timing_Sleep(int64_t microseconds, bool precise);

// Test seam: the OS sleep under Timing_Sleep (nanosleep unless a test replaces it).
using TimingSleepFunction = int (*)(const timespec* request, timespec* left);
extern TimingSleepFunction Timing_OsSleepHook;

class CFrameTimer {
public:
    constexpr CFrameTimer() = default;

    void Reset();
    void SetFPS(double rate);
    void Tick();
    // The fixed rate when set; else the rate of the last tick (30 before the first).
    double GetFPS() const;

    int64_t accumulated = 0;    // sum of the tick lengths while not paused
    int64_t lastTimestamp = 0;  // time of the last tick
    bool paused = false;
    double fixedRate = 0.0;  // > 0: each tick is exactly 1 / rate; otherwise real time is measured
    int64_t lastDelta = 0;   // length of the last tick
};

extern CFrameTimer GameTimer;
