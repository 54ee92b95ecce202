/*
 * Gives each test a loaded library, a scripted espeak and a record of that script's runs. SetUp
 * puts a temporary folder first on PATH, starts the watchdog, loads the library and notes the
 * thread count that later checks compare with. The script leaves its records in a second folder,
 * where Calls parses them and WaitForCalls polls for them. TearDown stops speech and unloads the
 * library before it ends the watchdog, so a hang in either is still caught.
 */
#include "voxlet_fixture.h"

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace voxlet_test {

void PrintTo(StandIn behaviour, std::ostream* out) {
    *out << (behaviour == StandIn::kQuick      ? "quick"
             : behaviour == StandIn::kSpeaking ? "speaking"
                                               : "ignores SIGTERM");
}

bool ProcessGone(pid_t pid) {
    // Signal 0 delivers nothing and only looks the id up; a zombie still has its id, so this stays
    // false until it is reaped.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

bool NoChildren() {
    siginfo_t info{};
    // WNOWAIT leaves an ended child for the library's own wait to collect. A running child makes
    // the call return 0, so only ECHILD means there are none.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

int ThreadCount() {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

void VoxletTest::SetUp() {
    bin_ = std::make_unique<tessel_test::TempDir>();
    work_ = std::make_unique<tessel_test::TempDir>();
    const char* path = std::getenv("PATH");
    // Copied before SetPath, because setenv may invalidate the pointer from getenv.
    old_path_ = path != nullptr ? path : "";
    SetPath(bin_->Path() + ":" + old_path_);
    unsetenv("VOXLET_WAV_FILE");
    watchdog_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(watchdog_mutex_);
        if (watchdog_wake_.wait_for(lock, std::chrono::seconds(60), [this] { return test_done_; })) return;
        ADD_FAILURE() << "the test hung (a stop that never returned?); killing the stand-ins";
        for (const Call& call : Calls()) kill(call.pid, SIGKILL);
    });

    handle_ = dlopen(VOXLET_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(handle_, nullptr) << dlerror();
    speak_ = reinterpret_cast<SpeakFn>(Symbol("Speak"));
    speak_stop_ = reinterpret_cast<SpeakStopFn>(Symbol("SpeakStop"));
    ASSERT_NE(speak_, nullptr);
    ASSERT_NE(speak_stop_, nullptr);
    // The watchdog already runs and is part of this count, so it must outlive every comparison
    // with it.
    threads_at_start_ = ThreadCount();
}

void VoxletTest::TearDown() {
    // The handle is null when loading failed or the test has already called Unload.
    if (handle_ != nullptr) {
        EXPECT_EQ(speak_stop_(), 0.0);
        Unload();
    }
    SetPath(old_path_);
    unsetenv("VOXLET_WAV_FILE");
    {
        // Set under the mutex so the watchdog cannot miss the change between testing the flag and
        // going to sleep.
        std::lock_guard<std::mutex> lock(watchdog_mutex_);
        test_done_ = true;
    }
    watchdog_wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
}

bool VoxletTest::ThreadsBackToStart() const {
    return WaitUntil([this] { return ThreadCount() == threads_at_start_; });
}

void VoxletTest::Unload() {
    ASSERT_EQ(dlclose(handle_), 0) << dlerror();
    handle_ = nullptr;
    EXPECT_FALSE(LibraryLoaded()) << "the library stayed loaded after dlclose";
}

bool VoxletTest::LibraryLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is still resident; that handle adds a
    // reference, which has to be closed again.
    void* again = dlopen(VOXLET_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (again == nullptr) return false;
    dlclose(again);
    return true;
}

void* VoxletTest::Symbol(const char* name) const {
    // With glibc a null handle means RTLD_DEFAULT, which would search the whole program instead.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void VoxletTest::SetPath(const std::string& path) {
    setenv("PATH", path.c_str(), 1);
}

// Each run writes its arguments, NUL-separated, to a file named after its process id, and only
// then appends the id to "calls", so a listed call is always complete.
void VoxletTest::WriteStandIn(StandIn behaviour) {
    const std::string calls = work_->File("calls");
    std::ostringstream script;
    script << "#!/bin/sh\n";
    // An ignored signal stays ignored across exec, so the sleep below ignores SIGTERM too.
    if (behaviour == StandIn::kIgnoresTerm) script << "trap '' TERM\n";
    script << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << work_->Path() << "/args.'$$\n";
    script << "echo $$ >> '" << calls << "'\n";
    // exec keeps the process id, so the recorded id is that of the sleeper itself.
    if (behaviour != StandIn::kQuick) script << "exec sleep 30\n";
    const std::string file = bin_->File("espeak");
    tessel_test::WriteFileText(file, script.str());
    chmod(file.c_str(), 0755);
}

std::vector<Call> VoxletTest::Calls() const {
    std::vector<Call> result;
    struct stat st;
    if (stat(work_->File("calls").c_str(), &st) != 0) return result;
    std::istringstream lines(tessel_test::ReadFileText(work_->File("calls")));
    std::string line;
    while (std::getline(lines, line)) {
        Call call;
        call.pid = static_cast<pid_t>(std::stol(line));
        const std::string args = tessel_test::ReadFileText(work_->File("args." + line));
        size_t start = 0;
        // Each NUL closes one argument, so "--", NUL, NUL gives "--" and an empty string.
        for (size_t end; (end = args.find('\0', start)) != std::string::npos; start = end + 1) {
            call.args.push_back(args.substr(start, end - start));
        }
        result.push_back(call);
    }
    return result;
}

std::vector<Call> VoxletTest::WaitForCalls(size_t count) const {
    std::vector<Call> calls;
    EXPECT_TRUE(WaitUntil([&] {
        calls = Calls();
        return calls.size() >= count;
    })) << "the stand-in espeak recorded "
        << calls.size() << " calls, expected " << count;
    // After a timeout this is the last poll's shorter list, so check the size before indexing.
    return calls;
}

}  // namespace voxlet_test
