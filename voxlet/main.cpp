// Voxlet: speaks a text by running espeak on a thread of its own, and silences it on request.
//
// At most one speech thread is known at a time. Each thread owns its command, built from its own
// copy of the text, so a later Speak never changes what a running thread uses. The stop flag and
// the id of the speaking process are shared with the main thread under one mutex: a stop either
// comes before the spawn and prevents it, or finds the process and ends it.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern char** environ;

#define VOXLET_EXPORT __attribute__((visibility("default")))

extern "C" {
// The current speech thread; 0 when none is known.
VOXLET_EXPORT pthread_t speakThread = 0;
// The text of the most recent Speak.
VOXLET_EXPORT std::string input;

// Both return 0, or the error number when the speech thread could not be created. The result is a
// double because the runtime calls extension functions declared with a real result that way.
VOXLET_EXPORT double Speak(const char* text);
VOXLET_EXPORT double SpeakStop();
}

VOXLET_EXPORT void* runSpeak(void* command);

namespace {

// Everything one speech thread needs, owned by that thread.
struct SpeechCommand {
    std::vector<std::string> args;
};

std::mutex speechMutex;
std::condition_variable threadFinishedSignal;
// Guarded by speechMutex.
bool stopRequested = false;
pid_t speechProcess = 0;  // the running espeak; cleared once it has ended, before it is reaped
bool threadFinished = false;

// Main thread only: a thread was started and has not been joined yet.
bool threadKnown = false;

// How long espeak gets to end on SIGTERM before it is killed.
constexpr std::chrono::milliseconds kTermGrace{200};

// No shell in between: the text is one argument, whatever characters it holds. The process gets
// standard input from /dev/null, shares standard output and error, inherits no other descriptor of
// the game, and leads a process group of its own so that a stop reaches whatever it starts.
int SpawnSpeech(const std::vector<char*>& argv, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The spawning thread's blocked signals, or a SIGTERM the game ignores, must not keep the
    // stop from reaching espeak.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &term);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int error = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Waits for that one child to end but leaves it unreaped, so that neither its id nor its group's
// can be reused while a stop may still signal them. ECHILD means the game ignores SIGCHLD and the
// child was reaped already.
void WaitUntilEnded(pid_t pid) {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
    }
}

void Reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// Dropping the library mid-speech must not leave a thread running code that is gone.
struct StopOnUnload {
    ~StopOnUnload() { SpeakStop(); }
};
// Defined after everything it uses, so it is destroyed before them.
StopOnUnload stopOnUnload;

}  // namespace

void* runSpeak(void* command) {
    // Tells a waiting stop that nothing is left but the thread's exit; runs after the command is freed.
    struct Finish {
        ~Finish() {
            {
                std::lock_guard<std::mutex> lock(speechMutex);
                threadFinished = true;
            }
            threadFinishedSignal.notify_all();
        }
    } finish;
    std::unique_ptr<SpeechCommand> own(static_cast<SpeechCommand*>(command));
    std::vector<char*> argv;
    for (std::string& arg : own->args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(speechMutex);
        // A missing espeak fails the spawn: nothing is spoken and nothing is reported.
        if (stopRequested || SpawnSpeech(argv, &pid) != 0) return nullptr;
        speechProcess = pid;
    }
    WaitUntilEnded(pid);
    {
        std::lock_guard<std::mutex> lock(speechMutex);
        speechProcess = 0;
    }
    Reap(pid);
    return nullptr;
}

double SpeakStop() {
    if (!threadKnown) return 0;
    {
        std::unique_lock<std::mutex> lock(speechMutex);
        stopRequested = true;
        if (speechProcess != 0) {
            kill(-speechProcess, SIGTERM);
            if (!threadFinishedSignal.wait_for(lock, kTermGrace, [] { return threadFinished; }) &&
                speechProcess != 0) {
                kill(-speechProcess, SIGKILL);
            }
        }
    }
    // The thread's own wait returns once espeak has ended; it frees its command and finishes.
    pthread_join(speakThread, nullptr);
    speakThread = 0;
    threadKnown = false;
    return 0;
}

double Speak(const char* text) {
    SpeakStop();
    std::unique_ptr<SpeechCommand> command;
    try {
        // A number passed where a text was declared arrives as a null pointer.
        input = text != nullptr ? text : "";
        command = std::make_unique<SpeechCommand>();
        command->args.push_back("espeak");
        // Test setting: write the speech to a WAV file instead of the sound device.
        const char* wav = std::getenv("VOXLET_WAV_FILE");
        if (wav != nullptr && *wav != '\0') {
            command->args.push_back("-w");
            command->args.push_back(wav);
        }
        // "--" ends espeak's options, so a text that starts with "-" is spoken, not parsed.
        command->args.push_back("--");
        command->args.push_back(input);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    {
        std::lock_guard<std::mutex> lock(speechMutex);
        stopRequested = false;
        threadFinished = false;
    }
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, runSpeak, command.get());
    if (error != 0) return error;
    command.release();
    speakThread = thread;
    threadKnown = true;
    return 0;
}
