/*
 * Keeps the animation curves in a slot list and turns each channel's points into a cache of
 * samples. AnimCurve_Load fills the list from a chunk; curves made by AnimCurve_Create share it
 * and are found by index or name. Listed curves are registered with the garbage collector as
 * global objects, and they keep their channels, and those their points, alive by marking them.
 * Change stamps decide when samples are stale: GetCache compares them and rebuilds only when
 * needed. Builds share one scratch buffer, so two of them must not overlap.
 */
#include "seq/anim_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

namespace {

// A null slot is free for reuse, and live counts the others. Create, Destroy and FreeAll change
// both together, because Create takes live equal to the size to mean that the list is full.
struct CurveList {
    std::vector<CAnimCurve*> slots;  // its size is the slot count
    int32_t live = 0;
};

CurveList& List() {
    static CurveList list;
    return list;
}

// The copy belongs to the object that holds it, which releases it with MemoryManager::Free.
char* CopyName(const char* name) {
    return name ? String_Duplicate(name) : nullptr;
}

// The Catmull-Rom build's working copy of the points, grown only.
std::vector<AnimCurveSample>& Scratch() {
    static std::vector<AnimCurveSample> scratch;
    return scratch;
}

// The square root of the distance, coincident points taken as 0.0001 squared apart.
double Knot(const AnimCurveSample& a, const AnimCurveSample& b) {
    // The fourth root of the squared distance is the root of the distance: 3 across and 4 up give
    // 25, then about 2.236. Coincident points give 0.1 instead of 0, so the knots keep rising and
    // Blend does not divide by zero.
    const float dx = b.x - a.x, dy = b.y - a.y;
    float squared = dx * dx + dy * dy;
    if (squared == 0) squared = 0.0001f;
    return std::pow(static_cast<double>(squared), 0.25);
}

struct Pair {
    float x, y;
};

// ((tb - t)·P + (t - ta)·Q) / (tb - ta) in double, rounded to single precision.
Pair Blend(double t, double ta, double tb, Pair p, Pair q) {
    // At t = ta the result is P, at t = tb it is Q, and outside that span it extrapolates. With ta
    // 0, tb 4, t 1, P 0 and Q 8 it is 2.
    const double d = tb - ta;
    return {static_cast<float>(((tb - t) * p.x + (t - ta) * q.x) / d),
            static_cast<float>(((tb - t) * p.y + (t - ta) * q.y) / d)};
}

// Asked before anything is reserved, with the count in 64 bits so that points times iterations
// does not wrap. A count equal to the limit is allowed.
bool TooManySamples(int64_t count) {
    if (count <= kAnimCurveMaxSamples) return false;
    DebugConsole().Output("animation curve channel: too many samples, cache left empty\n");
    return true;
}

}  // namespace

CCurvePoint::CCurvePoint() {
    m_kind = kObjectCurvePoint;
    CurvePoint_InitScriptObject(this);
}

CAnimCurveChannel::CAnimCurveChannel() {
    m_kind = kObjectAnimCurveChannel;
    AnimCurveChannel_InitScriptObject(this);
}

// Frees only the name. The points belong to the collector and may be referenced elsewhere.
CAnimCurveChannel::~CAnimCurveChannel() {
    MemoryManager::Free(m_name);
}

void CAnimCurveChannel::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    // A point held only by this channel would be collected if it were not marked here.
    for (CCurvePoint* point : m_points) GC_MarkObject(point, false);
}

// The old name is freed before the new one is copied, so the argument must not be the channel's
// own m_name. Null leaves the channel without a name.
void CAnimCurveChannel::SetName(const char* name) {
    MemoryManager::Free(m_name);
    m_name = CopyName(name);
}

void CAnimCurveChannel::SetPoints(const std::vector<CCurvePoint*>& points) {
    m_points = points;
    // Tells the collector about references stored into an object it may already have processed.
    for (CCurvePoint* point : m_points) GC_WriteBarrier(this, point);
    EmptyCache();
}

// One changed point is enough: the whole cache is rebuilt and the search ends.
void CAnimCurveChannel::UpdateCache() {
    for (CCurvePoint* point : m_points) {
        if (!point->IsChangedSince(m_changeStamp)) continue;
        RebuildCache();
        return;
    }
}

// Does the least work that keeps the samples current. An empty cache is built. Otherwise, if the
// global change serial has moved since the last refresh, the points are checked. With the stamp
// and the serial both at 40 it returns at once; at 41 it looks at the points.
void CAnimCurveChannel::RefreshCache() {
    if (m_cache.empty()) {
        RebuildCache();
    } else if (m_cacheStamp < SequenceChangeSerial_Get()) {
        UpdateCache();
    } else {
        return;
    }
    // Read after the rebuild, whose MarkChanged may move the serial, so that the channel's own
    // stamp does not cause another check.
    m_cacheStamp = SequenceChangeSerial_Get();
}

// The reference is to the channel's own vector, whose contents a later rebuild replaces, so
// samples should not be held across changes.
const std::vector<AnimCurveSample>& CAnimCurveChannel::GetCache() {
    RefreshCache();
    return m_cache;
}

// Starts from an empty cache, so a builder that gives up leaves it empty and the next refresh
// tries again. Types other than the two curved ones use the points themselves as samples.
void CAnimCurveChannel::RebuildCache() {
    m_cache.clear();
    switch (m_type) {
        case kAnimCurveCatmullRom:
            BuildCatmullRom();
            break;
        case kAnimCurveBezier:
            BuildBezier();
            break;
        default:
            m_cache.reserve(m_points.size());
            for (const CCurvePoint* point : m_points) m_cache.push_back({point->m_posx, point->m_value});
            break;
    }
    for (const CCurvePoint* point : m_points) m_changeStamp = std::max(m_changeStamp, point->m_changeStamp);
    // A stamp of its own, so that a point changed after this rebuild is newer than the channel.
    MarkChanged();
}

// Samples a spline through all the points, n samples for each segment plus the last point: 3
// points with 4 iterations give 2 * 4 + 1 = 9. With no iterations, the last point is the only
// sample.
void CAnimCurveChannel::BuildCatmullRom() {
    const int64_t count = static_cast<int64_t>(m_points.size());
    if (count < 2) {
        DebugConsole().Output(
            "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        return;
    }
    const int32_t n = m_iterations;
    if (TooManySamples(n > 0 ? (count - 1) * n + 1 : 1)) return;
    std::vector<AnimCurveSample>& q = Scratch();
    // Slots 1 to count hold the points. The two extra slots repeat the end points, so the first
    // and last segments also have four points to work with.
    if (q.size() < static_cast<size_t>(count + 2)) q.resize(static_cast<size_t>(count + 2));
    // Normalised values; max starts at the smallest positive float, so an all-negative curve
    // measures its range up to 0.
    float min = 3.4028235e38f, max = 1.17549435e-38f;
    for (const CCurvePoint* point : m_points) {
        min = std::min(min, point->m_value);
        max = std::max(max, point->m_value);
    }
    float range = max - min;
    // A flat or narrow curve is not stretched, and the division below cannot be by zero. For
    // values from 10 to 30 the range is 20, so 20 is stored as 0.5 and comes back as 0.5 * 20 +
    // 10.
    if (!(range > 1.0f)) range = 1.0f;
    const float scale = 1.0f / range;
    for (int64_t i = 0; i < count; ++i)
        q[i + 1] = {m_points[i]->m_posx, (m_points[i]->m_value - min) * scale};
    q[0] = q[1];
    q[count + 1] = q[count];

    m_cache.reserve(static_cast<size_t>(n > 0 ? (count - 1) * n + 1 : 1));
    // Segment s runs from q[s + 1] to q[s + 2], with a neighbour on either side. The last s is
    // count - 2, which reaches q[count + 1].
    for (int64_t s = 0; n > 0 && s + 1 < count; ++s) {
        const Pair p0{q[s].x, q[s].y}, p1{q[s + 1].x, q[s + 1].y}, p2{q[s + 2].x, q[s + 2].y},
            p3{q[s + 3].x, q[s + 3].y};
        const double t0 = 0;
        const double t1 = t0 + Knot(q[s], q[s + 1]);
        const double t2 = t1 + Knot(q[s + 1], q[s + 2]);
        const double t3 = t2 + Knot(q[s + 2], q[s + 3]);
        float bound = p1.x;
        for (int32_t j = 0; j < n; ++j) {
            // Starts exactly on p1 and stops short of p2, which the next segment supplies as its
            // first sample.
            const double t = t1 + j * (t2 - t1) / n;
            const Pair a1 = Blend(t, t0, t1, p0, p1);
            const Pair a2 = Blend(t, t1, t2, p1, p2);
            const Pair a3 = Blend(t, t2, t3, p2, p3);
            const Pair b1 = Blend(t, t0, t2, a1, a2);
            const Pair b2 = Blend(t, t1, t3, a2, a3);
            const Pair c = Blend(t, t1, t2, b1, b2);
            // Holds x between the previous sample and p2.x, so for points in rising order the
            // samples never step back in x, even where the spline overshoots.
            float x = std::max(bound, c.x);
            x = std::min(x, p2.x);
            bound = x;
            m_cache.push_back({x, c.y * range + min});
        }
    }
    // Taken from the point itself, so the curve ends on the exact value without rounding from the
    // normalisation.
    const CCurvePoint* last = m_points.back();
    m_cache.push_back({last->m_posx, last->m_value});
}

void CAnimCurveChannel::BuildBezier() {
    const int64_t count = static_cast<int64_t>(m_points.size());
    if (count < 2) {
        DebugConsole().Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        return;
    }
    // Each segment gets twice the iteration count: 3 points with 4 iterations give 2 * 8 + 1 = 17
    // samples. Below 1 iteration only the last point is stored.
    const int64_t m = m_iterations >= 1 ? int64_t{2} * m_iterations : 0;
    if (TooManySamples((count - 1) * m + 1)) return;
    m_cache.reserve(static_cast<size_t>((count - 1) * m + 1));
    const float step = m > 0 ? 1.0f / static_cast<float>(m) : 0;
    for (int64_t s = 0; m > 0 && s + 1 < count; ++s) {
        const CCurvePoint* from = m_points[s];
        const CCurvePoint* to = m_points[s + 1];
        const float x0 = from->m_posx, y0 = from->m_value;
        // Handles are offsets from their own point: a point at x 1 with an in-handle of -0.25 puts
        // the control point at 0.75.
        const float x1 = x0 + from->m_outHandleX, y1 = y0 + from->m_outHandleY;
        const float x3 = to->m_posx, y3 = to->m_value;
        const float x2 = x3 + to->m_inHandleX, y2 = y3 + to->m_inHandleY;
        for (int64_t j = 0; j < m; ++j) {
            const float u = static_cast<float>(j) * step;
            const float w = 1.0f - u;
            // The cubic weights add up to 1. At u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
            // Unlike the Catmull-Rom build, x is not clamped here.
            const float a = w * w * w, b = 3 * w * w * u, c = 3 * w * u * u, d = u * u * u;
            m_cache.push_back({a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3});
        }
    }
    const CCurvePoint* last = m_points.back();
    m_cache.push_back({last->m_posx, last->m_value});
}

CAnimCurve::CAnimCurve() {
    m_kind = kObjectAnimCurve;
    AnimCurve_InitScriptObject(this);
}

CAnimCurve::~CAnimCurve() {
    MemoryManager::Free(m_name);
}

void CAnimCurve::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    for (CAnimCurveChannel* channel : m_channels) GC_MarkObject(channel, false);
}

// Raises the curve's stamp to that of its newest changed channel: 5 with channels at 7 and 9
// becomes 9. It rebuilds no samples; the channels do that themselves.
void CAnimCurve::UpdateCache() {
    const int32_t since = m_changeStamp;
    for (CAnimCurveChannel* channel : m_channels)
        if (channel->IsChangedSince(since)) m_changeStamp = std::max(m_changeStamp, channel->m_changeStamp);
}

void CAnimCurve::Release(bool clear_map) {
    // Unlisted before the base class lets go, so lookups no longer find the curve. ClearWeakRefs
    // does the same, and a second call finds no slot and changes nothing.
    AnimCurve_Destroy(this);
    CSequenceBaseClass::Release(clear_map);
}

void CAnimCurve::ClearWeakRefs() {
    AnimCurve_Destroy(this);
    CSequenceBaseClass::ClearWeakRefs();
}

void CAnimCurve::SetName(const char* name) {
    MemoryManager::Free(m_name);
    m_name = CopyName(name);
}

void CAnimCurve::SetChannels(const std::vector<CAnimCurveChannel*>& channels) {
    m_channels = channels;
    for (CAnimCurveChannel* channel : m_channels) GC_WriteBarrier(this, channel);
}

CAnimCurve* AnimCurve_Create() {
    CurveList& list = List();
    // Grows by doubling, 1, 2, 4 and so on, and only when no slot is free. The search below then
    // takes the lowest free slot, so indices of destroyed curves are used again.
    if (list.live == static_cast<int32_t>(list.slots.size()))
        list.slots.resize(list.slots.empty() ? 1 : list.slots.size() * 2, nullptr);
    const auto slot = std::find(list.slots.begin(), list.slots.end(), nullptr);
    if (slot == list.slots.end()) return nullptr;
    auto* curve = new CAnimCurve;
    *slot = curve;
    curve->m_index = static_cast<int32_t>(slot - list.slots.begin());
    ++list.live;
    // Without this the collector could free a curve that only the list refers to.
    GC_AddGlobalObject(curve);
    return curve;
}

// Takes the curve off the list and out of the collector's global objects but does not delete it.
// Null and unlisted curves are ignored, which keeps live correct.
void AnimCurve_Destroy(CAnimCurve* curve) {
    if (!curve) return;
    CurveList& list = List();
    const auto slot = std::find(list.slots.begin(), list.slots.end(), curve);
    if (slot == list.slots.end()) return;
    *slot = nullptr;
    --list.live;
    GC_RemoveGlobalObject(curve);
}

bool AnimCurve_Exists(int32_t index) {
    return AnimCurve_GetByIndex(index) != nullptr;
}

bool AnimCurve_IsListed(const CAnimCurve* curve) {
    const CurveList& list = List();
    // Compares addresses only and never reads through the pointer.
    return curve && std::find(list.slots.begin(), list.slots.end(), curve) != list.slots.end();
}

// Gives null for a negative index, one past the end and an empty slot alike, so the result of a
// failed AnimCurve_FindIndex, -1, can be passed straight in.
CAnimCurve* AnimCurve_GetByIndex(int32_t index) {
    const CurveList& list = List();
    if (index < 0 || static_cast<size_t>(index) >= list.slots.size()) return nullptr;
    return list.slots[static_cast<size_t>(index)];
}

// The text belongs to the curve and ends with its next SetName.
const char* AnimCurve_GetName(int32_t index) {
    const CAnimCurve* curve = AnimCurve_GetByIndex(index);
    return curve ? curve->m_name : nullptr;
}

// Case-sensitive, and with duplicate names the lowest slot wins.
int32_t AnimCurve_FindIndex(const char* name) {
    if (!name) return -1;
    const CurveList& list = List();
    for (size_t i = 0; i < list.slots.size(); ++i)
        if (list.slots[i] && list.slots[i]->m_name && std::strcmp(list.slots[i]->m_name, name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

CAnimCurve* AnimCurve_Find(const char* name) {
    return AnimCurve_GetByIndex(AnimCurve_FindIndex(name));
}

// Counts empty slots too, so it is the bound for walking the indices; AnimCurve_LiveCount gives
// the number of curves.
int32_t AnimCurve_SlotCount() {
    return static_cast<int32_t>(List().slots.size());
}

int32_t AnimCurve_LiveCount() {
    return List().live;
}

// Leaves the objects to the collector and drops every slot, so the next curve created gets index
// 0.
void AnimCurve_FreeAll() {
    CurveList& list = List();
    for (CAnimCurve* curve : list.slots)
        if (curve) GC_RemoveGlobalObject(curve);
    list.slots = {};
    list.live = 0;
}

// Reads four words (name, type, iterations, point count) and then six floats for each point. Null
// is returned only with the reader in a failed state, which AnimCurve_Load relies on to tell that
// something went wrong.
CAnimCurveChannel* AnimCurve_ReadChannel(ChunkReader& r) {
    const char* name = r.String("channel name");
    const int32_t type = r.I32();
    const uint32_t iterations_at = r.Position();
    const int32_t iterations = r.I32();
    const uint32_t point_count = r.U32();
    if (!r.Ok()) return nullptr;
    if (iterations < 0 || iterations > kAnimCurveMaxIterations) {
        r.Seek(iterations_at);
        r.Fail("channel iterations " + std::to_string(iterations) + " out of range");
        return nullptr;
    }
    // Multiplied in 64 bits because 200000000 points would wrap in 32. The test also bounds the
    // reserve and the loop below, which does not check the reader.
    if (uint64_t{point_count} * 24 > r.Remaining()) {
        r.Seek(iterations_at + 4);
        r.Fail("point count " + std::to_string(point_count) + " runs past the end of the chunk");
        return nullptr;
    }
    auto* channel = new CAnimCurveChannel;
    channel->SetName(name);
    channel->m_type = type;
    channel->m_iterations = iterations;
    channel->m_points.reserve(point_count);
    channel->MarkChanged();
    for (uint32_t i = 0; i < point_count; ++i) {
        auto* point = new CCurvePoint;
        point->m_posx = r.F32();
        point->m_value = r.F32();
        point->m_inHandleX = r.F32();
        point->m_inHandleY = r.F32();
        point->m_outHandleX = r.F32();
        point->m_outHandleY = r.F32();
        point->MarkChanged();
        channel->m_points.push_back(point);
        GC_WriteBarrier(channel, point);
    }
    return channel;
}

// Replaces the whole list. The old curves are dropped before the chunk is read, so after a failure
// the list is empty rather than as it was. error has to point to a string.
bool AnimCurve_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    AnimCurve_FreeAll();
    ChunkReader r(image, chunk);
    r.Skip(4);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    const uint64_t payload_end = uint64_t{chunk.offset} + chunk.length;
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
        const uint32_t entry = 8 + 4 * static_cast<uint32_t>(i);
        r.Seek(entry);
        const uint32_t offset = r.U32();
        if (!r.Ok()) break;
        // Record offsets count from the start of the image, and the first 12 bytes of a record
        // have to fit. For a chunk at 1000 with length 200, 1188 is the last offset accepted, and
        // the Seek below turns it into 188.
        if (offset == 0 || offset < chunk.offset || uint64_t{offset} + 12 > payload_end) {
            r.Seek(entry);
            r.Fail(offset == 0 ? "curve record offset is 0" : "curve record offset outside the chunk");
            break;
        }
        r.Seek(offset - chunk.offset);
        const char* name = r.String("curve name");
        r.Skip(4);
        const uint32_t channels_at = r.Position();
        const uint32_t channel_count = r.U32();
        if (!r.Ok()) break;
        // A channel takes at least 16 bytes even without points, so a larger count cannot be
        // genuine and is refused before memory is reserved for it.
        if (uint64_t{channel_count} * 16 > r.Remaining()) {
            r.Seek(channels_at);
            r.Fail("channel count " + std::to_string(channel_count) + " runs past the end of the chunk");
            break;
        }
        CAnimCurve* curve = AnimCurve_Create();
        if (!curve) {
            r.Fail("no slot for the curve");
            break;
        }
        curve->SetName(name);
        curve->m_channels.reserve(channel_count);
        curve->MarkChanged();
        for (uint32_t c = 0; c < channel_count && r.Ok(); ++c) {
            CAnimCurveChannel* channel = AnimCurve_ReadChannel(r);
            if (!channel) break;
            curve->m_channels.push_back(channel);
            GC_WriteBarrier(curve, channel);
        }
        // The same number Create assigned, since the list was emptied first and fills from slot 0.
        curve->m_index = i;
        curve->m_builtIn = true;
    }
    if (r.Ok()) return true;
    *error = r.Error();
    AnimCurve_FreeAll();
    return false;
}
