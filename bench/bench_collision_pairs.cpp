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
#include "collision_world.h"
#include "room/collision_pairs.h"

namespace {

void NoEvent(CInstance*, CInstance*) {}

struct World : CollisionWorld {
    explicit World(int64_t n) : CollisionWorld(n, &NoEvent, 4000) { Collision_ProcessMovedInstances(); }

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
