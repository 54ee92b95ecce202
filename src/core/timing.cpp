/*
 * Reads the monotonic clock, sleeps on it and derives frame times from it. Time requests pass
 * through Timing_TimeHook and OS sleeps through Timing_OsSleepHook, so replacing the two pointers
 * redirects both Timing_Sleep and the frame timer. Timing_Init moves the zero point of the default
 * clock, so timestamps taken before it do not compare with later ones.
 */
#include "core/timing.h"

#include <cerrno>

int64_t Timing_StartTime = 0;
TimingSleepFunction Timing_OsSleepHook = nanosleep;
// Constant-initialized, so it is usable even from constructors of other globals.
constinit CFrameTimer GameTimer;

namespace {

constexpr int64_t kLongestSleep = 3000000;
constexpr int64_t kSlice = 1000;

int64_t g_origin = 0;

int64_t MonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole microseconds, truncated: what the double-precision form gives for any uptime below 104
    // days (past that it loses nanoseconds to rounding), without a floating-point division per call.
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// One OS sleep of the whole time, resumed with what is left when a signal cuts it short.
void SleepFor(int64_t microseconds) {
    timespec request{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000L};
    timespec left{};
    while (Timing_OsSleepHook(&request, &left) != 0 && errno == EINTR) request = left;
}

int64_t SinceOrigin() {
    return MonotonicMicroseconds() - g_origin;
}

}  // namespace

int64_t (*Timing_TimeHook)() = SinceOrigin;

void Timing_Init() {
    g_origin = MonotonicMicroseconds();
    Timing_StartTime = g_origin;
}

int64_t Timing_Time() {
    return Timing_TimeHook();
}

void Timing_Sleep(int64_t microseconds, bool precise) {
    if (microseconds < 1) return;
    if (microseconds > kLongestSleep) microseconds = kLongestSleep;
    if (!precise) {
        SleepFor(microseconds);
        return;
    }
    int64_t remaining = microseconds;
    int64_t last = Timing_Time();
    // Slices can overrun, so the time really passed is subtracted, not 1000. For 2500 with slices
    // that take 1100 each, 1400 and then 300 remain, and the loop below spins through the last
    // 300.
    while (remaining > kSlice) {
        SleepFor(kSlice);
        const int64_t now = Timing_Time();
        remaining -= now - last;
        last = now;
        if (remaining < 1) return;
    }
    while (remaining >= 1) {
        const int64_t now = Timing_Time();
        remaining -= now - last;
        last = now;
    }
}

void CFrameTimer::Reset() {
    accumulated = 0;
    lastTimestamp = fixedRate > 0.0 ? Timing_Time() : 0;
    lastDelta = 0;
    paused = false;
}

void CFrameTimer::SetFPS(double rate) {
    // Stored before Reset, which picks the starting timestamp by it.
    fixedRate = rate;
    Reset();
}

void CFrameTimer::Tick() {
    // A fixed rate never reads the clock here: at 60 each tick adds 16666 microseconds, the
    // fraction being cut off.
    const int64_t now =
        fixedRate > 0.0 ? lastTimestamp + static_cast<int64_t>(1.0 / fixedRate * 1000000.0) : Timing_Time();
    lastDelta = now - lastTimestamp;
    if (!paused) accumulated += lastDelta;
    lastTimestamp = now;
}

double CFrameTimer::GetFPS() const {
    if (fixedRate > 0.0) return fixedRate;
    // Also keeps a zero-length tick, where the clock did not advance, out of the division.
    if (lastDelta < 1) return 30.0;
    return 1000000.0 / static_cast<double>(lastDelta);
}
