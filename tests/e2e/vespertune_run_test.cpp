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

// The game-over screen's "GAME OVER" lies in the centre band, white on the dark play room.
int GameOverPixels(const Picture& shot) {
    return shot.CountBrighterThan(0.3, 0.28, 0.7, 0.4, 200);
}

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

// Firing in rotation, one direction a step, clears every enemy of the tutorial and the start
// sequence before it arrives (the misses' penalties keep the score at 0); once firing stops, the
// play room's enemies end the run, so the game over falls in play and beats the seeded -1.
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
    script.Tap(game_over_screen + 100, "Left").Tap(game_over_screen + 220, "P");
    script.Tap(game_over_screen + 280, "Escape");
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
        EXPECT_GT(GameOverPixels(shot), 1500) << shots[i];
        if (shot.CountRed(0.35, 0.1, 0.65, 0.17) > 300) ++showing_record;
    }
    EXPECT_EQ(showing_record, 1) << "NEW RECORD blinks: shown in one of two shots 30 steps apart";
    const Picture retried = e2e::ReadPng(shots[2]);
    EXPECT_LT(GameOverPixels(retried), 100) << "Left did not retry";
}

// G, 120 frames, G: the recording holds one frame per step of the room's size (the title room is
// 256 x 224).
TEST_F(GameRun, GRecordsTheTitleAsAGifOfTheRoomsSize) {
    Script script;
    script.Tap(kMenu + 10, "G").Tap(kMenu + 130, "G").Tap(kMenu + 190, "Escape");
    EXPECT_EQ(Play(script.Text()), 0);
    ExpectCleanRun();
    const std::vector<std::string> gifs = SavedFiles(".gif");
    ASSERT_EQ(gifs.size(), 1u) << Log();
    int error = 0;
    GifFileType* gif = DGifOpenFileName(gifs[0].c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, 256);
    EXPECT_EQ(gif->SHeight, 224);
    EXPECT_EQ(gif->ImageCount, 120);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc& frame = gif->SavedImages[i].ImageDesc;
        ASSERT_TRUE(frame.Left == 0 && frame.Top == 0 && frame.Width == 256 && frame.Height == 224)
            << "frame " << i << ": " << frame.Width << "x" << frame.Height << " at " << frame.Left << ","
            << frame.Top;
    }
    DGifCloseFile(gif, &error);
}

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
