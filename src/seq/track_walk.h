// The walks that playback, bindings, the object census, evaluation and drawing share: the keys of a
// keyframe in channel-map order, and the nested sequences a sequence track's keys name, each entered
// with the keyframe, the key and the sequence on the track path stack.
#pragma once

#include <cmath>
#include <type_traits>

#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

// The track type whose store holds keys of K.
template <typename K>
constexpr int32_t kTrackTypeOfKey = std::is_same_v<K, CGraphicTrackKey>        ? kTrackGraphic
                                    : std::is_same_v<K, CAudioTrackKey>        ? kTrackAudio
                                    : std::is_same_v<K, CSequenceTrackKey>     ? kTrackSequence
                                    : std::is_same_v<K, CSpriteFramesTrackKey> ? kTrackSpriteFrames
                                    : std::is_same_v<K, CInstanceTrackKey>     ? kTrackInstance
                                    : std::is_same_v<K, CTextTrackKey>         ? kTrackText
                                                                               : -1;

// The store a track's keyframes live in (its final linked track's), when it holds keys of K: a
// link may lead to a track of another kind. Asked for every track every frame, so by type.
template <typename K>
CKeyFrameStore<K*>* Track_KeyStore(CSequenceBaseTrack* track) {
    static_assert(kTrackTypeOfKey<K> != -1);
    CSequenceBaseTrack* final_track = CSequenceBaseTrack::GetFinalLinkedTrack(track);
    if (!final_track || final_track->m_type != kTrackTypeOfKey<K>) return nullptr;
    // Only the store track of that type carries the type: its field, without the virtual step.
    using StoreTrack = CSequenceStoreTrack<CSequenceBaseTrack, kTrackTypeOfKey<K>, K>;
    return static_cast<CKeyFrameStore<K*>*>(static_cast<StoreTrack*>(final_track)->m_keyframeStore);
}

// Every key of the keyframe, in bucket order.
template <typename K, typename Visit>
void Keyframe_EachKey(Keyframe<K*>* keyframe, Visit visit) {
    auto* map = keyframe->m_channels;
    for (uint32_t i = 0; i < map->Capacity(); ++i)
        if (map->SlotAt(i).hash != 0 && map->SlotAt(i).value) visit(map->SlotAt(i).value);
}

// Calls walk(S) for each existing sequence S that a key of the sequence track names, with the
// keyframe, the key and S pushed; a sequence nested too deeply is not entered.
template <typename Walk>
void Track_EachNestedSequence(CSequenceBaseTrack* track, Walk walk) {
    auto* store = Track_KeyStore<CSequenceTrackKey>(track);
    if (!store) return;
    for (int32_t i = 0; i < store->m_count; ++i) {
        Keyframe<CSequenceTrackKey*>* keyframe = store->At(i);
        if (!keyframe) continue;
        const TrackPathScope at_keyframe(keyframe);
        Keyframe_EachKey(keyframe, [&](CSequenceTrackKey* key) {
            if (key->m_sequenceIndex == -1) return;
            const TrackPathScope at_key(key);
            CSequence* nested = CSequenceManager::GetSequence(key->m_sequenceIndex);
            if (!nested) return;
            const SequenceNestScope nest(nested);
            if (!nest.entered) return;
            const TrackPathScope at_sequence(nested);
            walk(nested);
        });
    }
}

// A keyframe's span: its length, or for a stretched one up to the next keyframe (`length`, the
// sequence's, after the last).
inline float Keyframe_Span(const CKeyFrameStoreBase* store, int32_t index, float length) {
    const CKeyframeBase* k = store->m_keyframes[index];
    if (!k->m_stretch) return k->Length();
    const float end = index + 1 < store->m_count ? store->m_keyframes[index + 1]->Frame() : length;
    return end - k->Frame();
}

// Calls walk(S, start, span) for each nested sequence S whose keyframe the head passed between
// `previous` and `head` of `sequence` and which holds the head's frame, entered as in
// Track_EachNestedSequence.
template <typename Walk>
void Track_EachSequenceAtHead(CSequenceBaseTrack* track, const CSequence* sequence, float head,
                              float previous, float direction, Walk walk) {
    auto* store = Track_KeyStore<CSequenceTrackKey>(track);
    if (!store) return;
    const float step = std::fabs(sequence->m_playbackSpeed);
    int32_t first[2], last[2];
    if (!store->FindKeyframes(sequence->m_loopMode, first, last, false, false, step > 0 ? 1 / step : 0,
                              sequence->m_length, previous, head,
                              sequence->m_playbackSpeed < 0 ? -direction : direction))
        return;
    for (int r = 0; r < 2; ++r) {
        if (first[r] < 0) continue;
        const int32_t by = last[r] >= first[r] ? 1 : -1;
        for (int32_t i = first[r];; i += by) {
            Keyframe<CSequenceTrackKey*>* keyframe = store->At(i);
            CSequenceTrackKey* key = keyframe ? keyframe->FirstKey() : nullptr;
            CSequence* nested = key ? CSequenceManager::GetSequence(key->m_sequenceIndex) : nullptr;
            if (nested) {
                const TrackPathScope at_keyframe(keyframe);
                const TrackPathScope at_key(key);
                // A sequence that holds itself is not entered past the nesting limit.
                const SequenceNestScope nest(nested);
                if (nest.entered) {
                    const TrackPathScope at_sequence(nested);
                    const float start = keyframe->Frame();
                    const float span = Keyframe_Span(store, i, sequence->m_length);
                    const float at = std::trunc(head);
                    if (start <= at && at < start + span) walk(nested, start, span);
                }
            }
            if (i == last[r]) break;
        }
    }
}
