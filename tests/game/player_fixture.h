// The game started for the player's tests: the game room with the "Bullet" and "Shadow" layers
// added, the barrel (sprite 6, 40 x 4 white, origin at its left end's middle), the player's and the
// enemy's bodies (sprites 7 and 8, 16 x 16 white, centred, solid rectangles), fonts 0 and 1 whose
// glyphs are solid white 8 x 8 blocks, and the intro curve 0: channel 0 linear from 0.5 to 1.25.
// Steps are run by hand, with a key pressed in exactly the step that is run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/with_iterator.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "input/io_state.h"
#include "pack/anim_curve_chunk_writer.h"
#include "run/instance.h"

namespace game_test {

constexpr int32_t kScoreObject = 1, kBeatControllerObject = 6, kExplosionObject = 9, kBulletObject = 10;
constexpr int32_t kEnemyObject = 12, kPlayerObject = 13;
constexpr int32_t kBarrelSprite = 6, kPlayerSprite = 7, kEnemySprite = 8;
constexpr int32_t kBarrelLength = 40, kBarrelThickness = 4, kBody = 16;
constexpr int32_t kShadowDepth = 50;
constexpr double kCurveStart = 0.5, kCurveEnd = 1.25;
constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// Fonts 0 and 1, every glyph the solid 8 x 8 block inside the page entry (a pixel of border).
inline void WriteBlockFonts(pack::GameDataWriter& writer, int32_t page_entry) {
    std::vector<pack::FontRecord> fonts(2);
    for (size_t i = 0; i < fonts.size(); ++i) {
        fonts[i].name = "fnt" + std::to_string(i);
        fonts[i].face = "Block";
        fonts[i].page_entry = page_entry;
        for (int code = 32; code <= 126; ++code) {
            pack::FontGlyphRecord glyph;
            glyph.code = static_cast<uint16_t>(code);
            glyph.x = glyph.y = 1;
            glyph.w = glyph.h = static_cast<int16_t>(kGlyph);
            glyph.shift = static_cast<int16_t>(kGlyph);
            fonts[i].glyphs.push_back(glyph);
        }
    }
    pack::WriteFontChunk(writer, fonts, true);
}

inline void WritePlayerArt(pack::GameDataWriter& writer, bool with_curve) {
    std::vector<uint8_t> rgba = BlankArtPage();
    FillRect(&rgba, 0, 0, kBarrelLength, kBarrelThickness, 0xFFFFFFFFu);
    FillRect(&rgba, 0, 8, kBody, kBody, 0xFFFFFFFFu);
    FillRect(&rgba, 1, 33, kGlyph, kGlyph, 0xFFFFFFFFu);
    std::vector<pack::SpriteRecord> sprites = PlaceholderSprites(9, 1);
    sprites[kBarrelSprite].width = kBarrelLength;
    sprites[kBarrelSprite].height = kBarrelThickness;
    sprites[kBarrelSprite].y_origin = kBarrelThickness / 2;
    sprites[kBarrelSprite].frames = {0};
    for (int32_t body : {kPlayerSprite, kEnemySprite}) {
        sprites[body].width = sprites[body].height = kBody;
        sprites[body].x_origin = sprites[body].y_origin = kBody / 2;
    }
    WriteArtPage(writer, rgba,
                 {PageRect(0, 0, kBarrelLength, kBarrelThickness), PageRect(0, 8, kBody, kBody),
                  PageRect(0, 32, kGlyph + 2, kGlyph + 2)},
                 std::move(sprites));
    WriteBlockFonts(writer, 2);
    if (!with_curve) return;
    pack::AnimCurveRecord curve;
    curve.name = "acIntro";
    curve.channels = {
        {"scale", 0, 16, {{0, static_cast<float>(kCurveStart)}, {1, static_cast<float>(kCurveEnd)}}}};
    pack::WriteAnimCurveChunk(writer, {curve});
}

struct PlayerLayout {
    bool shadow = true;
    bool curve = true;
};

inline GameLayout PlayerGame(const PlayerLayout& player = {}) {
    GameLayout layout;
    layout.art = [player](pack::GameDataWriter& writer) { WritePlayerArt(writer, player.curve); };
    layout.layers = {{"Bullet", 150}};
    if (player.shadow) layout.layers.push_back({"Shadow", kShadowDepth});
    layout.objectSprites = {{kPlayerObject, kPlayerSprite}, {kEnemyObject, kEnemySprite}};
    return layout;
}

class PlayerRun : public GameRun {
protected:
    void TearDown() override {
        IO_ClearKeys();
        GameRun::TearDown();
    }

    // The globals the global controller and the background give play, and the generator seeded.
    bool StartPlay(const PlayerLayout& player = {}) {
        if (!Start(PlayerGame(player))) return false;
        game::WriteGlobalReal(game::g_var_lives, 12);
        game::WriteGlobalReal(game::g_var_score, 0);
        game::WriteGlobalReal(game::g_var_time, 0);
        game::WriteGlobalReal(game::g_var_start, 0);
        game::WriteGlobalReal(game::g_var_hardMode, 0);
        game::WriteGlobalReal(game::g_var_hintMode, 0);
        game::WriteGlobalReal(game::g_var_rumble, 0);
        game::WriteGlobalReal(game::g_var_lastUsedGamepad, -4);
        game::WriteGlobal(game::g_var_joystickPressedH,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        game::WriteGlobal(game::g_var_joystickPressedV,
                          game::Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        Seed(7);
        return true;
    }

    static void Seed(double seed) { game::CallBuiltin(nullptr, nullptr, "random_set_seed", game::Num(seed)); }

    static CInstance* Make(int32_t object, double x, double y, const char* layer = "Instances") {
        const game::Value name = game::Text(layer);
        const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(x),
                                          game::Num(y), name.v, game::Num(object));
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }

    // One Step of the player with these keys pressed in it (none: no key).
    static void Step(CInstance* player, const std::vector<int>& keys = {}) {
        for (int key : keys) IO_KeyDownEvent(key);
        IO_Update();
        game::tsk_Object_oPlayer_Step_0(player, player);
        for (int key : keys) IO_KeyUpEvent(key);
        IO_Update();
    }
    // Steps until the intro is over (32), so the eased scales apply.
    static void Grow(CInstance* player) {
        for (int i = 0; i < 32; ++i) Step(player);
    }

    static double Var(CInstance* instance, const GameCodeNameRecord& variable) {
        return game::Read(instance, variable).Real();
    }
    static double Global(const GameCodeNameRecord& variable) { return game::ReadGlobal(variable).Real(); }
    static void Set(CInstance* instance, const GameCodeNameRecord& variable, double value) {
        game::WriteReal(instance, variable, value);
    }

    // The live instances of an object, in the room's order.
    static std::vector<CInstance*> All(int32_t object) {
        std::vector<CInstance*> found;
        WithIterator it{};
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        if (WithIterator_BeginObject(&it, &self, &other, object) > 0) {
            do found.push_back(self);
            while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        return found;
    }
    // The instance of an object created last; null when there is none.
    static CInstance* Newest(int32_t object) {
        CInstance* newest = nullptr;
        for (CInstance* instance : All(object))
            if (!newest || instance->m_id > newest->m_id) newest = instance;
        return newest;
    }
};

}  // namespace game_test
