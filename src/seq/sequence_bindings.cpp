/*
 * Binds instances and audio emitters to the keys of a sequence's tracks. The walks go through
 * sibling tracks, nested sequences, clip masks and child tracks, and TrackPathScope objects extend
 * the current path on the way down. That path is the map key, so one key reached by two routes can
 * have two bindings. Instance bindings can be overridden from outside, while audio bindings are
 * only added where none exists.
 */
#include "audio/audio_emitter.h"
#include "core/hooks.h"
#include "seq/hooks.h"
#include "seq/track_walk.h"

namespace {

// The map needs its own copy because the current path changes as the walk goes on. At least one
// element is allocated, even for an empty path.
TrackPath CopyOfPath(const TrackPath& path) {
    auto* elements = new HbObjectBase*[static_cast<size_t>(path.length > 0 ? path.length : 1)];
    for (int32_t i = 0; i < path.length; ++i) elements[i] = path.elements[i];
    return TrackPath{elements, path.length};
}

int32_t IdOf(HbObjectBase* instance) {
    return instance ? CInstance_GetId(instance) : -1;
}

}  // namespace

HbObjectBase* CSequenceInstance::MakeInstance(int32_t object_index, int32_t layer_id) {
    return Seq_CreateInstance(object_index, layer_id, this);
}

// Works in two ways. If the target is -3 or the key's own object, the binding is replaced by the
// override and no instance is made yet. For another target it makes sure the key has an instance,
// creating one where needed.
void CSequenceInstance::BindInstanceKey(CInstanceTrackKey* key, int32_t target, int32_t override_value,
                                        int32_t layer_id) {
    const TrackPathScope at_key(key);
    const TrackPath path = TrackPath_Current();
    InstanceBinding* binding = FindInstanceBinding(path);
    if (target == -3 || target == key->m_objectIndex) {
        if (binding) {
            // The old instance is fetched before Remove, while the binding can still be read, and
            // destroyed after it, when the map no longer refers to it. An instance that is not
            // owned is left alive.
            HbObjectBase* old = binding->owned ? BoundInstance(*binding) : nullptr;
            m_instanceBindings->Remove(path);
            if (old) Seq_DestroyInstance(old);
        }
        InstanceBinding made{key, -1, -1, false};
        // Below 10000 the value is taken as an object, otherwise as an existing instance. So 42
        // gives an owned binding whose instance a later call creates, and 100005 binds that
        // instance without owning it.
        if (override_value < 10000) {
            made.overrideObject = override_value;
            made.owned = true;
        } else {
            made.instanceId = override_value;
        }
        m_instanceBindings->Insert(CopyOfPath(TrackPath_Current()), made);
        return;
    }
    if (binding) {
        // Nothing is left to do when the binding has no override object or its instance still
        // exists. Otherwise the override's instance is created now.
        if (binding->overrideObject == -1 || BoundInstance(*binding)) return;
        const int32_t id = IdOf(MakeInstance(binding->overrideObject, layer_id));
        // The Create events may have changed the map.
        if (InstanceBinding* again = FindInstanceBinding(TrackPath_Current())) again->instanceId = id;
        return;
    }
    const int32_t id = IdOf(MakeInstance(key->m_objectIndex, layer_id));
    // Creating the instance can run events that bind this same path, so the map is searched again
    // before inserting. A failed creation gives -1 and leaves no binding.
    if (id >= 0 && !FindInstanceBinding(TrackPath_Current()))
        m_instanceBindings->Insert(CopyOfPath(TrackPath_Current()), InstanceBinding{key, -1, id, true});
}

// The path must match between calls, or existing bindings are not found; each scope therefore
// covers just the track, keyframe or key being handled.
void CSequenceInstance::BindInstanceTracks(CSequenceBaseTrack* first, int32_t target, int32_t override_value,
                                           int32_t layer_id) {
    for (CSequenceBaseTrack* track = first; track; track = track->m_next) {
        const TrackPathScope at_track(track);
        switch (track->m_type) {
            case kTrackSequence:
                Track_EachNestedSequence(track, [&](CSequence* nested) {
                    BindInstanceTracks(nested->m_tracksFirst, target, override_value, layer_id);
                });
                break;
            case kTrackClipMask: {
                auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
                BindInstanceTracks(clip->m_maskTrack, target, override_value, layer_id);
                BindInstanceTracks(clip->m_subjectTrack, target, override_value, layer_id);
                break;
            }
            case kTrackInstance:
                if (auto* store = Track_KeyStore<CInstanceTrackKey>(track)) {
                    for (int32_t i = 0; i < store->m_count; ++i) {
                        Keyframe<CInstanceTrackKey*>* keyframe = store->At(i);
                        if (!keyframe) continue;
                        const TrackPathScope at_keyframe(keyframe);
                        Keyframe_EachKey(keyframe, [&](CInstanceTrackKey* key) {
                            // A key without an object gets no binding, not even when the target is
                            // -3.
                            if (key->m_objectIndex != -1)
                                BindInstanceKey(key, target, override_value, layer_id);
                        });
                    }
                }
                break;
            default:
                break;
        }
        // Child tracks are walked for every track type, while this track is still on the path.
        BindInstanceTracks(track->m_subTracksFirst, target, override_value, layer_id);
    }
}

// Keys that do not match `object` are visited too, and those still unbound get their instances
// here, with layer -1. `instance_id` may also be an object below 10000, as BindInstanceKey
// decides.
void CSequenceInstance::OverrideObject(CSequence* sequence, int32_t object, int32_t instance_id) {
    if (!sequence) return;
    const TrackPathScope at_sequence(sequence);
    BindInstanceTracks(sequence->m_tracksFirst, object, instance_id, -1);
}

// Can be run repeatedly: a path that already has a binding keeps its emitter, and only new keys
// get one.
void CSequenceInstance::BindAudioTracks(CSequenceBaseTrack* first) {
    for (CSequenceBaseTrack* track = first; track; track = track->m_next) {
        const TrackPathScope at_track(track);
        switch (track->m_type) {
            case kTrackSequence:
                Track_EachNestedSequence(track,
                                         [&](CSequence* nested) { BindAudioTracks(nested->m_tracksFirst); });
                break;
            case kTrackClipMask: {
                auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
                BindAudioTracks(clip->m_maskTrack);
                BindAudioTracks(clip->m_subjectTrack);
                break;
            }
            case kTrackAudio:
                if (auto* store = Track_KeyStore<CAudioTrackKey>(track)) {
                    for (int32_t i = 0; i < store->m_count; ++i) {
                        Keyframe<CAudioTrackKey*>* keyframe = store->At(i);
                        if (!keyframe) continue;
                        const TrackPathScope at_keyframe(keyframe);
                        Keyframe_EachKey(keyframe, [&](CAudioTrackKey* key) {
                            if (key->m_soundIndex == -1) return;
                            const TrackPathScope at_key(key);
                            if (FindAudioBinding(TrackPath_Current())) return;
                            // When no emitter can be made, no binding is stored, so the next walk
                            // tries this key again.
                            const int32_t emitter = Audio_CreateEmitter();
                            if (emitter >= 0)
                                m_audioBindings->Insert(CopyOfPath(TrackPath_Current()),
                                                        AudioBinding{-1, 1, emitter});
                        });
                    }
                }
                break;
            default:
                break;
        }
        BindAudioTracks(track->m_subTracksFirst);
    }
}
