/*
 * Gives tests temporary folders, file reading and writing, a HOME of their own, built game files
 * and child programs with captured output. SaveAreaTest swaps HOME for a TempDir in SetUp and puts
 * it back in TearDown; GameFileTest builds on it, collecting chunk fillers that run when the file
 * is built. RunProgram spawns a child, drains its output through one pipe until end of file or the
 * deadline, and then reaps it.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tessel_test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessel-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A missing or unreadable file gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void SaveAreaTest::SetUp() {
    home_ = std::make_unique<TempDir>();
    const char* old = std::getenv("HOME");
    // Kept apart from the text so that TearDown can tell an unset HOME from an empty one.
    had_home_ = old != nullptr;
    if (old) old_home_ = old;
    setenv("HOME", home_->Path().c_str(), 1);
}

void SaveAreaTest::TearDown() {
    if (had_home_)
        setenv("HOME", old_home_.c_str(), 1);
    else
        unsetenv("HOME");
    home_.reset();
}

std::string SaveAreaTest::SaveArea(const std::string& display_name) const {
    return Home() + "/.config/" + display_name + "/";
}

void GameFileTest::AddChunk(const std::string& tag, const std::function<void(pack::ChunkBuilder&)>& fill) {
    // The filler is kept, not run: whatever it captures by reference must still exist when
    // BuildGameFile calls it.
    chunks_.emplace_back(tag, fill);
}

std::vector<uint8_t> GameFileTest::BuildGameFile() {
    // A new writer for each call, so building twice does not repeat chunks.
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header_);
    for (auto& [tag, fill] : chunks_) fill(writer.AddChunk(tag));
    return writer.Build();
}

std::string GameFileTest::WriteGameFile(const std::string& name) {
    std::string path = Home() + "/" + name;
    WriteFileBytes(path, BuildGameFile());
    return path;
}

std::string VespertunePath() {
    return TESSEL_VESPERTUNE_PATH;
}
std::string FixtureGamePath() {
    return TESSEL_FIXTURE_GAME_PATH;
}
std::string PackPath() {
    return TESSEL_PACK_PATH;
}

RunResult RunProgram(const std::string& program, const RunOptions& options) {
    std::vector<std::string> words{program};
    words.insert(words.end(), options.args.begin(), options.args.end());
    if (!options.output_log.empty()) {
        words.push_back("-output");
        words.push_back(options.output_log);
    }
    // argv points into the strings in words, so it is filled only once words has stopped growing;
    // a later push_back could move them.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_words;
    for (char** e = environ; *e; ++e) env_words.emplace_back(*e);
    env_words.insert(env_words.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec drops the child's original pipe ends; the copies made on 1 and 2 do not carry
    // the flag and stay open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());

    pid_t pid = 0;
    int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report end of file.
    close(pipe_fds[1]);
    RunResult result;
    // posix_spawn returns its error number directly; there is no child to wait for, so exit_code
    // keeps its -1.
    if (spawn_error != 0) {
        close(pipe_fds[0]);
        result.output = "cannot start " + program + ": " + std::strerror(spawn_error);
        return result;
    }

    // Read the output until the program closes it or the time limit passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    char buffer[4096];
    for (;;) {
        // The limit covers the whole run, not each read: once 19990 of 20000 ms have gone, the
        // next poll waits 10 ms at most.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    // The kill comes before waitpid, which would otherwise block for as long as the program kept
    // running.
    if (result.timed_out) kill(pid, SIGKILL);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with status 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!options.output_log.empty()) result.log = ReadFileText(options.output_log);
    return result;
}

RunResult RunVespertune(const RunOptions& options) {
    return RunProgram(VespertunePath(), options);
}

bool HaveXDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return false;
    std::string number(display + 1);
    // ":99.0" becomes "99" and so the socket X99; without a dot, find gives npos and the whole
    // text stays.
    number = number.substr(0, number.find('.'));
    struct stat st;
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

// Leaves *chunk untouched when no tag matches.
bool FindChunk(const std::vector<uint8_t>& bytes, const char* tag, GameDataChunk* chunk) {
    GameDataImage image(bytes.data(), bytes.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    EXPECT_TRUE(image.Chunks(&chunks, &error)) << error;
    for (const GameDataChunk& c : chunks)
        if (std::strcmp(c.tag, tag) == 0) {
            *chunk = c;
            return true;
        }
    return false;
}

}  // namespace tessel_test
