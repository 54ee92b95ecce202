// The compiled game's sprite entry against the drawer it wraps, on a real 1280 x 720 game window:
// 10k sprites a frame, all inside the view, with rotation, scale and colour, drawn through
// CSprite::Draw directly, through the typed entry DrawSpriteExt, and through draw_sprite_ext by
// Builtin_Call (the handler path). Only the CPU work of the frame is timed; the rasterizer discards
// its fragments so the software driver does not fill pixels inside the mid-frame flushes.
// Each reports ns per sprite.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "draw/graphics_builtins.h"
#include "draw/sprite.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

// Times three routes to the same sprite drawing by running one frame loop with a different
// callback for each. The scene, with its window, texture, sprite and registered builtins, is built
// on first use and then shared by the benchmarks. RunFrames takes each sprite's placement from
// Place and hands it to the callback, so the routes draw equal input and differ just in how the
// call is made. Vertices gather in the global batch, which is emptied between frames outside the
// timed span.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 10000;
constexpr GLenum kRasterizerDiscard = 0x8C89;

struct Scene {
    // Set last in the constructor, so it stays false after an early return. The other members may
    // be used for drawing only once this has been tested.
    bool ok = false;
    TPageEntry entries[4] = {};
    CSprite sprite;
    int32_t index = -1;
    int32_t drawSpriteExt = -1;

    Scene() {
        CreateDesktopWindow(kWidth, kHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kWidth, kHeight, 0)) return;
        std::vector<uint32_t> pixels(128 * 32, 0xFFFFFFFFu);
        const int page = Texture_CreateFromData(128, 32, pixels.data(), pixels.size() * 4);
        // The frames lie side by side on the 128 x 32 page, at x = 0, 32, 64 and 96. Sharing one
        // page means a change of frame is no change of texture.
        for (int16_t i = 0; i < 4; ++i)
            entries[i] = TPageEntry{static_cast<int16_t>(32 * i), 0, 32, 32, 0, 0, 32, 32, 32, 32,
                                    static_cast<int16_t>(page)};
        sprite.m_width = sprite.m_height = 32;
        sprite.m_xOrigin = sprite.m_yOrigin = 16;
        sprite.m_frameCount = 4;
        sprite.m_frames = {&entries[0], &entries[1], &entries[2], &entries[3]};
        // The sprite is filled field by field, so this has to be worked out again whenever the
        // size or origin above changes.
        sprite.m_boundingRadius = CSprite::BoundingRadius(32, 32, 16, 16);
        index = Sprite_AddForTest(&sprite, "spr_bench");
        // The table has to be filled before the lookup. Keeping the id lets the timed loop pass a
        // number instead of a name.
        Builtin_ClearTable();
        Graphics_RegisterFunctions();
        Builtin_FindId("draw_sprite_ext", &drawSpriteExt);
        Graphics_SetViewArea(0, 0, kWidth, kHeight, 0);
        Graphics_InvalidateViewBounds();
        ok = page >= 0 && drawSpriteExt >= 0;
    }
    // The frames point into entries, a member of this struct, so the list is emptied before the
    // sprite's own destructor runs.
    ~Scene() { sprite.m_frames.clear(); }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Sprite i of a frame: where, how large, turned how far and tinted how.
struct Placement {
    float x, y, scale, angle;
    uint32_t colour;
};
// Depends on the index alone, so the frames repeat exactly. Centres stay at least 32 pixels inside
// the view: x in 32..1247, y in 32..687. Sprite 100 lands on (84, 84) with scale 1.0 and angle
// 100. The tint adds at most 63 to a low byte of 0x40, so it never carries into the next channel.
inline Placement Place(int i) {
    return {static_cast<float>((i * 37) % (kWidth - 64) + 32),
            static_cast<float>((i * 53) % (kHeight - 64) + 32), 0.5f + static_cast<float>(i % 7) * 0.25f,
            static_cast<float>(i % 360), 0xFF8040u + static_cast<uint32_t>(i % 64)};
}

template <typename DrawOne>
void RunFrames(benchmark::State& state, DrawOne draw_one) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    double cpuMs = 0;
    glEnable(kRasterizerDiscard);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSprites; ++i) draw_one(scene, i, Place(i));
        cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Sends off what is left in the batch and waits for it, so that no work of this frame runs
        // on into the next timed span.
        Graphics_FlushBatch();
        glFinish();
        state.ResumeTiming();
    }
    glDisable(kRasterizerDiscard);
    // A frame of 2 ms over 10000 sprites gives 200 ns. The hand-taken sum is used because it
    // leaves out the cost of pausing and resuming the library's timer.
    state.counters["ns_per_sprite"] = cpuMs * 1e6 / static_cast<double>(state.iterations()) / kSprites;
}

void BM_CSpriteDraw(benchmark::State& state) {
    RunFrames(state, [](Scene& s, int i, const Placement& p) {
        s.sprite.Draw(p.colour, static_cast<float>(i), p.x, p.y, p.scale, p.scale, p.angle, 0.9f);
    });
}

void BM_DrawSpriteExt(benchmark::State& state) {
    RunFrames(state, [](Scene& s, int i, const Placement& p) {
        DrawSpriteExt(nullptr, s.index, i, static_cast<int32_t>(p.colour), p.x, p.y, p.scale, p.scale,
                      p.angle, 0.9f);
    });
}

void BM_DrawSpriteExtBuiltinCall(benchmark::State& state) {
    RValue args[9];
    RValue* pointers[9];
    // The pointers are set once, as args does not move; only the values behind them change per
    // sprite.
    for (int k = 0; k < 9; ++k) pointers[k] = &args[k];
    RValue result = RValue_Undefined();
    RunFrames(state, [&](Scene& s, int i, const Placement& p) {
        // Script argument order puts the colour second to last, while the typed entry takes it
        // right after the frame. Filling the nine values is inside the timed span and so counts
        // towards this route.
        const double values[9] = {static_cast<double>(s.index),
                                  static_cast<double>(i),
                                  p.x,
                                  p.y,
                                  p.scale,
                                  p.scale,
                                  p.angle,
                                  static_cast<double>(p.colour),
                                  0.9};
        for (int k = 0; k < 9; ++k) args[k] = RValue_Real(values[k]);
        Builtin_Call(nullptr, nullptr, result, 9, s.drawSpriteExt, pointers);
    });
}

BENCHMARK(BM_CSpriteDraw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DrawSpriteExt)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DrawSpriteExtBuiltinCall)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
