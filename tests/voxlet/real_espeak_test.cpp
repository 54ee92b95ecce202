// The real espeak, writing to a WAV file through the test setting VOXLET_WAV_FILE, so no sound
// device is needed.
#include <dirent.h>
#include <stdlib.h>

#include <cstring>
#include <set>

#include "core/little_endian.h"
#include "voxlet_fixture.h"

namespace voxlet_test {
namespace {

struct Wave {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

// The file is complete once espeak has closed it: the RIFF length then matches the file's size.
bool WaveComplete(const std::string& path) {
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(path);
    return bytes.size() > 44 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           LE_ReadU32(bytes.data() + 4) + 8u == bytes.size();
}

// Reads a RIFF/WAVE file chunk by chunk; fails the test on anything malformed.
Wave ReadWave(const std::string& path) {
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(path);
    Wave wave;
    EXPECT_GE(bytes.size(), 12u);
    if (bytes.size() < 12) return wave;
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVE", 4), 0);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = LE_ReadU32(bytes.data() + at + 4);
        const uint8_t* body = bytes.data() + at + 8;
        EXPECT_LE(size, bytes.size() - at - 8) << "chunk runs past the file's end";
        if (size > bytes.size() - at - 8) break;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wave.format = LE_ReadU16(body);
            wave.channels = LE_ReadU16(body + 2);
            wave.bits = LE_ReadU16(body + 14);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            for (uint32_t i = 0; i + 2 <= size; i += 2)
                wave.samples.push_back(static_cast<int16_t>(LE_ReadU16(body + i)));
        }
        at += 8 + size + (size & 1);
    }
    return wave;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

class RealEspeakTest : public VoxletTest {
protected:
    void SetUp() override {
        VoxletTest::SetUp();
        // The stand-in folder stays empty, so the real espeak is found further along PATH.
        ASSERT_EQ(access("/usr/bin/espeak", X_OK), 0)
            << "espeak is not installed (scripts/setup installs it)";
    }

    // Speaks into a WAV file in the work folder and waits until espeak has finished it.
    Wave SpeakToWave(const std::string& text, const std::string& name) {
        const std::string file = Work().File(name);
        setenv("VOXLET_WAV_FILE", file.c_str(), 1);
        EXPECT_EQ(speak_(text.c_str()), 0.0);
        EXPECT_TRUE(WaitUntil([&] { return WaveComplete(file); }, std::chrono::milliseconds(15000)))
            << "espeak never finished " << file;
        // Let espeak end by itself, so the next stop has nothing to cut short.
        ThreadsBackToStart();
        return ReadWave(file);
    }
};

bool AllSilent(const Wave& wave) {
    for (int16_t sample : wave.samples) {
        if (sample != 0) return false;
    }
    return true;
}

TEST_F(RealEspeakTest, SpeaksIntoAPcmWaveFile) {
    const Wave shorter = SpeakToWave("Normal mode selected.", "short.wav");
    EXPECT_EQ(shorter.format, 1u) << "not PCM";
    EXPECT_EQ(shorter.channels, 1u);
    EXPECT_EQ(shorter.bits, 16u);
    EXPECT_FALSE(shorter.samples.empty());
    EXPECT_FALSE(AllSilent(shorter));

    const Wave longer = SpeakToWave(
        "Welcome to Vespertune. Press up for normal mode, down for hard mode, and left to toggle practice "
        "mode.",
        "long.wav");
    EXPECT_FALSE(AllSilent(longer));
    EXPECT_GT(longer.samples.size(), shorter.samples.size());
}

// Texts that look like options or shell commands are spoken, and nothing else is written.
TEST_F(RealEspeakTest, OptionAndShellLookingTextsAreSpoken) {
    const std::string touched = Work().File("touched");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-v hello", "option.wav"},
        {"--help", "help.wav"},
        {"Game over; touch " + touched, "shell.wav"},
    };
    std::set<std::string> expected_files;
    for (const auto& [text, name] : cases) {
        SCOPED_TRACE(text);
        const Wave wave = SpeakToWave(text, name);
        EXPECT_EQ(wave.format, 1u);
        EXPECT_FALSE(AllSilent(wave));
        expected_files.insert(name);
    }
    EXPECT_EQ(FilesIn(Work().Path()), expected_files);
}

}  // namespace
}  // namespace voxlet_test
