// The collision index against a brute-force scan of the same boxes: 32 x 32 boxes spread over a
// 4096 x 4096 room, 64 x 64 rectangle queries, and 10 % of the boxes moving per frame, through the
// tree alone and through the moved-instance pass. Goals: the cost per moved box grows at most 3x
// from 200 to 10 000 boxes; "allocs" (memory-manager blocks per iteration) stays 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_allocations.h"
#include "collision_world.h"
#include "run/rtree.h"

namespace {

using Tree = RTree<void*, float, float, 6, 2>;
using Rect = Tree::Rect;

std::vector<Rect> Room(int64_t n) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> at(0, 4096 - 32);
    std::vector<Rect> boxes;
    for (int64_t i = 0; i < n; ++i) {
        const float x = at(random), y = at(random);
        boxes.push_back({x, y, x + 32, y + 32});
    }
    return boxes;
}

void* Item(size_t i) {
    return reinterpret_cast<void*>(i + 1);
}

bool Count(void*, void* hits) {
    ++*static_cast<int64_t*>(hits);
    return true;
}

void BM_TreeQuery(benchmark::State& state) {
    const std::vector<Rect> boxes = Room(state.range(0));
    Tree tree(1024);
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i], Item(i));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 4096 - 64);
    int64_t hits = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        const float x = at(random), y = at(random);
        tree.Search({x, y, x + 64, y + 64}, nullptr, &Count, &hits);
    }
    benchmark::DoNotOptimize(hits);
}

void BM_BruteQuery(benchmark::State& state) {
    const std::vector<Rect> boxes = Room(state.range(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 4096 - 64);
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = at(random), y = at(random);
        const Rect q{x, y, x + 64, y + 64};
        for (size_t i = 0; i < boxes.size(); ++i)
            if (Tree::Overlaps(q, boxes[i])) Count(Item(i), &hits);
    }
    benchmark::DoNotOptimize(hits);
}

// Each frame a tenth of the boxes move a few pixels and their entries are replaced, as the
// moved-instance pass does; the time is reported per moved box.
void BM_TreeMoveTenth(benchmark::State& state) {
    std::vector<Rect> boxes = Room(state.range(0));
    Tree tree(1024);
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i], Item(i));
    const size_t moved = std::max<size_t>(1, boxes.size() / 10);
    size_t next = 0;
    float step = 3;
    {
        // Closed before the items counter, whose map entry is itself an allocation.
        Allocations allocations(state);
        for (auto _ : state) {
            for (size_t k = 0; k < moved; ++k, next = (next + 7) % boxes.size()) {
                Rect& box = boxes[next];
                if (!tree.Remove(box, Item(next))) tree.RemoveAnywhere(Item(next));
                box = {box.minX + step, box.minY - step, box.maxX + step, box.maxY - step};
                tree.Insert(box, Item(next));
            }
            step = -step;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * moved));
}

// A repeating table of random moves: which of `count` boxes, and how far it jitters from its place.
struct Move {
    uint32_t index;
    float dx, dy;
};
std::vector<Move> RandomMoves(size_t count) {
    std::vector<Move> moves(size_t{1} << 16);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-4, 4);
    for (Move& move : moves) move = {static_cast<uint32_t>(random() % count), jitter(random), jitter(random)};
    return moves;
}

// As above, but the tenth that moves is drawn at random each frame and each box jitters within a
// few pixels of its place. A fixed walk order repeats every few frames in a small room, which the
// branch predictor learns; a game's moves do not repeat like that.
void BM_TreeMoveRandomTenth(benchmark::State& state) {
    const std::vector<Rect> home = Room(state.range(0));
    std::vector<Rect> boxes = home;
    Tree tree(1024);
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i], Item(i));
    const size_t moved = std::max<size_t>(1, boxes.size() / 10);
    const std::vector<Move> moves = RandomMoves(boxes.size());
    size_t next = 0;
    {
        // Closed before the items counter, whose map entry is itself an allocation.
        Allocations allocations(state);
        for (auto _ : state) {
            for (size_t k = 0; k < moved; ++k, next = (next + 1) & (moves.size() - 1)) {
                const Move& move = moves[next];
                Rect& box = boxes[move.index];
                if (!tree.Remove(box, Item(move.index))) tree.RemoveAnywhere(Item(move.index));
                const Rect& at = home[move.index];
                box = {at.minX + move.dx, at.minY + move.dy, at.maxX + move.dx, at.maxY + move.dy};
                tree.Insert(box, Item(move.index));
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * moved));
}

void NoEvent(CInstance*, CInstance*) {}

// The moved-instance pass itself on a room of instances: each frame a random tenth of them jitters
// within a few pixels of its place, and only Collision_ProcessMovedInstances is timed (the moves
// that queue the instances are the game's own work). Time per moved instance.
void BM_ProcessMovedTenth(benchmark::State& state) {
    CollisionWorld world(state.range(0), &NoEvent, 4096);
    Collision_ProcessMovedInstances();
    const size_t count = world.instances.size();
    std::vector<float> home;
    for (CInstance* instance : world.instances) {
        home.push_back(instance->m_x);
        home.push_back(instance->m_y);
    }
    const size_t moved = std::max<size_t>(1, count / 10);
    const std::vector<Move> moves = RandomMoves(count);
    size_t next = 0;
    {
        // Closed before the items counter, whose map entry is itself an allocation.
        Allocations allocations(state);
        for (auto _ : state) {
            for (size_t k = 0; k < moved; ++k, next = (next + 1) & (moves.size() - 1)) {
                const Move& move = moves[next];
                world.instances[move.index]->SetPosition(home[2 * move.index] + move.dx,
                                                         home[2 * move.index + 1] + move.dy);
            }
            const auto start = std::chrono::steady_clock::now();
            Collision_ProcessMovedInstances();
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * moved));
}

// The brute-force alternative: rebuild the whole vector of boxes each frame.
void BM_BruteRebuild(benchmark::State& state) {
    std::vector<Rect> boxes = Room(state.range(0));
    std::vector<Rect> copy;
    copy.reserve(boxes.size());
    const size_t moved = std::max<size_t>(1, boxes.size() / 10);
    for (auto _ : state) {
        for (size_t k = 0; k < moved; ++k) boxes[k * 7 % boxes.size()].minX += 0.5f;
        copy.assign(boxes.begin(), boxes.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * moved));
}

}  // namespace

BENCHMARK(BM_TreeQuery)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BruteQuery)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TreeMoveTenth)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TreeMoveRandomTenth)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ProcessMovedTenth)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(BM_BruteRebuild)->Arg(50)->Arg(200)->Arg(1000)->Arg(10000);
