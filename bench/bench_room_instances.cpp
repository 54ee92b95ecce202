// Room instance lists in layer mode: per iteration 1000 instances are created with
// CRoom::CreateInstanceDepth (each joining the depth-ordered active list, the id map, a dynamic
// layer and the collision index), then all are marked and removed with
// CRoom::RemoveMarkedInstances. Goals against the 16.67 ms frame: 1000 create/remove pairs at 20
// depths within 2 ms, at one depth within 1 ms. Beside them, without a goal: strictly descending
// depths (every insertion walks the whole list) and a peer that appends the ids to a vector,
// sorts it by depth once and inserts and erases them in an unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bench_allocations.h"
#include "bench_objects.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "pack/game_data_writer.h"
#include "pack/object_chunk_writer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/instance.h"
#include "run/instance_destroy.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "core/game_data_reader.h"

namespace {

constexpr int kInstances = 1000;

// One game with one object and a layer-mode room that is the current room.
struct Game {
    Game() {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
        pack::ObjectRecord object;
        object.name = "oEnemy";
        Bench_LoadObjects({object}, &bytes);
        GameDataV2 = true;
        Run_Room = &room;
    }
    std::vector<uint8_t> bytes;
    CRoom room;
};

Game& TheGame() {
    static Game* game = new Game;
    return *game;
}

template <typename DepthOf>
void CreateAndRemove(benchmark::State& state, DepthOf depth_of) {
    Game& game = TheGame();
    Room_SetLastInstanceID(100000);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) game.room.CreateInstanceDepth(depth_of(i), 0, 0, 0);
        for (CInstance* i = game.room.m_active.first; i; i = i->m_roomNext) {
            i->m_instanceFlags |= kInstanceDeleted;
            ++g_InstancesPendingDeletion;
        }
        game.room.RemoveMarkedInstances();
        // The removed instances belong to the collector now; freeing them is not what is measured.
        state.PauseTiming();
        GC_CollectAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}

void BM_CreateRemove_20Depths(benchmark::State& state) {
    CreateAndRemove(state, [](int i) { return (i % 20) * 10; });
}

void BM_CreateRemove_OneDepth(benchmark::State& state) {
    CreateAndRemove(state, [](int) { return 0; });
}

void BM_CreateRemove_Descending(benchmark::State& state) {
    CreateAndRemove(state, [](int i) { return kInstances - i; });
}

struct PeerInstance {
    int32_t id;
    float depth;
};

void BM_Peer_VectorSortUnorderedMap(benchmark::State& state) {
    std::vector<PeerInstance> list;
    std::unordered_map<int32_t, PeerInstance*> map;
    int32_t next_id = 100000;
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < kInstances; ++i) list.push_back({++next_id, static_cast<float>((i % 20) * 10)});
        std::stable_sort(list.begin(), list.end(),
                         [](const PeerInstance& a, const PeerInstance& b) { return a.depth < b.depth; });
        for (PeerInstance& p : list) map.emplace(p.id, &p);
        for (const PeerInstance& p : list) map.erase(p.id);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_CreateRemove_20Depths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateRemove_OneDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateRemove_Descending)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_VectorSortUnorderedMap)->Unit(benchmark::kMicrosecond);
