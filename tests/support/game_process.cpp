/*
 * Runs a copy of a program in a temporary folder and lets a test follow it through log files, its
 * exit state and its windows. Start appends the log options and spawns the child; WaitForLog and
 * Ended then watch without collecting it, while Wait collects it and resets pid_. A positive pid_
 * therefore means a child not yet collected, and the signalling and waiting code depends on that.
 * The window methods open an X connection of their own for each call.
 */
#include "support/game_process.h"
#include "support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tessel_test {

namespace {

using Clock = std::chrono::steady_clock;

bool Before(Clock::time_point end) {
    return Clock::now() < end;
}

// Searches depth first, since a window manager may have put the window inside a frame of its own.
// A window with the right name that is not viewable does not count, and its children are still
// searched.
Window FindNamed(Display* display, Window window, const std::string& caption) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        bool match = caption == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(display, children[i], caption);
    if (children) XFree(children);
    return found;
}

}  // namespace

GameProcess::GameProcess(const std::string& program) {
    program_ = dir_.File(std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, program_);
    std::filesystem::create_directories(dir_.File("assets"));
    log_ = dir_.File("debug.log");
    releaseLog_ = dir_.File("release.log");
    output_ = dir_.File("output.txt");
}

GameProcess::~GameProcess() {
    // A zero limit collects a program that has already ended and kills one still running, so the
    // child does not stay behind as a process or a zombie.
    if (pid_ > 0) Wait(0);
}

void GameProcess::KillGroup() const {
    // A negative id addresses the process group. The check matters: with pid_ at -1 the call would
    // become kill(1, SIGKILL).
    if (pid_ > 0) kill(-pid_, SIGKILL);
}

void GameProcess::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteFileBytes(dir_.File(name), bytes);
}

void GameProcess::Start(const std::vector<std::string>& args) {
    std::vector<std::string> words{program_};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back("-debugoutput");
    words.push_back(log_);
    words.push_back("-output");
    words.push_back(releaseLog_);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Done after descriptor 1 is opened, so both streams share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> env;
    const char* asan = nullptr;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asan = *e + 13;
        else
            env.emplace_back(*e);
    }
    if (asan) {
        // The GL driver libraries are unloaded when the program closes its display, which leaves their
        // own leaks without a module name to suppress them by: keep them loaded.
        env.push_back(std::string("ASAN_OPTIONS=") + asan + ":verify_asan_link_order=0");
        // The sanitizer runtime expects to be first among the loaded libraries; preloading others
        // breaks that order, so the option above turns the check off.
        env.push_back(
            "LD_PRELOAD=libGLX_mesa.so.0:/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so:libXcursor.so.1");
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // A group of its own, so that whatever it starts ends with it when the test kills it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 stands for the child's own process id, which is what lets KillGroup use -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start the game program");
    pid_ = pid;
}

::testing::AssertionResult GameProcess::WaitForLog(const std::string& text, int timeout_ms) const {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Read before asking about the end: what the program wrote just before it ended counts.
        const std::string ended = Ended();
        if (Log().find(text) != std::string::npos) return ::testing::AssertionSuccess();
        if (!ended.empty())
            return ::testing::AssertionFailure()
                   << "the program " << ended << " before its log held \"" << text << "\"";
        if (!Before(end)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure()
           << "the log did not hold \"" << text << "\" within " << timeout_ms << " ms";
}

std::string GameProcess::Ended() const {
    if (pid_ <= 0) return "";
    siginfo_t info{};
    // WNOWAIT leaves the child for Wait to collect. With WNOHANG the call also succeeds while the
    // child runs, and si_pid staying 0 tells that case apart.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return "";
    if (info.si_code == CLD_EXITED) return "exited with status " + std::to_string(info.si_status);
    return "was killed by signal " + std::to_string(info.si_status) + " (" + strsignal(info.si_status) + ")";
}

std::string GameProcess::Log() const {
    return ReadFileText(log_) + ReadFileText(releaseLog_);
}

std::string GameProcess::Output() const {
    return ReadFileText(output_);
}

int GameProcess::Wait(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        // Checked after waitpid, so a program that has already ended gives its real status even
        // with a limit of 0.
        if (!Before(end)) {
            KillGroup();
            waitpid(pid_, &status, 0);
            // The id is forgotten once collected: the system may give it to another process, which
            // a later KillGroup would hit.
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // As in a shell, death by a signal is 128 plus its number: SIGKILL (9) gives 137 and SIGSEGV
    // (11) gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Windows of other suites' programs may vanish while the tree is walked: their errors are ignored.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

unsigned long GameProcess::FindWindow(const std::string& caption, int timeout_ms) const {
    Display* display = OpenTestDisplay();
    if (!display) return 0;
    // Xlib's default handler ends the whole process on an error. The replacement applies
    // process-wide and stays set after this method returns.
    XSetErrorHandler(IgnoreXError);
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Window found = 0;
    do {
        found = FindNamed(display, DefaultRootWindow(display), caption);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!found && Before(end));
    XCloseDisplay(display);
    return found;
}

void GameProcess::SendDelete(unsigned long window) const {
    Display* display = OpenTestDisplay();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

std::vector<uint8_t> MakePng(int width, int height, uint32_t argb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // On a little-endian machine 0xFF102030 lies in memory as 30 20 10 FF, which is the blue,
    // green, red, alpha order of this format.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, argb);
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call writes, and the final
    // resize trims to the bytes written.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot write a PNG");
    bytes.resize(size);
    return bytes;
}

}  // namespace tessel_test
