// The shipped game's title played from input recordings: what a player hears (the speech
// program's texts), sees (screenshots from the game's own P and G keys) and what the log says.
// The title's timing is frame-exact.
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using e2e::GameRun;
using e2e::kMenu;
using e2e::Script;

TEST_F(GameRun, TitleWelcomesTheScreenshotShowsLogoAndMenuAndEscapeEnds) {
    Script script;
    script.Tap(kMenu + 60, "P").Tap(kMenu + 120, "Escape");
    EXPECT_EQ(Play(script.Text()), 0);
    ExpectCleanRun();
    const std::vector<std::string> spoken = Spoken();
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.front(), e2e::kWelcome) << Joined(spoken);
    const std::vector<std::string> shots = SavedFiles(".png");
    ASSERT_EQ(shots.size(), 1u) << Log();
    // The save area keeps names in lower case.
    EXPECT_TRUE(std::regex_search(shots[0], std::regex("/vespertune-[0-9]{8}-[0-9]{6}\\.png$"))) << shots[0];
    const e2e::Picture shot = e2e::ReadPng(shots[0]);
    ASSERT_GT(shot.width, 0) << shots[0];
    // The stars alone light a few scattered pixels; the logo and the menu's lines light thousands.
    EXPECT_GT(shot.CountBrighterThan(0.17, 0.13, 0.83, 0.27, 150), 3000) << "the logo region is black";
    EXPECT_GT(shot.CountBrighterThan(0.38, 0.53, 0.72, 0.80, 150), 1500) << "the menu region is black";
}

// Firing in rotation, one direction a step, clears every enemy of the tutorial and the start
// sequence before it arrives (the misses' penalties keep the score at 0); once firing stops, the
// play room's enemies end the run, so the game over falls in play and beats the seeded -1.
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

}  // namespace
