/*
 * Runs worker threads through a Thread record that the starting thread and the worker share. Start
 * fills the record and passes it to RunThread, which calls the stored function; Join reads the
 * error and function fields to tell whether there is a thread to wait for. The identity of the
 * main thread is kept apart, in two file-level variables.
 */
#include "core/thread.h"

#include <cerrno>
#include <ctime>

#include "core/mutex.h"
#include "core/timing.h"

ThreadCreateFunction Thread_CreateHook = pthread_create;

namespace {

void* RunThread(void* record) {
    Thread* thread = static_cast<Thread*>(record);
    thread->function(thread);
    // Written after the thread function has returned, so the record must outlive that function;
    // joining first ensures it.
    thread->running = false;
    return nullptr;
}

std::atomic<bool> g_mainThreadSet{false};
pthread_t g_mainThread{};

}  // namespace

void Thread_SetMainThread() {
    g_mainThread = pthread_self();
    // The release store pairs with the acquire load in Thread_IsMainThread: whoever sees the flag
    // set also sees the id, so the id is stored first.
    g_mainThreadSet.store(true, std::memory_order_release);
}

bool Thread_IsMainThread() {
    return !g_mainThreadSet.load(std::memory_order_acquire) || pthread_equal(pthread_self(), g_mainThread);
}

bool Thread::Start(Thread* thread, Function function, void* argument, const char*, int) {
    // The worker may run before Thread_CreateHook returns, so what it reads is set before the
    // call.
    thread->argument = argument;
    thread->function = function;
    thread->running = true;
    thread->error = Thread_CreateHook(&thread->handle, nullptr, RunThread, thread);
    if (thread->error != 0) {
        thread->running = false;
        return false;
    }
    return true;
}

void Thread::Join(Thread* thread) {
    // A record whose thread never started has nothing to wait for.
    if (thread->error != 0 || !thread->function) return;
    pthread_join(thread->handle, nullptr);
}

void Thread::RequestStop(Thread* thread) {
    if (thread->stopLock) thread->stopLock->Lock();
    thread->stop = true;
    if (thread->stopLock) thread->stopLock->Unlock();
}

void Thread_Sleep(int64_t ms) {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec left{};
    while (Timing_OsSleepHook(&request, &left) != 0 && errno == EINTR) request = left;
}
