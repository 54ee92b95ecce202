// Precise collision of 1000 overlapping pairs of 64 x 64 precise sprites whose masks never meet
// (one solid in its top half, the other in its bottom half, placed alike), so every test walks
// the whole overlap: unscaled, scaled 1.5 and turned 30 degrees, in both collision modes. Peers
// doing the same work: a plain loop that ANDs the two byte masks over the same overlap (for the
// unscaled path), a plain loop that maps each overlap pixel through the same inverse transform
// with its sine and cosine taken once per pair, floors and bounds-tests it and ANDs the two
// lookups (for the scaled and turned paths), and the box test of the same pairs as the floor.
// Each iteration is all 1000 pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/game_header.h"
#include "draw/sprite.h"

namespace {

constexpr int kSize = 64;
constexpr int kPairs = 1000;

struct Pair {
    float x, y;
    float box[4];
};

struct World {
    CSprite top, bottom;
    std::vector<Pair> pairs[3];  // unscaled, scaled, turned
    float scale[3] = {1, 1.5f, 1};
    float angle[3] = {0, 0, 30};

    static void Make(CSprite* s, bool top_half) {
        s->m_width = s->m_height = kSize;
        s->m_frameCount = 1;
        s->m_xOrigin = s->m_yOrigin = kSize / 2;
        s->m_bboxRight = s->m_bboxBottom = kSize - 1;
        std::vector<uint8_t> mask(kSize * kSize, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) mask[y * kSize + x] = (y < kSize / 2) == top_half;
        s->m_masks = {mask};
        s->m_masksReady = true;
    }

    World() {
        Make(&top, true);
        Make(&bottom, false);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < kPairs; ++i) {
                Pair p{
                    static_cast<float>(100 + (i * 37) % 500), static_cast<float>(100 + (i * 53) % 400), {}};
                // The turned box of the frame about its origin.
                const float r = kSize / 2 * scale[k] * (angle[k] == 0 ? 1.0f : std::sqrt(2.0f));
                p.box[0] = p.x - r;
                p.box[1] = p.y - r;
                p.box[2] = p.x + r;
                p.box[3] = p.y + r;
                pairs[k].push_back(p);
            }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_CollideMasks(benchmark::State& state) {
    World& w = TheWorld();
    const int k = static_cast<int>(state.range(0));
    CollisionCompatibilityMode = state.range(1) == 1;
    const auto test = CollisionCompatibilityMode ? &CSprite::CollideMasks : &CSprite::CollideMasksExact;
    const float s = w.scale[k], a = w.angle[k];
    int hits = 0;
    for (auto _ : state)
        for (const Pair& p : w.pairs[k])
            hits += (w.top.*test)(0, p.box, &w.bottom, 0, p.box, p.x, p.y, s, s, a, p.x, p.y, s, s, a);
    benchmark::DoNotOptimize(hits);
    if (hits) state.SkipWithError("the masks met");
    CollisionCompatibilityMode = false;
}

// The peer of the unscaled path: the two masks ANDed over the same overlap.
void BM_PlainMaskAnd(benchmark::State& state) {
    World& w = TheWorld();
    const uint8_t* a = w.top.m_masks[0].data();
    const uint8_t* b = w.bottom.m_masks[0].data();
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < w.pairs[0].size(); ++i) {
            benchmark::DoNotOptimize(a);
            bool hit = false;
            for (int y = 0; y < kSize && !hit; ++y)
                for (int x = 0; x < kSize; ++x)
                    if (a[y * kSize + x] & b[y * kSize + x]) hit = true;
            hits += hit;
        }
    benchmark::DoNotOptimize(hits);
}

// The peer of the scaled and turned paths: each overlap pixel through the inverse transform.
void BM_PlainTransformLoop(benchmark::State& state) {
    World& w = TheWorld();
    const int k = static_cast<int>(state.range(0));
    const float s = w.scale[k], angle = w.angle[k];
    const uint8_t* a = w.top.m_masks[0].data();
    const uint8_t* b = w.bottom.m_masks[0].data();
    int hits = 0;
    for (auto _ : state)
        for (const Pair& p : w.pairs[k]) {
            const double rad = -angle * 3.1415927 / 180.0, c = std::cos(rad), sn = std::sin(rad),
                         inv = 1.0 / s;
            const auto l = static_cast<int64_t>(p.box[0]), r = static_cast<int64_t>(p.box[2]);
            const auto t = static_cast<int64_t>(p.box[1]), bt = static_cast<int64_t>(p.box[3]);
            bool hit = false;
            for (int64_t y = t; y <= bt && !hit; ++y)
                for (int64_t x = l; x <= r; ++x) {
                    const double dx = x - p.x, dy = y - p.y;
                    const double u = std::floor(kSize / 2 + (c * dx + sn * dy) * inv);
                    const double v = std::floor(kSize / 2 + (c * dy - sn * dx) * inv);
                    if (!(u >= 0 && v >= 0 && u < kSize && v < kSize)) continue;
                    const auto at = static_cast<int64_t>(v) * kSize + static_cast<int64_t>(u);
                    if (a[at] & b[at]) hit = true;
                }
            hits += hit;
        }
    benchmark::DoNotOptimize(hits);
}

// The floor: the box test of the same pairs.
void BM_BoxOnly(benchmark::State& state) {
    World& w = TheWorld();
    const int k = static_cast<int>(state.range(0));
    int hits = 0;
    for (auto _ : state)
        for (const Pair& p : w.pairs[k]) {
            benchmark::DoNotOptimize(p);
            hits += !(p.box[0] > p.box[2] || p.box[1] > p.box[3]);
        }
    benchmark::DoNotOptimize(hits);
}

BENCHMARK(BM_CollideMasks)
    ->ArgNames({"path", "inclusive"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMaskAnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTransformLoop)->ArgName("path")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOnly)->ArgName("path")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
