// The background object in the running game: its Create with and without the tutorial, the Step
// that waits for the tutorial's end, the eight steps of the start sequence, the reset of the run
// and the song it starts, the timing of the whole sequence through the frame loop, and what its
// Draw puts on screen, read back from a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_variables.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/timing.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "gfx/buffer_surface.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Read;
using game::Value;

constexpr int32_t kShadow = 0, kController = 6, kBackground = 7, kEnemy = 12;
constexpr double kColours[] = {3283237, 2691868, 2232341, 1640971};

// The sky's art: sprite 0 of five 256 x 224 frames on one page, one above the other. Frames 0 to 3
// (the opening frames) each show one 32 x 40 block of their own colour, side by side along the
// bottom; frame 4 (the clouds) is white over its top half. The rest is clear, so a read-back
// tells which frames were drawn and in which order.
constexpr int kSkyWidth = 256, kSkyHeight = 224;
constexpr int kCloudBottom = 112, kBlockTop = 160, kBlockHeight = 40, kBlockWidth = 32;
constexpr uint32_t kBlockColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};  // 0xBBGGRR
constexpr uint32_t kCloudColours[] = {4859450, 4399408, 4070696, 3807777, 3347478};

constexpr int BlockX(int frame) {
    return 16 + frame * 48;
}

void WriteSkyArt(pack::GameDataWriter& writer) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSkyWidth * kSkyHeight * 5 * 4), 0);
    auto fill = [&](int frame, int x0, int y0, int w, int h, uint32_t bgr) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* pixel = &rgba[(static_cast<size_t>(frame * kSkyHeight + y) * kSkyWidth + x) * 4];
                for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(bgr >> (8 * c));
                pixel[3] = 0xFF;
            }
    };
    for (int frame = 0; frame < 4; ++frame)
        fill(frame, BlockX(frame), kBlockTop, kBlockWidth, kBlockHeight, kBlockColours[frame]);
    fill(4, 0, 0, kSkyWidth, kCloudBottom, 0xFFFFFF);
    std::vector<pack::TexturePageEntry> entries;
    for (int frame = 0; frame < 5; ++frame)
        entries.push_back(game_test::PageRect(0, frame * kSkyHeight, kSkyWidth, kSkyHeight));
    pack::WriteTexturePageChunk(writer, entries);
    pack::TextureRecord page;
    page.image = pack::EncodePng(kSkyWidth, kSkyHeight * 5, rgba);
    pack::WriteTextureChunk(writer, true, {page});
    pack::SpriteRecord sky;
    sky.name = "sprSky";
    sky.width = kSkyWidth;
    sky.height = kSkyHeight;
    sky.bbox_right = kSkyWidth - 1;
    sky.bbox_bottom = kSkyHeight - 1;
    sky.frames = {0, 1, 2, 3, 4};
    pack::WriteSpriteChunk(writer, 2, {sky});
}

// The global controller's stars. Star 0 always shines fully; star 1's wave is at its top at time 0
// only with its four arguments in their order; star 2 lies where the clouds cover it.
struct Star {
    double x, y, col, alpha1, alpha2, alphaSpeed, alphaOffset;
};
constexpr Star kStars[] = {
    {20, 130, 0xFFFFFF, 1, 1, 2, 0},
    {60, 130, 0x00FF00, 0, 1, 4, 0.25},
    {100, 50, 0xFF0000, 1, 1, 2, 0},
};

Value MakeStar(const Star& s) {
    Value star;
    RValue_NewStruct(&star.v);
    const std::pair<const GameCodeNameRecord*, double> members[] = {
        {&game::g_var_x, s.x},
        {&game::g_var_y, s.y},
        {&game::g_var_col, s.col},
        {&game::g_var_alpha1, s.alpha1},
        {&game::g_var_alpha2, s.alpha2},
        {&game::g_var_alphaSpeed, s.alphaSpeed},
        {&game::g_var_alphaOffset, s.alphaOffset}};
    for (const auto& [member, value] : members) game::WriteToValue(star.v, *member, Num(value));
    return star;
}

void WriteStars() {
    const Value a = MakeStar(kStars[0]), b = MakeStar(kStars[1]), c = MakeStar(kStars[2]);
    game::WriteGlobal(game::g_var_stars, Call(nullptr, nullptr, game::g_fn___NewTSKArray__, a.v, b.v, c.v).v);
}

int64_t TimeZero() {
    return 0;
}

class Background : public game_test::GameRun {
protected:
    CInstance* Make(int32_t object) {
        const Value layer = game::Text("Instances");
        const Value id =
            Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v, Num(object));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }
    static double Blend() {
        const Value name = game::Text("Background");
        const Value layer = Call(nullptr, nullptr, game::g_fn_layer_get_id, name.v);
        const Value background = Call(nullptr, nullptr, game::g_fn_layer_background_get_id, layer.v);
        return CallBuiltin(nullptr, nullptr, "layer_background_get_blend", background.v).Real();
    }
    static double Alarm(CInstance* self, int32_t index) {
        Value out;
        BuiltinVar_Get(self, game::g_var_alarm.id, index, &out.v);
        return out.Real();
    }
    static double Var(CInstance* instance, const GameCodeNameRecord& variable) {
        return Read(instance, variable).Real();
    }
    static void Globals(bool start, bool hard, bool hint) {
        game::WriteGlobalReal(game::g_var_start, start);
        game::WriteGlobalReal(game::g_var_hardMode, hard);
        game::WriteGlobalReal(game::g_var_hintMode, hint);
        game::WriteGlobalReal(game::g_var_lives, 3);
        game::WriteGlobalReal(game::g_var_score, 500);
    }
};

// The game with the sky's art and the stars.
class Sky : public Background {
protected:
    void TearDown() override {
        if (old_clock_) Timing_TimeHook = old_clock_;
        Background::TearDown();
    }
    bool StartSky() {
        game_test::GameLayout layout;
        layout.art = WriteSkyArt;
        if (!Start(layout)) return false;
        WriteStars();
        return true;
    }
    // The run time held at 0 for the stars' waves. Only once the game runs: a paced frame waits
    // for a clock that moves.
    void PinTime() {
        old_clock_ = Timing_TimeHook;
        Timing_TimeHook = TimeZero;
    }

    // A surface's pixels as 0xAABBGGRR.
    struct Canvas {
        std::vector<uint32_t> pixels;
        uint32_t Colour(int x, int y) const {
            return pixels[static_cast<size_t>(y * kSkyWidth + x)] & 0xFFFFFF;
        }
        // The brightest of each channel over the 3 x 3 pixels around (x, y): a point may fall
        // on either side of a pixel edge.
        uint32_t Around(int x, int y) const {
            uint32_t out = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t c = (Colour(x + dx, y + dy) >> shift) & 0xFF;
                        if (c > ((out >> shift) & 0xFF)) out = (out & ~(0xFFu << shift)) | c << shift;
                    }
            return out;
        }
    };

    // The background's Draw alone into a room-origin surface cleared to opaque black.
    static Canvas Render(CInstance* sky) {
        const Value surface =
            CallBuiltin(nullptr, nullptr, "surface_create", Num(kSkyWidth), Num(kSkyHeight));
        CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        CallBuiltin(nullptr, nullptr, "draw_clear_alpha", Num(0), Num(1));
        game::tsk_Object_oBackground_Draw_0(sky, sky);
        CallBuiltin(nullptr, nullptr, "surface_reset_target");
        Canvas canvas;
        uint8_t* rgba = Surface_ReadAllPixels(static_cast<int32_t>(surface.Real()));
        EXPECT_NE(rgba, nullptr);
        if (rgba) {
            canvas.pixels.resize(static_cast<size_t>(kSkyWidth * kSkyHeight));
            for (size_t i = 0; i < canvas.pixels.size(); ++i)
                canvas.pixels[i] = static_cast<uint32_t>(rgba[4 * i]) |
                                   static_cast<uint32_t>(rgba[4 * i + 1]) << 8 |
                                   static_cast<uint32_t>(rgba[4 * i + 2]) << 16 |
                                   static_cast<uint32_t>(rgba[4 * i + 3]) << 24;
            MemoryManager::Free(rgba);
        }
        CallBuiltin(nullptr, nullptr, "surface_free", surface.v);
        return canvas;
    }

    // Each channel within `tolerance` of the other's.
    static bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(ca - cb) > tolerance) return false;
        }
        return true;
    }
    // `colour` (0xBBGGRR) at `alpha` over black.
    static uint32_t Faded(uint32_t colour, double alpha) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= static_cast<uint32_t>(((colour >> shift) & 0xFF) * alpha + 0.5) << shift;
        return out;
    }

    int64_t (*old_clock_)() = nullptr;
};

TEST_F(Background, WithoutTheTutorialTheSequenceIsDoneAtOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    Globals(false, false, false);
    const double before = Blend();
    CInstance* sky = Make(kBackground);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(Var(sky, game::g_var_mode), 1);
    EXPECT_EQ(Var(sky, game::g_var_index), 8);
    EXPECT_NE(before, kColours[3]);
    EXPECT_EQ(Blend(), kColours[3]);
    game::tsk_Object_oBackground_Step_0(sky, sky);
    EXPECT_LE(Alarm(sky, 0), 0) << "no step of the sequence is left";
}

TEST_F(Background, TheTutorialsEndRunsEightStepsThenResetsTheRunAndStartsTheSong) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        bool hard, hint;
        double lastBar, lives;
    };
    for (const Case& c : {Case{false, false, 9, 12}, Case{true, false, 5, 12}, Case{false, true, 9, 24}}) {
        SCOPED_TRACE(::testing::Message() << "hard " << c.hard << " hint " << c.hint);
        Globals(true, c.hard, c.hint);
        CInstance* controller = Make(kController);
        CInstance* shadow = Make(kShadow);
        CInstance* sky = Make(kBackground);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0);
        EXPECT_EQ(Var(sky, game::g_var_index), 0);

        // Not yet: the controller has not sent its last cycle, then an enemy is still there.
        game::WriteReal(controller, game::g_var_barNumber, c.lastBar - 1);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0);
        EXPECT_LE(Alarm(sky, 0), 0);
        game::WriteReal(controller, game::g_var_barNumber, c.lastBar);
        CInstance* enemy = Make(kEnemy);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 0) << "an enemy is left";
        RValue enemy_id = RValue_Real(game::ReadBuiltin(enemy, game::g_var_id).Real());
        CallBuiltin(nullptr, nullptr, "instance_destroy", enemy_id);
        game::tsk_Object_oBackground_Step_0(sky, sky);
        EXPECT_EQ(Var(sky, game::g_var_mode), 1);
        EXPECT_EQ(Alarm(sky, 0), 30);

        const double darkness[] = {0.25, 0.5, 0.75, 1};
        for (int step = 0; step < 8; ++step) {
            SCOPED_TRACE(step);
            game::tsk_Object_oBackground_Alarm_0(sky, sky);
            EXPECT_EQ(Var(sky, game::g_var_index), step + 1);
            if (step < 4) {
                EXPECT_EQ(Blend(), kColours[step]);
            } else {
                EXPECT_EQ(Var(shadow, game::g_var_darkness), darkness[step - 4]);
            }
            EXPECT_EQ(game::ReadGlobal(game::g_var_start).Real() != 0, step < 7);
        }
        EXPECT_FALSE(game::ReadGlobal(game::g_var_start).Real() != 0);
        EXPECT_EQ(game::ReadGlobal(game::g_var_score).Real(), 0);
        EXPECT_EQ(game::ReadGlobal(game::g_var_lives).Real(), c.lives);
        EXPECT_EQ(Var(controller, game::g_var_mode), 0);
        EXPECT_EQ(Var(controller, game::g_var_barNumber), 0);
        const Value extra = Read(controller, game::g_var_extraBeat);
        ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_ds_list_size, extra.v).Real(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Call(nullptr, nullptr, game::g_fn_ds_list_find_value, extra.v, Num(i)).Real(), -1);
        EXPECT_EQ(Alarm(sky, 1), 30);

        // Index 8 = 8 x mode: no further step.
        game::tsk_Object_oBackground_Step_0(sky, sky);
        game::tsk_Object_oBackground_Alarm_1(sky, sky);
        const Value song = Read(controller, game::g_var_song);
        EXPECT_GE(song.Real(), 400000) << "a playing voice";
        EXPECT_TRUE(Call(nullptr, nullptr, game::g_fn_audio_is_playing, song.v).Real() != 0);
        Call(nullptr, nullptr, game::g_fn_audio_stop_sound, song.v);
        for (CInstance* instance : {controller, shadow, sky}) {
            RValue id = RValue_Real(game::ReadBuiltin(instance, game::g_var_id).Real());
            CallBuiltin(nullptr, nullptr, "instance_destroy", id);
        }
    }
}

TEST_F(Sky, DrawPutsTheFadingStarsUnderTheTintedCloudsAndTheOpeningFrameOnTop) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartSky());
    PinTime();
    Globals(true, false, false);
    CInstance* sky = Make(kBackground);
    ASSERT_NE(sky, nullptr);
    for (int index : {0, 1, 2, 3, 4, 6, 8}) {
        SCOPED_TRACE(::testing::Message() << "index " << index);
        game::WriteReal(sky, game::g_var_index, index);
        const Canvas canvas = Render(sky);
        ASSERT_FALSE(canvas.pixels.empty());
        EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_alpha").Real(), 1);

        // The stars fade in over the first four steps; past that the alpha is clamped to 1.
        const double star_alpha = std::min(1.0, index / 4.0);
        for (int i = 0; i < 2; ++i) {
            const uint32_t expected = Faded(static_cast<uint32_t>(kStars[i].col), star_alpha);
            const uint32_t seen = canvas.Around(static_cast<int>(kStars[i].x), static_cast<int>(kStars[i].y));
            EXPECT_TRUE(Near(seen, expected))
                << "star " << i << std::hex << ": " << seen << " for " << expected;
        }
        EXPECT_EQ(canvas.Colour(200, 130), 0u) << "nothing between the stars";

        // The clouds are drawn over the stars, in the tint of the step.
        const uint32_t tint = kCloudColours[std::min(4, index)];
        EXPECT_TRUE(Near(canvas.Colour(200, 20), tint)) << std::hex << canvas.Colour(200, 20);
        EXPECT_TRUE(Near(canvas.Around(static_cast<int>(kStars[2].x), static_cast<int>(kStars[2].y)), tint))
            << "the star under the clouds is covered";

        // Only the opening frame of the step, and none from step 4 on.
        for (int frame = 0; frame < 4; ++frame) {
            const uint32_t seen =
                canvas.Colour(BlockX(frame) + kBlockWidth / 2, kBlockTop + kBlockHeight / 2);
            EXPECT_EQ(seen, frame == index ? kBlockColours[frame] : 0u)
                << "frame " << frame << std::hex << " " << seen;
        }
    }

    // Without the tutorial the first frame after Create already shows the whole sky.
    Globals(false, false, false);
    CInstance* ready = Make(kBackground);
    ASSERT_NE(ready, nullptr);
    const Canvas canvas = Render(ready);
    ASSERT_FALSE(canvas.pixels.empty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Near(canvas.Around(static_cast<int>(kStars[i].x), static_cast<int>(kStars[i].y)),
                         static_cast<uint32_t>(kStars[i].col)))
            << "star " << i;
    EXPECT_TRUE(Near(canvas.Colour(200, 20), kCloudColours[4]));
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(canvas.Colour(BlockX(frame) + kBlockWidth / 2, kBlockTop + kBlockHeight / 2), 0u);
}

// The frame loop's own alarms: one step every 30 frames from the frame whose Step saw the
// tutorial's end, and the song in the 270th frame counting that one. Alarm 1 is armed inside the
// alarm stage, by the eighth step, and that same stage already counts it down once: the song comes
// 29 frames after the last step, not 30.
TEST_F(Sky, InTheFrameLoopTheSongStarts270StepsAfterTheTutorialsEnd) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartSky());
    Run_FramePacing = false;
    Globals(true, false, false);
    CInstance* controller = Make(kController);
    ASSERT_NE(controller, nullptr);
    // The tutorial's last cycle is sent; with no song playing the controller keeps the bar.
    game::WriteReal(controller, game::g_var_barNumber, 9);
    CInstance* sky = Make(kBackground);
    ASSERT_NE(sky, nullptr);
    const double no_song = Var(controller, game::g_var_song);

    int mode_frame = -1, song_frame = -1;
    std::vector<int> step_frames;
    for (int frame = 1; frame <= 400 && song_frame < 0; ++frame) {
        Run_Frame();
        if (mode_frame < 0 && Var(sky, game::g_var_mode) == 1) mode_frame = frame;
        if (Var(sky, game::g_var_index) > static_cast<double>(step_frames.size()))
            step_frames.push_back(frame);
        if (Var(controller, game::g_var_song) != no_song) song_frame = frame;
    }
    ASSERT_EQ(mode_frame, 1) << "the first Step sees the tutorial's end";
    ASSERT_EQ(step_frames.size(), 8u);
    for (size_t i = 0; i < step_frames.size(); ++i)
        EXPECT_EQ(step_frames[i], mode_frame + 30 * static_cast<int>(i + 1)) << "step " << i;
    EXPECT_EQ(song_frame, step_frames.back() + 29);
    EXPECT_EQ(song_frame - mode_frame + 1, 270);
    const Value song = Read(controller, game::g_var_song);
    EXPECT_TRUE(Call(nullptr, nullptr, game::g_fn_audio_is_playing, song.v).Real() != 0);
    Call(nullptr, nullptr, game::g_fn_audio_stop_sound, song.v);
}

}  // namespace
