/*
 * Exercises the monotonic clock, the sleep routine and the frame timer. The sleep tests point
 * Timing_OsSleepHook at a recorder, so they judge the list of OS sleep requests rather than
 * elapsed time. Both recorders share one request list, which the fixture empties before each test;
 * afterwards it puts nanosleep back. The frame timer tests read and write the timer's fields
 * directly, since a fixed rate must give exact microsecond counts while a measured rate can only
 * be bounded.
 */
#include "core/timing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

std::vector<timespec> g_requests;
// How many more calls RecordWithoutSleeping will fail; it counts itself down to zero.
int g_interruptions = 0;

// Records each OS sleep and returns at once, interrupted by a signal the first g_interruptions times.
int RecordWithoutSleeping(const timespec* request, timespec* left) {
    g_requests.push_back(*request);
    if (g_interruptions > 0) {
        // Every interruption reports the same 400000 ns left, so a resumed sleep can be told from
        // the first request by its length.
        --g_interruptions;
        *left = timespec{0, 400000};
        errno = EINTR;
        return -1;
    }
    return 0;
}

// Records each OS sleep and really sleeps.
int RecordAndSleep(const timespec* request, timespec* left) {
    g_requests.push_back(*request);
    return nanosleep(request, left);
}

class TimingSleepTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_requests.clear();
        g_interruptions = 0;
    }
    void TearDown() override { Timing_OsSleepHook = nanosleep; }
};

int64_t Microseconds(const timespec& t) {
    // Whole microseconds only, the rest is cut off: {0, 400000} gives 400.
    return t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

TEST(TimingTest, TimeIsMonotonicMicrosecondsSinceInit) {
    Timing_Init();
    timespec raw;
    clock_gettime(CLOCK_MONOTONIC, &raw);
    const int64_t start = Timing_StartTime;
    EXPECT_GT(start, 0);
    // The raw clock was read after Timing_Init, so the start cannot lie later; the 1 allows for
    // the part of a microsecond cut off here.
    EXPECT_LE(start, Microseconds(raw) + 1);
    int64_t last = Timing_Time();
    EXPECT_GE(last, 0);
    for (int i = 0; i < 10000; ++i) {
        const int64_t now = Timing_Time();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST_F(TimingSleepTest, PlainSleepIsOneOsSleepOfAtMostThreeSeconds) {
    Timing_OsSleepHook = RecordWithoutSleeping;
    Timing_Sleep(0, false);
    // Neither a zero nor a negative time may reach the hook.
    Timing_Sleep(-5, true);
    EXPECT_TRUE(g_requests.empty());
    // Five seconds gives a single request of three; the other two are dropped, not slept in a
    // second call.
    Timing_Sleep(5000000, false);
    Timing_Sleep(1500000, false);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].tv_sec, 3);
    EXPECT_EQ(g_requests[0].tv_nsec, 0);
    EXPECT_EQ(g_requests[1].tv_sec, 1);
    EXPECT_EQ(g_requests[1].tv_nsec, 500000000);
}

TEST_F(TimingSleepTest, ASignalResumesTheSleepWithTheTimeLeft) {
    Timing_OsSleepHook = RecordWithoutSleeping;
    g_interruptions = 2;
    Timing_Sleep(2000000, false);
    ASSERT_EQ(g_requests.size(), 3u);
    EXPECT_EQ(Microseconds(g_requests[0]), 2000000);
    EXPECT_EQ(Microseconds(g_requests[1]), 400);
    EXPECT_EQ(Microseconds(g_requests[2]), 400);
}

TEST_F(TimingSleepTest, PreciseSleepBusyWaitsShortTimes) {
    Timing_OsSleepHook = RecordAndSleep;
    Timing_Sleep(500, true);
    // 1000 microseconds still counts as short, so no OS sleep is recorded.
    Timing_Sleep(1000, true);
    EXPECT_TRUE(g_requests.empty());
}

TEST_F(TimingSleepTest, PreciseSleepGivesUpTheProcessorInMillisecondSlices) {
    Timing_OsSleepHook = RecordAndSleep;
    Timing_Sleep(3500, true);
    // Each slice lasts at least a millisecond, so at most three fit in 3500 microseconds.
    ASSERT_GE(g_requests.size(), 1u);
    EXPECT_LE(g_requests.size(), 3u);
    for (const timespec& request : g_requests) EXPECT_EQ(Microseconds(request), 1000);
}

TEST(FrameTimerTest, AFixedRateAdvancesByExactlyOneFrame) {
    Timing_Init();
    CFrameTimer timer;
    timer.SetFPS(60);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 60.0);
    const int64_t start = timer.lastTimestamp;
    // One frame is 1000000 / 60 = 16666 microseconds, cut to a whole number, so three ticks give
    // 49998 however long the loop really took.
    for (int i = 0; i < 3; ++i) timer.Tick();
    EXPECT_EQ(timer.accumulated, 49998);
    EXPECT_EQ(timer.lastDelta, 16666);
    EXPECT_EQ(timer.lastTimestamp, start + 49998);

    timer.paused = true;
    timer.Tick();
    timer.Tick();
    EXPECT_EQ(timer.accumulated, 49998);
    EXPECT_EQ(timer.lastDelta, 16666);

    // Setting the rate re-arms the timer.
    timer.SetFPS(30);
    EXPECT_EQ(timer.accumulated, 0);
    EXPECT_EQ(timer.lastDelta, 0);
    EXPECT_FALSE(timer.paused);
    timer.Tick();
    EXPECT_EQ(timer.lastDelta, 33333);
}

TEST(FrameTimerTest, AMeasuringTimerReportsTheRateOfItsLastTick) {
    Timing_Init();
    CFrameTimer timer;
    // A rate of 0 selects measuring; until a tick has a length, the reported rate falls back to
    // 30.
    timer.SetFPS(0);
    EXPECT_EQ(timer.lastTimestamp, 0);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0);  // no tick measured yet
    const CFrameTimer fresh;
    EXPECT_DOUBLE_EQ(fresh.GetFPS(), 30.0);

    // A tick measures the real time since the last one: at least the 2 ms slept.
    timer.lastTimestamp = Timing_Time();
    Timing_Sleep(2000, true);
    timer.Tick();
    EXPECT_GE(timer.lastDelta, 2000);
    EXPECT_EQ(timer.accumulated, timer.lastDelta);
    EXPECT_LE(timer.GetFPS(), 500.0);

    // The rate of a measured tick of known length.
    struct Case {
        int64_t delta;
        double fps;
    };
    // The rate is 1000000 / delta, so 16000 gives 62.5. A delta of 0 takes the fallback of 30
    // instead of a division by zero.
    const Case cases[] = {{20000, 50.0}, {16000, 62.5}, {40000, 25.0}, {1, 1000000.0}, {0, 30.0}};
    for (const Case& c : cases) {
        timer.lastDelta = c.delta;
        EXPECT_DOUBLE_EQ(timer.GetFPS(), c.fps) << c.delta;
    }
}

}  // namespace
