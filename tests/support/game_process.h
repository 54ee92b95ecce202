// The game program running beside a test: a copy of it in a folder of its own (it works in its
// own directory, so "game.unx" and "assets/" go there), started in the background with a debug
// log, and a second X client that finds its window and talks to it as a window manager would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/waiting.h"

namespace tessel_test {

class GameProcess {
public:
    // A copy of `program` (the game program by default).
    explicit GameProcess(const std::string& program = VespertunePath());
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The program's folder.
    const std::string& Dir() const { return dir_.Path(); }
    // Writes a file into the folder (names may hold "assets/").
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;

    // Starts the program with `-debugoutput <log> -output <release log>` appended.
    void Start(const std::vector<std::string>& args);
    // Waits until the log holds `text`. Fails after the time limit, or as soon as the program has
    // ended, saying so with its exit status or signal.
    ::testing::AssertionResult WaitForLog(const std::string& text, int timeout_ms = kWaitLimit.count()) const;
    // "" while the program runs (or was never started); else how it ended, as "exited with status
    // 3" or "was killed by signal 11 (Segmentation fault)". Leaves the end for Wait to collect.
    std::string Ended() const;
    // The debug log, then the release log (the release console writes only to "-output").
    std::string Log() const;
    // Standard output and error so far.
    std::string Output() const;
    // Waits for the end (killing the program and its process group after the time limit: -1) and
    // gives its exit status.
    int Wait(int timeout_ms = kWaitLimit.count());
    // Kills the program's process group (it runs in a group of its own), leaving the end to Wait.
    void KillGroup() const;

    // The program's game window (the mapped top-level window named `caption`), 0 when none.
    unsigned long FindWindow(const std::string& caption, int timeout_ms = kWaitLimit.count()) const;
    // Sends WM_DELETE_WINDOW as the window manager's ClientMessage.
    void SendDelete(unsigned long window) const;

private:
    TempDir dir_;
    std::string program_;
    std::string log_;
    std::string releaseLog_;
    std::string output_;
    int pid_ = -1;
};

// A PNG of width x height opaque pixels of one colour 0xAARRGGBB.
std::vector<uint8_t> MakePng(int width, int height, uint32_t argb);

}  // namespace tessel_test
