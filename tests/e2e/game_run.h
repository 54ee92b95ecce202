// What the runs of the shipped game share: the texts the title speaks, its frame-exact timing, the
// game-over screen's check and the checks every run's log and output must pass.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_run.h"

namespace e2e {

inline const char kWelcome[] =
    "Welcome to Vespertune. Press up for normal mode, down for hard mode, and left to toggle practice "
    "mode. Practice mode gives you double the amount of lives, the default is 12 lives.";
inline const char kRetryPrompt[] = " Press left to retry and right to exit to the main menu.";

// The step in which the menu shows: the intro's stars, logo and subtitle take 142 steps.
constexpr int kMenu = 142;

// The game-over screen's "GAME OVER" lies in the centre band, white on the dark play room.
inline int GameOverPixels(const Picture& shot) {
    return shot.CountBrighterThan(0.3, 0.28, 0.7, 0.4, 200);
}

class GameRun : public PlayerRun {
protected:
    // What every run's log and output must hold, and must not.
    void ExpectCleanRun() const {
        const std::string log = Log();
        for (const char* line : {"IFF wad found", "Process Chunk: GEN8", "Run_Start"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        for (const char* line : {"ERROR", "Unable to render sprite", "does not exist", "layer not found",
                                 "could not find specified layer", "Layer system integrity"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_TRUE(AudioHeard()) << "the audio output is silent";
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

}  // namespace e2e
