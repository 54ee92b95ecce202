// Tilemap drawing on the direct path: maps of 256 x 256 and 1024 x 1024 cells of 16 px seen
// through a 1920 x 1080 view (8160 visible cells), and a 10,000-cell window, against a peer that
// writes the same six vertices per cell into a std::vector in a plain loop. The cells go into a
// CPU buffer standing in for the batch, so the figures are the renderer's own work. The general
// path (a trimmed tileset, one general draw per cell) is reported on the real batch.
// draw_tile on the direct path: 10,000 calls through Builtin_Call into the real batch (goal:
// within 1.3x of a handler that reads the same five arguments, finds the tileset and its texture
// parameters, computes the tile's texture rectangle and reserves and writes the same six
// vertices, and the 10,000 tiles below 0.5 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/little_endian.h"
#include "draw/background.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "room/layer.h"
#include "room/layer_builtins.h"
#include "room/tilemap_draw.h"

namespace {

constexpr ViewBounds kFullHd = {0, 0, 1919.5f, 1079.5f};       // 120 x 68 cells
constexpr ViewBounds kTenThousand = {0, 0, 1599.5f, 1599.5f};  // 100 x 100 cells
constexpr int kTile = 16;

std::vector<TexturedVertex>& Sink() {
    static std::vector<TexturedVertex> sink(20000 * 6);
    return sink;
}
size_t g_sinkUsed = 0;

void* SinkReserve(int, GLTexture*, int, int count) {
    if (g_sinkUsed + static_cast<size_t>(count) > Sink().size()) g_sinkUsed = 0;
    void* at = Sink().data() + g_sinkUsed;
    g_sinkUsed += static_cast<size_t>(count);
    return at;
}
void SinkGiveBack(int count) {
    g_sinkUsed -= static_cast<size_t>(count);
}

struct Scene {
    bool ok = false;
    int32_t tileset = -1;
    std::vector<uint8_t> frames;
    std::vector<uint32_t> cells;
    CLayerTilemapElement map;
    CLayer layer;

    Scene() {
        CreateDesktopWindow(256, 256);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, 256, 256, 0)) return;
        Background_Init();
        tileset = Background_AddForTest(256, 256);
        CBackground* b = Background_Data(tileset);
        b->m_bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(256, 256, 0xFF4080C0u));
        b->CreateTexture();
        b->m_tileWidth = b->m_tileHeight = kTile;
        b->m_tileColumns = 16;
        b->m_tileCount = 256;
        b->m_framesPerTile = 1;
        frames.resize(256 * 4);
        for (uint32_t i = 0; i < 256; ++i) LE_WriteU32(frames.data() + 4 * i, i == 0 ? 0 : i);
        b->m_tileIds = frames.data();
        map.m_backgroundIndex = tileset;
        ok = b->m_textureId >= 0;
    }
    void Fill(int32_t side) {
        cells.resize(static_cast<size_t>(side) * side);
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + static_cast<uint32_t>(i * 7 % 255);
        map.m_mapWidth = map.m_mapHeight = side;
        map.m_pTiles = cells.data();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_TilemapDirect(benchmark::State& state, ViewBounds view) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display");
        return;
    }
    s.Fill(static_cast<int32_t>(state.range(0)));
    g_TilemapBatchCalls = {&SinkReserve, &SinkGiveBack};
    for (auto _ : state) {
        g_sinkUsed = 0;
        Tilemap_Draw(view, &s.layer, &s.map, 0, 0, 0);
        benchmark::DoNotOptimize(Sink().data());
    }
    g_TilemapBatchCalls = {&Graphics_ReserveVertices, &Graphics_ReturnVertices};
    state.counters["cells"] = static_cast<double>(g_sinkUsed / 6);
}

// The same cells written by a plain loop: no masks, frame table or window.
void BM_TilemapPeer(benchmark::State& state, ViewBounds view) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    std::vector<uint32_t> cells(static_cast<size_t>(side) * side);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = 1 + static_cast<uint32_t>(i * 7 % 255);
    const int32_t columns = static_cast<int32_t>((view.right + kTile) / kTile);
    const int32_t rows = static_cast<int32_t>((view.bottom + kTile) / kTile);
    std::vector<TexturedVertex> out;
    out.reserve(static_cast<size_t>(columns) * rows * 6);
    for (auto _ : state) {
        out.clear();
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) {
                const uint32_t n = cells[static_cast<size_t>(r) * side + c];
                const float u = static_cast<float>(n % 16) / 16, v = static_cast<float>(n / 16) / 16;
                const float l = static_cast<float>(c * kTile), t = static_cast<float>(r * kTile);
                const float rr = l + kTile, b = t + kTile;
                const float u1 = u + 1.0f / 16, v1 = v + 1.0f / 16;
                out.push_back({u, v, 0xFFFFFFFFu, l, t, 0});
                out.push_back({u1, v, 0xFFFFFFFFu, rr, t, 0});
                out.push_back({u, v1, 0xFFFFFFFFu, l, b, 0});
                out.push_back({u, v1, 0xFFFFFFFFu, l, b, 0});
                out.push_back({u1, v, 0xFFFFFFFFu, rr, t, 0});
                out.push_back({u1, v1, 0xFFFFFFFFu, rr, b, 0});
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = static_cast<double>(out.size() / 6);
}

// A trimmed tileset: every cell of a 120 x 68 map through the general draw into the real batch.
void BM_TilemapGeneral(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display");
        return;
    }
    s.Fill(0);
    s.cells.assign(120 * 68, 5);
    s.map.m_mapWidth = 120;
    s.map.m_mapHeight = 68;
    s.map.m_pTiles = s.cells.data();
    CBackground* b = Background_Data(s.tileset);
    TPageEntry entry = {0, 0, 256, 256, 1, 0, 255, 256, 256, 256, static_cast<int16_t>(b->m_textureId)};
    b->m_entry = &entry;
    for (auto _ : state) {
        Tilemap_Draw(kFullHd, &s.layer, &s.map, 0, 0, 0);
        Graphics_ResetBatch();
    }
    b->m_entry = nullptr;
}

// The peer of draw_tile: the same arguments, lookups and six vertices, without the frame table,
// the bits or the tests.
void DrawTilePeer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const CBackground* tileset = Background_Data(Arg_GetInt32(args, 0));
    const uint32_t n = static_cast<uint32_t>(Arg_GetInt32(args, 1)) & TileData::kIndexMask;
    const int32_t frame = Arg_GetInt32(args, 2);
    const float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    benchmark::DoNotOptimize(frame);
    if (!tileset) return;
    const TilesetTextureParams p = Tileset_GetTextureParams(tileset);
    const int32_t columns = tileset->m_tileColumns;
    const float u = static_cast<float>(n % columns) * p.columnStep + p.firstLeftU;
    const float v = static_cast<float>(n / columns) * p.rowStep + p.firstTopV;
    const float u1 = u + p.tileWidth, v1 = v + p.tileHeight;
    const float r = x + static_cast<float>(tileset->m_tileWidth),
                b = y + static_cast<float>(tileset->m_tileHeight);
    auto* out = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, p.texture, 24, 6));
    if (!out) return;
    out[0] = {u, v, 0xFFFFFFFFu, x, y, 0};
    out[1] = {u1, v, 0xFFFFFFFFu, r, y, 0};
    out[2] = {u, v1, 0xFFFFFFFFu, x, b, 0};
    out[3] = {u, v1, 0xFFFFFFFFu, x, b, 0};
    out[4] = {u1, v, 0xFFFFFFFFu, r, y, 0};
    out[5] = {u1, v1, 0xFFFFFFFFu, r, b, 0};
}

void BM_DrawTile(benchmark::State& state, const char* name) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display");
        return;
    }
    Builtin_ClearTable();
    InitLayerFunctions();
    Builtin_Register("bench_draw_tile_peer", DrawTilePeer, 5);
    int32_t id = -1;
    Builtin_FindId(name, &id);
    RValue args[5] = {RValue_Real(s.tileset), RValue_Real(0), RValue_Real(0), RValue_Real(0), RValue_Real(0)};
    RValue* pointers[5] = {&args[0], &args[1], &args[2], &args[3], &args[4]};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        Graphics_ResetBatch();
        for (int i = 0; i < 10000; ++i) {
            args[1].real = 1 + i % 255;
            args[3].real = static_cast<double>(i % 100 * kTile);
            args[4].real = static_cast<double>(i / 100 * kTile);
            Builtin_Call(nullptr, nullptr, result, 5, id, pointers);
        }
    }
    Graphics_ResetBatch();
    Builtin_ClearTable();
    state.counters["tiles"] = 10000;
}

}  // namespace

BENCHMARK_CAPTURE(BM_TilemapDirect, full_hd, kFullHd)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TilemapPeer, full_hd, kFullHd)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TilemapDirect, ten_thousand, kTenThousand)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TilemapPeer, ten_thousand, kTenThousand)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TilemapGeneral)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawTile, draw_tile, "draw_tile")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawTile, peer, "bench_draw_tile_peer")->Unit(benchmark::kMicrosecond);
