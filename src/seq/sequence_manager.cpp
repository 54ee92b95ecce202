/*
 * Keeps two slot tables, one of sequences and one of sequence instances, where an entry's slot
 * number is its id. Both tables live in one state object: creating an entry fills the first empty
 * slot and pins the object for the collector, and taking it out empties the slot and unpins it,
 * leaving the memory to the collector. The rest works on a sequence itself, moving a playback head
 * within its length, finding a sprite key or listing the objects its tracks use. Sequence_Prepare
 * walks the filled table and turns stored function ids and names into script methods.
 */
#include "seq/sequence_manager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/anim_curve.h"
#include "seq/hooks.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_track.h"
#include "seq/track_walk.h"

// PrepareEvents uses the map key as the subscript here, so swapping two names would bind functions
// to the wrong event. A longer list also needs the key limit of 6 there raised.
const char* const kSequenceEventNames[7] = {"event_create",      "event_destroy",    "event_clean_up",
                                            "event_step",        "event_step_begin", "event_step_end",
                                            "event_async_system"};

namespace {

// An empty slot is a null pointer, and each live count must equal the number of non-null slots in
// its vector. The create functions compare count and size to decide when to grow, so a count that
// ran low would leave a full table ungrown and make creation return null.
struct SequenceState {
    std::vector<CSequence*> sequences;  // its size is the slot count
    int32_t liveSequences = 0;
    std::vector<CSequenceInstance*> instances;  // its size is the slot count
    int32_t liveInstances = 0;
};

// The state is built on the first call, so static initialisers in other files can use the tables
// too.
SequenceState& State() {
    static SequenceState state;
    return state;
}

}  // namespace

CSequence::CSequence()
    : m_messageEventKeyframes(new CKeyFrameStore<CMessageEventKey*>),
      m_momentKeyframes(new CKeyFrameStore<CMomentEventKey*>),
      m_eventFunctions(new SequenceEventMap(128)) {
    // Sequence_GetFromValue checks this kind before it casts a script object to CSequence.
    m_kind = kObjectSequence;
    InitScriptObject(this);
}

// The keyframe stores and tracks are not deleted here because they are collected objects, kept
// alive by GCMarkChildren; the event map and the name are plain allocations.
CSequence::~CSequence() {
    delete m_eventFunctions;
    MemoryManager::Free(m_name);
}

void CSequence::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    GC_MarkObject(m_messageEventKeyframes, false);
    GC_MarkObject(m_momentKeyframes, false);
    for (CSequenceBaseTrack* track = m_tracksFirst; track; track = track->m_next) GC_MarkObject(track, false);
}

CSequence* CSequenceManager::NewSequence() {
    SequenceState& s = State();
    // The table grows only when no hole is left. With 4 of 4 slots live it goes to 8 and the new
    // sequence gets id 4; with slot 1 emptied, that slot is reused and the id is 1. An id kept
    // after a removal can therefore name a different sequence.
    if (s.liveSequences == static_cast<int32_t>(s.sequences.size()))
        s.sequences.resize(s.sequences.empty() ? 1 : s.sequences.size() * 2, nullptr);
    const auto slot = std::find(s.sequences.begin(), s.sequences.end(), nullptr);
    if (slot == s.sequences.end()) return nullptr;
    auto* sequence = new CSequence;
    *slot = sequence;
    sequence->m_id = static_cast<int32_t>(slot - s.sequences.begin());
    ++s.liveSequences;
    GC_AddGlobalObject(sequence);
    return sequence;
}

// Null means either an index outside the table or an emptied slot, so a walk up to
// SequenceSlotCount must test each result.
CSequence* CSequenceManager::GetSequence(int32_t index) {
    const SequenceState& s = State();
    if (index < 0 || static_cast<size_t>(index) >= s.sequences.size()) return nullptr;
    return s.sequences[static_cast<size_t>(index)];
}

bool CSequenceManager::SequenceExists(int32_t index) {
    return GetSequence(index) != nullptr;
}

const char* CSequenceManager::GetSequenceName(int32_t index) {
    const CSequence* sequence = GetSequence(index);
    return sequence ? sequence->m_name : nullptr;
}

CSequence* CSequenceManager::FindSequence(const char* name) {
    if (!name) return nullptr;
    for (CSequence* sequence : State().sequences)
        if (sequence && sequence->m_name && std::strcmp(sequence->m_name, name) == 0) return sequence;
    return nullptr;
}

int32_t CSequenceManager::FindSequenceIndex(const char* name) {
    const CSequence* sequence = FindSequence(name);
    return sequence ? sequence->m_id : -1;
}

bool CSequenceManager::RemoveSequence(CSequence* sequence) {
    // The flag is read before the table is searched, so the pointer must still be a live object.
    // HasSequence, by contrast, only compares addresses.
    if (!sequence || sequence->m_fromGameData) return false;
    SequenceState& s = State();
    const auto slot = std::find(s.sequences.begin(), s.sequences.end(), sequence);
    if (slot == s.sequences.end()) return false;
    *slot = nullptr;
    --s.liveSequences;
    GC_RemoveGlobalObject(sequence);
    return true;
}

CSequence* Sequence_GetFromValue(const RValue* value) {
    if (!value) return nullptr;
    if (value->Kind() == kValueString) return CSequenceManager::FindSequence(Arg_GetString(value, 0));
    // A struct of another kind ends here as null and does not fall through to the lookup by
    // number.
    if (value->Kind() == kValueStruct)
        return value->obj && value->obj->m_kind == kObjectSequence ? static_cast<CSequence*>(value->obj)
                                                                   : nullptr;
    return CSequenceManager::GetSequence(Arg_GetInt32(value, 0));
}

bool CSequenceManager::HasSequence(const CSequence* sequence) {
    const SequenceState& s = State();
    return sequence && std::find(s.sequences.begin(), s.sequences.end(), sequence) != s.sequences.end();
}

int32_t CSequenceManager::SequenceSlotCount() {
    return static_cast<int32_t>(State().sequences.size());
}

int32_t CSequenceManager::SequenceLiveCount() {
    return State().liveSequences;
}

void CSequenceManager::Clear() {
    SequenceState& s = State();
    for (CSequence* sequence : s.sequences)
        if (sequence) GC_RemoveGlobalObject(sequence);
    // The slot count returns to 0, so the next sequence created gets id 0 again.
    s.sequences = {};
    s.liveSequences = 0;
    for (CSequenceInstance* instance : s.instances)
        if (instance) GC_RemoveGlobalObject(instance);
    s.instances = {};
    s.liveInstances = 0;
}

void CSequenceManager::AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences) {
    if (sequences.empty()) return;
    const SequenceState& s = State();
    std::vector<int32_t> valid;
    for (int32_t index : sequences)
        if (index >= 0 && index < s.liveSequences && index < static_cast<int32_t>(s.sequences.size()) &&
            s.sequences[static_cast<size_t>(index)])
            valid.push_back(index);
    // A non-empty list whose entries all fail the test still reaches this call, with a count of 0.
    Seq_AddSequenceElements(room, "Sequence", valid.data(), static_cast<int32_t>(valid.size()));
}

CSequenceInstance* CSequenceManager::CreateInstance() {
    SequenceState& s = State();
    if (s.liveInstances == static_cast<int32_t>(s.instances.size()))
        s.instances.resize(s.instances.empty() ? 1 : s.instances.size() * 2, nullptr);
    const auto slot = std::find(s.instances.begin(), s.instances.end(), nullptr);
    if (slot == s.instances.end()) return nullptr;
    auto* instance = new CSequenceInstance;
    *slot = instance;
    instance->m_index = static_cast<int32_t>(slot - s.instances.begin());
    ++s.liveInstances;
    GC_AddGlobalObject(instance);
    return instance;
}

CSequenceInstance* CSequenceManager::GetInstance(int32_t index) {
    const SequenceState& s = State();
    if (index < 0 || static_cast<size_t>(index) >= s.instances.size()) return nullptr;
    return s.instances[static_cast<size_t>(index)];
}

void CSequenceManager::DestroyInstance(CSequenceInstance* instance) {
    if (!instance) return;
    // The instance is still pinned and in its slot while it lets go of what it holds. The live
    // count drops only if the slot is found, so a repeated call cannot lower it twice.
    instance->ReleaseInstances();
    instance->FreeAudio();
    SequenceState& s = State();
    const auto slot = std::find(s.instances.begin(), s.instances.end(), instance);
    if (slot != s.instances.end()) {
        *slot = nullptr;
        --s.liveInstances;
    }
    GC_RemoveGlobalObject(instance);
}

int32_t CSequenceManager::InstanceSlotCount() {
    return static_cast<int32_t>(State().instances.size());
}

int32_t CSequenceManager::InstanceLiveCount() {
    return State().liveInstances;
}

// Head and direction are changed in place, and both flags are cleared first. Only kOnce sets
// finished, and an unknown loop mode leaves the head as it is.
void CSequence::ApplyPlaybackMode(float& head, float& direction, bool& finished, bool& wrapped) const {
    const float length = m_length;
    finished = wrapped = false;
    const auto wrap = [length](float v) {
        // The first fmod keeps the sign of v, so a negative value needs the length added and a
        // second fmod. With length 10, -3 becomes 7 and 12 becomes 2. A length of 0 would give
        // NaN, so v is passed through.
        return length > 0 ? std::fmod(std::fmod(v, length) + length, length) : v;
    };
    switch (m_loopMode) {
        case kOnce:
            if (head <= 0) {
                head = 0;
                // A head at 0 that moves forward is only starting; it finishes here only when
                // travelling backwards.
                if (direction < 0) finished = wrapped = true;
            } else if (head >= length) {
                head = length;
                if (direction > 0) finished = wrapped = true;
            }
            break;
        case kLoop:
            if (head < 0 || head >= length) {
                wrapped = true;
                head = wrap(head);
            }
            break;
        case kPingPong:
            if (head < 0 || head >= length) {
                // With length 10, a head of 12 is in pass 1, which is odd, so the remainder 2
                // becomes 8 with direction -1. A head of 25 is in pass 2 and becomes 5, moving
                // forward, and -3 is mirrored to 3, also forward. A head of exactly 10 has
                // remainder 0, stays at 10 and turns back.
                if (head < 0) head = -head;
                // A huge head would overflow the integer part; only its parity matters.
                const double q = length > 0 ? std::trunc(static_cast<double>(head) / length) : 0;
                const bool odd = std::fmod(q, 2.0) != 0;
                const float r = wrap(head);
                head = odd ? length - r : r;
                direction = odd ? -1.0f : 1.0f;
                wrapped = true;
            }
            break;
        default:
            break;
    }
}

bool CSequence::HasSpriteFramesTrack() const {
    return m_tracksFirst && m_tracksFirst->m_type == kTrackSpriteFrames;
}

const CSpriteFramesTrackKey* CSequence::FindSpriteFramesKey(float position) const {
    if (!HasSpriteFramesTrack()) return nullptr;
    // A link may lead to a track of another kind.
    auto* store = Track_KeyStore<CSpriteFramesTrackKey>(m_tracksFirst);
    if (!store) return nullptr;
    const int32_t at = Keyframes_FindActiveAt(store, position, m_length);
    return at >= 0 ? store->At(at)->FirstKey() : nullptr;
}

namespace {

// A track's own keys come first, then its sub-tracks, then its next sibling. The recursion shares
// one list, so duplicates are dropped across nested sequences as well: keys naming 5, 3 and 5 give
// 5, 3.
void CollectObjects(CSequenceBaseTrack* first, std::vector<int32_t>* out) {
    for (CSequenceBaseTrack* track = first; track; track = track->m_next) {
        switch (track->m_type) {
            case kTrackInstance:
                if (auto* store = Track_KeyStore<CInstanceTrackKey>(track))
                    for (int32_t i = 0; i < store->m_count; ++i)
                        if (store->At(i))
                            Keyframe_EachKey(store->At(i), [out](CInstanceTrackKey* key) {
                                // An index of -1 names no object and is left out.
                                if (key->m_objectIndex != -1 &&
                                    std::find(out->begin(), out->end(), key->m_objectIndex) == out->end())
                                    out->push_back(key->m_objectIndex);
                            });
                break;
            case kTrackClipMask: {
                // The mask and subject are held in fields of their own, so the sub-track walk
                // below does not stand in for these two calls.
                auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
                CollectObjects(clip->m_maskTrack, out);
                CollectObjects(clip->m_subjectTrack, out);
                break;
            }
            case kTrackSequence:
                Track_EachNestedSequence(
                    track, [out](CSequence* nested) { CollectObjects(nested->m_tracksFirst, out); });
                break;
            default:
                break;
        }
        CollectObjects(track->m_subTracksFirst, out);
    }
}

}  // namespace

std::vector<int32_t> CSequence::GetObjects() const {
    std::vector<int32_t> out;
    // The nested walk keeps the path stack as the bindings do; nothing here reads it.
    const TrackPathScope at_sequence(const_cast<CSequence*>(this));
    CollectObjects(m_tracksFirst, &out);
    return out;
}

namespace {

// The result of `method` for (no self, function id); unset when there is no `method`.
RValue MethodOf(int32_t function_id) {
    // Callers look for a struct, so this number tells them no method was made.
    RValue result = RValue_Real(-1);
    int32_t id = -1;
    BuiltinHandler handler = nullptr;
    if (!Builtin_FindId("method", &id) || !Builtin_GetById(id, nullptr, &handler, nullptr) || !handler)
        return result;
    RValue args[2];
    args[0].obj = nullptr;
    args[0].flags = 0;
    args[0].kind = kValueStruct;
    args[1] = RValue_Real(function_id);
    handler(result, nullptr, nullptr, 2, args);
    return result;
}

void PrepareEvents(CSequence* sequence) {
    SequenceEventMap& map = *sequence->m_eventFunctions;
    for (uint32_t i = 0; i < map.Capacity(); ++i) {
        const SequenceEventMap::Slot& entry = map.SlotAt(i);
        // The loop visits the map's raw slots, where a hash of 0 marks an unused one. The key
        // range guards the name array: key 3 with some function id defines "event_step", while key
        // 7 would read past the end.
        if (entry.hash == 0 || entry.key < 0 || entry.key > 6) continue;
        RValue method = MethodOf(entry.value);
        if (method.Kind() == kValueStruct && method.obj && method.obj->m_kind == kObjectMethod)
            sequence->DefineObject(kSequenceEventNames[entry.key], method.obj, 0);
        RValue_Free(&method);
    }
}

// Each moment's function name becomes the method in its key's "event"; the name goes either way.
void PrepareMoments(CSequence* sequence) {
    CKeyFrameStore<CMomentEventKey*>* store = sequence->m_momentKeyframes;
    for (int32_t i = 0; i < store->m_count; ++i) {
        Keyframe<CMomentEventKey*>* keyframe = store->At(i);
        CMomentEventKey* key = keyframe ? keyframe->FirstKey() : nullptr;
        if (!key || !key->m_eventName) continue;
        int32_t id = -1;
        if (Builtin_FindId(key->m_eventName, &id)) {
            // The property is set to -1 first, so it exists even if no method can be made for the
            // id.
            key->DefineReal("event", -1, 0);
            RValue method = MethodOf(id);
            if (method.Kind() == kValueStruct && method.obj) key->DefineObject("event", method.obj, 0);
            RValue_Free(&method);
        }
        MemoryManager::Free(key->m_eventName);
        // A null name makes a second run skip this key, which keeps its method and avoids a double
        // free.
        key->m_eventName = nullptr;
    }
}

}  // namespace

// The builtin table must be filled before this runs. A moment's name is freed even when it is not
// found, so a later run could not resolve it.
bool Sequence_Prepare() {
    // Every slot: a sequence behind an emptied slot is prepared too.
    for (int32_t i = 0; i < CSequenceManager::SequenceSlotCount(); ++i)
        if (CSequence* sequence = CSequenceManager::GetSequence(i)) {
            PrepareEvents(sequence);
            PrepareMoments(sequence);
        }
    return true;
}

void Sequence_FreeAll() {
    CSequenceManager::Clear();
    AnimCurve_FreeAll();
    NativeClass_FreeAll();
}
