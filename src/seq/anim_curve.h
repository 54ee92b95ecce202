// Animation curves: named channels of control points that map a position in 0..1 to a value
// through a cache of samples rebuilt only after a change, the global curve list, the "ACRV" chunk
// and the script classes "AnimationCurve", "AnimationCurveChannel" and "CurvePoint".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "seq/sequence_object.h"

enum AnimCurveType : int32_t { kAnimCurveLinear = 0, kAnimCurveCatmullRom = 1, kAnimCurveBezier = 2 };

// A cache above this many samples is not built.
constexpr int64_t kAnimCurveMaxSamples = int64_t{1} << 24;
// Iterations the chunk reader accepts.
constexpr int32_t kAnimCurveMaxIterations = 65536;

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float m_posx = 0, m_value = 0;
    float m_inHandleX = 0, m_inHandleY = 0;
    float m_outHandleX = 0, m_outHandleY = 0;
};

struct AnimCurveSample {
    float x, y;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    ~CAnimCurveChannel() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    // Rebuilds the cache when a point changed after the channel.
    void UpdateCache() override;

    // The value at x (clamped into 0..1): 0 with an empty cache, the only sample's y with one.
    // Evaluated every frame, so the unchanged case stays inline.
    float Evaluate(float x) {
        if (m_cache.empty() || m_cacheStamp < SequenceChangeSerial_Get()) RefreshCache();
        return Interpolate(x);
    }
    // The value at x from the cache as it is.
    float Interpolate(float x) const {
        const AnimCurveSample* e = m_cache.data();
        const auto count = static_cast<uint32_t>(m_cache.size());
        if (count == 0) return 0;
        if (count == 1) return e[0].y;
        if (x < 0) x = 0;
        if (x > 1) x = 1;
        // Halving: an x equal to a sample's falls into the segment that starts there.
        // Each side halves on its own, so the compiler keeps the (well predicted) branch rather
        // than a chain of conditional moves.
        uint32_t lo = 0, hi = count - 1, mid = hi / 2;
        while (mid != lo) {
            if (e[mid].x > x) {
                hi = mid;
                mid = (lo + hi) / 2;
            } else {
                lo = mid;
                mid = (lo + hi) / 2;
            }
        }
        const AnimCurveSample& a = e[lo];
        const AnimCurveSample& b = e[lo + 1];
        if (a.x == b.x) return a.y;
        const float t = (x - a.x) / (b.x - a.x);
        return a.y + (b.y - a.y) * t;
    }
    void RebuildCache();
    // The cache after the refresh Evaluate makes.
    const std::vector<AnimCurveSample>& GetCache();
    // Refreshes the cache when it is empty or something changed since the last refresh.
    void RefreshCache();

    void SetName(const char* name);
    // Replaces the points (the write barrier records each) and empties the cache.
    void SetPoints(const std::vector<CCurvePoint*>& points);
    void EmptyCache() { m_cache.clear(); }

    char* m_name = nullptr;
    int32_t m_type = kAnimCurveLinear;
    int32_t m_iterations = 16;
    std::vector<CCurvePoint*> m_points;
    std::vector<AnimCurveSample> m_cache;

private:
    void BuildCatmullRom();
    void BuildBezier();
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    // Raises the change stamp to the latest of the channels changed since.
    void UpdateCache() override;
    void Release(bool clear_map) override;
    // The collector's step before the curve is freed: out of the list and the roots.
    void ClearWeakRefs() override;

    void SetName(const char* name);
    void SetChannels(const std::vector<CAnimCurveChannel*>& channels);

    int32_t m_index = -1;
    char* m_name = nullptr;
    std::vector<CAnimCurveChannel*> m_channels;
    bool m_builtIn = false;
};

// The curve list: slots doubling from 1, a curve's index its slot, each curve pinned for the
// collector while it is listed.
CAnimCurve* AnimCurve_Create();
// Empties the curve's slot and unpins it; a curve not in the list is ignored.
void AnimCurve_Destroy(CAnimCurve* curve);
bool AnimCurve_Exists(int32_t index);
// True when the list holds this very curve.
bool AnimCurve_IsListed(const CAnimCurve* curve);
CAnimCurve* AnimCurve_GetByIndex(int32_t index);
const char* AnimCurve_GetName(int32_t index);
int32_t AnimCurve_FindIndex(const char* name);
CAnimCurve* AnimCurve_Find(const char* name);
int32_t AnimCurve_SlotCount();
int32_t AnimCurve_LiveCount();
// Unpins every listed curve and empties the list.
void AnimCurve_FreeAll();

// Reads one channel record at the reader's position into a new channel; null (the reader's error
// set) when the record does not hold.
CAnimCurveChannel* AnimCurve_ReadChannel(ChunkReader& r);
// The "ACRV" chunk's reader: curve i of the chunk goes to slot i, marked built in.
bool AnimCurve_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);

// Makes the objects instances of their script classes.
void CurvePoint_InitScriptObject(CCurvePoint* point);
void AnimCurveChannel_InitScriptObject(CAnimCurveChannel* channel);
void AnimCurve_InitScriptObject(CAnimCurve* curve);
