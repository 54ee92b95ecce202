// The title screen in the running game: its Create, the intro (logo fall, landing sound, subtitle,
// menu, music and spoken welcome), the beat pulse, the menu's picks with their sounds and spoken
// confirmations, the blink and the change to the game room, and the drawn screen read back from
// the application surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/room_flow.h"
#include "title_fixture.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;
using game_test::kTitleObject;

struct Played {
    double sound, priority, loop;
};
std::vector<Played> g_played;
BuiltinHandler g_play = nullptr;
void RecordPlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_played.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2])});
    g_play(result, self, other, argc, args);
}

constexpr const char* kWelcome =
    "Welcome to Vespertune. Press up for normal mode, down for hard mode, and left to toggle practice "
    "mode. Practice mode gives you double the amount of lives, the default is 12 lives.";
constexpr int kUp = 38, kDown = 40, kLeft = 37;
// Steps from the title's Create: the logo lands in 102, the subtitle takes 40 more.
constexpr int kLanding = 102, kMenu = 141;

class Title : public game_test::TitleRun {
protected:
    void SetUp() override {
        TitleRun::SetUp();
        g_played.clear();
    }
    bool StartAndRecord() {
        if (!StartTitle()) return false;
        g_play = Replace("audio_play_sound", RecordPlay);
        return true;
    }
    // The sounds played since the last call.
    static std::vector<double> TakeSounds() {
        std::vector<double> sounds;
        for (const Played& p : g_played) sounds.push_back(p.sound);
        g_played.clear();
        return sounds;
    }
    static CInstance* TitleInstance() { return First(kTitleObject); }
    // Runs frames until the menu shows; the steps it took.
    static int UntilMenu() {
        int steps = 0;
        while (Var(TitleInstance(), game::g_var_show) == 0 && steps < 400) {
            Frames(1);
            ++steps;
        }
        return steps;
    }
    // Each channel within 3 of the other's (blending rounds).
    static bool Near(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
            if (ca - cb > 3 || cb - ca > 3) return false;
        }
        return true;
    }
    // A pixel of the application surface as 0xBBGGRR.
    static uint32_t Pixel(int x, int y) {
        const Value surface = game::ReadBuiltin(TitleInstance(), game::g_var_application_surface);
        return static_cast<uint32_t>(
                   CallBuiltin(nullptr, nullptr, "surface_getpixel", surface.v, Num(x), Num(y)).Real()) &
               0xFFFFFF;
    }
};

TEST_F(Title, CreatePlaysTheIntroSoundAndTheIntroLeadsToTheSpokenMenu) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    g_play = Replace("audio_play_sound", RecordPlay);
    CInstance* title = TitleInstance();
    ASSERT_NE(title, nullptr);
    // The start-up frame ran one Step after Create.
    EXPECT_EQ(Var(title, game::g_var_choice), 0);
    EXPECT_EQ(Var(title, game::g_var_selected), 0);
    EXPECT_EQ(Var(title, game::g_var_bpm), 130);
    EXPECT_EQ(Var(title, game::g_var_song), -4);
    EXPECT_EQ(Var(title, game::g_var_lastTime), 100);
    EXPECT_EQ(Var(title, game::g_var_bounce), 1);
    EXPECT_EQ(Var(title, game::g_var_logoX), 0);
    EXPECT_NEAR(Var(title, game::g_var_logoY), 0.02, 1e-12);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_audio_is_playing, Num(7)).Real(), 1) << "sound 7 from Create";

    // Create again on a new instance with the hard challenge given: the cursor starts on HARD.
    const Value hard = game::ArrayRead(game::ReadGlobal(game::g_var_challengeID), 1);
    game::WriteGlobal(game::g_var_challenge, hard.v);
    const Value layer = game::Text("Instances");
    const Value id =
        Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v, Num(kTitleObject));
    CInstance* second = Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Var(second, game::g_var_choice), 1);
    EXPECT_EQ(Var(second, game::g_var_show), 0);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, game::Read(second, game::g_var_stars).v).Real(),
              0);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].sound, 7);
    EXPECT_EQ(g_played[0].priority, 2);
    EXPECT_EQ(g_played[0].loop, 0);
    RValue second_id = RValue_Real(id.Real());
    CallBuiltin(nullptr, nullptr, "instance_destroy", second_id);
    game::WriteGlobal(game::g_var_challenge, RValue_Undefined());
    g_played.clear();

    // The logo lands on step 102 (sound 12, once), the subtitle opens over 40 steps.
    int step = 1;
    double last_y = Var(title, game::g_var_logoY);
    while (Var(title, game::g_var_logoY) < 1 - 1e-5 && step < 300) {
        Frames(1);
        ++step;
        EXPECT_GT(Var(title, game::g_var_logoY), last_y);
        last_y = Var(title, game::g_var_logoY);
    }
    EXPECT_EQ(step, kLanding);
    EXPECT_EQ(TakeSounds(), std::vector<double>{12});
    EXPECT_NEAR(Var(title, game::g_var_logoX), 0.05, 1e-12);
    EXPECT_TRUE(Spoken().empty()) << "nothing is said before the menu";
    const double stars =
        Call(nullptr, nullptr, game::g_fn_array_length, game::Read(title, game::g_var_stars).v).Real();
    EXPECT_EQ(stars, kLanding);

    step += UntilMenu();
    EXPECT_EQ(step, kMenu);
    EXPECT_NEAR(Var(title, game::g_var_logoX), 2, 1e-9);
    ASSERT_EQ(g_played.size(), 1u) << "only the music";
    EXPECT_EQ(g_played[0].sound, 10);
    EXPECT_EQ(g_played[0].priority, 1);
    EXPECT_EQ(g_played[0].loop, 1);
    g_played.clear();
    const Value song = game::Read(title, game::g_var_song);
    EXPECT_GE(song.Real(), 400000) << "the playing voice";
    EXPECT_EQ(WaitForSpoken(1), std::vector<std::string>{kWelcome});

    // The first playing step pulses the logo; it eases back by ApproachFade.
    Frames(1);
    EXPECT_EQ(Var(title, game::g_var_lastTime), 0);
    double bounce = Var(title, game::g_var_bounce);
    EXPECT_NEAR(bounce, 1.2 - 0.05, 1e-12) << "1.2, then one easing step";
    Frames(1);
    // Unless a slow machine reached the next beat meanwhile, which pulses again.
    if (Var(title, game::g_var_lastTime) == 0) {
        EXPECT_NEAR(Var(title, game::g_var_bounce), bounce - 0.05, 1e-12);
    }

    // The field stops at 150 stars.
    Frames(10);
    EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, game::Read(title, game::g_var_stars).v).Real(),
              150);
    EXPECT_TRUE(g_played.empty());
}

struct MenuCase {
    const char* name;
    std::vector<std::vector<int>> presses;  // one tap per entry, in the menu
    double hard, hint, choice;
    std::vector<double> sounds;
    std::vector<std::string> spoken;
};
void PrintTo(const MenuCase& c, std::ostream* out) {
    *out << c.name;
}

class TitleMenu : public Title, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(TitleMenu, PicksAModeOrTogglesPracticeAndIgnoresKeysOutsideTheMenu) {
    TESSEL_REQUIRE_DISPLAY();
    const MenuCase& c = GetParam();
    ASSERT_TRUE(StartAndRecord());
    CInstance* title = TitleInstance();
    // Before the menu: ignored.
    Tap({kDown, kLeft});
    EXPECT_EQ(Var(title, game::g_var_selected), 0);
    EXPECT_EQ(Global(game::g_var_hintMode), 0);
    UntilMenu();
    EXPECT_EQ(WaitForSpoken(1).size(), 1u);
    g_played.clear();
    // Each press speaks, and each Speak cuts the one before short: wait until the stand-in has
    // taken a text before the next press.
    for (size_t i = 0; i < c.presses.size(); ++i) {
        Tap(c.presses[i]);
        WaitForSpoken(2 + i);
        Frames(1);
    }
    EXPECT_EQ(Global(game::g_var_hardMode), c.hard);
    EXPECT_EQ(Global(game::g_var_hintMode), c.hint);
    EXPECT_EQ(Var(title, game::g_var_choice), c.choice);
    EXPECT_EQ(Var(title, game::g_var_selected), 1);
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_EQ(
        Call(nullptr, nullptr, game::g_fn_audio_is_playing, game::Read(title, game::g_var_song).v).Real(), 0)
        << "the music stops at the pick";
    std::vector<std::string> spoken = WaitForSpoken(1 + c.spoken.size());
    spoken.erase(spoken.begin());
    EXPECT_EQ(spoken, c.spoken);
    // After the pick: ignored.
    Tap({kUp, kLeft});
    EXPECT_EQ(Global(game::g_var_hardMode), c.hard);
    EXPECT_EQ(Global(game::g_var_hintMode), c.hint);
    EXPECT_TRUE(TakeSounds().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Picks, TitleMenu,
    ::testing::Values(MenuCase{"up", {{kUp}}, 0, 0, 0, {8}, {"normal mode selected"}},
                      MenuCase{"down", {{kDown}}, 1, 0, 1, {8}, {"hard mode selected"}},
                      MenuCase{
                          "up with down: down wins", {{kUp, kDown}}, 1, 0, 1, {8}, {"hard mode selected"}},
                      MenuCase{"up with left: normal, practice untouched",
                               {{kUp, kLeft}},
                               0,
                               0,
                               0,
                               {8},
                               {"normal mode selected"}},
                      MenuCase{"left twice, then down",
                               {{kLeft}, {kLeft}, {kDown}},
                               1,
                               0,
                               1,
                               {4, 4, 8},
                               {"Practice mode activated, you now have 24 lives",
                                "Practice mode deactivated, you now have 12 lives", "hard mode selected"}},
                      MenuCase{"left once, then S",
                               {{kLeft}, {83}},
                               1,
                               1,
                               1,
                               {4, 8},
                               {"Practice mode activated, you now have 24 lives", "hard mode selected"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Title, ThePickBlinksForEightyStepsThenTheGameRoomStarts) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    UntilMenu();
    Tap({kUp});
    CInstance* title = TitleInstance();
    ASSERT_EQ(Var(title, game::g_var_selected), 1);
    int steps = 1;
    std::vector<double> ticks;
    while (Run_RoomIndex == 0 && steps < 200) {
        Frames(1);
        ++steps;
        if (Run_RoomIndex == 0 && steps % 5 == 1) ticks.push_back(Var(TitleInstance(), game::g_var_selected));
    }
    EXPECT_EQ(steps, 81) << "the room changes at the end of the 80th step after the pick";
    EXPECT_EQ(Run_RoomIndex, 1);
    ASSERT_GE(ticks.size(), 2u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], 2 + i) << i;
    EXPECT_EQ(Global(game::g_var_hardMode), 0) << "the controller kept the pick";
}

TEST_F(Title, TheMenuLogoAndSubtitleAreDrawnWhereAndHowTheRulesSay) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x404040, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00;
    // Mid-fall, before the menu: at lerp(100, 40, logoY), x scale lerp(1.5, 1, logoY), alpha logoY.
    Frames(19);
    CInstance* title = TitleInstance();
    const double logo_y = Var(title, game::g_var_logoY);
    ASSERT_NEAR(logo_y, 0.4, 1e-9);
    const uint32_t faded = Pixel(128, 100 - 24);
    EXPECT_NEAR(static_cast<double>(faded & 0xFF), 0.4 * 255, 8) << std::hex << faded;
    EXPECT_EQ(faded & 0xFFFF00, 0u) << std::hex << faded;
    EXPECT_NE(Pixel(128 - 20, 100 - 24), kBlack) << "1.3 times 32 wide";
    EXPECT_EQ(Pixel(128 - 22, 100 - 24), kBlack);
    EXPECT_EQ(Pixel(102, 121), kBlack) << "no menu yet";

    // The menu with the field complete and its stars made invisible, so none lands on a probe.
    UntilMenu();
    Frames(10);
    const Value stars = game::Read(title, game::g_var_stars);
    for (int i = 0; i < 150; ++i) {
        const Value star = game::ArrayRead(stars, i);
        game::WriteToValue(star.v, game::g_var_alpha1, Num(0));
        game::WriteToValue(star.v, game::g_var_alpha2, Num(0));
    }
    Frames(1);
    struct Probe {
        const char* name;
        int x, y;
        uint32_t colour;
    };
    auto check = [&](const std::vector<Probe>& probes) {
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(Pixel(p.x, p.y), p.colour))
                << p.name << " at " << p.x << "," << p.y << ": " << std::hex << Pixel(p.x, p.y);
    };
    // The font's glyphs are solid 8 x 8 blocks from the text position.
    check({{"cursor on NORMAL", 99, 121, kWhite},
           {"no cursor on HARD", 99, 141, kBlack},
           {"NORMAL", 114, 121, kWhite},
           {"NORMAL's end", 113 + 6 * 8 - 1, 127, kWhite},
           {"after NORMAL", 113 + 6 * 8 + 1, 121, kBlack},
           {"HARD", 114, 141, kWhite},
           {"PRACTICE: OFF", 113 + 12 * 8 + 2, 171, kWhite},
           {"PRACTICE: OFF is 13 glyphs", 113 + 13 * 8 + 1, 171, kBlack},
           {"credit centred on 204", 128, 204, kWhite},
           {"credit's left end", 128 - 8 * 8, 204, kWhite},
           {"before the credit", 128 - 8 * 8 - 2, 204, kBlack},
           {"the logo landed at y 40", 128, 40, kRed},
           {"the subtitle whole", 118 + 39, 52, kGreen},
           {"the subtitle's left edge", 118, 50, kGreen},
           {"past the subtitle", 118 + 41, 52, kBlack}});

    // A challenge set: the line under the cursor stays white, the others are grey.
    game::WriteGlobal(game::g_var_challenge, game::ArrayRead(game::ReadGlobal(game::g_var_challengeID), 1).v);
    Frames(1);
    check({{"NORMAL under the cursor", 114, 121, kWhite},
           {"HARD grey", 114, 141, kGrey},
           {"PRACTICE grey", 114, 171, kGrey}});
    game::WriteReal(title, game::g_var_choice, 1);
    Frames(1);
    check({{"NORMAL grey", 114, 121, kGrey},
           {"HARD under the cursor", 114, 141, kWhite},
           {"cursor on HARD", 99, 141, kWhite}});
    game::WriteReal(title, game::g_var_choice, 0);
    game::WriteGlobal(game::g_var_challenge, RValue_Undefined());

    // Practice toggled: the cursor moves 10 further down and the line says ON.
    Tap({kLeft});
    check({{"cursor on PRACTICE", 99, 171, kWhite},
           {"no cursor on NORMAL", 99, 121, kBlack},
           {"PRACTICE: ON is 12 glyphs", 113 + 12 * 8 + 1, 171, kBlack}});

    // Picking NORMAL: it is hidden on odd ticks and shown on even ones, 5 steps each.
    Tap({kUp});
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_EQ(Var(title, game::g_var_selected), tick);
        check({{"NORMAL blinks", 114, 121, tick % 2 ? kBlack : kWhite}, {"HARD stays", 114, 141, kWhite}});
        Frames(5);
    }
}

TEST_F(Title, StarsDriftLeftWithTheSubtitleAndComeBackAtTheRightEdge) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    CInstance* title = TitleInstance();
    const Value stars = game::Read(title, game::g_var_stars);
    const Value star = game::ArrayRead(stars, 0);
    auto member = [&](const GameCodeNameRecord& variable) {
        Value out;
        Variable_ReadFromValue(&star.v, variable.id, game::kNoIndex, &out.v, false, false);
        return out.Real();
    };
    // Still while logoX is 0.
    const double x0 = member(game::g_var_x);
    Frames(5);
    EXPECT_EQ(member(game::g_var_x), x0);

    // Drift: far x 5 x logoX a frame, wrapping at the left edge to a new whole height.
    game::WriteToValue(star.v, game::g_var_far, Num(0.5));
    game::WriteToValue(star.v, game::g_var_x, Num(3));
    game::WriteToValue(star.v, game::g_var_y, Num(0.5));
    game::WriteReal(title, game::g_var_logoX, 2);
    game::WriteReal(title, game::g_var_logoY, 1);
    Frames(1);
    const double logo_x = Var(title, game::g_var_logoX);  // Approach moved it on before the Draw
    EXPECT_DOUBLE_EQ(member(game::g_var_x), 3 - 0.5 * 5 * logo_x + game_test::kTitleRoomWidth);
    const double y = member(game::g_var_y);
    EXPECT_EQ(y, static_cast<int>(y)) << "irandom";
    EXPECT_GE(y, 0);
    EXPECT_LE(y, game_test::kTitleRoomHeight);
}

}  // namespace
