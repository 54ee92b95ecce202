// The collision stage and the rectangle query on real instances: two objects with Collision
// events for each other spread over a 4096 x 4096 room, a tenth of them moving each step, against
// a naive pass that tests every pair with the same instance test.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "collision_world.h"
#include "run/collision_events.h"
#include "run/collision_queries.h"

namespace {

int64_t g_events = 0;

void CountEvent(CInstance*, CInstance*) {
    ++g_events;
}

struct World : CollisionWorld {
    explicit World(int64_t n) : CollisionWorld(n, &CountEvent, 4096) { HandleCollision(); }

    // A tenth of the instances move a little, as a step's motion would.
    void Move(size_t* next, float* step) {
        const size_t moved = std::max<size_t>(1, instances.size() / 10);
        for (size_t k = 0; k < moved; ++k, *next = (*next + 7) % instances.size()) {
            CInstance* i = instances[*next];
            i->SetPosition(i->m_x + *step, i->m_y - *step);
        }
        *step = -*step;
    }
};

void BM_CollisionStage(benchmark::State& state) {
    World world(state.range(0));
    size_t next = 0;
    float step = 3;
    for (auto _ : state) {
        world.Move(&next, &step);
        HandleCollision();
    }
    benchmark::DoNotOptimize(g_events);
}

// Every pair tested with the same instance test; events as the stage would perform them.
void BM_NaivePairs(benchmark::State& state) {
    World world(state.range(0));
    size_t next = 0;
    float step = 3;
    for (auto _ : state) {
        world.Move(&next, &step);
        for (CInstance* i : world.instances)
            if (i->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(i, false);
        const size_t n = world.instances.size();
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
                if (world.instances[a]->m_objectIndex != world.instances[b]->m_objectIndex &&
                    Collision_Instance(world.instances[a], world.instances[b], false))
                    ++g_events;
    }
    benchmark::DoNotOptimize(g_events);
}

// Nothing moves and nothing overlaps: the stage searches nothing.
void BM_CollisionStageStill(benchmark::State& state) {
    World world(state.range(0));
    for (CInstance* i : world.instances)
        i->SetPosition(static_cast<float>((i->m_id - 100001) % 64) * 64,
                       static_cast<float>((i->m_id - 100001) / 64) * 64);
    HandleCollision();
    HandleCollision();
    for (auto _ : state) HandleCollision();
    state.counters["pairs"] = Collision_PairCount();
    state.counters["pending"] = static_cast<double>(PendingCollisionList().next != &PendingCollisionList());
}

void BM_RectangleQuery(benchmark::State& state) {
    World world(state.range(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 4096 - 64);
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = at(random), y = at(random);
        CDS_List* none = nullptr;
        hits += Instance_CollisionRectangle(nullptr, 1, false, false, none, x, y, x + 64, y + 64) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
}

void BM_RectangleBrute(benchmark::State& state) {
    World world(state.range(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 4096 - 64);
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = at(random), y = at(random);
        for (CInstance* i : Object_Data(1)->m_allInstances)
            if (i->CollisionRectangle(false, x, y, x + 64, y + 64)) {
                ++hits;
                break;
            }
    }
    benchmark::DoNotOptimize(hits);
}

}  // namespace

BENCHMARK(BM_CollisionStage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaivePairs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionStageStill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RectangleQuery)->Arg(50)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RectangleBrute)->Arg(50)->Arg(1000)->Arg(10000);
