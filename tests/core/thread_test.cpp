/*
 * Tests locks, threads, sleeping and the ring buffer with real worker threads. Each worker gets
 * its Thread record and finds the test's own state through the argument field; atomics in that
 * state carry the signals between the two sides. A test must let its worker go, by unlocking,
 * opening a gate or requesting a stop, before it calls Join, or Join would wait for ever. Creation
 * and sleeping run through global hooks, which a test replaces for a moment and then puts back.
 */
#include "core/thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <vector>

#include "core/mutex.h"
#include "core/ring_buffer.h"
#include "core/timing.h"
#include "support/waiting.h"

namespace {

// Shared by the test and its worker. A tid of 0 means the worker has not reported in yet.
struct LockProbe {
    Mutex* mutex;
    std::atomic<bool> locked{false};
    std::atomic<pid_t> tid{0};
};

void TakeLock(Thread* thread) {
    LockProbe* probe = static_cast<LockProbe*>(thread->argument);
    // The thread id is published before Lock, since a blocked worker could no longer do so and the
    // test needs it to see the worker waiting.
    probe->tid = tessel_test::CurrentThreadId();
    probe->mutex->Lock();
    probe->locked = true;
    probe->mutex->Unlock();
}

TEST(MutexTest, IsRecursiveAndHeldUntilTheLastUnlock) {
    Mutex mutex("TestMutex");
    LockProbe probe{&mutex};
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    Thread other;
    ASSERT_TRUE(Thread::Start(&other, TakeLock, &probe, "probe", 0));
    mutex.Unlock();
    // The other thread either waits for the lock or, wrongly, takes it.
    EXPECT_TRUE(tessel_test::WaitUntil(
        [&] { return probe.locked || (probe.tid && tessel_test::ThreadWaitsOnLock(probe.tid)); }));
    EXPECT_FALSE(probe.locked) << "another thread took the lock while it was still held once";
    // The second unlock matches the second lock and frees the mutex. It has to come before Join,
    // because the worker finishes only once it has had the lock.
    mutex.Unlock();
    Thread::Join(&other);
    EXPECT_TRUE(probe.locked);
}

void TakeRefStringLock(Thread* thread) {
    RefStringLock_Acquire();
    static_cast<std::atomic<bool>*>(thread->argument)->store(true);
    RefStringLock_Release();
}

TEST(MutexTest, RefStringLockIsCreatedOnceAndRecursive) {
    RefStringLock_Init();
    // Initialising again must leave the existing lock usable.
    RefStringLock_Init();
    RefStringLock_Acquire();
    RefStringLock_Acquire();
    RefStringLock_Release();
    RefStringLock_Release();
    std::atomic<bool> done{false};
    Thread other;
    ASSERT_TRUE(Thread::Start(&other, TakeRefStringLock, &done, "probe", 0));
    // Join returns only if the two releases balanced the two acquires; a lock still held here
    // would block the worker.
    Thread::Join(&other);
    EXPECT_TRUE(done);
}

// seen is a plain pointer. It is written before entered is set and read after entered was
// observed, and that order is what makes the access free of a race.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    Thread* seen = nullptr;
};

void WaitAtGate(Thread* thread) {
    Gate* gate = static_cast<Gate*>(thread->argument);
    gate->seen = thread;
    gate->entered = true;
    while (!gate->release) sched_yield();
}

TEST(ThreadTest, RunsTheFunctionWithItsRecordAndClearsRunningAfter) {
    Gate gate;
    Thread thread;
    ASSERT_TRUE(Thread::Start(&thread, WaitAtGate, &gate, "gate", 0));
    while (!gate.entered) sched_yield();
    EXPECT_TRUE(thread.running);
    EXPECT_EQ(gate.seen, &thread);
    EXPECT_EQ(thread.argument, &gate);
    gate.release = true;
    Thread::Join(&thread);
    EXPECT_FALSE(thread.running);
}

// Has the signature of pthread_create and, like it, returns the error number instead of setting
// errno.
int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

TEST(ThreadTest, AFailedCreationReturnsFalseAndLeavesRunningFalse) {
    Thread_CreateHook = FailingCreate;
    Thread thread;
    Gate gate;
    const bool started = Thread::Start(&thread, WaitAtGate, &gate, "never", 0);
    // Put back right after the call, as the hook is global and later tests need real threads.
    Thread_CreateHook = pthread_create;
    EXPECT_FALSE(started);
    EXPECT_FALSE(thread.running);
    EXPECT_EQ(thread.error, EAGAIN);
    Thread::Join(&thread);  // nothing to wait for
}

void RunUntilStopped(Thread* thread) {
    while (!thread->stop) sched_yield();
    static_cast<std::atomic<bool>*>(thread->argument)->store(true);
}

TEST(ThreadTest, StopsWhenTheOwnerSetsTheFlagUnderTermMutex) {
    std::atomic<bool> finished{false};
    Thread* thread = new Thread;
    thread->stopLock = new Mutex("TermMutex");
    ASSERT_TRUE(Thread::Start(thread, RunUntilStopped, &finished, "worker", 0));
    EXPECT_TRUE(thread->running);
    Thread::RequestStop(thread);
    Thread::Join(thread);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(thread->running);
    // The lock and the record are in use by the worker until it ends, so both are deleted only
    // after Join.
    delete thread->stopLock;
    delete thread;
}

std::vector<timespec> g_sleeps;
// Stands in for nanosleep: it notes the request and returns 0, meaning the full time was slept, so
// the test takes no real time.
int RecordSleep(const timespec* request, timespec*) {
    g_sleeps.push_back(*request);
    return 0;
}

void AskMainThread(Thread* thread) {
    *static_cast<std::atomic<int>*>(thread->argument) = Thread_IsMainThread() ? 1 : 0;
}

int IsMainOnAWorker() {
    // Starts at -1, so a worker that never answered differs from both yes (1) and no (0).
    std::atomic<int> answer{-1};
    Thread thread;
    EXPECT_TRUE(Thread::Start(&thread, AskMainThread, &answer, "ask", 0));
    Thread::Join(&thread);
    return answer;
}

// The only test of this suite that records the main thread, so the unset state is seen first.
TEST(ThreadTest, EveryCallerIsMainUntilStartUpRecordsTheMainThread) {
    EXPECT_EQ(IsMainOnAWorker(), 1);
    // Recorded for the whole process and not undone here, so the unset state cannot be seen again
    // after this line.
    Thread_SetMainThread();
    EXPECT_TRUE(Thread_IsMainThread());
    EXPECT_EQ(IsMainOnAWorker(), 0);
}

TEST(ThreadTest, SleepSplitsSecondsFromNanoseconds) {
    g_sleeps.clear();
    Timing_OsSleepHook = RecordSleep;
    Thread_Sleep(2500);
    Thread_Sleep(999);
    Thread_Sleep(0);
    // Restored before the ASSERT, which would leave the function early on failure.
    Timing_OsSleepHook = nanosleep;
    // Three calls but two records: a sleep of 0 never reaches the hook. 2500 ms splits into 2 s
    // and 500 x 1,000,000 ns.
    ASSERT_EQ(g_sleeps.size(), 2u);
    EXPECT_EQ(g_sleeps[0].tv_sec, 2);
    EXPECT_EQ(g_sleeps[0].tv_nsec, 500000000);
    EXPECT_EQ(g_sleeps[1].tv_sec, 0);
    EXPECT_EQ(g_sleeps[1].tv_nsec, 999000000);
}

TEST(RingBufferTest, HoldsOneByteLessThanItsSizeAndWraps) {
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(8));
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ring.Write(bytes, 7), 7);
    EXPECT_EQ(ring.GetWriteAvailable(), 0);
    EXPECT_EQ(ring.GetReadAvailable(), 7);
    EXPECT_EQ(ring.Write(bytes + 7, 1), 0);

    uint8_t out[16] = {};
    EXPECT_EQ(ring.Read(out, 3), 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    // Three bytes were read and 4 are unread, so exactly 7 - 4 = 3 fit. The write index goes from
    // 7 to 10, which is 2 modulo 8.
    EXPECT_EQ(ring.Write(bytes, 3), 3);
    EXPECT_EQ(ring.write, 2u);  // wrapped past the end

    // Asking for more than is there returns only that.
    EXPECT_EQ(ring.Read(out, 16), 7);
    const uint8_t expected[7] = {4, 5, 6, 7, 1, 2, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(ring.GetReadAvailable(), 0);
    EXPECT_EQ(ring.Read(out, 4), 0);
    ring.Free();
    // A second Free must be harmless.
    ring.Free();
}

TEST(RingBufferTest, RefusesSizesThatCouldHoldNothing) {
    // A size of 1 is refused as well, because one byte less than that leaves no room at all.
    for (int64_t size : {-1, 0, 1}) {
        RingBuffer ring;
        EXPECT_FALSE(ring.Init(size)) << size;
        EXPECT_EQ(ring.data, nullptr);
        EXPECT_EQ(ring.lock, nullptr);
    }
}

constexpr int64_t kStreamBytes = 1000000;

// The expected byte follows from its index alone, so neither side keeps a copy. i * 7 repeats
// every 256 bytes; the shifted term adds 1 per 512, so data displaced by one lap of the 4096-byte
// ring is off by 8 and gets noticed.
uint8_t StreamByte(int64_t i) {
    return static_cast<uint8_t>((i * 7 + (i >> 9)) & 0xFF);
}

void WriteStream(Thread* thread) {
    RingBuffer* ring = static_cast<RingBuffer*>(thread->argument);
    uint8_t chunk[1500];
    int64_t sent = 0;
    int64_t piece = 1;
    while (sent < kStreamBytes) {
        const int64_t want = std::min<int64_t>(piece, kStreamBytes - sent);
        for (int64_t i = 0; i < want; ++i) chunk[i] = StreamByte(sent + i);
        const int64_t n = ring->Write(chunk, want);
        // Write may accept only part of the chunk. sent moves by what was taken, and the rest is
        // generated again in the next round.
        sent += n;
        if (n == 0) sched_yield();
        // Varies the piece size so that writes meet the ring's end at changing offsets. The
        // largest is 1399 + 37 = 1436, within the 1500-byte chunk.
        piece = piece % 1400 + 37;
    }
}

TEST(RingBufferTest, PassesAStreamBetweenTwoThreadsIntactAndInOrder) {
    RingBuffer ring;
    ASSERT_TRUE(ring.Init(4096));
    Thread writer;
    ASSERT_TRUE(Thread::Start(&writer, WriteStream, &ring, "writer", 0));
    uint8_t chunk[1000];
    int64_t received = 0;
    int64_t wrong = 0;
    int64_t piece = 5;
    while (received < kStreamBytes) {
        const int64_t n = ring.Read(chunk, piece);
        for (int64_t i = 0; i < n; ++i)
            if (chunk[i] != StreamByte(received + i)) ++wrong;
        received += n;
        if (n == 0) sched_yield();
        // The reader uses another sequence, at most 899 + 13 = 912 of its 1000 bytes, so reads and
        // writes do not line up.
        piece = piece % 900 + 13;
    }
    // The writer must be finished with the ring before it is freed.
    Thread::Join(&writer);
    EXPECT_EQ(received, kStreamBytes);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ring.GetReadAvailable(), 0);
    ring.Free();
}

}  // namespace
