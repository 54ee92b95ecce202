// Main-thread cost of Speak followed by SpeakStop on a stand-in espeak that keeps speaking (a new
// thread, the signal, the join), against a budget of 1 ms: both run inside a Step event. Beside it,
// a bare posix_spawnp plus SIGTERM and waitpid of the same stand-in on the calling thread.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// libvoxlet.so beside this program, and a stand-in espeak in a folder first on PATH. The stand-in
// writes its process id, then speaks until stopped.
struct Setup {
    std::string folder;
    std::string marker;
    void* library = nullptr;
    double (*speak)(const char*) = nullptr;
    double (*speak_stop)() = nullptr;

    Setup() {
        char pattern[] = "/tmp/bench-voxlet-XXXXXX";
        folder = mkdtemp(pattern);
        marker = folder + "/speaking";
        const std::string script = folder + "/espeak";
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << marker << "'\nexec sleep 30\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        setenv("PATH", (folder + ":" + (path != nullptr ? path : "")).c_str(), 1);

        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        library = dlopen((self + "/libvoxlet.so").c_str(), RTLD_NOW);
        if (library == nullptr) {
            std::fprintf(stderr, "bench_voxlet: %s\n", dlerror());
            return;
        }
        speak = reinterpret_cast<double (*)(const char*)>(dlsym(library, "Speak"));
        speak_stop = reinterpret_cast<double (*)()>(dlsym(library, "SpeakStop"));
    }
    ~Setup() {
        if (library != nullptr) dlclose(library);
        std::filesystem::remove_all(folder);
    }

    // Waits, bounded, until the stand-in is speaking: it has written its id and become "sleep".
    bool WaitSpeaking() const {
        const auto end = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::string pid;
            std::ifstream(marker) >> pid;
            std::string name;
            if (!pid.empty()) std::ifstream("/proc/" + pid + "/comm") >> name;
            if (name == "sleep") return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_SpeakThenStop(benchmark::State& state) {
    Setup& setup = Shared();
    if (setup.speak == nullptr || setup.speak_stop == nullptr) {
        state.SkipWithError("libvoxlet.so not found beside the benchmark");
        return;
    }
    double speak_total = 0;
    double stop_total = 0;
    for (auto _ : state) {
        std::filesystem::remove(setup.marker);
        const auto t0 = Clock::now();
        setup.speak("Normal mode selected");
        const auto t1 = Clock::now();
        if (!setup.WaitSpeaking()) {
            state.SkipWithError("the stand-in never started speaking");
            break;
        }
        const auto t2 = Clock::now();
        setup.speak_stop();
        const auto t3 = Clock::now();
        speak_total += Seconds(t1 - t0);
        stop_total += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t1 - t0) + Seconds(t3 - t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["speak_us"] = speak_total / n * 1e6;
    state.counters["stop_us"] = stop_total / n * 1e6;
    state.counters["budget_us"] = 1000;
}
BENCHMARK(BM_SpeakThenStop)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The floor under the numbers above: the same stand-in spawned and, once speaking, ended with
// SIGTERM and reaped by the calling thread itself.
void BM_BareSpawnAndWait(benchmark::State& state) {
    Setup& setup = Shared();
    char program[] = "espeak";
    char separator[] = "--";
    char text[] = "Normal mode selected";
    char* argv[] = {program, separator, text, nullptr};
    double spawn_total = 0;
    double stop_total = 0;
    for (auto _ : state) {
        std::filesystem::remove(setup.marker);
        pid_t pid = 0;
        const auto t0 = Clock::now();
        const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
        const auto t1 = Clock::now();
        if (error != 0 || !setup.WaitSpeaking()) {
            state.SkipWithError("the stand-in never started speaking");
            break;
        }
        const auto t2 = Clock::now();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        const auto t3 = Clock::now();
        spawn_total += Seconds(t1 - t0);
        stop_total += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t1 - t0) + Seconds(t3 - t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["spawn_us"] = spawn_total / n * 1e6;
    state.counters["stop_us"] = stop_total / n * 1e6;
}
BENCHMARK(BM_BareSpawnAndWait)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
