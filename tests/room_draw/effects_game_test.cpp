// Layer effects in a packed game run by the runtime: an effect layer whose "FEDS" definition names
// a "SHDR" filter gets its FX object when the game starts, the FX object steps once a frame, the
// room drawing runs the filter over the layers beneath it, and the game's end clears it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "gfx/bitmap.h"
#include "gfx/effects_manager.h"
#include "gfx/filter_host.h"
#include "gfx/surface.h"
#include "pack/chunk_writers.h"
#include "pack/effect_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "pack/shader_chunk_writer.h"
#include "run/run_frame.h"
#include "support/in_process_game.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

std::string Glsl(const char* file) {
    std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/tests/gfx/shaders/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr int kRoomW = 64, kRoomH = 48;

// A red background layer beneath an effect layer that inverts colour.
std::vector<uint8_t> Game() {
    pack::HeaderInfo header;
    header.major_version = 2;
    header.display_name = "Effects Game";
    header.room_order = {0};

    pack::LayerRecord background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 200;
    background.bg_colour = 0xFF0000FFu;
    pack::LayerRecord effect;
    effect.name = "Invert";
    effect.id = 2;
    effect.type = 6;
    effect.depth = 100;
    effect.effect_type = "invert";

    pack::RoomRecord room;
    room.name = "rEffects";
    room.width = kRoomW;
    room.height = kRoomH;
    room.speed = 60;
    room.flags = 0x20000;  // the record version that carries layers
    room.layers = {background, effect};

    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteShaderChunk(writer,
                           {pack::GlslShader("invert_shader", Glsl("filter.vsh"), Glsl("invert.fsh"))});
    pack::WriteEffectChunk(writer, {{false, "invert", R"({"name": "invert", "type": "filter"})"}});
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

// The FX object of the current room's only effect layer; null when there is not exactly one.
EffectInstance* TheLayersEffect() {
    CRoom* room = g_EffectServices.CurrentRoom();
    if (!room || g_EffectServices.EffectLayerCount(room) != 1) return nullptr;
    EffectLayerFacts facts;
    if (!g_EffectServices.LayerFacts(g_EffectServices.EffectLayerAt(room, 0), &facts)) return nullptr;
    return EffectInstance_FromValue(facts.effect);
}

class EffectsGame : public tessel_test::SaveAreaTest {
protected:
    tessel_test::TempDir work_;
};

TEST_F(EffectsGame, TheEffectLayerIsSetUpSteppedDrawnAndClearedByTheRun) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
    ASSERT_EQ(chdir(work_.Path().c_str()), 0);
    ASSERT_TRUE(tessel_test::StartGameInProcess(Game()));

    // Start-up ran the manager's set-up over the room's layers.
    EXPECT_TRUE(EffectsManager::Initialised());
    EffectInstance* fx = TheLayersEffect();
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(FilterHost_From(fx->m_host), nullptr);

    const int32_t first = EffectsManager::FrameCounter();
    constexpr int kFrames = 3;
    for (int i = 0; i < kFrames && GameRunning; ++i) Run_Frame();
    ASSERT_TRUE(GameRunning);
    // One step of the manager per frame, and each one reached the layer's FX object.
    EXPECT_EQ(EffectsManager::FrameCounter(), first + kFrames);
    EXPECT_EQ(fx->m_lastSteppedFrame, EffectsManager::FrameCounter() - 1);

    // The room drawing ran the filter: the red beneath the effect layer came out inverted.
    ASSERT_NE(g_ApplicationSurface, kNoApplicationSurface);
    std::unique_ptr<TBitmap> pixel = Surface_GetBitmap(g_ApplicationSurface, kRoomW / 2, kRoomH / 2, 1, 1);
    ASSERT_NE(pixel, nullptr);
    uint8_t* row = nullptr;
    pixel->Lock(0, &row, nullptr);
    ASSERT_NE(row, nullptr);
    uint32_t texel = 0;
    std::memcpy(&texel, row, sizeof texel);
    EXPECT_EQ(texel & 0x00FFFFFFu, 0x00FFFF00u) << std::hex << texel;

    tessel_test::EndGameInProcess();
    EXPECT_FALSE(EffectsManager::Initialised());
}

}  // namespace
