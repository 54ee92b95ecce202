/*
 * Turns the keyframes of real and colour tracks into rows of position and value points and answers
 * values at a playhead from them. RefreshAndEvaluateRow checks the keyframe store's change stamp,
 * has RebuildRow refill rows that are out of date, then looks the value up. A refill runs ClearRow
 * before Rebuild, because AddPoint writes into a row that must already exist. The Keyframes
 * functions search a store for the keyframe under the playhead, and the sprite frames track
 * derives its image position from that result.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "seq/anim_curve.h"
#include "seq/sequence_track.h"

namespace {

// A key's curve: the embedded one when the flag is set, else the curve list's slot.
template <typename K>
bool KeyHasCurve(const K* key) {
    return key->m_hasEmbeddedCurve || key->m_curveIndex != -1;
}

template <typename K>
CAnimCurve* KeyCurve(const K* key) {
    // Ask KeyHasCurve first, or an index of -1 goes to the lookup. The result can still be null,
    // so Rebuild tests it.
    return key->m_hasEmbeddedCurve ? key->m_embeddedCurve : AnimCurve_GetByIndex(key->m_curveIndex);
}

// The key a keyframe gives a row: the row's own channel, else the first occupied one.
template <typename KeyPtr>
KeyPtr RowKey(const Keyframe<KeyPtr>* keyframe, int32_t row) {
    if (auto* slot = keyframe->m_channels->Find(row)) return slot->value;
    return keyframe->FirstKey();
}

// For 0x80FF4000, row 0 gives 128/255, row 1 gives 0, row 2 gives 64/255 and row 3 gives 1.
float ColourComponent(uint32_t colour, int32_t row) {
    static constexpr int kShift[4] = {24, 0, 8, 16};  // alpha, red, green, blue
    if (row < 0 || row > 3) return 0;
    return static_cast<float>((colour >> kShift[row]) & 0xFFu) / 255.0f;
}

struct RebuildRules {
    float valueScale;  // curve samples times this
    float holdEnd;     // hold points end this much earlier (not for the last stretched keyframe)
};

// Keys are read from the final linked track's store, but the points are appended to `track`
// itself, whose row must have been cleared beforehand.
template <typename Key, typename ValueOf>
void Rebuild(CSequenceParameterTrack* track, int32_t row, float length, const RebuildRules& rules,
             ValueOf value_of) {
    CSequenceBaseTrack* final_track = CSequenceBaseTrack::GetFinalLinkedTrack(track);
    auto* store =
        final_track ? dynamic_cast<CKeyFrameStore<Key*>*>(final_track->GetKeyframeStore()) : nullptr;
    if (!store) return;
    const float end = length + 1;
    const int32_t count = store->m_count;
    for (int32_t i = 0; i < count; ++i) {
        const auto* keyframe = store->At(i);
        const Key* key = RowKey(keyframe, row);
        if (!key) continue;
        const float p = keyframe->Frame();
        const bool last = i + 1 == count;
        const float q = last ? 0.0f : store->At(i + 1)->Frame();
        // A plain value becomes a flat run of two points, or one point if it lasts a frame or
        // less. With holdEnd 1, a stretched keyframe at 10 followed by one at 20 gives points at
        // 10 and 19; an unstretched one of length 5 gives 10 and 14.
        if (!KeyHasCurve(key)) {
            const float v = value_of(key, row);
            track->AddPoint(row, p, v);
            if (keyframe->m_stretch) {
                if (!last && q > p + 1)
                    track->AddPoint(row, q - rules.holdEnd, v);
                else if (last && end - p > 1)
                    track->AddPoint(row, end, v);
            } else if (keyframe->Length() > 1) {
                track->AddPoint(row, p + keyframe->Length() - rules.holdEnd, v);
            }
            continue;
        }
        float duration = std::trunc(keyframe->Length());
        if (keyframe->m_stretch) {
            // A stretched curve spans the gap to the next keyframe. If that one is not later, the
            // keyframe's own length stays in use.
            if (!last && q > p) {
                duration = std::trunc(q - p);
            } else if (last) {
                // The negated test also skips a NaN end.
                if (!(end > 0)) continue;
                duration = std::trunc(end - p);
            }
        }
        CAnimCurve* curve = KeyCurve(key);
        if (!curve) {
            DebugConsole().Output("Could not find anim curve.\n");
            continue;
        }
        // An empty list would turn the clamp below into channel -1. With two channels, row 3 uses
        // channel 1.
        if (curve->m_channels.empty()) continue;
        const int32_t channel = std::min<int32_t>(row, static_cast<int32_t>(curve->m_channels.size()) - 1);
        track->AppendCurvePoints(curve, channel, row, p, duration, rules.valueScale);
    }
}

}  // namespace

bool CSequenceParameterTrack::IsStoreChangedSince(int32_t stamp) {
    IKeyframeStore* store = GetKeyframeStore();
    return store && store->IsChangedSince(stamp);
}

int32_t CSequenceParameterTrack::GetStoreChangeStamp() {
    IKeyframeStore* store = GetKeyframeStore();
    return store ? store->m_changeStamp : -1;
}

// Makes the row and every row below it exist; `row` must not be negative. The returned reference
// holds only until m_rows grows again.
std::vector<ParamTrackPoint>& CSequenceParameterTrack::ClearRow(int32_t row) {
    if (static_cast<size_t>(row) >= m_rows.size()) m_rows.resize(static_cast<size_t>(row) + 1);
    ParamTrackRow& r = m_rows[static_cast<size_t>(row)];
    r.count = 0;
    r.points.clear();
    return r.points;
}

void CSequenceParameterTrack::AddPoint(int32_t row, float position, float value) {
    ParamTrackRow& r = m_rows[static_cast<size_t>(row)];
    r.points.push_back({position, value});
    ++r.count;
}

// Sample x is scaled to the duration and shifted to the start: x 0.5 with scale 50 and start 10
// lands at 35.
void CSequenceParameterTrack::AppendCurvePoints(CAnimCurve* curve, int32_t channel, int32_t row, float start,
                                                float scale, float value_scale) {
    CAnimCurveChannel* c = curve->m_channels[static_cast<size_t>(channel)];
    if (!c) return;
    for (const AnimCurveSample& sample : c->GetCache())
        AddPoint(row, sample.x * scale + start, sample.y * value_scale);
}

// A row is reused only when it holds points and the store is unchanged, so an empty row is rebuilt
// at each call.
bool CSequenceParameterTrack::RefreshAndEvaluateRow(int32_t row, float* out, float head, float length) {
    if (!out || row < 0) return false;
    const size_t r = static_cast<size_t>(row);
    bool fresh = false;
    if (r < m_rows.size() && m_rows[r].count > 0) {
        const bool changed = IsStoreChangedSince(m_changeStamp);
        m_cacheStamp = SequenceChangeSerial_Get();
        fresh = !changed;
    }
    if (!fresh) {
        const int32_t rows = std::max(static_cast<int32_t>(m_rows.size()), row + 1);
        // The size is read again on each pass because RebuildRow can grow m_rows. Existing rows
        // with a count of -1 are left alone unless requested.
        for (int32_t i = 0; i < rows; ++i)
            if (static_cast<size_t>(i) >= m_rows.size() || m_rows[static_cast<size_t>(i)].count != -1 ||
                i == row)
                RebuildRow(i, length);
        m_changeStamp = std::max(m_changeStamp, GetStoreChangeStamp());
        CountSharedRows();
    }
    if (m_rows[r].count <= 0) return false;
    *out = LookUp(m_rows[r], head);
    return true;
}

// Counts the leading rows, row 0 included, whose positions equal row 0's exactly. If rows 1 and 2
// match and row 3 does not, the result is 3, whatever follows.
void CSequenceParameterTrack::CountSharedRows() {
    m_sharedRows = 0;
    if (m_rows.empty() || m_rows[0].count <= 0) return;
    const ParamTrackRow& first = m_rows[0];
    const auto n = static_cast<size_t>(first.count);
    for (const ParamTrackRow& row : m_rows) {
        if (row.count != first.count || row.points.size() < n || first.points.size() < n) return;
        for (size_t i = 0; i < n; ++i)
            if (!(row.points[i].position == first.points[i].position)) return;
        ++m_sharedRows;
    }
}

// Evaluate hands its result over as 32 raw bits, which for a real track are those of a float, so
// they are copied and not converted.
bool CSequenceParameterTrack::EvaluateReal(int32_t row, float* out, float head, float length) {
    uint32_t bits = 0;
    if (!Evaluate(row, &bits, head, length)) return false;
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

bool CSequenceRealTrack::Evaluate(int32_t row, uint32_t* out, float head, float length) {
    if (!out || !ParameterTrack_HasValues(this)) return false;
    float value = 0;
    if (!EvaluateRow(row, &value, head, length)) return false;
    std::memcpy(out, &value, sizeof value);
    return true;
}

void CSequenceRealTrack::RebuildRow(int32_t row, float length) {
    ClearRow(row);
    Rebuild<CRealTrackKey>(this, row, length, {1.0f, 0.0f},
                           [](const CRealTrackKey* key, int32_t) { return key->m_value; });
}

bool CSequenceColorTrack::Evaluate(int32_t, uint32_t* out, float head, float length) {
    return EvaluateColour(out, head, length);
}

void CSequenceColorTrack::RebuildRow(int32_t row, float length) {
    ClearRow(row);
    // Curve samples are scaled by 1/255, so a sample of 255 gives 1, the top of the range
    // ColourComponent returns.
    Rebuild<CColorTrackKey>(
        this, row, length, {1.0f / 255.0f, 1.0f},
        [](const CColorTrackKey* key, int32_t r) { return ColourComponent(key->m_colour, r); });
}

// A binary search, so the keyframes must be in ascending frame order.
int32_t Keyframes_FindActive(const CKeyFrameStoreBase* store, float head) {
    // A NaN head would slip past the first-keyframe test, since comparisons with NaN are false.
    if (!store || store->m_count == 0 || std::isnan(head)) return -1;
    // The last keyframe that starts at or before the head.
    int32_t lo = 0, hi = store->m_count - 1;
    if (store->m_keyframes[0]->Frame() > head) return -1;
    while (lo < hi) {
        // Rounding up keeps the loop moving: with lo 0 and hi 1, rounding down would give mid 0
        // and could leave lo unchanged forever.
        const int32_t mid = (lo + hi + 1) / 2;
        if (store->m_keyframes[mid]->Frame() <= head)
            lo = mid;
        else
            hi = mid - 1;
    }
    const CKeyframeBase* k = store->m_keyframes[lo];
    if (k->m_stretch) {
        if (lo + 1 == store->m_count) return lo;
        return head < store->m_keyframes[lo + 1]->Frame() ? lo : -1;
    }
    // The end is exclusive: frame 10 with length 5 is active at 14.9 but not at 15.
    return head < k->Frame() + k->Length() ? lo : -1;
}

// Lets the last keyframe count at the very end: one at frame 50 of length 10 is found for head 60
// when `length` is 60.
int32_t Keyframes_FindActiveAt(const CKeyFrameStoreBase* store, float head, float length) {
    const int32_t active = Keyframes_FindActive(store, head);
    if (active >= 0 || head != length || !store || store->m_count == 0) return active;
    const CKeyframeBase* last = store->m_keyframes[store->m_count - 1];
    return !last->m_stretch && last->Frame() + last->Length() == length ? store->m_count - 1 : -1;
}

// `next` is looked for only once an active keyframe is found, which also keeps a null store from
// being read.
void CSequenceSpriteFramesTrack::FindKeyframeAt(const CKeyFrameStoreBase* store, float head, int32_t* active,
                                                int32_t* next) {
    *active = Keyframes_FindActive(store, head);
    *next = *active >= 0 && *active + 1 < store->m_count ? *active + 1 : -1;
}

float CSequenceSpriteFramesTrack::GetFrameAt(float head) {
    auto* store = static_cast<CKeyFrameStore<CSpriteFramesTrackKey*>*>(m_keyframeStore);
    int32_t a = -1, n = -1;
    FindKeyframeAt(store, head, &a, &n);
    const CSpriteFramesTrackKey* key_a = a >= 0 ? store->At(a)->FirstKey() : nullptr;
    const CSpriteFramesTrackKey* key_n = n >= 0 ? store->At(n)->FirstKey() : nullptr;
    if (key_a) {
        const auto* ka = store->At(a);
        const float fa = static_cast<float>(key_a->m_imageIndex);
        if (key_n) {
            const float fn = static_cast<float>(key_n->m_imageIndex);
            // Index 2 at frame 10 and index 4 at frame 20 give 3 at head 15. With sorted keyframes
            // the divisor is above zero, as the next one starts after the head.
            return fa + (fn - fa) * (head - ka->Frame()) / (store->At(n)->Frame() - ka->Frame());
        }
        // With no next key the index rises by one over the keyframe's length: index 7 at frame 30
        // with length 4 gives 7.5 at head 32. A length of 0 counts as 1 to avoid dividing by zero.
        const float d = ka->Length() == 0 ? 1.0f : ka->Length();
        return fa + (head - ka->Frame()) / d;
    }
    // Reached when the active keyframe has no first key but the one after it has.
    if (key_n) return static_cast<float>(key_n->m_imageIndex);
    return -1;
}
