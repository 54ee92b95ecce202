// The fixture game started with -noaudio: the audio family answers as with audio switched off,
// and the audio system status event still reaches the game once, after the first room starts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"

namespace {

using tessel_test::GameProcess;

// Entries of the fixture's compiled table.
constexpr int32_t kAudioCreate = 23;
constexpr int32_t kAudioSystemEvent = 24;
constexpr int32_t kAudioStep = 25;

std::vector<std::string> AudioLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    const std::string prefix = "audio: ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

class AudioOffGame : public tessel_test::SaveAreaTest {};

TEST_F(AudioOffGame, AnswersAsAudioOffAndPostsTheSystemStatusOnce) {
    TESSEL_REQUIRE_DISPLAY();
    GameProcess game(tessel_test::FixtureGamePath());
    pack::HeaderInfo header;
    header.display_name = "Fixture Game";
    game.WriteFile("game.unx", tessel_test::OneRoomGame({{kEventCreate, 0, kAudioCreate},
                                                         {kEventOther, 75, kAudioSystemEvent},
                                                         {kEventStep, 0, kAudioStep}},
                                                        header));
    game.Start({"-noaudio"});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    // Only the three that answer with audio off touch their results; the status is "available"
    // whatever the flags say.
    EXPECT_EQ(AudioLines(game.Log()),
              (std::vector<std::string>{
                  "system untouched available 1 playable 0 play untouched stop_recording -1",
                  "system event 100001 event_type audio_system_status status available step 0"}))
        << game.Log();
    EXPECT_NE(game.Log().find("audio_stop_recording : recorder 0 is not currently recording\n"),
              std::string::npos);
}

}  // namespace
