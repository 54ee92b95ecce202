// What every test suite shares: a temporary HOME and save area per test, game files built with the
// tessel_pack library, running the real game program, and the X display check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"

namespace tessel_test {

// A fresh directory, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a file inside the directory.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);

// Each test runs with HOME pointing at a temporary folder of its own, so the save area
// ("$HOME/.config/<display name>/") starts empty and nothing touches the real home.
class SaveAreaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& Home() const { return home_->Path(); }
    // The save area of a game with this display name.
    std::string SaveArea(const std::string& display_name) const;

private:
    std::unique_ptr<TempDir> home_;
    std::string old_home_;
    bool had_home_ = false;
};

// Builds game files through the writer library: a header chunk first, then whatever the test adds.
class GameFileTest : public SaveAreaTest {
protected:
    pack::GameDataWriter& Writer() { return writer_; }
    pack::HeaderInfo& Header() { return header_; }
    // Lays out the file (header chunk first) and writes it to a file in the test's folder.
    std::string WriteGameFile(const std::string& name = "game.unx");
    std::vector<uint8_t> BuildGameFile();

    void AddChunk(const std::string& tag, const std::function<void(pack::ChunkBuilder&)>& fill);

private:
    pack::HeaderInfo header_;
    pack::GameDataWriter writer_;
    std::vector<std::pair<std::string, std::function<void(pack::ChunkBuilder&)>>> chunks_;
};

struct RunResult {
    int exit_code = -1;      // the process's exit status, or 128 + signal
    bool timed_out = false;  // killed after the time limit
    std::string output;      // standard output and error
    std::string log;         // the "-output" file, when one was asked for
};

struct RunOptions {
    std::vector<std::string> args;
    std::string output_log;        // when set, "-output <file>" is added and the file read back
    std::string working_dir;       // defaults to the current one
    std::vector<std::string> env;  // extra NAME=VALUE entries
    int timeout_ms = 20000;
};

// Runs a program with arguments and a time limit.
RunResult RunProgram(const std::string& program, const RunOptions& options);
// Runs the real game program.
RunResult RunVespertune(const RunOptions& options);
// Path of the game program and of tessel-pack in the build tree.
std::string VespertunePath();
std::string PackPath();
// The runtime linked with the end-to-end tests' own small compiled game (tests/fixture_game).
std::string FixtureGamePath();

// The first chunk tagged `tag` in a built game-data file; false (and a test failure when the frame
// itself is bad) when there is none.
bool FindChunk(const std::vector<uint8_t>& bytes, const char* tag, GameDataChunk* chunk);

// True when an X display can be opened (DISPLAY set and its socket present).
bool HaveXDisplay();
// In a test that needs a display: fails (never skips silently) when there is none.
#define TESSEL_REQUIRE_DISPLAY() \
    ASSERT_TRUE(::tessel_test::HaveXDisplay()) << "this test needs an X display (scripts/test starts Xvfb)"

}  // namespace tessel_test
