// The shipped game played through its modes from input recordings, each to its game over: what a
// player hears, sees and keeps in the save area. The play room follows the song's audio clock, so
// every key there is placed well after the latest frame its moment can come, and menu keys are
// repeated. Each run lasts a minute or more at full speed: the suite's label "long" lets the
// sanitizer pass leave them out.
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::GameRun;
using e2e::kMenu;
using e2e::kRetryPrompt;
using e2e::kWelcome;
using e2e::Picture;
using e2e::Script;

TEST_F(GameRun, ANewHighScoreIsSpokenSavedAndShownAsANewRecord) {
    SeedSave("save.ini", "[scores]\nnormal=-1\n");
    Script script;
    script.Repeat(kMenu + 30, "Up", 3, 20);
    // The room changes 80 steps after the pick. The 66-beat tutorial track (30.5 s of audio) and
    // the 270-step start sequence after it are over within 35 s of the change at 60 steps a second.
    const int room_change = kMenu + 30 + 80;
    const int first_shot = room_change + 60;
    const int last_shot = room_change + 60 * (35 + 10);
    const char* directions[] = {"Left", "Up", "Right", "Down"};
    for (int frame = first_shot; frame < last_shot; ++frame) script.Tap(frame, directions[frame % 4]);
    // Unshot, the play room's enemies take the 12 lives within 25 s.
    const int game_over_screen = last_shot + 60 * (25 + 10);
    script.Tap(game_over_screen, "P").Tap(game_over_screen + 30, "P");
    script.Tap(game_over_screen + 40, "Left").Tap(game_over_screen + 130, "P");
    script.Tap(game_over_screen + 160, "Escape");
    EXPECT_EQ(Play(script.Text()), 0);
    ExpectCleanRun();

    const std::vector<std::string> spoken = Spoken();
    ASSERT_EQ(spoken.size(), 3u) << Joined(spoken);
    const std::string& sentence = spoken[2];
    std::smatch score;
    ASSERT_TRUE(std::regex_match(sentence, score,
                                 std::regex("Game Over! Your score was ([0-9]+)\\. The high "
                                            "score is -1\\. You beat the high score!" +
                                            std::string(kRetryPrompt))))
        << sentence;
    char written[64];
    std::snprintf(written, sizeof written, "%f", std::stod(score[1].str()));
    const std::string ini = tessel_test::ReadFileText(SaveDir() + "save.ini");
    EXPECT_TRUE(
        std::regex_search(ini, std::regex("\\[scores\\]\\r?\\nnormal=\"?" + std::string(written) + "\"?")))
        << ini;

    const std::vector<std::string> shots = SavedFiles(".png");
    ASSERT_EQ(shots.size(), 3u) << Log();
    int showing_record = 0;
    for (int i = 0; i < 2; ++i) {
        const Picture shot = e2e::ReadPng(shots[i]);
        EXPECT_GT(e2e::GameOverPixels(shot), 1500) << shots[i];
        if (shot.CountRed(0.35, 0.1, 0.65, 0.17) > 300) ++showing_record;
    }
    EXPECT_EQ(showing_record, 1) << "NEW RECORD blinks: shown in one of two shots 30 steps apart";
    const Picture retried = e2e::ReadPng(shots[2]);
    EXPECT_LT(e2e::GameOverPixels(retried), 100) << "Left did not retry";
}

// G, 120 frames, G: the recording holds one frame per step of the room's size (the title room is
// 256 x 224).
// Without a shot the tutorial's enemies take every life, 12 or 24, about half a minute into the
// 66-beat tutorial track; its end bounds the moment.
constexpr int kLatestGameOverSeconds = 40;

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
    EXPECT_GT(e2e::GameOverPixels(shot), 1500) << "no GAME OVER on the game-over screen";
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
