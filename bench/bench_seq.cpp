// CAnimCurveChannel::Evaluate on unchanged channels (a 3-point Catmull-Rom channel of 33 samples and
// a 64-point linear channel), against a peer doing the same work: std::upper_bound over a
// std::vector of the same samples, the same interpolation, and the one stamp comparison the
// refresh costs when nothing changed. Goal: within 1.5x of the peer.
//
// CKeyFrameStoreBase::FindKeyframes in once and loop modes over stores of 4, 64 and 4096
// keyframes, against a linear scan of a std::vector of the same frames and lengths computing the
// same ranges. Goals: at 4096 at least 20x faster than the scan, at 4 within 2x of it; the
// "allocations" counter (memory-manager blocks handed out in the search loop) must read 0.
//
// CSequenceManager::UpdateSequences: one frame of 100 playing instances of a sequence of 20
// graphic tracks, each with position, scale, colour multiply and rotation sub-tracks, against the
// 16.67 ms frame: goal under 1 ms. Its cost per evaluated track (items = 2000 per frame) is shown
// beside a peer that builds the same 2000 node matrices (T(-origin) x S x R x T with its sine and
// cosine) and evaluates the same sub-track rows with EvaluateRow, with no tree walk, bindings or
// events. Goal: within 1.5x of the peer.
//
// CSequenceParameterTrack::EvaluateRow on an up-to-date row of 64 points (a linear real track),
// against std::upper_bound plus the same interpolation over a std::vector of the same points and
// the one stamp comparison. Goal: within 1.5x of the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/timing.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_install.h"
#include "seq/anim_curve.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval.h"
#include "seq/track_keys.h"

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

// ---- Keyframe search ----

using GraphicStore = CKeyFrameStore<CGraphicTrackKey*>;

// A store of `count` keyframes one frame apart, each half a frame long, kept for the whole run by
// the collector's global container.
GraphicStore* Store(int count) {
    static bool started = [] {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
        return true;
    }();
    (void)started;
    static std::vector<std::pair<int, GraphicStore*>> made;
    for (const auto& entry : made)
        if (entry.first == count) return entry.second;
    auto* store = new GraphicStore;
    for (int i = 0; i < count; ++i) {
        auto* channels = new Keyframe<CGraphicTrackKey*>::ChannelMap(1);
        channels->Insert(0, new CGraphicTrackKey);
        store->AddKeyframe(false, channels, static_cast<float>(i), 0.5f);
    }
    GC_AddGlobalObject(store);
    made.emplace_back(count, store);
    return store;
}

// The heads a playing sequence passes: steps of 0.75 frames through the whole length, so loop
// mode wraps once per pass.
struct HeadWalk {
    float length;
    float head = 0;
    void Step(float* previous, float* next, bool* wrapped) {
        *previous = head;
        head += 0.75f;
        *wrapped = head >= length;
        if (*wrapped) head -= length;
        *next = head;
    }
};

// The peer: every keyframe tested against the window, the same ranges as the store's search.
struct ScanPeer {
    std::vector<float> frames, lengths;
    bool Range(float from, float to, int32_t& first, int32_t& last) const {
        const float lo = std::min(from, to), hi = std::max(from, to);
        int32_t j = -1, u = -1;
        for (int32_t i = 0; i < static_cast<int32_t>(frames.size()); ++i) {
            if (frames[i] >= hi) break;
            if (frames[i] + lengths[i] < lo) continue;
            if (j < 0) j = i;
            u = i;
        }
        if (j < 0) return false;
        first = j;
        last = u;
        return true;
    }
    bool Find(int32_t mode, int32_t first[2], int32_t last[2], float length, float previous, float head,
              bool wrapped) const {
        first[0] = first[1] = last[0] = last[1] = -1;
        if (mode == 0 || !wrapped) return Range(previous, head, first[0], last[0]);
        const bool a = Range(previous, length, first[0], last[0]);
        return Range(0, head, first[1], last[1]) || a;
    }
};

void RunSearch(benchmark::State& state, int32_t mode) {
    const int count = static_cast<int>(state.range(0));
    GraphicStore* store = Store(count);
    HeadWalk walk{static_cast<float>(count)};
    int32_t first[2], last[2];
    int64_t found = 0;
    const int64_t allocations = MemoryManager_GetAllocationCount();
    for (auto _ : state) {
        float previous, head;
        bool wrapped;
        walk.Step(&previous, &head, &wrapped);
        if (mode == 0 && wrapped) previous = 0;
        found += store->FindKeyframes(mode, first, last, false, wrapped, 1, walk.length, previous, head, 1);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
    }
    state.counters["allocations"] = static_cast<double>(MemoryManager_GetAllocationCount() - allocations);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void RunScan(benchmark::State& state, int32_t mode) {
    const int count = static_cast<int>(state.range(0));
    ScanPeer peer;
    for (int i = 0; i < count; ++i) {
        peer.frames.push_back(static_cast<float>(i));
        peer.lengths.push_back(0.5f);
    }
    HeadWalk walk{static_cast<float>(count)};
    int32_t first[2], last[2];
    // One pass through the length: the peer must give the store's ranges, or it measures nothing.
    {
        HeadWalk check = walk;
        int32_t want_first[2], want_last[2];
        for (int step = 0; step < count * 2; ++step) {
            float previous, head;
            bool wrapped;
            check.Step(&previous, &head, &wrapped);
            if (mode == 0 && wrapped) previous = 0;
            Store(count)->FindKeyframes(mode, want_first, want_last, false, wrapped, 1, check.length,
                                        previous, head, 1);
            peer.Find(mode, first, last, check.length, previous, head, wrapped);
            if (!std::equal(first, first + 2, want_first) || !std::equal(last, last + 2, want_last)) {
                state.SkipWithError("the scan and the store disagree");
                return;
            }
        }
    }
    int64_t found = 0;
    for (auto _ : state) {
        float previous, head;
        bool wrapped;
        walk.Step(&previous, &head, &wrapped);
        if (mode == 0 && wrapped) previous = 0;
        found += peer.Find(mode, first, last, walk.length, previous, head, wrapped);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_FindKeyframesOnce(benchmark::State& state) {
    RunSearch(state, 0);
}
void BM_ScanOnce(benchmark::State& state) {
    RunScan(state, 0);
}
void BM_FindKeyframesLoop(benchmark::State& state) {
    RunSearch(state, 1);
}
void BM_ScanLoop(benchmark::State& state) {
    RunScan(state, 1);
}

BENCHMARK(BM_FindKeyframesOnce)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_ScanOnce)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_FindKeyframesLoop)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_ScanLoop)->Arg(4)->Arg(64)->Arg(4096);

// 64 keyframes of length 1, two frames apart: one point each.
CSequenceRealTrack* RowTrack() {
    static CSequenceRealTrack* track = [] {
        Linear();  // the memory manager
        auto* t = static_cast<CSequenceRealTrack*>(Track_Create(kTrackReal));
        GC_AddGlobalObject(t);
        t->m_interpolation = 1;
        auto* store = static_cast<CKeyFrameStore<CRealTrackKey*>*>(t->m_keyframeStore);
        for (int i = 0; i < 64; ++i) {
            auto* channels = new Keyframe<CRealTrackKey*>::ChannelMap(1);
            auto* key = new CRealTrackKey;
            key->m_channel = 0;
            key->m_value = static_cast<float>((i * 37) % 11);
            channels->Insert(0, key);
            store->AddKeyframe(false, channels, static_cast<float>(2 * i), 1);
        }
        float v = 0;
        t->EvaluateRow(0, &v, 0, 128);
        return t;
    }();
    return track;
}

struct RowPeer {
    std::vector<ParamTrackPoint> points;
    int32_t cacheStamp;
    const int32_t* serial;

    float Evaluate(float head) const {
        if (cacheStamp < *serial) return 0;  // the staleness test of an unchanged row
        if (head < points.front().position) return points.front().value;
        if (head > points.back().position) return points.back().value;
        auto it = std::upper_bound(points.begin(), points.end(), head,
                                   [](float h, const ParamTrackPoint& p) { return h < p.position; });
        const ParamTrackPoint& a = *(it - 1);
        if (it == points.end()) return a.value;
        const float gap = it->position - a.position;
        const float t = gap > 0 ? (head - a.position) / gap : 0.0f;
        return (1 - t) * a.value + t * it->value;
    }
};

void BM_EvaluateRow64(benchmark::State& state) {
    CSequenceRealTrack* track = RowTrack();
    if (track->m_rows.at(0).count != 64) state.SkipWithError("the row does not hold 64 points");
    float sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        float v = 0;
        track->EvaluateRow(0, &v, kXs[i++ & 15] * 128, 128);
        sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_PeerRow64(benchmark::State& state) {
    static int32_t serial = 1;
    static RowPeer* peer = nullptr;
    delete peer;
    peer = new RowPeer{RowTrack()->m_rows.at(0).points, 1, &serial};
    benchmark::DoNotOptimize(peer);
    float sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += peer->Evaluate(kXs[i++ & 15] * 128);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_EvaluateRow64);
BENCHMARK(BM_PeerRow64);

}  // namespace

namespace {

constexpr int kPlayingInstances = 100;
constexpr int kGraphicTracks = 20;

CSequenceBaseTrack* SubTrack(CSequenceBaseTrack* parent, int32_t type, int32_t sub_type) {
    CSequenceBaseTrack* t = Track_Create(type);
    t->m_subType = sub_type;
    t->m_parent = parent;
    t->m_next = parent->m_subTracksFirst;
    if (parent->m_subTracksFirst) parent->m_subTracksFirst->m_previous = t;
    parent->m_subTracksFirst = t;
    if (!parent->m_subTracksLast) parent->m_subTracksLast = t;
    return t;
}

// Two keyframes, 0 and 30, of one key per channel.
template <typename K, typename Set>
void TwoKeys(CSequenceBaseTrack* track, int channels, Set set) {
    auto* store = static_cast<CKeyFrameStore<K*>*>(track->GetKeyframeStore());
    for (int at = 0; at < 2; ++at) {
        auto* map = new typename Keyframe<K*>::ChannelMap(1);
        for (int c = 0; c < channels; ++c) {
            auto* key = new K;
            key->m_channel = c;
            set(key, at, c);
            map->Insert(c, key);
        }
        store->AddKeyframe(false, map, static_cast<float>(at * 30), 30);
    }
}

struct SequenceFrame {
    CRoom room;
    CSequence* sequence = nullptr;
    std::vector<CSequenceParameterTrack*> params;  // per graphic track: position, scale, colour, rotation

    SequenceFrame() {
        MemoryManager_Init();
        Room_InstallSequenceHooks();
        GameTimer.SetFPS(60);
        sequence = CSequenceManager::NewSequence();
        sequence->m_length = 60;
        sequence->m_loopMode = CSequence::kLoop;
        sequence->m_playbackSpeed = 1;
        sequence->m_playbackSpeedType = 1;
        for (int i = 0; i < kGraphicTracks; ++i) {
            CSequenceBaseTrack* g = Track_Create(kTrackGraphic);
            TwoKeys<CGraphicTrackKey>(g, 1, [](CGraphicTrackKey*, int, int) {});
            auto real = [](CSequenceBaseTrack* t, float a, float b) {
                static_cast<CSequenceParameterTrack*>(t)->m_interpolation = 1;
                TwoKeys<CRealTrackKey>(
                    t, 2, [a, b](CRealTrackKey* k, int at, int c) { k->m_value = at ? b + c : a; });
            };
            CSequenceBaseTrack* rotation = SubTrack(g, kTrackReal, 8);
            real(rotation, 0, 90);
            CSequenceBaseTrack* colour = SubTrack(g, kTrackColour, 10);
            static_cast<CSequenceParameterTrack*>(colour)->m_interpolation = 1;
            TwoKeys<CColorTrackKey>(colour, 1, [](CColorTrackKey* k, int at, int) {
                k->m_colour = at ? 0x80FF8040u : 0xFFFFFFFFu;
            });
            CSequenceBaseTrack* scale = SubTrack(g, kTrackReal, 15);
            real(scale, 1, 2);
            CSequenceBaseTrack* position = SubTrack(g, kTrackReal, 14);
            real(position, 0, 100);
            for (CSequenceBaseTrack* t : {position, scale, colour, rotation})
                params.push_back(static_cast<CSequenceParameterTrack*>(t));
            g->m_next = sequence->m_tracksFirst;
            if (sequence->m_tracksFirst) sequence->m_tracksFirst->m_previous = g;
            sequence->m_tracksFirst = g;
            if (!sequence->m_tracksLast) sequence->m_tracksLast = g;
        }
        CLayer* layer = CLayerManager::AddLayer(&room, 0, "Sequences");
        for (int i = 0; i < kPlayingInstances; ++i) {
            CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
            e->m_sequenceIndex = sequence->m_id;
            e->m_x = static_cast<float>(i);
            CLayerManager::AddElement(&room, layer, e, false);
            CLayerManager::InstantiateElement(&room, layer, e);
            if (CSequenceInstance* instance = CSequenceManager::GetInstance(e->m_instanceIndex))
                instance->m_headPosition = static_cast<float>(i % 60);
        }
    }
};

SequenceFrame& Frame() {
    static SequenceFrame frame;
    return frame;
}

void BM_UpdateSequences100x20(benchmark::State& state) {
    SequenceFrame& f = Frame();
    for (auto _ : state) CSequenceManager::UpdateSequences(&f.room);
    state.SetItemsProcessed(state.iterations() * kPlayingInstances * kGraphicTracks);
}

void BM_PeerMatricesAndRows(benchmark::State& state) {
    SequenceFrame& f = Frame();
    std::vector<Matrix4x4> matrices(static_cast<size_t>(kPlayingInstances * kGraphicTracks));
    float head = 0;
    for (auto _ : state) {
        head = head + 1 >= 60 ? 0 : head + 1;
        size_t m = 0;
        for (int i = 0; i < kPlayingInstances; ++i) {
            const float h = std::fmod(head + static_cast<float>(i), 60.0f);
            for (int t = 0; t < kGraphicTracks; ++t) {
                CSequenceParameterTrack* const* p = &f.params[static_cast<size_t>(t) * 4];
                float px = 0, py = 0, sx = 1, sy = 1, rotation = 0, colour[4];
                p[0]->EvaluateRow(0, &px, h, 60);
                p[0]->EvaluateRow(1, &py, h, 60);
                p[1]->EvaluateRow(0, &sx, h, 60);
                p[1]->EvaluateRow(1, &sy, h, 60);
                for (int r = 0; r < 4; ++r) p[2]->EvaluateRow(r, &colour[r], h, 60);
                p[3]->EvaluateRow(0, &rotation, h, 60);
                SeqMatrix_Build(matrices[m++], 0, 0, sx, sy, rotation, px, py);
                benchmark::DoNotOptimize(colour);
            }
        }
        benchmark::DoNotOptimize(matrices.data());
    }
    state.SetItemsProcessed(state.iterations() * kPlayingInstances * kGraphicTracks);
}

}  // namespace

BENCHMARK(BM_UpdateSequences100x20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerMatricesAndRows)->Unit(benchmark::kMicrosecond);
