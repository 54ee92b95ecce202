// CAnimCurveChannel::Evaluate on unchanged channels (a 3-point Catmull-Rom channel of 33 samples and
// a 64-point linear channel), against a peer doing the same work: std::upper_bound over a
// std::vector of the same samples, the same interpolation, and the one stamp comparison the
// refresh costs when nothing changed. Goal: within 1.5x of the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/memory_manager.h"
#include "seq/anim_curve.h"

namespace {

CAnimCurveChannel* MakeChannel(int32_t type, int points) {
    static bool started = [] {
        MemoryManager_Init();
        return true;
    }();
    (void)started;
    auto* channel = new CAnimCurveChannel;
    channel->m_type = type;
    std::vector<CCurvePoint*> made;
    for (int i = 0; i < points; ++i) {
        auto* point = new CCurvePoint;
        point->m_posx = static_cast<float>(i) / static_cast<float>(points - 1);
        point->m_value = static_cast<float>((i * 37) % 11);
        made.push_back(point);
    }
    channel->SetPoints(made);
    channel->GetCache();
    return channel;
}

CAnimCurveChannel* Smooth() {
    static CAnimCurveChannel* channel = MakeChannel(kAnimCurveCatmullRom, 3);
    return channel;
}

CAnimCurveChannel* Linear() {
    static CAnimCurveChannel* channel = MakeChannel(kAnimCurveLinear, 64);
    return channel;
}

struct Peer {
    std::vector<AnimCurveSample> samples;
    int32_t cacheStamp;
    const int32_t* serial;

    float Evaluate(float x) const {
        if (cacheStamp < *serial) return 0;  // the refresh test of an unchanged channel
        x = std::clamp(x, 0.0f, 1.0f);
        auto it = std::upper_bound(samples.begin() + 1, samples.end() - 1, x,
                                   [](float v, const AnimCurveSample& s) { return v < s.x; });
        const AnimCurveSample& a = *(it - 1);
        const AnimCurveSample& b = *it;
        if (a.x == b.x) return a.y;
        return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
    }
};

const float kXs[16] = {0.01f, 0.93f, 0.47f, 0.22f, 0.71f, 0.05f, 0.64f, 0.38f,
                       0.86f, 0.15f, 0.55f, 0.99f, 0.29f, 0.77f, 0.42f, 0.61f};

void Run(benchmark::State& state, CAnimCurveChannel* channel) {
    float sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += channel->Evaluate(kXs[i++ & 15]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void RunPeer(benchmark::State& state, CAnimCurveChannel* channel) {
    static int32_t serial = 1;
    // Held in memory like the channel, not in registers.
    static Peer* peer = nullptr;
    delete peer;
    peer = new Peer{channel->GetCache(), 1, &serial};
    benchmark::DoNotOptimize(peer);
    float sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += peer->Evaluate(kXs[i++ & 15]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_EvaluateCatmullRom33(benchmark::State& state) {
    Run(state, Smooth());
}
void BM_PeerCatmullRom33(benchmark::State& state) {
    RunPeer(state, Smooth());
}
void BM_EvaluateLinear64(benchmark::State& state) {
    Run(state, Linear());
}
void BM_PeerLinear64(benchmark::State& state) {
    RunPeer(state, Linear());
}

BENCHMARK(BM_EvaluateCatmullRom33);
BENCHMARK(BM_PeerCatmullRom33);
BENCHMARK(BM_EvaluateLinear64);
BENCHMARK(BM_PeerLinear64);

}  // namespace
