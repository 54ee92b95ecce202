// The layer built-ins as compiled code calls them, each beside its peer in the same run:
// - layer_get_id by name through Builtin_Call over 50 layers, the name found last (goal: within
//   1.5x of a plain loop making the same 50 ASCII case-insensitive compares over the same names);
// - tilemap_get and tilemap_set on a 256 x 256 map through Builtin_Call (goal: within 1.3x of
//   Builtin_Call of a handler that reads the same arguments and makes the one element lookup);
// - a full-map fill by script, 65,536 tilemap_set calls with their tile-set size test (goal: below
//   3 ms, under a fifth of a 60 fps frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "draw/background.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// The layer names run from 00 to 49, and both name benchmarks search for the literal
// "layer_number_49", so that literal has to follow any change here.
constexpr int kLayers = 50;
// Must stay a power of two, because CellCalls wraps columns and rows with kMapSize - 1 as a bit
// mask (256 gives 255).
constexpr int kMapSize = 256;

// The peer: the tilemap built-ins' argument reads and element lookup, and nothing else.
template <int Arguments>
void LookupOnly(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    int32_t sum = 0;
    // Starts at 1 because argument 0 is the element id read above. Every value read goes into the
    // result, so the reads have an observable effect.
    for (int i = 1; i < Arguments; ++i) sum += Arg_GetInt32(args, i);
    CLayerElementBase* element = CLayerManager::GetElementFromID(CLayerManager::GetTargetRoom(), id, nullptr);
    if (element && element->m_type == eLayerElementType_Tilemap) sum += element->m_id;
    result.real = sum;
}

// Folds only A to Z, on both sides. The terminator is tested after the inequality, so a shorter
// string fails at its end: "ab" against "abc" compares 0 with 'c' and returns false. Both pointers
// must be non-null and terminated.
bool AsciiEqualsIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

struct World {
    CRoom room;
    std::vector<std::string> names;
    int32_t getId = -1, tilemapGet = -1, tilemapSet = -1, peerGet = -1, peerSet = -1;
    double tilemap = -1;

    // The order matters: handlers are registered before their ids are looked up, and the layers
    // exist before the tilemap is created on the first of them. Run_Room keeps the address of a
    // member, so the object must stay where it was built.
    World() {
        Run_Room = &room;
        int32_t count = 0;
        const LayerBuiltinRow* rows = LayerBuiltins_Rows(&count);
        for (int32_t i = 0; i < count; ++i)
            Builtin_Register(rows[i].name, rows[i].handler, rows[i].argumentCount);
        // The template argument and the registered count must agree, since the handler reads
        // args[0] up to args[Arguments - 1].
        Builtin_Register("bench_lookup_only_3", LookupOnly<3>, 3);
        Builtin_Register("bench_lookup_only_4", LookupOnly<4>, 4);
        Builtin_FindId("layer_get_id", &getId);
        Builtin_FindId("tilemap_get", &tilemapGet);
        Builtin_FindId("tilemap_set", &tilemapSet);
        Builtin_FindId("bench_lookup_only_3", &peerGet);
        Builtin_FindId("bench_lookup_only_4", &peerSet);
        for (int i = 0; i < kLayers; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Layer_Number_%02d", i);
            names.push_back(name);
            CLayerManager::AddLayer(&room, i, name);
        }
        Background_Init();
        const int32_t tileset = Background_AddForTest(256, 256);
        CBackground* b = Background_Data(tileset);
        b->m_tileWidth = b->m_tileHeight = 16;
        // Both write benchmarks stay below this count: CellCalls writes 1 and the full fill writes
        // 0 to 255.
        b->m_tileCount = 256;
        RValue result = RValue_Undefined();
        RValue args[6] = {RValue_Real(room.m_layerFirst->m_id),
                          RValue_Real(0),
                          RValue_Real(0),
                          RValue_Real(tileset),
                          RValue_Real(kMapSize),
                          RValue_Real(kMapSize)};
        RValue* pointers[6] = {&args[0], &args[1], &args[2], &args[3], &args[4], &args[5]};
        int32_t create = -1;
        Builtin_FindId("layer_tilemap_create", &create);
        Builtin_Call(nullptr, nullptr, result, 6, create, pointers);
        tilemap = result.real;
    }
};

// Built on the first call and shared by all benchmarks here, so tiles written by one are still in
// the map when the next runs.
World& TheWorld() {
    static World world;
    return world;
}

void BM_LayerGetIdByName(benchmark::State& state) {
    World& w = TheWorld();
    RValue name;
    RValue_InitString(&name, "layer_number_49");
    RValue* args[1] = {&name};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, result, 1, w.getId, args);
        benchmark::DoNotOptimize(result.real);
    }
    // Only the last call's result is checked, which is enough because every iteration passes the
    // same name.
    if (result.real < 0) state.SkipWithError("layer not found");
    RValue_Free(&name);
}
BENCHMARK(BM_LayerGetIdByName);

void BM_PlainCompareLoop(benchmark::State& state) {
    World& w = TheWorld();
    std::vector<const char*> names;
    for (const std::string& n : w.names) names.push_back(n.c_str());
    const char* wanted = "layer_number_49";
    for (auto _ : state) {
        // Makes the pointer opaque to the optimizer, so the search cannot be worked out once and
        // reused across iterations.
        benchmark::DoNotOptimize(wanted);
        int found = -1;
        for (int i = 0; i < kLayers; ++i)
            if (AsciiEqualsIgnoreCase(names[static_cast<size_t>(i)], wanted)) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainCompareLoop);

// Column and row are always the last two arguments: args[1] and args[2] when argc is 3, args[2]
// and args[3] when it is 4. In the latter case args[1] is the tile value and stays 1.
void CellCalls(benchmark::State& state, int32_t index, int argc) {
    World& w = TheWorld();
    RValue args[4] = {RValue_Real(w.tilemap), RValue_Real(1), RValue_Real(0), RValue_Real(0)};
    RValue* pointers[4] = {&args[0], &args[1], &args[2], &args[3]};
    RValue result = RValue_Undefined();
    int32_t n = 0;
    for (auto _ : state) {
        // The value and the cell move each call, as a script's loop would.
        args[argc - 2].real = n & (kMapSize - 1);
        // The low eight bits of n give the column and the next eight the row: n = 255 is column
        // 255, row 0, and n = 256 is column 0, row 1. The walk restarts after 65,536 calls.
        args[argc - 1].real = (n >> 8) & (kMapSize - 1);
        ++n;
        Builtin_Call(nullptr, nullptr, result, argc, index, pointers);
        benchmark::DoNotOptimize(result.real);
    }
}

void BM_TilemapGet(benchmark::State& state) {
    CellCalls(state, TheWorld().tilemapGet, 3);
}
BENCHMARK(BM_TilemapGet);

void BM_TilemapSet(benchmark::State& state) {
    CellCalls(state, TheWorld().tilemapSet, 4);
}
BENCHMARK(BM_TilemapSet);

void BM_GetPeerLookupOnly(benchmark::State& state) {
    CellCalls(state, TheWorld().peerGet, 3);
}
BENCHMARK(BM_GetPeerLookupOnly);

void BM_SetPeerLookupOnly(benchmark::State& state) {
    CellCalls(state, TheWorld().peerSet, 4);
}
BENCHMARK(BM_SetPeerLookupOnly);

void BM_FillWholeMapByScript(benchmark::State& state) {
    World& w = TheWorld();
    RValue args[4] = {RValue_Real(w.tilemap), RValue_Real(0), RValue_Real(0), RValue_Real(0)};
    RValue* pointers[4] = {&args[0], &args[1], &args[2], &args[3]};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        for (int row = 0; row < kMapSize; ++row) {
            args[3].real = row;
            for (int column = 0; column < kMapSize; ++column) {
                // Gives diagonal stripes that wrap within 0 to 255: row 255, column 3 is 258 & 255
                // = 2. Changing args in place suffices, as the pointers array refers to the same
                // values.
                args[1].real = (row + column) & 255;
                args[2].real = column;
                Builtin_Call(nullptr, nullptr, result, 4, w.tilemapSet, pointers);
            }
        }
        benchmark::DoNotOptimize(result.real);
    }
    // A plain per-iteration count, 256 * 256 = 65,536, not a rate; dividing the reported time by
    // it gives the cost of one call.
    state.counters["calls"] = kMapSize * kMapSize;
}
BENCHMARK(BM_FillWholeMapByScript)->Unit(benchmark::kMillisecond);

}  // namespace
