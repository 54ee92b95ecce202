/*
 * Keeps the game instances and sounds that a playing sequence has bound to places on its tracks.
 * The path stack grows as a walk goes down, and the path it holds is the key under which the two
 * hash maps find a binding. Pausing, stopping and freeing visit the occupied slots of those maps,
 * while the collector marks the bound instances and has the audio released before the object goes.
 * A shared counter limits how deep walks enter nested sequences.
 */
#include "seq/sequence_instance.h"

#include <cstring>

#include "audio/audio_emitter.h"
#include "audio/audio_voice.h"
#include "core/console.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "seq/hooks.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"

namespace {

// Shared by all nest scopes, so it counts the sequences entered at this moment, whichever walk
// entered them.
int32_t g_nesting = 0;

template <typename Slot>
void FreeKey(TrackPath* key, Slot*) {
    // A key owns its array of elements but not the objects the array points to.
    delete[] key->elements;
    key->elements = nullptr;
}

// Every occupied entry of a binding map; none once its storage has gone.
template <typename Map, typename Visit>
void EachBinding(Map* map, Visit visit) {
    if (!map->HasStorage()) return;
    for (uint32_t i = 0; i < map->Capacity(); ++i) {
        auto& slot = map->SlotAt(i);
        // A hash of 0 marks an empty slot.
        if (slot.hash != 0) visit(slot.value);
    }
}

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

}  // namespace

TrackPathStack g_trackPathStack;

void TrackPath_Grow() {
    TrackPathStack& s = g_trackPathStack;
    // Capacity goes 0, 1, 2, 4. The buffer may move, which is why a path taken from the stack does
    // not outlast a push.
    const int32_t capacity = s.capacity ? s.capacity * 2 : 1;
    s.entries = static_cast<HbObjectBase**>(
        MemoryManager::ReAlloc(s.entries, sizeof(HbObjectBase*) * capacity, __FILE__, __LINE__));
    s.capacity = capacity;
}

int32_t TrackPath_Depth() {
    return g_trackPathStack.count;
}

TrackPath TrackPath_Current() {
    return TrackPath{g_trackPathStack.entries, g_trackPathStack.count};
}

// With the limit at 32, the 33rd scope is refused and leaves the counter alone; its destructor
// then has nothing to take back.
SequenceNestScope::SequenceNestScope(CSequence* sequence) : entered(g_nesting < kMaxSequenceNesting) {
    if (entered) {
        ++g_nesting;
        return;
    }
    if (sequence && !sequence->m_nestingReported) {
        sequence->m_nestingReported = true;
        DebugConsole().Output("sequence %d nests itself too deeply; nesting stopped\n", sequence->m_id);
    }
}

SequenceNestScope::~SequenceNestScope() {
    if (entered) --g_nesting;
}

uint32_t HashKeyTrackPath::Hash(const TrackPath& key) {
    // Drops the top bit: 0x80000005 becomes 5.
    return static_cast<uint32_t>(TrackPath_Hash(key)) & 0x7FFFFFFFu;
}

bool HashKeyTrackPath::Equals(const TrackPath& a, const TrackPath& b) {
    return TrackPath_Equals(a, b);
}

CSequenceInstance::CSequenceInstance()
    : m_audioBindings(new AudioBindingMap(8, &FreeKey<AudioBindingMap::Slot>)),
      m_instanceBindings(new InstanceBindingMap(8, &FreeKey<InstanceBindingMap::Slot>)) {
    m_kind = kObjectSequenceInstance;
    InitScriptObject(this);
}

CSequenceInstance::~CSequenceInstance() {
    delete m_audioBindings;
    delete m_instanceBindings;
}

void CSequenceInstance::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    GC_MarkObject(CSequenceManager::GetSequence(m_sequenceIndex), false);
    GC_MarkObject(m_rootNodes, false);
    // Bindings hold ids and not pointers, so the instance is looked up for marking and one that no
    // longer exists is passed over.
    EachBinding(m_instanceBindings, [](const InstanceBinding& b) {
        if (HbObjectBase* bound = BoundInstance(b)) GC_MarkObject(bound, false);
    });
}

void CSequenceInstance::ClearWeakRefs() {
    // Must run while the bindings are still there, as they are the way to the voices and emitters.
    // The map object stays until the destructor, and HasStorage guards later lookups.
    DestroyAudioMap();
    CSequenceBaseClass::ClearWeakRefs();
}

HbObjectBase* CSequenceInstance::BoundInstance(const InstanceBinding& binding) {
    return binding.instanceId >= 0 ? AsObject(CInstance_FindById(binding.instanceId)) : nullptr;
}

InstanceBinding* CSequenceInstance::FindInstanceBinding(const TrackPath& path) {
    if (!m_instanceBindings->HasStorage()) return nullptr;
    auto* slot = m_instanceBindings->Find(path);
    return slot ? &slot->value : nullptr;
}

AudioBinding* CSequenceInstance::FindAudioBinding(const TrackPath& path) {
    if (!m_audioBindings->HasStorage()) return nullptr;
    auto* slot = m_audioBindings->Find(path);
    return slot ? &slot->value : nullptr;
}

void CSequenceInstance::Pause() {
    if (m_paused) return;
    m_paused = true;
    EachBinding(m_audioBindings, [](const AudioBinding& b) {
        // A voice that is already paused or has ended is left as it is.
        if (b.voice >= 0 && Audio_SoundIsPlaying(b.voice) && !Audio_SoundIsPaused(b.voice))
            Audio_PauseSound(b.voice);
    });
    SetInstancesInSequence(false);
}

void CSequenceInstance::Play() {
    if (!m_paused) return;
    m_paused = false;
    EachBinding(m_audioBindings, [](const AudioBinding& b) {
        if (b.voice >= 0 && Audio_SoundIsPaused(b.voice)) Audio_ResumeSound(b.voice);
    });
}

void CSequenceInstance::SetInstancesInSequence(bool on) {
    HbObjectBase* controller = on ? this : nullptr;
    EachBinding(m_instanceBindings, [controller](const InstanceBinding& b) {
        if (HbObjectBase* bound = BoundInstance(b)) Seq_SetInstanceController(bound, controller);
    });
}

void CSequenceInstance::ReleaseInstances() {
    EachBinding(m_instanceBindings, [](InstanceBinding& b) {
        // Looked up before the id is cleared below; afterwards the binding no longer leads to the
        // instance.
        HbObjectBase* bound = BoundInstance(b);
        if (!bound) return;
        Seq_SetInstanceController(bound, nullptr);
        // Cleared first: the instance's Destroy event may look at this sequence again.
        b.instanceId = -1;
        if (b.owned) Seq_DestroyInstance(bound);
    });
}

// Stops the voice before freeing its emitter, and sets both to -1 so that a second call finds
// nothing to free. Bindings without an emitter are skipped.
void CSequenceInstance::FreeAudio() {
    EachBinding(m_audioBindings, [](AudioBinding& b) {
        if (b.emitter < 0) return;
        if (b.voice >= 0) Audio_StopSound(b.voice);
        Audio_FreeEmitter(b.emitter);
        b.voice = b.emitter = -1;
    });
}

// Unlike FreeAudio this keeps the emitters, so the bindings remain usable for new voices.
void CSequenceInstance::StopSounds() {
    EachBinding(m_audioBindings, [](AudioBinding& b) {
        if (b.voice < 0) return;
        Audio_StopSound(b.voice);
        b.voice = -1;
    });
}

void CSequenceInstance::DestroyAudioMap() {
    FreeAudio();
    // Clear frees the keys; the storage goes after.
    m_audioBindings->Clear();
    m_audioBindings->ReleaseStorage();
}
