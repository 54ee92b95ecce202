// The shipped game as a player meets it: the real program, "game.unx" and speech library from the
// build, on an Xvfb of the run's own, with a temporary HOME, OpenAL Soft writing its output to a
// file, the stand-in espeak first on PATH and a fixed random seed, fed an input recording through
// "-playback". The run owns every process it started and ends them, whatever the test's outcome.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace e2e {

// An RGBA picture read back from a PNG or one GIF frame.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of the box (fractions of the picture) whose brightest channel is above `level`.
    int CountBrighterThan(double left, double top, double right, double bottom, int level) const;
    // Pixels of the box that are mostly red.
    int CountRed(double left, double top, double right, double bottom) const;
};

Picture ReadPng(const std::string& path);

class PlayerRun : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the recording of `script` with make_recording, plays it and waits for the game to end
    // (after `limit` its process group is killed and the run fails with the log). The exit status.
    int Play(const std::string& script, std::chrono::seconds limit = std::chrono::seconds(180));

    std::string SaveDir() const { return SaveArea("Vespertune"); }
    void SeedSave(const std::string& name, const std::string& text) const;
    // Files of the save area whose names end in `extension`, in the order they were written.
    std::vector<std::string> SavedFiles(const std::string& extension) const;
    // The texts that reached the speech program, in order.
    std::vector<std::string> Spoken() const;
    std::string Log() const { return game_->Log(); }
    // Whether the audio output file holds a sample that is not silence.
    bool AudioHeard() const;

private:
    std::unique_ptr<tessel_test::PrivateXServer> x_;
    std::unique_ptr<tessel_test::TempDir> work_;
    std::unique_ptr<tessel_test::GameProcess> game_;
    std::vector<std::pair<std::string, std::string>> old_env_;  // name, value ("\1" when unset)
    void SetEnv(const std::string& name, const std::string& value);
    void EndSpeech() const;
};

// A run's recording script, frame by frame: keys tapped for one step or held, and the same key
// repeated where the frame it is needed in is known only within a margin.
class Script {
public:
    Script& Tap(int frame, const std::string& key) {
        return Line(frame, key, "down").Line(frame + 1, key, "up");
    }
    // Taps the key every `every` frames, `times` times from `frame` on.
    Script& Repeat(int frame, const std::string& key, int times, int every) {
        for (int i = 0; i < times; ++i) Tap(frame + i * every, key);
        return *this;
    }
    Script& Line(int frame, const std::string& key, const std::string& edge) {
        text_ += std::to_string(frame) + " " + key + " " + edge + "\n";
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace e2e
