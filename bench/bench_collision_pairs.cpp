// Pair collection of the collision stage: 1000 moved instances of two objects with Collision
// events for each other in a 4000 x 4000 room, each asking the collision tree with its box. The
// pass with pair collection runs against the same tree searches with a callback that collects
// nothing (goal: collection adds at most 30%); "allocs" counts the memory manager's blocks per
// pass once the pair block has grown (goal: 0).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "draw/sprite.h"
#include "pack/object_chunk_writer.h"
#include "room/collision_pairs.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/run_hooks.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}

struct World {
    CRoom room;
    CSprite square;
    std::vector<uint8_t> bytes;
    std::vector<CInstance*> instances;

    explicit World(int64_t n) {
        static bool ready = false;
        if (!ready) {
            MemoryManager_Init();
            RefStringLock_Init();
            GC_CreateGlobals(1, 1);
            Run_InstallCoreHooks();
            ready = true;
        }
        GC_State().enabled = false;
        static GameCodeScriptEntry table[] = {{"tsk_none", reinterpret_cast<void*>(&NoEvent), nullptr}};
        GameCode_SetScriptTable(table, 1);
        Code_InitTable(1);
        Code_Add(0, 0);
        pack::ObjectRecord a, b;
        a.name = "oShip";
        b.name = "oRock";
        a.events.resize(kEventCollision + 1);
        b.events.resize(kEventCollision + 1);
        a.events[kEventCollision].push_back({1, {0}});
        b.events[kEventCollision].push_back({0, {0}});
        pack::GameDataWriter writer;
        pack::WriteObjectChunk(writer, {a, b}, 17);
        bytes = writer.Build();
        GameDataImage image(bytes.data(), bytes.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        image.Chunks(&chunks, &error);
        for (const GameDataChunk& chunk : chunks)
            if (std::string(chunk.tag) == "OBJT") Object_Load(image, chunk, 17, &error);
        Object_BuildEventLists();
        Sprite_ClearForTest();
        square.m_width = square.m_height = 32;
        square.m_bboxRight = square.m_bboxBottom = 31;
        const int32_t sprite = Sprite_AddForTest(&square);
        Run_Room = &room;
        std::mt19937 random(42);
        std::uniform_real_distribution<float> at(0, 4000 - 32);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t id = 100001 + static_cast<int32_t>(i);
            auto* instance = new CInstance(at(random), at(random), id, static_cast<int32_t>(i & 1), true);
            instance->SetId(id, true);
            instance->SetSprite(sprite);
            room.InsertActiveByDepth(instance);
            instances.push_back(instance);
        }
        Collision_RebuildTree(true);
        Collision_ProcessMovedInstances();
    }
    ~World() {
        InstanceIdMap_DeleteAll();
        Run_Room = nullptr;
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
        CollisionTreeHoldsAll = false;
        Object_FreeAll();
        Code_DestroyTable();
        Sprite_ClearForTest();
    }

    // Every instance asks once, as the stage's queries do, then the pass number rises.
    template <typename Callback>
    void Pass(Callback callback) {
        Collision_ClearPairs();
        for (CInstance* i : instances) {
            g_CollisionTree->Search(Collision_NormalisedBox(i->m_bbox), nullptr, callback, i);
            i->m_collisionStamp = CollisionPassNumber;
        }
        ++CollisionPassNumber;
    }
};

bool CollectNothing(CInstance* found, void* query) {
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(query);
    return true;
}

void BM_PairCollection(benchmark::State& state) {
    World world(state.range(0));
    world.Pass(&Collision_PairCallback);
    {
        Allocations allocations(state);
        for (auto _ : state) world.Pass(&Collision_PairCallback);
    }
    state.counters["pairs"] = Collision_PairCount();
}

void BM_TreeSearchesAlone(benchmark::State& state) {
    World world(state.range(0));
    for (auto _ : state) world.Pass(&CollectNothing);
}

}  // namespace

BENCHMARK(BM_PairCollection)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeSearchesAlone)->Arg(1000)->Unit(benchmark::kMicrosecond);
