#include "support/waiting.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessel_test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool ThreadWaitsOnLock(pid_t tid) {
    // Plain system calls only: an allocation here could itself wait on the memory manager's lock
    // of the thread being watched, and pass for the wait that is looked for.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(tid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    // The first field is the number of the system call the thread is blocked in ("running", or -1
    // when it is in none).
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return end != text && number == SYS_futex;
}

}  // namespace tessel_test
