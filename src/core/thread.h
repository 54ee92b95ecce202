// Worker threads. Every worker thread of the runtime is started through `Thread::Start`; its owner
// asks it to end by setting the stop flag under the record's "TermMutex" and then joins it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

class Mutex;

struct Thread {
    using Function = void (*)(Thread* thread);

    pthread_t handle{};
    int32_t error = 0;                 // result of the thread creation
    std::atomic<bool> stop{false};     // polled by the thread function
    std::atomic<bool> running{false};  // from Start until the thread function returns
    bool spare = false;
    void* argument = nullptr;
    Function function = nullptr;
    Mutex* stopLock = nullptr;  // "TermMutex", created by the owner before starting

    // Runs function(thread) on a new thread. The name and the priority are not used.
    static bool Start(Thread* thread, Function function, void* argument, const char* name, int priority);
    static void Join(Thread* thread);
    // Sets the stop flag while holding the record's stop lock (when it has one).
    static void RequestStop(Thread* thread);
};

// The main thread: start-up records it once; services that other threads may call ask it before
// raising a script error, which can only unwind on the main thread. Until it is recorded every
// caller counts as the main thread.
void Thread_SetMainThread();
bool Thread_IsMainThread();

// Sleeps ms milliseconds (through Timing_OsSleepHook); resumes after a signal with the time left.
void Thread_Sleep(int64_t ms);

// Test seam: the call that creates the OS thread (pthread_create unless a test replaces it).
using ThreadCreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
extern ThreadCreateFunction Thread_CreateHook;
