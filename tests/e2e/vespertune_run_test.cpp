// The shipped game played from input recordings: what a player hears (the speech program's texts),
// sees (screenshots from the game's own P and G keys) and keeps (the save area), and what the log
// says. Title timing is frame-exact; the play room follows the song's audio clock, so every key
// there is placed well after the latest frame its moment can come, and menu keys are repeated.
#include <gif_lib.h>
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "player_run.h"

namespace {

using e2e::Picture;
using e2e::Script;

const char kWelcome[] =
    "Welcome to Vespertune. Press up for normal mode, down for hard mode, and left to toggle practice "
    "mode. Practice mode gives you double the amount of lives, the default is 12 lives.";
const char kRetryPrompt[] = " Press left to retry and right to exit to the main menu.";

// The step in which the menu shows: the intro's stars, logo and subtitle take 142 steps.
constexpr int kMenu = 142;

class GameRun : public e2e::PlayerRun {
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
    static bool Holds(const std::vector<std::string>& spoken, const std::string& text) {
        for (const std::string& line : spoken)
            if (line == text) return true;
        return false;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

TEST_F(GameRun, TitleWelcomesTheScreenshotShowsLogoAndMenuAndEscapeEnds) {
    Script script;
    script.Tap(kMenu + 60, "P").Tap(kMenu + 120, "Escape");
    EXPECT_EQ(Play(script.Text()), 0);
    ExpectCleanRun();
    const std::vector<std::string> spoken = Spoken();
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.front(), kWelcome) << Joined(spoken);
    const std::vector<std::string> shots = SavedFiles(".png");
    ASSERT_EQ(shots.size(), 1u) << Log();
    // The save area keeps names in lower case.
    EXPECT_TRUE(std::regex_search(shots[0], std::regex("/vespertune-[0-9]{8}-[0-9]{6}\\.png$"))) << shots[0];
    const Picture shot = e2e::ReadPng(shots[0]);
    ASSERT_GT(shot.width, 0) << shots[0];
    // The stars alone light a few scattered pixels; the logo and the menu's lines light thousands.
    EXPECT_GT(shot.CountBrighterThan(0.17, 0.13, 0.83, 0.27, 150), 3000) << "the logo region is black";
    EXPECT_GT(shot.CountBrighterThan(0.38, 0.53, 0.72, 0.80, 150), 1500) << "the menu region is black";
}

// Without a shot the tutorial's enemies take every life, 12 or 24, about half a minute into the
// 66-beat tutorial track; its end bounds the moment.
constexpr int kLatestGameOverSeconds = 40;

// The game-over screen's "GAME OVER" lies in the centre band, white on the dark play room.
int GameOverPixels(const Picture& shot) {
    return shot.CountBrighterThan(0.3, 0.28, 0.7, 0.4, 200);
}

// A mode picked from the menu and played without a shot until its lives run out.
struct ModeRun {
    const char* name;
    // Up and Down are tapped three times, 20 frames apart, in case one is missed; Left toggles, so
    // it is tapped once (the menu's timing is frame-exact).
    std::vector<const char*> menu_keys;
    std::vector<std::string> mode_texts;  // what the menu speaks, in order
};
void PrintTo(const ModeRun& run, std::ostream* out) {
    *out << run.name;
}

class ModeGameOver : public GameRun, public ::testing::WithParamInterface<ModeRun> {};

TEST_P(ModeGameOver, TheEnemiesTakeEveryLifeAndRightReturnsToTheTitle) {
    const ModeRun& mode = GetParam();
    Script script;
    int frame = kMenu + 30;
    for (const char* key : mode.menu_keys) {
        script.Repeat(frame, key, std::string(key) == "Left" ? 1 : 3, 20);
        frame += 60;
    }
    // The lives run out within kLatestGameOverSeconds audio seconds of the room change; every key after that
    // comes at least ten seconds later at the full 60 steps a second.
    const int game_over_screen = frame + 80 + 60 * (kLatestGameOverSeconds + 10);
    script.Tap(game_over_screen, "P").Repeat(game_over_screen + 60, "Right", 3, 20);
    // The title's intro runs again before its menu shows.
    script.Tap(game_over_screen + 120 + kMenu + 60, "Escape");
    EXPECT_EQ(Play(script.Text()), 0);
    ExpectCleanRun();

    const std::vector<std::string> spoken = Spoken();
    std::vector<std::string> expected{kWelcome};
    expected.insert(expected.end(), mode.mode_texts.begin(), mode.mode_texts.end());
    expected.push_back(std::string("Game Over! Your score was 0.") + kRetryPrompt);
    expected.push_back(kWelcome);
    EXPECT_EQ(Joined(spoken), Joined(expected));
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "save.ini"));

    const std::vector<std::string> shots = SavedFiles(".png");
    ASSERT_EQ(shots.size(), 1u) << Log();
    const Picture shot = e2e::ReadPng(shots[0]);
    EXPECT_GT(GameOverPixels(shot), 1500) << "no GAME OVER on the game-over screen";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeGameOver,
    ::testing::Values(ModeRun{"Normal", {"Up"}, {"normal mode selected"}},
                      ModeRun{"Practice",
                              {"Left", "Up"},
                              {"Practice mode activated, you now have 24 lives", "normal mode selected"}},
                      ModeRun{"Hard", {"Down"}, {"hard mode selected"}}),
    [](const ::testing::TestParamInfo<ModeRun>& info) { return std::string(info.param.name); });

}  // namespace
