// Sequence instances: one playing copy of a sequence, owned by a sequence element on a room layer,
// with its play head and the bindings of its instance and audio tracks. The track path stack
// names each place of a walk over a sequence's tracks, so that a track, key or nested sequence
// met twice gets two bindings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_map.h"
#include "seq/sequence_object.h"

class CSequence;
class CSequenceBaseTrack;
class CInstanceTrackKey;
class TrackEvalNode;
struct TrackPath;

// The fields of a room's sequence element that playback reads and writes; the rooms' element
// record carries them.
struct SequenceElementData {
    // Bits of the transforms a script has set.
    static constexpr uint32_t kScriptAngle = 0x01, kScriptPosition = 0x40, kScriptScale = 0x80;

    int32_t m_sequenceIndex = -1;
    int32_t m_instanceIndex = -1;  // the live sequence instance; -1 before instantiation
    float m_playbackSpeed = 1.0f;  // the instance's speed scale
    int32_t m_speedType = 0;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_angle = 0;
    uint32_t m_colour = 0xFFFFFFFFu;  // blend colour; white for none
    float m_alpha = 1.0f;
    float m_x = 0, m_y = 0;
    float m_headPosition = 0;      // where a new instance starts
    uint32_t m_dirtyFlags = 0;     // kScript* bits
    uint32_t m_updateRequest = 0;  // forces one update of a paused or finished instance
};

// ---- The track path stack: one shared buffer, every push matched by a pop. ----
// Pushed and popped for every track every frame, so inline.
struct TrackPathStack {
    HbObjectBase** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern TrackPathStack g_trackPathStack;
// Doubles the buffer, from 1.
void TrackPath_Grow();
inline void TrackPath_Push(HbObjectBase* obj) {
    if (g_trackPathStack.count == g_trackPathStack.capacity) TrackPath_Grow();
    g_trackPathStack.entries[g_trackPathStack.count++] = obj;
}
inline void TrackPath_Pop() {
    if (g_trackPathStack.count > 0) --g_trackPathStack.count;
}
int32_t TrackPath_Depth();
// The stack as it stands (valid until the next push).
TrackPath TrackPath_Current();

// Pushes for the length of a scope, popped also when an error unwinds it.
class TrackPathScope {
public:
    explicit TrackPathScope(HbObjectBase* obj) { TrackPath_Push(obj); }
    ~TrackPathScope() { TrackPath_Pop(); }
    TrackPathScope(const TrackPathScope&) = delete;
    TrackPathScope& operator=(const TrackPathScope&) = delete;
};

// Walks enter nested sequences at most this deep; a deeper one (a sequence that holds itself)
// is not entered, with one console line per sequence.
constexpr int32_t kMaxSequenceNesting = 32;
// Enters a nested sequence for the length of a scope; `entered` is false at the limit.
class SequenceNestScope {
public:
    explicit SequenceNestScope(CSequence* sequence);
    ~SequenceNestScope();
    SequenceNestScope(const SequenceNestScope&) = delete;
    SequenceNestScope& operator=(const SequenceNestScope&) = delete;
    bool entered;
};

// A binding map's key: an owned copy of a path.
struct HashKeyTrackPath {
    using Key = TrackPath;
    static uint32_t Hash(const TrackPath& key);
    static bool Equals(const TrackPath& a, const TrackPath& b);
};

struct InstanceBinding {
    CInstanceTrackKey* key = nullptr;
    int32_t overrideObject = -1;
    int32_t instanceId = -1;
    bool owned = false;
};

struct AudioBinding {
    int32_t voice = -1;
    int32_t direction = 1;
    int32_t emitter = -1;
};

using InstanceBindingMap = CHash<InstanceBinding, HashKeyTrackPath>;
using AudioBindingMap = CHash<AudioBinding, HashKeyTrackPath>;

class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;

    // The script class "SequenceInstance".
    static void InitScriptObject(CSequenceInstance* instance);

    // The base marking, then the sequence, the root node and every bound game instance.
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    // The collector's step before the instance is freed: the audio goes.
    void ClearWeakRefs() override;

    void Pause();
    void Play();
    void SetInstancesInSequence(bool on);

    // Creates or replaces instance bindings for the instance tracks under `first` (the path stack
    // holds the walk so far). Target -1 binds keys without a binding, -3 or an object index
    // replaces the bindings of its keys with the override: below 10000 an object whose instance
    // the binding owns, otherwise an existing instance id.
    void BindInstanceTracks(CSequenceBaseTrack* first, int32_t target, int32_t override_value,
                            int32_t layer_id);
    // Uses the existing instance `instance_id` wherever the sequence's instance tracks (through
    // sub-tracks and nested sequences) would create an instance of `object`. The sequence is on the
    // path stack for the call only, also when an error unwinds it.
    void OverrideObject(CSequence* sequence, int32_t object, int32_t instance_id);
    // Gives every audio key path without a binding an emitter (none while audio is off).
    void BindAudioTracks(CSequenceBaseTrack* first);
    void ReleaseInstances();
    void FreeAudio();
    void StopSounds();
    void DestroyAudioMap();

    InstanceBinding* FindInstanceBinding(const TrackPath& path);
    AudioBinding* FindAudioBinding(const TrackPath& path);

    int32_t m_index = -1;
    TrackEvalNode* m_rootNodes = nullptr;
    int32_t m_sequenceIndex = -1;
    float m_headPosition = 0;
    float m_headPositionPrevious = 0;
    float m_headDirection = 1;
    float m_speedScale = 1;
    float m_volume = 1;
    bool m_paused = false;
    bool m_finished = false;
    bool m_started = false;
    bool m_wrapped = false;
    int32_t m_elementId = -1;
    AudioBindingMap* m_audioBindings;
    InstanceBindingMap* m_instanceBindings;

private:
    // The game instance a binding holds, when it still exists.
    static HbObjectBase* BoundInstance(const InstanceBinding& binding);
    void BindInstanceKey(CInstanceTrackKey* key, int32_t target, int32_t override_value, int32_t layer_id);
    HbObjectBase* MakeInstance(int32_t object_index, int32_t layer_id);
};
