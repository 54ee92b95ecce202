/*
 * Gives the game a display, a work directory and an environment of its own, then reads back what
 * the run left there. SetUp must finish before Play, which turns a script into a recording, starts
 * the game on it and waits for its end. The readers of speech, sound and saved files look at what
 * the run wrote, so they belong after Play. TearDown ends the processes before it drops the
 * directory and the display they use.
 */
#include "player_run.h"

#include <png.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;
// Marks a variable that was not set, so that one set to an empty value is restored as empty and
// not removed.
const char kUnset[] = "\1";

}  // namespace

int Picture::CountBrighterThan(double left, double top, double right, double bottom, int level) const {
    int count = 0;
    // The box's right and bottom edges are left out. In a 256 x 224 picture the box 0.3, 0.28,
    // 0.7, 0.4 covers x 76 to 178 and y 62 to 88.
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
        for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x) {
            // Rows follow each other without padding, four bytes a pixel: x 10, y 2 at width 256
            // starts at byte (512 + 10) * 4 = 2088.
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (std::max({p[0], p[1], p[2]}) > level) ++count;
        }
    return count;
}

int Picture::CountRed(double left, double top, double right, double bottom) const {
    int count = 0;
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
        for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // White fails on its green and blue: (200, 40, 40) counts, (255, 255, 255) does not.
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++count;
        }
    return count;
}

// A file that cannot be read or decoded gives a picture of size 0 x 0, in which both counts are 0.
Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba = std::move(pixels);
    return picture;
}

void PlayerRun::SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is noted before it is overwritten, since TearDown has nothing else to restore
    // it from.
    old_env_.emplace_back(name, old ? old : kUnset);
    setenv(name.c_str(), value.c_str(), 1);
}

void PlayerRun::SetUp() {
    SaveAreaTest::SetUp();
    x_ = std::make_unique<tessel_test::PrivateXServer>("1280x1024x24");
    // A failure here leaves SetUp at once with work_ and game_ still null; TearDown runs all the
    // same and has to cope with that.
    ASSERT_TRUE(x_->Running()) << "no Xvfb of the run's own";
    work_ = std::make_unique<tessel_test::TempDir>();
    const std::string bin = work_->File("bin");
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(TESSEL_SOURCE_DIR "/tests/e2e/espeak", bin + "/espeak");
    chmod((bin + "/espeak").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // The copied espeak comes first, so a search of PATH finds it before an installed one.
    SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    SetEnv("E2E_SPEECH_DIR", work_->Path());
    SetEnv("TESSEL_RANDOM_SEED", "4242");
    const std::string conf = work_->File("alsoft.conf");
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\n"
                           "sample-type = int16\n[wave]\nfile = "
                        << work_->File("out.wav") << "\n";
    SetEnv("ALSOFT_CONF", conf);
    unsetenv("XDG_CONFIG_HOME");
    game_ = std::make_unique<tessel_test::GameProcess>();
    game_->WriteFile("game.unx", tessel_test::ReadFileBytes(TESSEL_BUILD_DIR "/game.unx"));
    game_->WriteFile("libvoxlet.so", tessel_test::ReadFileBytes(VOXLET_LIBRARY_PATH));
}

void PlayerRun::TearDown() {
    if (game_) game_->KillGroup();
    game_.reset();
    // Reads the process ids from the work directory, so it has to come before work_ is reset.
    EndSpeech();
    // Goes backwards so that a name set twice ends with the value it had before the first change.
    for (auto it = old_env_.rbegin(); it != old_env_.rend(); ++it) {
        if (it->second == kUnset)
            unsetenv(it->first.c_str());
        else
            setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    old_env_.clear();
    work_.reset();
    x_.reset();
    SaveAreaTest::TearDown();
}

// The stand-in runs in a process group of the speech library's own: each one still running is
// ended by its id.
void PlayerRun::EndSpeech() const {
    if (!work_) return;
    std::ifstream in(work_->File("pids"));
    // Ids of 1 and below are passed over: kill takes 0 as the caller's own process group and -1 as
    // every process it may signal.
    for (pid_t pid; in >> pid;)
        if (pid > 1) kill(pid, SIGKILL);
}

int PlayerRun::Play(const std::string& script, std::chrono::seconds limit) {
    tessel_test::WriteFileText(work_->File("run.script"), script);
    tessel_test::RunOptions make;
    make.args = {work_->File("run.script"), work_->File("run.rec")};
    const tessel_test::RunResult made = tessel_test::RunProgram(E2E_MAKE_RECORDING_PATH, make);
    // Play returns a value, so the fatal ASSERT macros cannot be used in it; the check on the next
    // line leaves by hand, before the game is started.
    EXPECT_EQ(made.exit_code, 0) << made.output;
    if (made.exit_code != 0) return -1;
    const auto start = Clock::now();
    game_->Start({"-playback", work_->File("run.rec")});
    // Wait takes milliseconds, so the default limit of 180 s becomes 180000; it gives -1 when the
    // limit has passed.
    const int status = game_->Wait(static_cast<int>(std::chrono::milliseconds(limit).count()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("the run took %.1f s\n", seconds);
    EXPECT_NE(status, -1) << "the run passed its limit of " << limit.count() << " s and was killed\n"
                          << Log() << game_->Output();
    return status;
}

void PlayerRun::SeedSave(const std::string& name, const std::string& text) const {
    // The save directory may not exist before the game's first run.
    std::filesystem::create_directories(SaveDir());
    tessel_test::WriteFileText(SaveDir() + "/" + name, text);
}

std::vector<std::string> PlayerRun::SavedFiles(const std::string& extension) const {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code a missing save directory gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(SaveDir(), error)) {
        const std::string name = entry.path().string();
        // The length is checked first because the unsigned subtraction below would wrap for a name
        // shorter than the extension.
        if (name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            files.push_back(name);
    }
    // In the order written: a second file of the same second is named "-2" and sorts first.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    return files;
}

std::vector<std::string> PlayerRun::Spoken() const {
    std::vector<std::string> lines;
    std::ifstream in(work_->File("spoken"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool PlayerRun::AudioHeard() const {
    const std::vector<uint8_t> wave = tessel_test::ReadFileBytes(work_->File("out.wav"));
    // Steps over 16-bit samples; the bound keeps both bytes inside the file, and a missing or
    // short file counts as silent.
    for (size_t i = 44; i + 1 < wave.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, &wave[i], 2);
        // Samples from -64 to 64 still count as silence; 65 is heard.
        if (sample > 64 || sample < -64) return true;
    }
    return false;
}

}  // namespace e2e
