// The darkness overlay in the running game: its Create (opacity, the mask with the centre hole),
// its Draw read back from a white surface it is drawn over (the mask at the opacity, the beat
// pulse widening the hole, holes cut by others showing a frame late, the front stars at their
// brightness, spent stars moving out of the hole), a lost mask coming back, and Destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory_manager.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "gfx/buffer_surface.h"
#include "run/instance.h"
#include "run/instance_destroy.h"
#include "run/run_frame.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Value;

constexpr int32_t kShadowObject = 0;
constexpr int kWidth = 256, kHeight = 224;
// The centre hole is cut one pixel up and left of the room's centre.
constexpr int kHoleX = kWidth / 2 - 1, kHoleY = kHeight / 2 - 1;
constexpr double kStarColour = 9363154;  // 0x8EDED2

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0;
    int Channel(int x, int y, int c) const { return rgba[static_cast<size_t>((y * width + x) * 4 + c)]; }
    int Red(int x, int y) const { return Channel(x, y, 0); }
    int Alpha(int x, int y) const { return Channel(x, y, 3); }
};

Pixels ReadSurface(const Value& surface) {
    Pixels pixels;
    const int id = static_cast<int>(surface.Real());
    pixels.width = static_cast<int>(CallBuiltin(nullptr, nullptr, "surface_get_width", surface.v).Real());
    const int height =
        static_cast<int>(CallBuiltin(nullptr, nullptr, "surface_get_height", surface.v).Real());
    uint8_t* rgba = Surface_ReadAllPixels(id);
    EXPECT_NE(rgba, nullptr);
    if (rgba) {
        pixels.rgba.assign(rgba, rgba + static_cast<size_t>(pixels.width * height * 4));
        MemoryManager::Free(rgba);
    }
    return pixels;
}

class Shadow : public game_test::GameRun {
protected:
    bool StartRoom(double start = 0) {
        game_test::GameLayout layout;
        layout.roomWidth = kWidth;
        layout.roomHeight = kHeight;
        if (!Start(layout)) return false;
        game::WriteGlobalReal(game::g_var_start, start);
        SetStars({});
        return true;
    }
    static CInstance* Make() {
        const Value layer = game::Text("Instances");
        const Value id = Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v,
                              Num(kShadowObject));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }
    struct Star {
        double x, y, alpha, speed;
    };
    // Global frontStars made of these stars, all of the first star colour.
    static void SetStars(const std::vector<Star>& stars) {
        const Value array = Call(nullptr, nullptr, game::g_fn___NewTSKArray__);
        for (const Star& s : stars) {
            const Value star =
                game::StructLiteral(nullptr, nullptr, nullptr, game::g_var____struct___11,
                                    game::tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0,
                                    game::g_fn___NewTSKObject__, Num(s.x), Num(s.y), Num(kStarColour),
                                    Num(s.alpha), Num(s.speed));
            Call(nullptr, nullptr, game::g_fn_array_push, array.v, star.v);
        }
        game::WriteGlobal(game::g_var_frontStars, array.v);
    }
    static Value StarMember(int i, const GameCodeNameRecord& member) {
        const Value star = game::ArrayRead(game::ReadGlobal(game::g_var_frontStars), i);
        Value out;
        Variable_ReadFromValue(&star.v, member.id, game::kNoIndex, &out.v, false, false);
        return out;
    }
    // The overlay's Draw over an opaque white surface of the room's size, read back.
    static Pixels DrawOverWhite(CInstance* shadow) {
        const Value target = CallBuiltin(nullptr, nullptr, "surface_create", Num(kWidth), Num(kHeight));
        CallBuiltin(nullptr, nullptr, "surface_set_target", target.v);
        CallBuiltin(nullptr, nullptr, "draw_clear_alpha", Num(16777215), Num(1));
        game::tsk_Object_oShadow_Draw_0(shadow, shadow);
        CallBuiltin(nullptr, nullptr, "surface_reset_target");
        Pixels pixels = ReadSurface(target);
        CallBuiltin(nullptr, nullptr, "surface_free", target.v);
        return pixels;
    }
    static double Var(CInstance* shadow, const GameCodeNameRecord& variable) {
        return game::Read(shadow, variable).Real();
    }
    // The grey a white pixel takes under a mask of this alpha at this opacity.
    static int Under(double mask_alpha, double darkness) {
        return static_cast<int>(std::lround(255 * (1 - mask_alpha * darkness)));
    }
};

TEST_F(Shadow, CreateMakesARoomSizedBlackMaskWithTheCentreHoleAndTheOpacityFromTheTutorialFlag) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom(1));
    CInstance* tutorial = Make();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(Var(tutorial, game::g_var_darkness), 0);
    game::WriteGlobalReal(game::g_var_start, 0);
    CInstance* shadow = Make();
    EXPECT_EQ(Var(shadow, game::g_var_darkness), 1);
    EXPECT_EQ(Var(shadow, game::g_var_radius), 0);

    const Value surface = game::Read(shadow, game::g_var_darkSurface);
    ASSERT_TRUE(Call(nullptr, nullptr, game::g_fn_surface_exists, surface.v).Real() != 0);
    EXPECT_NE(surface.Real(), game::Read(tutorial, game::g_var_darkSurface).Real());
    const Pixels mask = ReadSurface(surface);
    ASSERT_EQ(mask.width, kWidth);
    ASSERT_EQ(mask.rgba.size(), static_cast<size_t>(kWidth * kHeight * 4));
    // Black everywhere; opaque away from the hole, clear within 16 px of its centre.
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kHoleX + 40, kHoleY}}) {
        EXPECT_EQ(mask.Alpha(x, y), 255) << x << "," << y;
        EXPECT_EQ(mask.Red(x, y), 0) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{kHoleX, kHoleY}, {kHoleX + 15, kHoleY}, {kHoleX, kHoleY - 15}})
        EXPECT_EQ(mask.Alpha(x, y), 0) << x << "," << y;
    EXPECT_EQ(mask.Red(kHoleX, kHoleY), 0);

    // Destroy frees the mask.
    Instance_DestroyTarget(shadow, shadow, -1, true);
    EXPECT_FALSE(Call(nullptr, nullptr, game::g_fn_surface_exists, surface.v).Real() != 0);
}

// A point of the room: far from the hole, and at 21 px from its centre (inside the 22 px ring).
constexpr int kFarX = 10, kFarY = 200;
constexpr int kRingX = kHoleX + 21, kRingY = kHoleY;

TEST_F(Shadow, DrawShowsTheMaskAtItsOpacityOrNothingAtAll) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    for (double darkness : {1.0, 0.5, 0.25, 0.0}) {
        SCOPED_TRACE(darkness);
        game::WriteReal(shadow, game::g_var_darkness, darkness);
        const Pixels pixels = DrawOverWhite(shadow);
        EXPECT_NEAR(pixels.Red(kFarX, kFarY), Under(1, darkness), 2);
        EXPECT_NEAR(pixels.Red(kHoleX, kHoleY), 255, 1);
        EXPECT_NEAR(pixels.Red(kHoleX + 15, kHoleY), 255, 1);
    }
}

TEST_F(Shadow, ABeatClearsTheHoleOutTo22PixelsAndItNarrowsBackOverTenFrames) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    // At rest the ring at 21 px keeps six-tenths of the rings beyond it: 0.4 x 0.5 x 0.6 x 0.7.
    DrawOverWhite(shadow);
    const int rest = Under(0.4 * 0.5 * 0.6 * 0.7, 1);
    EXPECT_NEAR(DrawOverWhite(shadow).Red(kRingX, kRingY), rest, 3);

    game::WriteReal(shadow, game::g_var_radius, 1);
    // The frame of the beat still shows the mask rendered before it.
    EXPECT_NEAR(DrawOverWhite(shadow).Red(kRingX, kRingY), rest, 3);
    EXPECT_NEAR(Var(shadow, game::g_var_radius), 0.9, 1e-9);
    std::vector<double> radii;
    std::vector<int> reds;
    for (int frame = 0; frame < 10; ++frame) {
        const Pixels pixels = DrawOverWhite(shadow);
        radii.push_back(Var(shadow, game::g_var_radius));
        reds.push_back(pixels.Red(kRingX, kRingY));
        EXPECT_NEAR(pixels.Red(kHoleX + 15, kHoleY), 255, 1) << frame;
    }
    // The mask rendered at the beat: the rings at 0.8, 0.7 and 0.6 reach alpha 1.
    EXPECT_NEAR(reds[0], 255, 1);
    for (int frame = 1; frame < 10; ++frame) EXPECT_LE(reds[frame], reds[frame - 1] + 1) << frame;
    EXPECT_GT(reds[9], rest);
    EXPECT_NEAR(radii[7], 0.1, 1e-9);
    EXPECT_NEAR(radii[8], 0, 1e-9);
    EXPECT_NEAR(radii[9], 0, 1e-9);
    EXPECT_NEAR(DrawOverWhite(shadow).Red(kRingX, kRingY), rest, 3);
}

TEST_F(Shadow, HolesCutByOthersShowInTheNextFrameOnly) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    DrawOverWhite(shadow);
    // An enemy's light: a circle cut with the subtractive mode into the mask after the overlay drew.
    const Value surface = game::Read(shadow, game::g_var_darkSurface);
    CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
    CallBuiltin(nullptr, nullptr, "gpu_set_blendmode", Num(3));
    CallBuiltin(nullptr, nullptr, "draw_circle", Num(40), Num(40), Num(8), Num(0));
    CallBuiltin(nullptr, nullptr, "gpu_set_blendmode", Num(0));
    CallBuiltin(nullptr, nullptr, "surface_reset_target");

    const Pixels shown = DrawOverWhite(shadow);
    EXPECT_NEAR(shown.Red(40, 40), 255, 1);
    EXPECT_NEAR(shown.Red(kFarX, kFarY), 0, 1);
    EXPECT_NEAR(DrawOverWhite(shadow).Red(40, 40), 0, 1);
}

TEST_F(Shadow, ALostMaskIsMadeAgainAndTheFrameAfterShowsItWhole) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    CallBuiltin(nullptr, nullptr, "surface_free", game::Read(shadow, game::g_var_darkSurface).v);
    DrawOverWhite(shadow);
    const Value surface = game::Read(shadow, game::g_var_darkSurface);
    ASSERT_TRUE(Call(nullptr, nullptr, game::g_fn_surface_exists, surface.v).Real() != 0);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "surface_get_width", surface.v).Real(), kWidth);
    const Pixels pixels = DrawOverWhite(shadow);
    EXPECT_NEAR(pixels.Red(kFarX, kFarY), 0, 1);
    EXPECT_NEAR(pixels.Red(kHoleX, kHoleY), 255, 1);
}

TEST_F(Shadow, FrontStarsShineAtTheirPhaseTimesTheOpacityAndAdvance) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    struct Case {
        double darkness, alpha;
    };
    // The star colour's red channel is 0xD2; behind it, white under the mask.
    for (const Case c : {Case{1, 1}, Case{1, 0.5}, Case{1, 1.5}, Case{0.5, 1}, Case{0.5, 0.4}}) {
        SCOPED_TRACE(testing::Message() << c.darkness << " " << c.alpha);
        SetStars({{20, 30, c.alpha, 0.0075}});
        game::WriteReal(shadow, game::g_var_darkness, c.darkness);
        const Pixels pixels = DrawOverWhite(shadow);
        const double brightness = (1 - std::fabs(1 - c.alpha)) * c.darkness;
        const double behind = Under(1, c.darkness);
        EXPECT_NEAR(pixels.Red(20, 30), brightness * 0xD2 + (1 - brightness) * behind, 3);
        EXPECT_NEAR(StarMember(0, game::g_var_alpha).Real(), c.alpha + 0.0075, 1e-9);
        EXPECT_EQ(StarMember(0, game::g_var_x).Real(), 20);
    }

    // Switched off: nothing drawn, and the star stands still.
    SetStars({{20, 30, 1, 0.0075}});
    game::WriteReal(shadow, game::g_var_darkness, 0);
    const Pixels off = DrawOverWhite(shadow);
    EXPECT_EQ(off.Red(20, 30), 255);
    EXPECT_EQ(StarMember(0, game::g_var_alpha).Real(), 1);
}

TEST_F(Shadow, ASpentStarMovesToAWholePixelOutsideTheHoleAndStartsDarkAtANewSpeed) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    CallBuiltin(nullptr, nullptr, "random_set_seed", Num(11));
    for (int round = 0; round < 10; ++round) {
        // Twenty stars about to finish; one stops just short.
        std::vector<Star> stars(20, Star{kWidth / 2.0, kHeight / 2.0, 1.996, 0.005});
        stars[19].alpha = 1.99;
        SetStars(stars);
        DrawOverWhite(shadow);
        for (int i = 0; i < 19; ++i) {
            const double x = StarMember(i, game::g_var_x).Real(), y = StarMember(i, game::g_var_y).Real();
            EXPECT_EQ(x, std::floor(x));
            EXPECT_EQ(y, std::floor(y));
            EXPECT_TRUE(x >= 0 && x <= kWidth && y >= 0 && y <= kHeight) << x << "," << y;
            EXPECT_GT(std::hypot(x - kWidth / 2.0, y - kHeight / 2.0), 16) << x << "," << y;
            EXPECT_EQ(StarMember(i, game::g_var_alpha).Real(), 0);
            const double speed = StarMember(i, game::g_var_alphaSpeed).Real();
            EXPECT_TRUE(speed >= 0.005 && speed <= 0.01) << speed;
        }
        EXPECT_NEAR(StarMember(19, game::g_var_alpha).Real(), 1.995, 1e-9);
        EXPECT_EQ(StarMember(19, game::g_var_x).Real(), kWidth / 2.0);
    }
}

TEST_F(Shadow, InTheRunningRoomTheOverlayDarkensTheApplicationSurface) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartRoom());
    Run_FramePacing = false;
    CInstance* shadow = Make();
    ASSERT_NE(shadow, nullptr);
    game::WriteReal(shadow, game::g_var_darkness, 0.5);
    Run_Frame();
    Run_Frame();
    const Value app = game::ReadBuiltin(shadow, game::g_var_application_surface);
    const Pixels pixels = ReadSurface(app);
    ASSERT_FALSE(pixels.rgba.empty());
    // Half of the black mask over the room's clear colour darkens it; the hole leaves it as it was.
    const int clear = pixels.Red(kHoleX, kHoleY);
    EXPECT_LT(pixels.Red(kFarX, kFarY), clear + 1);
    EXPECT_NEAR(pixels.Red(kFarX, kFarY), clear / 2.0, 3);
}

}  // namespace
