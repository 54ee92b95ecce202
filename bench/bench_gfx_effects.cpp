// Layer filters on a real 1280 x 720 target: a full-screen filter and a single-layer filter each
// frame, beside a hand-written sequence doing the same GL work (surface push, clear and pop, GPU
// state push and pop, matrix save and restore, the same uniform uploads, one Surface_DrawExt per
// pass). Each reports the CPU microseconds of the filter calls per frame (the goal: within 1.3x
// of the hand-written sequence of the same run) and the surfaces created after the first frame
// (the goal: 0).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "core/game_data_reader.h"
#include "core/runtime_error.h"
#include "gfx/effects_manager.h"
#include "gfx/filter_host.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/shader_chunk_writer.h"
#include "platform/linux_window.h"
#include "room/room_install.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// HandWrittenPass sets world, view and projection to identity, so the positions it draws are
// already clip coordinates, from -1 to 1 on both axes.
constexpr char kVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 tk_Matrices[5];
varying vec2 v_vTexcoord;
void main() {
    gl_Position = tk_Matrices[4] * vec4(in_Position, 1.0);
    v_vTexcoord = in_TextureCoord;
})";
constexpr char kFragment[] = R"(#version 120
uniform sampler2D tk_BaseTexture;
uniform vec2 tk_pSurfaceTexelSize;
uniform float tk_pTime;
uniform float g_Strength;
varying vec2 v_vTexcoord;
void main() {
    vec4 c = texture2D(tk_BaseTexture, v_vTexcoord + tk_pSurfaceTexelSize * tk_pTime);
    gl_FragColor = vec4(mix(c.rgb, c.a - c.rgb, g_Strength), c.a);
})";

// Everything the four benchmarks share, built in dependency order: window and GL, effect services,
// shader, effect, then surfaces. Any early return leaves ok false, which RunFrames turns into a
// skipped benchmark.
struct Scene {
    bool ok = false;
    // The image in the constructor is made from a pointer to these bytes; as a member they live as
    // long as the scene.
    std::vector<uint8_t> shaders;
    int32_t target = -1;
    int white = -1;
    EffectInstance* fx = nullptr;
    FilterHost* host = nullptr;

    Scene() {
        CreateDesktopWindow(kWidth, kHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kWidth, kHeight, 0)) return;
        Room_InstallEffectServices();
        pack::GameDataWriter w;
        pack::WriteShaderChunk(w, {pack::GlslShader("blend_shader", kVertex, kFragment)});
        shaders = w.Build();
        GameDataChunk chunk{};
        GameDataImage image(shaders.data(), shaders.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        if (!image.Chunks(&chunks, &error)) return;
        for (const GameDataChunk& c : chunks)
            if (std::memcmp(c.tag, "SHDR", 4) == 0) chunk = c;
        if (!Shader_LoadChunk(image, chunk, &error)) return;
        // The default of 0.5 is the strength HandWrittenPass uploads by hand, so change the two
        // together or the two sides stop drawing the same thing. The manager takes ownership of
        // the info, and CreateFX finds it by the name given to AddInfo.
        auto info = std::make_unique<EffectInfo>();
        EffectInfo_ParseJSON(info.get(), R"({"name": "blend", "type": "filter", "parameters": [
            {"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5}]})");
        EffectsManager::AddInfo("blend", std::move(info));
        fx = EffectsManager::CreateFX("blend");
        if (!fx) return;
        host = FilterHost_From(fx->m_host);
        target = Surface_Create(kWidth, kHeight, -1);
        std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
        white = Texture_CreateFromData(2, 2, pixels.data(), pixels.size() * 4);
        Graphics_SetViewArea(0, 0, kWidth, kHeight, 0);
        CurrentEvent().type = 8;
        CurrentEvent().subtype = 0;
        ok = host && target >= 0;
    }
};

// Built on the first call and kept for the whole program. A failed setup is not retried, so the
// remaining benchmarks skip too.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The scene outlives each benchmark, so the flag may still hold the previous one's choice;
// FilterFrames sets it every frame, before its clock starts.
void SetSingleLayer(Scene& s, bool on) {
    const uint8_t flag = on ? 1 : 0;
    s.fx->SetParameterData("tkAffectsSingleLayerOnly", kEffectParamBool, 1, &flag);
}

// The layer's own drawing: a few quads.
void DrawLayer(Scene& s) {
    for (int i = 0; i < 8; ++i)
        Texture_DrawExt(s.white, 0xFF2080FFu, 0, 0, 100.0f + i * 120, 200, 50, 50, 0, 1);
}

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// What one pass costs without the host: the same state work, uploads and draws.
void HandWrittenPass(Scene& s, bool single, int32_t work) {
    // A single layer has been drawn into work and is filtered from there onto the target. A
    // full-screen filter reads the target itself.
    const int32_t source = single ? work : s.target;
    // Undoes the caller's two pushes in reverse order, before the Push below, so that the state
    // saved there is the one from outside the layer.
    if (single) {
        GPUState::Pop();
        Surface_PopTarget();
    }
    Shader* saved = g_PendingShader;
    GPUState::Push();
    Matrix4x4 world, view, projection;
    Graphics_GetMatrix(kMatrixWorld, &world);
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    const float depth = g_GraphicsDepth;
    // A surface can't be sampled while it is being drawn to, so the full-screen result goes to
    // work first and is copied back afterwards.
    if (!single) Surface_PushTarget(0, work);
    Shader* shader = Shader_Get(s.host->m_shaderId);
    Shader_SetPending(shader);
    Shader_Apply();
    GPUState::SetRenderState(kRenderZTestEnable, 0);
    GPUState::SetRenderState(kRenderZWriteEnable, 0);
    // The single layer has to blend over what the target already holds; the full-screen pass
    // replaces every pixel.
    GPUState::SetRenderState(kRenderBlendEnable, single ? 1 : 0);
    GPUState::SetRenderState(kRenderColorWriteEnable, 15);
    GPUState::SetRenderState(kRenderCullMode, 0);
    const Matrix4x4 identity = Identity();
    for (MatrixType type : {kMatrixWorld, kMatrixView, kMatrixProjection}) {
        Graphics_SetMatrix(type, &identity);
        Graphics_InvalidateViewBounds();
    }
    Shader_SetUniformF(s.host->m_uVTime, 1, 0, 0, 0, 0);
    Shader_SetUniformF(s.host->m_uPTime, 1, 0, 0, 0, 0);
    Shader_SetUniformF(s.host->m_uSurfaceDimensions, 2, kWidth, kHeight, 0, 0);
    Shader_SetUniformF(s.host->m_uSurfaceTexelSize, 2, 1.0 / kWidth, 1.0 / kHeight, 0, 0);
    Shader_SetUniformF(s.host->m_uCamOffset, 2, 0, 0, 0, 0);
    Shader_SetUniformF(s.host->m_uPreMultiplyAlpha, 1, 0, 0, 0, 0);
    Shader_SetUniformF(s.host->m_paramHandles[0], 1, 0.5, 0, 0, 0);
    g_GraphicsDepth = 0;
    // Starts at the corner (-1, 1) and scales pixels to clip units: 1280 * 2 / 1280 = 2 across and
    // 720 * -2 / 720 = -2 down, which covers the whole target.
    Surface_DrawExt(source, 0xFFFFFFFFu, -1, 1, 2.0f / kWidth, -2.0f / kHeight, 0, 1);
    // The quad may still be waiting in the batch; it has to be drawn before the target and shader
    // change below.
    Graphics_FlushBatch();
    // Second draw of the full-screen case: with work no longer the target, it is copied back with
    // no pending shader, so the filter isn't applied twice.
    if (!single) {
        Surface_PopTarget();
        Shader_SetPending(nullptr);
        Shader_Apply();
        Surface_DrawExt(work, 0xFFFFFFFFu, -1, 1, 2.0f / kWidth, -2.0f / kHeight, 0, 1);
        Graphics_FlushBatch();
    }
    GPUState::Pop();
    Shader_SetPending(saved);
    Shader_Apply();
    g_GraphicsDepth = depth;
    Graphics_SetMatrix(kMatrixWorld, &world);
    Graphics_SetMatrix(kMatrixView, &view);
    Graphics_SetMatrix(kMatrixProjection, &projection);
    Graphics_InvalidateViewBounds();
}

// Frame draws one frame into the scene's target and returns the microseconds of its filter work.
// Only that sum reaches the counter; the benchmark's own time covers the whole loop body,
// including the wait in glFinish.
template <typename Frame>
void RunFrames(benchmark::State& state, Frame frame) {
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no display or no filter");
        return;
    }
    // The first frame makes the work surface and compiles the program's state: not timed.
    EffectsManager::Step();
    Surface_PushTarget(0, scene.target);
    frame(scene);
    Surface_PopTarget();
    Graphics_FlushBatch();
    glFinish();
    double cpu_us = 0;
    int32_t surfaces_after_first = -1;
    for (auto _ : state) {
        EffectsManager::Step();
        Surface_PushTarget(0, scene.target);
        cpu_us += frame(scene);
        Surface_PopTarget();
        Graphics_FlushBatch();
        glFinish();
        // The baseline is taken once, at the end of the first timed frame, with -1 meaning not yet
        // taken. A count of 3 there and 3 at the end reports 0.
        if (surfaces_after_first < 0) surfaces_after_first = Surface_Count();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["filter_cpu_us_per_frame"] = cpu_us / frames;
    state.counters["surfaces_created_after_first_frame"] = Surface_Count() - surfaces_after_first;
}

double Micros(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

// The filter's own work in a frame: its begin and end around the layer's drawing.
void FilterFrames(benchmark::State& state, bool single_layer) {
    // Two separate intervals are added up, so the layer's own drawing between begin and end is
    // left out.
    RunFrames(state, [single_layer](Scene& s) {
        SetSingleLayer(s, single_layer);
        const auto start = std::chrono::steady_clock::now();
        s.host->LayerBegin();
        double us = Micros(start);
        DrawLayer(s);
        const auto end = std::chrono::steady_clock::now();
        s.host->LayerEnd();
        return us + Micros(end);
    });
}

void BM_FullScreenFilter(benchmark::State& state) {
    FilterFrames(state, false);
}
// Wall time is used because waiting in glFinish may cost little CPU time.
BENCHMARK(BM_FullScreenFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreenHandWritten(benchmark::State& state) {
    RunFrames(state, [](Scene& s) {
        // The layer goes straight onto the target, untimed, since the full-screen pass filters
        // what is already there.
        DrawLayer(s);
        const auto start = std::chrono::steady_clock::now();
        const int32_t work = EffectsManager::Pool().Acquire(kWidth, kHeight);
        HandWrittenPass(s, false, work);
        // Released only after the pass has finished reading it, so the pool can hand the same
        // surface out next frame.
        EffectsManager::Pool().Release(work);
        return Micros(start);
    });
}
BENCHMARK(BM_FullScreenHandWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleLayerFilter(benchmark::State& state) {
    FilterFrames(state, true);
}
BENCHMARK(BM_SingleLayerFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleLayerHandWritten(benchmark::State& state) {
    RunFrames(state, [](Scene& s) {
        auto start = std::chrono::steady_clock::now();
        const int32_t work = EffectsManager::Pool().Acquire(kWidth, kHeight);
        Surface_PushTarget(0, work);
        // Zero colour and alpha, so that only what the layer draws shows when work is blended onto
        // the target.
        g_EffectServices.ClearAlpha(0, 0);
        // This push and the target push above are popped at the start of HandWrittenPass, not
        // here.
        GPUState::Push();
        double us = Micros(start);
        DrawLayer(s);
        start = std::chrono::steady_clock::now();
        HandWrittenPass(s, true, work);
        EffectsManager::Pool().Release(work);
        return us + Micros(start);
    });
}
BENCHMARK(BM_SingleLayerHandWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
