// Loads libvoxlet.so from the build tree with dlopen for each test, puts a folder first on PATH
// where a test can write a stand-in espeak, and checks on the way out that the library unloads.
// A watchdog keeps a stop that never returns from hanging the suite: it fails the test and kills
// the stand-ins, which frees the stuck call.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/waiting.h"

namespace voxlet_test {

// How a stand-in espeak behaves once it has recorded its call.
enum class StandIn {
    kQuick,        // ends at once
    kSpeaking,     // keeps "speaking" until stopped
    kIgnoresTerm,  // keeps speaking and ignores SIGTERM
};
void PrintTo(StandIn behaviour, std::ostream* out);

// One run of the stand-in: its process id and the arguments it received.
struct Call {
    pid_t pid = 0;
    std::vector<std::string> args;
};

using tessel_test::WaitUntil;

// True when no process has that id any more (it ended and was reaped).
bool ProcessGone(pid_t pid);
// True when this process has no child at all, running or unreaped; reaps nothing.
bool NoChildren();
// Number of threads of this process.
int ThreadCount();

class VoxletTest : public ::testing::Test {
protected:
    using SpeakFn = double (*)(const char*);
    using SpeakStopFn = double (*)();

    void SetUp() override;
    void TearDown() override;

    // Writes the stand-in espeak into the folder first on PATH.
    void WriteStandIn(StandIn behaviour);
    // The calls the stand-in recorded, in order.
    std::vector<Call> Calls() const;
    // Waits until the stand-in has recorded at least that many calls; fails the test if it never does.
    std::vector<Call> WaitForCalls(size_t count) const;

    // The thread count is back where the test started (polled briefly: a joined thread may take a
    // moment to leave /proc).
    bool ThreadsBackToStart() const;

    // Unloads the library now; TearDown then leaves it alone.
    void Unload();
    static bool LibraryLoaded();

    void* Symbol(const char* name) const;

    const tessel_test::TempDir& Bin() const { return *bin_; }
    const tessel_test::TempDir& Work() const { return *work_; }
    void SetPath(const std::string& path);

    SpeakFn speak_ = nullptr;
    SpeakStopFn speak_stop_ = nullptr;
    int threads_at_start_ = 0;

private:
    void* handle_ = nullptr;
    std::unique_ptr<tessel_test::TempDir> bin_;
    std::unique_ptr<tessel_test::TempDir> work_;
    std::string old_path_;

    std::mutex watchdog_mutex_;
    std::condition_variable watchdog_wake_;
    bool test_done_ = false;
    std::thread watchdog_;
};

}  // namespace voxlet_test
