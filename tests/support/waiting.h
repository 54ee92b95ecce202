// Waiting in tests for something to happen. A test polls for a positive signal (a file, an event,
// a thread asleep on a lock, a child's exit) rather than sleeping a fixed time, and its deadline
// is generous: on a loaded machine, with many GL suites on a software driver at once, what takes
// a millisecond alone can take seconds. Only a failing test ever waits that long.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace tessel_test {

// How long a test waits for something that should happen.
constexpr std::chrono::milliseconds kWaitLimit{20000};

// Polls until the condition holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kWaitLimit);

// The calling thread's kernel id, for ThreadWaitsOnLock.
pid_t CurrentThreadId();
// True while the thread `tid` of this process sleeps in the kernel on a lock (a futex wait), as a
// thread does that blocks on a held mutex.
bool ThreadWaitsOnLock(pid_t tid);

}  // namespace tessel_test
