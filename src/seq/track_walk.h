// The walks that playback, bindings and the object census share: the keys of a keyframe in
// channel-map order, and the nested sequences a sequence track's keys name, each entered with the
// keyframe, the key and the sequence on the track path stack.
#pragma once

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
    return static_cast<CKeyFrameStore<K*>*>(final_track->GetKeyframeStore());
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
