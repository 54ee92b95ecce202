#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "builtins/gc_builtins.h"
#include "builtins/misc_builtins.h"
#include "core/ref_array.h"
#include "core/script_ref.h"
#include "core/thread.h"
#include "gc_test_support.h"

namespace {

using gc_test::Alive;
using gc_test::CollectorTest;
using gc_test::Keep;
using gc_test::NewStruct;
using gc_test::Watch;

// "GC Thread" is created through this hook: it counts creations and holds the thread at a gate
// until the test opens it, so a batch stays in the thread's hands for as long as a test needs.
std::atomic<int> g_created{0};
std::atomic<bool> g_gateOpen{true};
void* (*g_threadStart)(void*) = nullptr;

void* GatedStart(void* argument) {
    while (!g_gateOpen.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return g_threadStart(argument);
}

int CountingCreate(pthread_t* handle, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    ++g_created;
    g_threadStart = start;
    return pthread_create(handle, attributes, GatedStart, argument);
}

class CollectorThreadTest : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Thread_CreateHook = CountingCreate;
        g_created = 0;
        g_gateOpen = true;
        GC_StartThread();
    }
    void TearDown() override {
        g_gateOpen = true;
        CollectorTest::TearDown();
        GC_StopThread();
        Thread_CreateHook = pthread_create;
    }
};

TEST_F(CollectorThreadTest, StartsOnceAndStops) {
    EXPECT_TRUE(GC_ThreadStarted());
    GC_StartThread();
    EXPECT_EQ(g_created, 1);
    GC_StopThread();
    EXPECT_FALSE(GC_ThreadStarted());
    GC_StopThread();  // nothing left to stop
    GC_StartThread();
    EXPECT_EQ(g_created, 2);
}

TEST_F(CollectorThreadTest, StringsWaitForTheMainThreadAndPoolsAreMerged) {
    RValue text;
    RValue_InitString(&text, "only the struct keeps this");
    HbObjectBase* holder = NewStruct();
    holder->DefineValue("text", text, 0);
    holder->DefineReal("number", 1, 0);
    RefString* record = text.str;
    EXPECT_EQ(record->m_refCount, 2);
    const int32_t pooled = HbObjectBase_PoolCount(kObjectStruct);
    GCThreadBatch& batch = GC_ThreadBatch();
    const uint32_t posted = batch.posted.load();

    GC_Collect(0);
    EXPECT_EQ(batch.posted.load(), posted + 1);
    GC_WaitForThreadIdle();
    EXPECT_EQ(batch.done.load(), batch.posted.load());
    EXPECT_EQ(record->m_refCount, 2);  // the thread freed the struct but left the string
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), pooled);
    EXPECT_EQ(GC_DeferredLists().decrementCount, 1);

    GC_ProcessFreeLists();
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), pooled + 1);
    EXPECT_EQ(GC_DeferredLists().nodeHead, nullptr);
    EXPECT_EQ(batch.count, 0);
    EXPECT_GE(GC_GetStats().collectionTime, 0);
    RValue_Free(&text);
}

TEST_F(CollectorThreadTest, ArraysAreDeletedOnTheMainThreadAndMethodsAtOnce) {
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    array.arr->Resize(3);
    HbObjectBase* holder = NewStruct();
    holder->DefineValue("array", array, 0);
    RValue_Free(&array);
    auto* method = new CScriptRef(0, kValueUnset);
    CWeakRef* watched_method = Watch(method);

    GC_Collect(0);
    EXPECT_FALSE(Alive(watched_method));    // freed by the sweep itself
    EXPECT_EQ(GC_ThreadBatch().handed, 2);  // the struct and the array
    GC_WaitForThreadIdle();
    EXPECT_EQ(GC_DeferredLists().arrayCount, 1);
    GC_ProcessFreeLists();
    EXPECT_EQ(GC_DeferredLists().arrayCount, 0);
}

TEST_F(CollectorThreadTest, ASweepWaitsForThePreviousBatch) {
    // A thread held at its gate before it ever looks at a batch.
    GC_StopThread();
    g_gateOpen = false;
    GC_StartThread();
    CWeakRef* first = Watch(NewStruct());
    GC_Collect(0);  // the thread is idle: swept and posted
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(GC_ThreadBusy());

    CWeakRef* second = Watch(NewStruct());
    GC_Collect(-1);  // marking completes, the sweep is postponed
    EXPECT_TRUE(g_GCRunningCollection.running);
    EXPECT_TRUE(Alive(second));
    GC_Collect(-1);
    EXPECT_TRUE(g_GCRunningCollection.running);

    // A complete collection waits for the thread.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_gateOpen = true;
    });
    GC_Collect(0);
    opener.join();
    EXPECT_FALSE(g_GCRunningCollection.running);
    EXPECT_FALSE(Alive(second));
}

TEST_F(CollectorThreadTest, MultithreadGCOffFreesOnTheMainThreadFromTheNextMarking) {
    RValue event;
    RValue result = RValue_Undefined();
    RValue_InitString(&event, "MultithreadGCOff");
    F_DebugEvent(result, nullptr, nullptr, 1, &event);
    // debug_event answers a new struct: held here so that only the test's own struct is freed.
    ASSERT_EQ(result.Kind(), kValueStruct);
    Keep("reply", result.obj);
    EXPECT_TRUE(GC_State().threadOn);  // taken over when a marking completes
    const uint32_t posted = GC_ThreadBatch().posted.load();
    const int32_t pooled = HbObjectBase_PoolCount(kObjectStruct);
    NewStruct();
    GC_Collect(0);
    EXPECT_FALSE(GC_State().threadOn);
    EXPECT_EQ(GC_ThreadBatch().posted.load(), posted);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), pooled + 1);

    RValue_AssignString(&event, "MultithreadGCOn");
    F_DebugEvent(result, nullptr, nullptr, 1, &event);
    NewStruct();
    GC_Collect(0);
    EXPECT_TRUE(GC_State().threadOn);
    EXPECT_EQ(GC_ThreadBatch().posted.load(), posted + 1);
    RValue_Free(&event);
}

TEST_F(CollectorThreadTest, CollectAllLeavesNothingForTheThread) {
    std::vector<CWeakRef*> watched;
    for (int i = 0; i < 50; ++i) watched.push_back(Watch(NewStruct()));
    Keep("kept", NewStruct());
    GC_CollectAll();
    for (CWeakRef* w : watched) EXPECT_FALSE(Alive(w));
    EXPECT_FALSE(GC_ThreadBusy());
    EXPECT_EQ(GC_ThreadBatch().count, 0);
    EXPECT_EQ(GC_DeferredLists().nodeHead, nullptr);
}

TEST(CollectorThreadPacingTest, WindowAndSleep) {
    struct WindowCase {
        int64_t since_last_start;
        bool busy;
        double fps;
        int64_t window;
    };
    const WindowCase windows[] = {
        {5000, false, 60.0, 16666},  // the frame period
        {5000, true, 60.0, 5000},    // busy: the time since the last start
        {90000, true, 60.0, 16666},  // never more than a frame
        {5000, false, 1.5, 40000},   // below 2 per second: 1 s, cut to 40 ms
        {5000, false, 30.9, 33333},  // the integer part of the rate
        {5000, false, 1e30, 1},      // a rate no integer holds counts as a million
        {5000, false, NAN, 40000},   // and a rate that is not a number as none
    };
    for (const WindowCase& c : windows)
        EXPECT_EQ(GCThread_Window(c.since_last_start, c.busy, c.fps), c.window) << c.fps << " " << c.busy;

    struct SleepCase {
        int64_t sleep, remaining, next;
    };
    const SleepCase sleeps[] = {
        {-1, 16666, 0},                            // first: 0
        {0, 10000, 200},                           // 2 % of the way towards the time left
        {1000, 10000, 1180}, {8000, 10000, 7000},  // would overshoot: 70 % of the time left
        {100, -500, 0},                            // never negative
    };
    for (const SleepCase& c : sleeps) EXPECT_EQ(GCThread_NextSleep(c.sleep, c.remaining), c.next) << c.sleep;

    CFrameTimer timer;
    timer.SetFPS(60);
    EXPECT_EQ(GCThread_Window(0, false, timer.GetFPS()), 16666);
}

}  // namespace
