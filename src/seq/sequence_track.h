// Tracks of a sequence: the base track with its tags, links and curves, the fourteen track classes,
// the global track map from track id to track, and the track paths that key the bindings of a
// playing sequence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/hash_map.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_object.h"

class CAnimCurve;

enum TrackType : int32_t {
    kTrackGraphic = 1,
    kTrackAudio = 2,
    kTrackReal = 3,
    kTrackColour = 4,
    kTrackBool = 5,
    kTrackString = 6,
    kTrackSequence = 7,
    kTrackClipMask = 8,
    kTrackClipMaskMask = 9,
    kTrackClipMaskSubject = 10,
    kTrackGroup = 11,
    kTrackSpriteFrames = 13,
    kTrackInstance = 14,
    kTrackText = 17,
};

// The record type name of a track type ("GraphicTrack", …); null for a number no track has.
const char* TrackType_Name(int32_t type);
// The type of a record type name; -1 when none has it.
int32_t TrackType_FromName(const char* name);

enum TrackTagType : int32_t { kTagLink = 0, kTagInvisible = 1, kTagDisable = 2 };

class TrackTag {
public:
    explicit TrackTag(int32_t type) : m_tagType(type) {}
    virtual ~TrackTag() = default;
    int32_t m_tagType;
};

// Shares the keyframes of the track with that id.
class TagLink : public TrackTag {
public:
    explicit TagLink(int32_t linked_id) : TrackTag(kTagLink), m_linkedId(linked_id) {}
    int32_t m_linkedId;
    class CSequenceBaseTrack* m_resolved = nullptr;  // null until first resolved
};

class TagInvisible : public TrackTag {
public:
    TagInvisible() : TrackTag(kTagInvisible) {}
};

class TagDisable : public TrackTag {
public:
    TagDisable() : TrackTag(kTagDisable) {}
};

using TrackTagMap = CHash<TrackTag*, HashKeyInt>;

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    // Takes the next track id and enters the track map under it.
    explicit CSequenceBaseTrack(int32_t type);
    ~CSequenceBaseTrack() override;

    // Makes the object an instance of its type's script class.
    virtual void InitScriptObject();
    virtual IKeyframeStore** GetKeyframeStoreField() { return nullptr; }
    virtual IKeyframeStore* GetKeyframeStore() { return nullptr; }

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    // The collector's step before the track is freed (PreFree).
    void ClearWeakRefs() override;

    // Takes the track's curves out of the curve list and the collector's roots, and its id out of
    // the track map. Runs once.
    void PreFree();

    // Puts a tag in the map, replacing (and deleting) one of the same type.
    void SetTag(TrackTag* tag);
    // Asked for every track every frame: a track without tags answers at once.
    TrackTag* GetTag(int32_t type) const { return m_tags ? FindTag(type) : nullptr; }
    // Appends a curve to the track's curve list.
    void AddCurve(CAnimCurve* curve);

    // Visible and enabled unless an invisible or disabled tag says otherwise.
    bool IsVisible() const { return !GetTag(kTagInvisible); }
    bool IsEnabled() const { return !GetTag(kTagDisable); }
    // Adds or removes the tag; a track that needs none keeps no tag map.
    void SetVisible(bool visible) { SetFlagTag(kTagInvisible, !visible); }
    void SetEnabled(bool enabled) { SetFlagTag(kTagDisable, !enabled); }
    // The subType the name stands for (its case ignored); 0 for no name or another one.
    void UpdateSubTypeFromName();

    // The track this one links to: cached in the link tag once found; null without a link or for
    // an id the map does not hold (asked again next time).
    static CSequenceBaseTrack* GetLinkedTrack(CSequenceBaseTrack* track);
    // The end of the chain of links. A cycle ends the chain at the last track before a repeat
    // (at most 64 steps), with one console line per track that starts one.
    static CSequenceBaseTrack* GetFinalLinkedTrack(CSequenceBaseTrack* track) {
        return track && track->m_tags ? FollowLinks(track) : track;
    }
    static IKeyframeStore* ResolveKeyframeStore(CSequenceBaseTrack* track);
    static int32_t GetResolvedKeyframeCount(CSequenceBaseTrack* track);
    static CAnimCurve* FindCurveByIndex(CSequenceBaseTrack* track, int32_t index);

    int32_t m_id;
    int32_t m_type;
    char* m_name = nullptr;
    int32_t m_subType = 0;
    int32_t m_traits = 0;
    bool m_evaluateOnce = false;
    int32_t m_curveCount = 0;
    int32_t m_curveCapacity = 0;
    CAnimCurve** m_curves = nullptr;
    CSequenceBaseTrack* m_parent = nullptr;
    CSequenceBaseTrack* m_subTracksFirst = nullptr;
    CSequenceBaseTrack* m_subTracksLast = nullptr;
    TrackTagMap* m_tags = nullptr;
    CSequenceBaseTrack* m_next = nullptr;
    CSequenceBaseTrack* m_previous = nullptr;

private:
    TrackTag* FindTag(int32_t type) const;
    void SetFlagTag(int32_t type, bool present);
    static CSequenceBaseTrack* FollowLinks(CSequenceBaseTrack* track);
    bool m_preFreed = false;
    bool m_cycleReported = false;
};

// A point of a parameter track's row cache; colour rows hold one component in 0..1.
struct ParamTrackPoint {
    float position;
    float value;
};

struct ParamTrackRow {
    int32_t count = -1;  // -1: not in use; else the number of points
    std::vector<ParamTrackPoint> points;
};

// Real and colour tracks: per channel row a cache of (position, value) points built from the
// keyframes, looked up by halving. Rows are built on demand and rebuilt only after the keyframe
// store changed.
class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    using CSequenceBaseTrack::CSequenceBaseTrack;
    ~CSequenceParameterTrack() override = default;

    // The 32-bit value at the head: a float for real tracks, a colour word for colour tracks.
    virtual bool Evaluate(int32_t row, uint32_t* out, float head, float length) = 0;
    // Empties the row and fills it again from the final linked track's keyframes.
    virtual void RebuildRow(int32_t row, float length) = 0;
    bool IsStoreChangedSince(int32_t stamp);
    int32_t GetStoreChangeStamp();

    // The row's value at the head, its cache brought up to date first. False for a null out or
    // an empty row. Runs every frame for every parameter track: an up-to-date row is one
    // comparison and a halving away.
    [[gnu::always_inline]] bool EvaluateRow(int32_t row, float* out, float head, float length) {
        if (out && row >= 0 && static_cast<size_t>(row) < m_rows.size() && m_rows[row].count > 0 &&
            m_cacheStamp >= SequenceChangeSerial_Get()) {
            *out = LookUp(m_rows[row], head);
            return true;
        }
        return RefreshAndEvaluateRow(row, out, head, length);
    }

    // Rows 0 to count - 1 all filled and up to date: the per-frame walk then looks them up with
    // one test for all.
    [[gnu::always_inline]] bool RowsFresh(int32_t count) const {
        if (m_rows.size() < static_cast<size_t>(count) || m_cacheStamp < SequenceChangeSerial_Get())
            return false;
        for (int32_t row = 0; row < count; ++row)
            if (m_rows[static_cast<size_t>(row)].count <= 0) return false;
        return true;
    }
    // The values of rows 0 to count - 1 that RowsFresh vouched for. Rows whose points stand at
    // the same positions (the channels of one keyframe without curves) share one halving.
    [[gnu::always_inline]] void FreshRows(int32_t count, float head, float* out) const {
        if (m_sharedRows < count) {
            for (int32_t row = 0; row < count; ++row)
                out[row] = LookUp(m_rows[static_cast<size_t>(row)], head);
            return;
        }
        const ParamTrackPoint* p = m_rows[0].points.data();
        const int32_t n = m_rows[0].count;
        int32_t lo;
        if (head < p[0].position) {
            lo = 0;
        } else if (head > p[n - 1].position) {
            lo = n - 1;
        } else {
            lo = LastAtOrBefore(p, n, head);
            if (lo + 1 < n && m_interpolation == 1) {
                const float gap = p[lo + 1].position - p[lo].position;
                const float t = gap > 0 ? (head - p[lo].position) / gap : 0.0f;
                for (int32_t row = 0; row < count; ++row) {
                    const ParamTrackPoint* q = m_rows[static_cast<size_t>(row)].points.data();
                    out[row] = (1 - t) * q[lo].value + t * q[lo + 1].value;
                }
                return;
            }
        }
        for (int32_t row = 0; row < count; ++row)
            out[row] = m_rows[static_cast<size_t>(row)].points[lo].value;
    }

    // A real track's value.
    bool EvaluateReal(int32_t row, float* out, float head, float length);

    int32_t m_interpolation = 0;  // 0 stepped, 1 linear
    // Filled only by the refresh of RefreshAndEvaluateRow, which also counts m_sharedRows.
    std::vector<ParamTrackRow> m_rows;
    int32_t m_sharedRows = 0;  // leading rows whose points stand at row 0's positions

    // The row ready to be filled: the rows grown to hold it (new ones not in use) and it emptied.
    std::vector<ParamTrackPoint>& ClearRow(int32_t row);
    void AddPoint(int32_t row, float position, float value);
    // One point per cached sample of the curve channel, stretched over `scale` frames from
    // `start`, values times `value_scale`.
    void AppendCurvePoints(CAnimCurve* curve, int32_t channel, int32_t row, float start, float scale,
                           float value_scale);

private:
    bool RefreshAndEvaluateRow(int32_t row, float* out, float head, float length);
    // The last point at or before the head.
    [[gnu::always_inline]] static int32_t LastAtOrBefore(const ParamTrackPoint* p, int32_t n, float head) {
        return static_cast<int32_t>(
            std::upper_bound(p, p + n, head,
                             [](float h, const ParamTrackPoint& q) { return h < q.position; }) -
            p - 1);
    }
    // Counts m_sharedRows after a refresh.
    void CountSharedRows();
    // The value at the head in a row of points.
    [[gnu::always_inline]] float LookUp(const ParamTrackRow& row, float head) const {
        const ParamTrackPoint* p = row.points.data();
        const int32_t n = row.count;
        if (head < p[0].position) return p[0].value;
        if (head > p[n - 1].position) return p[n - 1].value;
        const int32_t lo = LastAtOrBefore(p, n, head);
        if (lo + 1 < n && m_interpolation == 1) {
            const float gap = p[lo + 1].position - p[lo].position;
            const float t = gap > 0 ? (head - p[lo].position) / gap : 0.0f;
            return (1 - t) * p[lo].value + t * p[lo + 1].value;
        }
        return p[lo].value;
    }
};

// A track with a keyframe store of its key kind; the store is left to the collector.
template <typename Base, int32_t Type, typename Key>
class CSequenceStoreTrack : public Base {
public:
    CSequenceStoreTrack() : Base(Type), m_keyframeStore(new CKeyFrameStore<Key*>) {}
    IKeyframeStore** GetKeyframeStoreField() override { return &m_keyframeStore; }
    IKeyframeStore* GetKeyframeStore() override { return m_keyframeStore; }
    IKeyframeStore* m_keyframeStore;
};

template <int32_t Type>
class CSequencePlainTrack : public CSequenceBaseTrack {
public:
    CSequencePlainTrack() : CSequenceBaseTrack(Type) {}
};

using CSequenceGraphicTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackGraphic, CGraphicTrackKey>;
using CSequenceAudioTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackAudio, CAudioTrackKey>;
// Enabled and holding keyframes: what any value of a parameter track needs.
template <typename Track>
[[gnu::always_inline]] inline bool ParameterTrack_HasValues(const Track* track) {
    // Every store is a CKeyFrameStoreBase: its count without the virtual step and the store's
    // first cache line.
    return !track->GetTag(kTagDisable) &&
           static_cast<const CKeyFrameStoreBase*>(track->m_keyframeStore)->m_count != 0;
}

class CSequenceRealTrack : public CSequenceStoreTrack<CSequenceParameterTrack, kTrackReal, CRealTrackKey> {
public:
    bool Evaluate(int32_t row, uint32_t* out, float head, float length) override;
    void RebuildRow(int32_t row, float length) override;
};

// A colour component in 0..1 as its byte: truncated toward zero; negative components give 0 (a
// curve overshooting below 0 must not flash the channel to full), 255 and above give 255.
inline uint32_t ColourTrack_PackComponent(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

class CSequenceColorTrack
    : public CSequenceStoreTrack<CSequenceParameterTrack, kTrackColour, CColorTrackKey> {
public:
    // Rows 0 to 3 (alpha, red, green, blue) packed into a colour word; the row is not used.
    bool Evaluate(int32_t row, uint32_t* out, float head, float length) override;
    void RebuildRow(int32_t row, float length) override;

    // Evaluate's colour word, called without the virtual step by the per-frame evaluation.
    bool EvaluateColour(uint32_t* out, float head, float length) {
        if (!out || !ParameterTrack_HasValues(this)) return false;
        float component[4];
        if (RowsFresh(4)) {
            FreshRows(4, head, component);
        } else {
            for (int32_t row = 0; row < 4; ++row)
                if (!EvaluateRow(row, &component[row], head, length)) return false;
        }
        *out = ColourTrack_PackComponent(component[1]) | ColourTrack_PackComponent(component[2]) << 8 |
               ColourTrack_PackComponent(component[3]) << 16 | ColourTrack_PackComponent(component[0]) << 24;
        return true;
    }
};

using CSequenceBoolTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackBool, CBoolTrackKey>;
using CSequenceStringTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackString, CStringTrackKey>;
using CSequenceSequenceTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackSequence, CSequenceTrackKey>;
using CSequenceClipMask_MaskTrack = CSequencePlainTrack<kTrackClipMaskMask>;
using CSequenceClipMask_SubjectTrack = CSequencePlainTrack<kTrackClipMaskSubject>;
using CSequenceGroupTrack = CSequencePlainTrack<kTrackGroup>;
class CSequenceSpriteFramesTrack
    : public CSequenceStoreTrack<CSequenceBaseTrack, kTrackSpriteFrames, CSpriteFramesTrackKey> {
public:
    // The frame at the head, between the active keyframe's and the next one's; -1 when neither
    // has a key.
    float GetFrameAt(float head);
    // The keyframe active at the head (-1 when none) and, only after an active one that is not
    // the last, the next one (else -1).
    static void FindKeyframeAt(const CKeyFrameStoreBase* store, float head, int32_t* active, int32_t* next);
};
using CSequenceInstanceTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackInstance, CInstanceTrackKey>;
using CSequenceTextTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackText, CTextTrackKey>;

class CSequenceClipMaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMaskTrack() : CSequenceBaseTrack(kTrackClipMask) {}
    // Also marks the mask and subject tracks when the track has no link.
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    CSequenceClipMask_MaskTrack* m_maskTrack = nullptr;
    CSequenceClipMask_SubjectTrack* m_subjectTrack = nullptr;
};

// A new track of a type, its script class set; null for a number no track has.
CSequenceBaseTrack* Track_Create(int32_t type);

// The keyframe of the store whose span holds the head: at or after its frame and before its end
// (the next keyframe's frame when stretched, never for the last stretched one); -1 when none.
int32_t Keyframes_FindActive(const CKeyFrameStoreBase* store, float head);
// The same, and at a head equal to the sequence's length the last keyframe when its span ends
// exactly there.
int32_t Keyframes_FindActiveAt(const CKeyFrameStoreBase* store, float head, float length);

// Track ids: from 0, never reused.
int32_t Track_NextId();
// The track with that id; null when the map holds none.
CSequenceBaseTrack* Track_Find(int32_t id);

// The place of an object in a playing sequence: the sequence, the tracks down to a track and what
// the bindings add below it.
struct TrackPath {
    HbObjectBase* const* elements = nullptr;
    int32_t length = 0;
};
int32_t TrackPath_Hash(const TrackPath& path);
bool TrackPath_Equals(const TrackPath& a, const TrackPath& b);
