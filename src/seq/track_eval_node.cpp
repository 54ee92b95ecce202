/*
 * Works out the values a node holds for its track and manages the nodes themselves.
 * EvaluateSubTracks looks up each sub-track's type in a constant table to find the fields it
 * drives, follows the link to the track that holds the data and reads it at the head. m_callMask
 * and m_flags start again on every call and tell the caller which groups were set, while
 * m_persistentMask lasts between calls so that evaluate-once values are not read again. The caller
 * combines with the parent node afterwards, since the fields here are the track's own.
 * SpeedIntegral turns an image-speed curve into the distance played since a key began.
 */
#include "seq/track_eval_node.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/gc_roots.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

namespace {

enum class Drives { kNothing, kOne, kTwo, kColour };

struct SubTypeRow {
    Drives drives;
    // A colour track under such a sub-type is ignored; for the others its word would be read
    // through Evaluate.
    bool realOnly;
    // Null for kNothing and kColour, so these members may be applied to a node only under kOne and
    // kTwo.
    float TrackEvalNode::*first;
    float TrackEvalNode::*second;
};

constexpr SubTypeRow kNoRow{Drives::kNothing, false, nullptr, nullptr};

// Indexed by subType: asked for every sub-track every frame.
constexpr auto kSubTypeRows = [] {
    // There are 32 rows because a sub-type is also a bit in a 32-bit mask. Types without an entry
    // keep kNoRow and are skipped.
    std::array<SubTypeRow, 32> rows{};
    rows.fill(kNoRow);
    rows[kSubTypeGain] = {Drives::kOne, true, &TrackEvalNode::m_gain, nullptr};
    rows[kSubTypePitch] = {Drives::kOne, true, &TrackEvalNode::m_pitch, nullptr};
    rows[kSubTypeFalloff] = {Drives::kOne, true, &TrackEvalNode::m_falloff, nullptr};
    rows[kSubTypeRotation] = {Drives::kOne, false, &TrackEvalNode::m_rotation, nullptr};
    rows[kSubTypeColourAdd] = {Drives::kColour, false, nullptr, nullptr};
    rows[kSubTypeColourMultiply] = {Drives::kColour, false, nullptr, nullptr};
    rows[kSubTypePosition] = {Drives::kTwo, false, &TrackEvalNode::m_posX, &TrackEvalNode::m_posY};
    rows[kSubTypeScale] = {Drives::kTwo, false, &TrackEvalNode::m_scaleX, &TrackEvalNode::m_scaleY};
    rows[kSubTypeOrigin] = {Drives::kTwo, false, &TrackEvalNode::m_xOrigin, &TrackEvalNode::m_yOrigin};
    rows[kSubTypeImageSpeed] = {Drives::kOne, true, &TrackEvalNode::m_imageSpeed, nullptr};
    rows[kSubTypeImageIndex] = {Drives::kOne, true, &TrackEvalNode::m_imageIndex, nullptr};
    rows[kSubTypeFrameSize] = {Drives::kTwo, true, &TrackEvalNode::m_frameSizeX,
                               &TrackEvalNode::m_frameSizeY};
    rows[kSubTypeCharacterSpacing] = {Drives::kOne, true, &TrackEvalNode::m_characterSpacing, nullptr};
    rows[kSubTypeLineSpacing] = {Drives::kOne, true, &TrackEvalNode::m_lineSpacing, nullptr};
    rows[kSubTypeParagraphSpacing] = {Drives::kOne, true, &TrackEvalNode::m_paragraphSpacing, nullptr};
    return rows;
}();

const SubTypeRow& RowOf(int32_t sub_type) {
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and gets
    // kNoRow.
    return static_cast<uint32_t>(sub_type) < kSubTypeRows.size() ? kSubTypeRows[static_cast<size_t>(sub_type)]
                                                                 : kNoRow;
}

// A colour byte in 0..1, the same quotient as dividing at run time.
constexpr auto kByteUnit = [] {
    std::array<float, 256> unit{};
    for (size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<float>(i) / 255.0f;
    return unit;
}();

CSequenceParameterTrack* FinalParameterTrack(CSequenceBaseTrack* track) {
    CSequenceBaseTrack* final_track = CSequenceBaseTrack::GetFinalLinkedTrack(track);
    if (!final_track || (final_track->m_type != kTrackReal && final_track->m_type != kTrackColour))
        return nullptr;
    return static_cast<CSequenceParameterTrack*>(final_track);
}

// A failed evaluation leaves the fields as they were. Real tracks, nearly every sub-track, take
// the rows straight: the track's checks once for both rows and no virtual step.
[[gnu::always_inline]] inline void EvaluateInto(CSequenceParameterTrack* p, float* first, float* second,
                                                float head, float length) {
    if (!p) return;
    if (p->m_type == kTrackReal) {
        auto* real = static_cast<CSequenceRealTrack*>(p);
        if (!ParameterTrack_HasValues(real)) return;
        // On this path both rows are read in one call. Otherwise each row is evaluated by itself,
        // and one may fail while the other is still written.
        if (real->RowsFresh(second ? 2 : 1)) {
            float values[2];
            real->FreshRows(second ? 2 : 1, head, values);
            *first = values[0];
            if (second) *second = values[1];
            return;
        }
        float value;
        if (real->EvaluateRow(0, &value, head, length)) *first = value;
        if (second && real->EvaluateRow(1, &value, head, length)) *second = value;
        return;
    }
    // Evaluate returns 32 raw bits, which memcpy moves into the float without breaking the
    // aliasing rules; 0x3F800000 arrives as 1.0.
    uint32_t bits = 0;
    if (p->Evaluate(0, &bits, head, length)) std::memcpy(first, &bits, sizeof bits);
    if (second && p->Evaluate(1, &bits, head, length)) std::memcpy(second, &bits, sizeof bits);
}

// The colour word's bytes, red first, in 0..1.
[[gnu::always_inline]] inline void ColourInto(CSequenceParameterTrack* p, uint32_t colour, float rgba[4],
                                              float head, float length) {
    // The colour passed in is the default, so a null track still writes the array: 0 gives all
    // zeros for adding, 0xFFFFFFFF all ones for multiplying. The word 0xFF0080FF gives red 1,
    // green about 0.502, blue 0 and alpha 1.
    if (p && p->m_type == kTrackColour)
        static_cast<CSequenceColorTrack*>(p)->EvaluateColour(&colour, head, length);
    else if (p)
        p->Evaluate(0, &colour, head, length);
    for (int i = 0; i < 4; ++i) rgba[i] = kByteUnit[(colour >> (8 * i)) & 0xFFu];
}

// The image offset of a graphic or instance track: the speed integral from the start of the
// keyframe active at the head.
float ImageOffset(CSequenceBaseTrack* track, CSequenceBaseTrack* speed, float head, float length) {
    if (track->m_type != kTrackGraphic && track->m_type != kTrackInstance) return -1;
    auto* store = dynamic_cast<CKeyFrameStoreBase*>(CSequenceBaseTrack::ResolveKeyframeStore(track));
    if (!store || store->m_count == 0) return -1;
    const int32_t active = Keyframes_FindActiveAt(store, head, length);
    if (active < 0 || (speed->m_type != kTrackReal && speed->m_type != kTrackColour)) return -1;
    // SpeedIntegral writes its result only on success, so -1 survives a failure and tells readers
    // that there is no offset.
    float offset = -1;
    SpeedIntegral(static_cast<CSequenceParameterTrack*>(speed), 0, &offset,
                  store->m_keyframes[active]->Frame(), head);
    return offset;
}

}  // namespace

TrackEvalNode::TrackEvalNode() {
    m_kind = kObjectTrackEvalNode;
    InitScriptObject(this);
}

void TrackEvalNode::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    GC_MarkObject(m_track, false);
    // For other kinds of track the nested pointer is not kept alive, so it may be used only while
    // the node belongs to a sequence track.
    if (m_track && m_track->m_type == kTrackSequence) GC_MarkObject(m_nestedSequence, false);
    GC_MarkObject(m_next, false);
    GC_MarkObject(m_parent, false);
    GC_MarkObject(m_firstChild, false);
}

TrackEvalNode* TrackEvalNode::Create(HbObjectBase* owner, HbObjectBase* holder, TrackEvalNode** link) {
    auto* node = new TrackEvalNode;
    // Nodes of the outermost list have an owner that is not a node, and their parent stays null.
    // The holder can differ from the owner: it is the object that contains the link and therefore
    // needs the write barrier.
    if (owner && owner->m_kind == kObjectTrackEvalNode) node->m_parent = static_cast<TrackEvalNode*>(owner);
    *link = node;
    GC_WriteBarrier(holder, node);
    GC_WriteBarrier(node, node->m_parent);
    return node;
}

TrackEvalNode* TrackEvalNode::GetOrCreate(HbObjectBase* owner, TrackEvalNode** first, int32_t position) {
    TrackEvalNode** link = first;
    HbObjectBase* holder = owner;  // the link lives in the owner or in the previous node
    // Nodes missing on the way are created, so asking for position 3 of an empty list makes four.
    // The position must be 0 or more, as the loop ends only on a match.
    for (int32_t i = 0;; ++i) {
        TrackEvalNode* node = GetOrCreateAt(owner, holder, link);
        if (i == position) return node;
        holder = node;
        link = &node->m_next;
    }
}

void EvaluateSubTracks(CSequenceBaseTrack* track, TrackEvalNode* node, int32_t mask, float head,
                       float length) {
    if (!track || !node) return;
    node->m_xOrigin = node->m_yOrigin = 0;
    node->m_callMask = 0;
    node->m_flags = 0;
    // The origin is cleared above and callers add to it afterwards, so it can never persist: even
    // an evaluate-once origin is read on each call.
    mask &= ~(1 << kSubTypeOrigin);
    int32_t persistent = node->m_persistentMask & mask;
    for (CSequenceBaseTrack* s = track->m_subTracksFirst; s; s = s->m_next) {
        if (s->m_type != kTrackReal && s->m_type != kTrackColour) continue;
        if (s->GetTag(kTagDisable)) continue;
        const SubTypeRow& row = RowOf(s->m_subType);
        if (row.drives == Drives::kNothing) continue;
        const int32_t b = static_cast<int32_t>(1u << s->m_subType);
        bool once = false;
        if (s->m_evaluateOnce) {
            // The value read earlier is still in the field, and the bit is left out of m_callMask
            // because nothing was set this time.
            if (persistent & b) continue;
            // The first sub-track of a group decides. If an ordinary one has already set the group
            // in this call, the evaluate-once track neither persists nor writes; an ordinary one
            // that comes later clears the bit again and overwrites the value.
            if (!(node->m_callMask & b)) persistent |= b;
            once = true;
        } else {
            persistent &= ~b;
        }
        if (row.realOnly && s->m_type != kTrackReal) continue;
        if (once && (node->m_callMask & b)) continue;
        CSequenceParameterTrack* p = FinalParameterTrack(s);
        switch (row.drives) {
            case Drives::kOne:
                EvaluateInto(p, &(node->*row.first), nullptr, head, length);
                break;
            case Drives::kTwo:
                EvaluateInto(p, &(node->*row.first), &(node->*row.second), head, length);
                break;
            case Drives::kColour:
                if (s->m_subType == kSubTypeColourAdd)
                    ColourInto(p, 0, node->m_colourAdd, head, length);
                else
                    ColourInto(p, 0xFFFFFFFFu, node->m_colourMultiply, head, length);
                break;
            case Drives::kNothing:
                break;
        }
        // Set even if the evaluation failed, in which case the field's earlier value counts as
        // this group's value.
        node->m_callMask |= b;
        if (s->m_subType == kSubTypeImageSpeed) {
            node->m_flags |= TrackEvalNode::kImageSpeedSet;
            node->m_imageOffset = ImageOffset(track, s, head, length);
        } else if (s->m_subType == kSubTypeImageIndex) {
            node->m_flags |= TrackEvalNode::kImageIndexSet;
        }
    }
    node->m_persistentMask = persistent & mask;
}

bool SpeedIntegral(CSequenceParameterTrack* speed, int32_t row, float* out, float start, float head) {
    if (!out || !speed || speed->GetTag(kTagDisable) || row < 0) return false;
    IKeyframeStore* store = speed->GetKeyframeStore();
    if (!store || store->GetKeyframeCount() == 0) return false;
    const size_t r = static_cast<size_t>(row);
    if (r >= speed->m_rows.size() || speed->m_rows[r].count <= 0) return false;
    const std::vector<ParamTrackPoint>& p = speed->m_rows[r].points;
    const size_t n = static_cast<size_t>(speed->m_rows[r].count);
    // Nothing has been played at or before the start, which also keeps the ranges below from
    // running backwards.
    if (head - start <= 0) {
        *out = 0;
        return true;
    }
    if (n == 1) {
        *out = std::max(0.0f, (head - start) * p[0].value);
        return true;
    }
    const bool linear = speed->m_interpolation == 1;
    double area = 0;
    // The first value holds before the first point, as the last one does after the final point.
    if (start < p[0].position) area += double{p[0].value} * (std::min(head, p[0].position) - start);
    for (size_t k = 0; k + 1 < n; ++k) {
        const float a = std::max(start, p[k].position), b = std::min(head, p[k + 1].position);
        // This skips segments outside the range and also two points at one position, so gap is
        // never 0 when at divides by it.
        if (!(b > a)) continue;
        if (!linear) {
            area += double{p[k].value} * (b - a);
            continue;
        }
        const float gap = p[k + 1].position - p[k].position;
        const auto at = [&](float x) {
            return p[k].value + (p[k + 1].value - p[k].value) * (x - p[k].position) / gap;
        };
        // The mean of both ends times the width is exact for a straight line. From (0, 0) to (10,
        // 1) with the head at 5 this is (0 + 0.5) / 2 * 5 = 1.25; without interpolation the
        // segment would add 0.
        area += (double{at(a)} + at(b)) / 2 * (b - a);
    }
    const float from = std::max(start, p[n - 1].position);
    if (head > from) area += double{p[n - 1].value} * (head - from);
    *out = static_cast<float>(std::max(0.0, area));
    return true;
}
