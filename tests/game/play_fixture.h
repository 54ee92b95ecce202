// The game started for the play's tests: the game's own 256 x 224 room with the "Bullet" and
// "Shadow" layers, and art in which every sprite the play draws can be told apart when read back:
// the enemy (sprite 4: 8 x 8, white in frame 0 and red in frame 1, centred, its collision area the
// whole image), its corner piece (sprite 3: 2 x 2 white, centred), the bullet (sprite 5: 4 x 2
// white, centred), the warning marker (sprite 9: 4 x 4 white), the player (sprite 7: 16 x 16 white,
// centred) and the explosion's source (sprite 8: 16 x 16, each pixel its own colour: red 16c + 8,
// green 16r + 8, blue 200 at column c, row r); fonts 0 and 1 of solid blocks, and
// the player's intro curve. Calls of sounds are noted on
// their way to the mixer.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "canvas.h"
#include "player_fixture.h"
#include "vibration_recorder.h"

namespace game_test {

constexpr int32_t kPlayRoomWidth = 256, kPlayRoomHeight = 224;
constexpr int32_t kWarningObject = 4, kBackgroundObject = 7, kGuiObject = 11, kShadowObj = 0;
constexpr int32_t kCornerSprite = 3, kPlayEnemySprite = 4, kBulletSprite = 5, kBodySprite = 7,
                  kPixelsSprite = 8, kWarningSprite = 9;
constexpr int32_t kEnemySize = 8, kCornerSize = 2, kBulletWidth = 4, kBulletHeight = 2, kPixelsSize = 16;

inline uint32_t PixelColour(int column, int row) {
    return 0xFF000000u | 200u << 16 | static_cast<uint32_t>(16 * row + 8) << 8 |
           static_cast<uint32_t>(16 * column + 8);
}

inline void WritePlayArt(pack::GameDataWriter& writer) {
    std::vector<uint8_t> rgba = BlankArtPage();
    FillRect(&rgba, 0, 0, 16, 16, 0xFFFFFFFFu);
    for (int r = 0; r < kPixelsSize; ++r)
        for (int c = 0; c < kPixelsSize; ++c) FillRect(&rgba, 16 + c, r, 1, 1, PixelColour(c, r));
    FillRect(&rgba, 32, 0, kEnemySize, kEnemySize, 0xFFFFFFFFu);
    FillRect(&rgba, 40, 0, kEnemySize, kEnemySize, 0xFF0000FFu);
    FillRect(&rgba, 48, 0, kCornerSize, kCornerSize, 0xFFFFFFFFu);
    FillRect(&rgba, 0, 16, kBulletWidth, kBulletHeight, 0xFFFFFFFFu);
    FillRect(&rgba, 8, 16, 4, 4, 0xFFFFFFFFu);
    FillRect(&rgba, 0, 24, kBarrelLength, kBarrelThickness, 0xFFFFFFFFu);
    FillRect(&rgba, 33, 17, kGlyph, kGlyph, 0xFFFFFFFFu);
    std::vector<pack::SpriteRecord> sprites = PlaceholderSprites(10, 4);
    auto set = [&](int32_t index, int32_t w, int32_t h, int32_t ox, int32_t oy, std::vector<int32_t> frames) {
        sprites[index].width = w;
        sprites[index].height = h;
        sprites[index].x_origin = ox;
        sprites[index].y_origin = oy;
        sprites[index].frames = std::move(frames);
    };
    set(kCornerSprite, kCornerSize, kCornerSize, 1, 1, {4});
    set(kPlayEnemySprite, kEnemySize, kEnemySize, kEnemySize / 2, kEnemySize / 2, {2, 3});
    set(kBulletSprite, kBulletWidth, kBulletHeight, kBulletWidth / 2, kBulletHeight / 2, {5});
    set(kBarrelSprite, kBarrelLength, kBarrelThickness, 0, kBarrelThickness / 2, {7});
    set(kBodySprite, kBody, kBody, kBody / 2, kBody / 2, {0});
    set(kPixelsSprite, kPixelsSize, kPixelsSize, 0, 0, {1});
    set(kWarningSprite, 4, 4, 2, 2, {6});
    WriteArtPage(writer, rgba,
                 {PageRect(0, 0, 16, 16), PageRect(16, 0, kPixelsSize, kPixelsSize),
                  PageRect(32, 0, kEnemySize, kEnemySize), PageRect(40, 0, kEnemySize, kEnemySize),
                  PageRect(48, 0, kCornerSize, kCornerSize), PageRect(0, 16, kBulletWidth, kBulletHeight),
                  PageRect(8, 16, 4, 4), PageRect(0, 24, kBarrelLength, kBarrelThickness),
                  PageRect(32, 16, kGlyph + 2, kGlyph + 2)},
                 std::move(sprites));
    WriteBlockFonts(writer, 8);
    pack::AnimCurveRecord curve;
    curve.name = "acIntro";
    curve.channels = {
        {"scale", 0, 16, {{0, static_cast<float>(kCurveStart)}, {1, static_cast<float>(kCurveEnd)}}}};
    pack::WriteAnimCurveChunk(writer, {curve});
}

inline GameLayout PlayGame() {
    GameLayout layout;
    layout.art = WritePlayArt;
    layout.layers = {{"Bullet", 150}, {"Shadow", kShadowDepth}};
    layout.objectSprites = {{kPlayerObject, kBodySprite},
                            {kEnemyObject, kPlayEnemySprite},
                            {kBulletObject, kBulletSprite},
                            {kWarningObject, kWarningSprite}};
    layout.roomWidth = kPlayRoomWidth;
    layout.roomHeight = kPlayRoomHeight;
    return layout;
}

struct Sound {
    double sound, priority, voice;
};
inline std::vector<Sound> g_sounds;
inline std::vector<std::pair<double, double>> g_soundPitches;
inline BuiltinHandler g_playSound = nullptr, g_soundPitch = nullptr;

inline void RecordSound(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_playSound(result, self, other, argc, args);
    g_sounds.push_back({args[0].real, args[1].real, RValue_ToReal(&result)});
}
inline void RecordSoundPitch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_soundPitches.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
    g_soundPitch(result, self, other, argc, args);
}

class PlayRun : public PlayerRun {
protected:
    void SetUp() override {
        PlayerRun::SetUp();
        g_sounds.clear();
        g_soundPitches.clear();
    }

    // The play started with the globals of a running game (12 lives, no tutorial), sounds noted.
    bool StartTheGame() {
        if (!Start(PlayGame())) return false;
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobalReal(game::g_var_score, 0);
        game::WriteGlobalReal(game::g_var_time, 0);
        game::WriteGlobalReal(game::g_var_start, 0);
        game::WriteGlobalReal(game::g_var_hardMode, 0);
        game::WriteGlobalReal(game::g_var_hintMode, 0);
        game::WriteGlobalReal(game::g_var_rumble, 0);
        game::WriteGlobalReal(game::g_var_lastUsedGamepad, 0);
        game::WriteGlobal(game::g_var_joystickPressedH,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        game::WriteGlobal(game::g_var_joystickPressedV,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        game::WriteGlobal(game::g_var_frontStars, game::Call(nullptr, nullptr, game::g_fn___NewTSKArray__).v);
        Seed(7);
        Intercept("audio_play_sound", RecordSound, &g_playSound);
        Intercept("audio_sound_pitch", RecordSoundPitch, &g_soundPitch);
        RecordVibrations();
        return true;
    }

    // The alpha of each pixel of a surface of the room's size.
    static std::vector<uint8_t> Alphas(const game::Value& surface) {
        std::vector<uint8_t> alphas;
        uint8_t* rgba = Surface_ReadAllPixels(static_cast<int32_t>(surface.Real()));
        EXPECT_NE(rgba, nullptr);
        if (!rgba) return alphas;
        for (int i = 0; i < kPlayRoomWidth * kPlayRoomHeight; ++i) alphas.push_back(rgba[4 * i + 3]);
        MemoryManager::Free(rgba);
        return alphas;
    }
    static int AlphaAt(const std::vector<uint8_t>& alphas, int x, int y) {
        return alphas.empty() ? -1 : alphas[static_cast<size_t>(y * kPlayRoomWidth + x)];
    }

    // Once per process: a second install would call itself.
    static void Intercept(const char* name, BuiltinHandler handler, BuiltinHandler* real) {
        if (*real) return;
        *real = Replace(name, handler);
    }

    static std::vector<double> Sounds() {
        std::vector<double> sounds;
        for (const Sound& s : g_sounds) sounds.push_back(s.sound);
        return sounds;
    }

    static CInstance* Enemy(double x, double y, double direction) {
        CInstance* enemy = Make(kEnemyObject, x, y, "Enemy");
        if (enemy) Set(enemy, game::g_var_direction, direction);
        return enemy;
    }
    static CInstance* Bullet(double x, double y, double direction, double points = 100) {
        CInstance* bullet = Make(kBulletObject, x, y, "Bullet");
        if (!bullet) return nullptr;
        Set(bullet, game::g_var_direction, direction);
        Set(bullet, game::g_var_image_angle, direction);
        Set(bullet, game::g_var_amountOfPoints, points);
        return bullet;
    }
    // Not destroyed (a destroyed instance is freed at the end of the frame: ask before that).
    static bool Exists(CInstance* instance) { return Instance_IsLive(instance); }
    static bool Flag(CInstance* instance, const GameCodeNameRecord& variable) {
        const game::Value value = game::Read(instance, variable);
        return RValue_ToBool(&value.v);
    }
    static double BuiltinVar(CInstance* instance, const GameCodeNameRecord& variable) {
        return game::ReadBuiltin(instance, variable).Real();
    }
    static double Element(const game::Value& array, int32_t index) {
        return game::ArrayRead(array, index).Real();
    }
    static int32_t Length(const game::Value& array) {
        return static_cast<int32_t>(game::Call(nullptr, nullptr, game::g_fn_array_length, array.v).Real());
    }
};

}  // namespace game_test
