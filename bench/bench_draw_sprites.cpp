// Sprites drawn per frame on a real 1280 x 720 game window: 1k, 10k and 50k CSprite::Draw calls
// with rotation, scale and colour on the frames of one page, half of them outside the view; the
// same all drawn and all culled; the same calls on a sprite without frames (the floor of the
// loop and the call); the plain loop that writes the same 144 bytes per quad into the
// batch; and the quad colours of white against tinted sprites. The timed part is the CPU work of
// the frame (cull, quad colours, the 6 vertices, the batch with its flushes when full); the
// frame-end flush and the GPU wait are left out, and the rasterizer discards its fragments, since
// the software driver would otherwise fill pixels on this thread inside every mid-frame flush.
// Each reports CPU ms per frame, ns per sprite and draw calls per frame, and apart from those the
// driver's time in the draws of full batches inside the timed part and the CPU left without it
// (with the software driver the draw of a full batch costs far more than filling it).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/colour.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr GLenum kRasterizerDiscard = 0x8C89;

struct Scene {
    bool ok = false;
    int page = -1;
    TPageEntry entries[4] = {};
    CSprite sprite;
    // 32 x 32 on the first frame's page entry, with borders of 8.
    CSprite nine;
    CNineSliceData* settings = nullptr;

    Scene() {
        CreateDesktopWindow(kWidth, kHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kWidth, kHeight, 0)) return;
        std::vector<uint32_t> pixels(128 * 32, 0xFFFFFFFFu);
        page = Texture_CreateFromData(128, 32, pixels.data(), pixels.size() * 4);
        for (int16_t i = 0; i < 4; ++i)
            entries[i] = TPageEntry{static_cast<int16_t>(32 * i), 0, 32, 32, 0, 0, 32, 32, 32, 32,
                                    static_cast<int16_t>(page)};
        sprite.m_width = sprite.m_height = 32;
        sprite.m_xOrigin = sprite.m_yOrigin = 16;
        sprite.m_frameCount = 4;
        sprite.m_frames = {&entries[0], &entries[1], &entries[2], &entries[3]};
        sprite.m_boundingRadius = CSprite::BoundingRadius(32, 32, 16, 16);
        nine.m_width = nine.m_height = 32;
        nine.m_frameCount = 1;
        nine.m_frames = {&entries[0]};
        settings = new CNineSliceData();
        settings->m_enabled = true;
        settings->m_left = settings->m_top = settings->m_right = settings->m_bottom = 8;
        nine.SetNineSlice(settings);
        Graphics_SetViewArea(0, 0, kWidth, kHeight, 0);
        Graphics_InvalidateViewBounds();
        ok = page >= 0;
    }
    ~Scene() {
        sprite.m_frames.clear();
        nine.m_frames.clear();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Sprite i of a frame: inside the view, or (when `outside`) well past its right edge.
struct Placement {
    float x, y;
};
inline Placement Place(int i, bool outside) {
    const float x = static_cast<float>((i * 37) % (kWidth - 64) + 32);
    const float y = static_cast<float>((i * 53) % (kHeight - 64) + 32);
    return outside ? Placement{x + 4.0f * kWidth, y} : Placement{x, y};
}

// Runs `frame` per iteration, timing the CPU part only; the flush and the GPU wait stay out.
template <typename Frame>
void RunFrames(benchmark::State& state, int perFrame, Frame frame) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    int64_t drawCalls = 0;
    double cpuMs = 0, driverMs = 0;
    glEnable(kRasterizerDiscard);
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        const auto start = std::chrono::steady_clock::now();
        frame(scene);
        cpuMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The driver's share of the timed part: the draws of the batches that filled up.
        driverMs += static_cast<double>(Graphics_GetDrawCallNanoseconds()) * 1e-6;
        state.PauseTiming();
        Graphics_FlushBatch();
        glFinish();
        drawCalls += Graphics_GetDrawCallCount();
        state.ResumeTiming();
    }
    glDisable(kRasterizerDiscard);
    const double frames = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_frame"] = cpuMs / frames;
    state.counters["ns_per_sprite"] = cpuMs * 1e6 / frames / perFrame;
    state.counters["share_of_frame"] = cpuMs / frames / kFrameMs;
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls) / frames;
    state.counters["driver_ms_per_frame"] = driverMs / frames;
    state.counters["own_ns_per_sprite"] = (cpuMs - driverMs) * 1e6 / frames / perFrame;
}

// Sprite i of a frame, drawn with rotation, scale and colour; `outside` puts it past the view.
void DrawOne(CSprite& sprite, int i, bool outside) {
    const Placement p = Place(i, outside);
    const float scale = 0.5f + static_cast<float>(i % 7) * 0.25f;
    sprite.Draw(0xFF8040u + static_cast<uint32_t>(i % 64), static_cast<float>(i), p.x, p.y, scale, scale,
                static_cast<float>(i % 360), 0.9f);
}

// `outsideOf2` of every 2 sprites lie outside the view.
void DrawSprites(benchmark::State& state, int outsideOf2) {
    const int n = static_cast<int>(state.range(0));
    RunFrames(state, n, [n, outsideOf2](Scene& s) {
        for (int i = 0; i < n; ++i) DrawOne(s.sprite, i, i % 2 < outsideOf2);
    });
}

void BM_SpriteDrawHalfOutside(benchmark::State& state) {
    DrawSprites(state, 1);
}
void BM_SpriteDrawAllDrawn(benchmark::State& state) {
    DrawSprites(state, 0);
}
void BM_SpriteDrawAllCulled(benchmark::State& state) {
    DrawSprites(state, 2);
}

// The floor under every sprite above: the same loop and call on a sprite without frames, which
// returns at its first test.
void BM_SpriteDrawCallFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = TheScene();
    const int32_t frames = scene.sprite.m_frameCount;
    scene.sprite.m_frameCount = 0;
    RunFrames(state, n, [n](Scene& s) {
        for (int i = 0; i < n; ++i) DrawOne(s.sprite, i, false);
    });
    scene.sprite.m_frameCount = frames;
}

// The peer: the very 6 vertices (144 bytes) each drawn sprite writes, copied into the batch.
void BM_PlainQuadLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = TheScene();
    std::vector<TexturedVertex> quads(static_cast<size_t>(n) * 6);
    if (scene.ok) {
        for (int i = 0; i < n; ++i) {
            Graphics_ResetBatch();
            DrawOne(scene.sprite, i, false);
            std::memcpy(&quads[static_cast<size_t>(i) * 6], g_VertexBatch.storage,
                        6 * sizeof(TexturedVertex));
        }
        Graphics_ResetBatch();
    }
    RunFrames(state, n, [n, &quads](Scene& s) {
        GLTexture* texture = Texture_GetGLTexture(s.page);
        for (int i = 0; i < n; ++i) {
            void* v = Graphics_ReserveVertices(4, texture, 24, 6);
            std::memcpy(v, &quads[static_cast<size_t>(i) * 6], 6 * sizeof(TexturedVertex));
        }
    });
}

// Quad colours per quad: the white cache against a tint per sprite.
void QuadColours(benchmark::State& state, bool tinted) {
    uint32_t sink = 0;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t colour = tinted ? 0x102030u + (i & 63u) : 0xFFFFFFu;
        const uint32_t* corners = Colour_GetQuadColours(colour, 0.75f);
        sink ^= corners[0] ^ corners[3];
        ++i;
    }
    benchmark::DoNotOptimize(sink);
}
void BM_QuadColoursWhite(benchmark::State& state) {
    QuadColours(state, false);
}
void BM_QuadColoursTinted(benchmark::State& state) {
    QuadColours(state, true);
}

// Nine-slice sprites: the all-stretch path (nine cells straight into the batch) against nine
// quads drawn with TPageEntry_DrawExt, and a cached 100-tile draw (a 10 x 10 repeated centre)
// against a loop writing the same vertices.
void BM_NineSliceDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TheScene().settings->m_tileModes[4] = kNineSliceStretch;
    RunFrames(state, n, [n](Scene& s) {
        for (int i = 0; i < n; ++i) {
            const Placement p = Place(i, false);
            s.settings->Draw(0xFFFFFF, 0, &s.nine, false, p.x, p.y, 96, 64, 0, 1);
        }
    });
}

void BM_NineDrawExtPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RunFrames(state, n, [n](Scene& s) {
        for (int i = 0; i < n; ++i) {
            const Placement p = Place(i, false);
            for (int cell = 0; cell < 9; ++cell)
                TPageEntry_DrawExt(&s.entries[0], 0xFFFFFF, 0, 0, p.x + static_cast<float>(cell % 3) * 32,
                                   p.y + static_cast<float>(cell / 3) * 21, 1, 0.66f, 0, 1);
        }
    });
}

void BM_NineSliceCached100Tiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TheScene().settings->m_tileModes[4] = kNineSliceRepeat;
    RunFrames(state, n, [n](Scene& s) {
        for (int i = 0; i < n; ++i) {
            const Placement p = Place(i, false);
            s.settings->Draw(0xFFFFFF, 0, &s.nine, false, p.x, p.y, 176, 176, 0, 1);
        }
    });
    TheScene().settings->m_tileModes[4] = kNineSliceStretch;
}

void BM_NineSliceCachedPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene& scene = TheScene();
    std::vector<TexturedVertex> cached;
    if (scene.ok) {
        scene.settings->m_tileModes[4] = kNineSliceRepeat;
        Graphics_ResetBatch();
        scene.settings->Draw(0xFFFFFF, 0, &scene.nine, false, 0, 0, 176, 176, 0, 1);
        cached.assign(reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage),
                      reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage) + g_VertexBatch.used);
        Graphics_ResetBatch();
        scene.settings->m_tileModes[4] = kNineSliceStretch;
    }
    RunFrames(state, n, [n, &cached](Scene& s) {
        GLTexture* texture = Texture_GetGLTexture(s.page);
        const int count = static_cast<int>(cached.size());
        for (int i = 0; i < n; ++i) {
            const Placement p = Place(i, false);
            auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(4, texture, 24, count));
            for (int k = 0; k < count; ++k) {
                v[k] = cached[static_cast<size_t>(k)];
                v[k].x += p.x;
                v[k].y += p.y;
            }
        }
    });
}

BENCHMARK(BM_NineSliceDirect)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineDrawExtPeer)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSliceCached100Tiles)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NineSliceCachedPeer)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawHalfOutside)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawAllDrawn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawAllCulled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteDrawCallFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQuadLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadColoursWhite);
BENCHMARK(BM_QuadColoursTinted);

}  // namespace
