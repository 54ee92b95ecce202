#include "seq/sequence_manager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/anim_curve.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_track.h"

const char* const kSequenceEventNames[7] = {"event_create",      "event_destroy",    "event_clean_up",
                                            "event_step",        "event_step_begin", "event_step_end",
                                            "event_async_system"};

namespace {

std::vector<CSequenceManager::RoomSequences>& Handed() {
    static std::vector<CSequenceManager::RoomSequences> handed;
    return handed;
}

struct SequenceState {
    std::vector<CSequence*> sequences;  // its size is the slot count
    int32_t liveSequences = 0;
    std::vector<CSequenceInstance*> instances;
    std::vector<CSequenceManager::PerformedEvent> events;
    int32_t capacity = 1024;
};

SequenceState& State() {
    static SequenceState state;
    return state;
}

HbObjectBase* g_sequencePrototype = nullptr;

}  // namespace

CSequence::CSequence()
    : m_messageEventKeyframes(new CKeyFrameStore<CMessageEventKey*>),
      m_momentKeyframes(new CKeyFrameStore<CMomentEventKey*>),
      m_eventFunctions(new SequenceEventMap(128)) {
    m_kind = kObjectSequence;
    HbObjectBase::SetupNativeClass(this, &g_sequencePrototype, "Sequence", "SequencePrototype", nullptr, 0);
    for (const char* name : kSequenceEventNames) DefineReal(name, -1, 0);
    DefineReal("event_broadcast_message", -1, 0);
}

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
    if (!sequence || sequence->m_fromGameData) return false;
    SequenceState& s = State();
    const auto slot = std::find(s.sequences.begin(), s.sequences.end(), sequence);
    if (slot == s.sequences.end()) return false;
    *slot = nullptr;
    --s.liveSequences;
    GC_RemoveGlobalObject(sequence);
    return true;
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
    s.sequences = {};
    s.liveSequences = 0;
    for (CSequenceInstance* instance : s.instances) delete instance;
    s.instances = {};
}

void CSequenceManager::AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences) {
    Handed().push_back({room, sequences});
}

const std::vector<CSequenceManager::RoomSequences>& CSequenceManager::HandedRoomSequences() {
    return Handed();
}

void CSequenceManager::ClearRoomSequences() {
    Handed().clear();
}

CSequenceInstance* CSequenceManager::CreateInstance() {
    SequenceState& s = State();
    std::size_t slot = 0;
    while (slot < s.instances.size() && s.instances[slot]) ++slot;
    if (static_cast<int64_t>(slot) >= s.capacity) return nullptr;
    if (slot == s.instances.size()) s.instances.push_back(nullptr);
    auto* instance = new CSequenceInstance;
    instance->m_id = static_cast<int32_t>(slot);
    s.instances[slot] = instance;
    return instance;
}

CSequenceInstance* CSequenceManager::GetInstance(int32_t id) {
    SequenceState& s = State();
    if (id < 0 || static_cast<std::size_t>(id) >= s.instances.size()) return nullptr;
    return s.instances[static_cast<std::size_t>(id)];
}

void CSequenceManager::DestroyInstance(CSequenceInstance* instance) {
    if (!instance || GetInstance(instance->m_id) != instance) return;
    State().instances[static_cast<std::size_t>(instance->m_id)] = nullptr;
    delete instance;
}

int32_t CSequenceManager::LiveInstanceCount() {
    int32_t n = 0;
    for (const CSequenceInstance* instance : State().instances) n += instance != nullptr;
    return n;
}

void CSequenceManager::SetInstanceCapacity(int32_t capacity) {
    State().capacity = capacity;
}

void CSequenceManager::PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type, int32_t) {
    if (instance) State().events.push_back({instance->m_id, event_type});
}

const std::vector<CSequenceManager::PerformedEvent>& CSequenceManager::PerformedEvents() {
    return State().events;
}

void CSequenceManager::ResetForTest() {
    Clear();
    State() = SequenceState{};
}

void CSequence::ApplyPlaybackMode(float* head, float* speed_factor) const {
    const float length = m_length;
    if (!(length > 0) || !std::isfinite(*head)) {
        *head = 0;
        return;
    }
    switch (m_loopMode) {
        case kPingPong:
            if (*head > length) {
                *head = std::max(0.0f, 2 * length - *head);
                *speed_factor = -*speed_factor;
            } else if (*head < 0) {
                *head = std::min(length, -*head);
                *speed_factor = -*speed_factor;
            }
            break;
        case kLoop:
            *head = std::fmod(*head, length);
            if (*head < 0) *head += length;
            break;
        default:
            *head = std::clamp(*head, 0.0f, length);
            break;
    }
}

bool CSequence::HasSpriteFramesTrack() const {
    return m_tracksFirst && m_tracksFirst->m_type == kTrackSpriteFrames;
}

const CSpriteFramesTrackKey* CSequence::FindSpriteFramesKey(float position) const {
    if (!HasSpriteFramesTrack()) return nullptr;
    // A link may lead to a track of another kind.
    const auto* store = dynamic_cast<const CKeyFrameStore<CSpriteFramesTrackKey*>*>(
        CSequenceBaseTrack::ResolveKeyframeStore(m_tracksFirst));
    if (!store || store->m_count <= 0) return nullptr;
    // The last keyframe starting at or before the position.
    int32_t lo = 0, hi = store->m_count;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (store->At(mid)->Frame() <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return nullptr;
    const int32_t at = lo - 1;
    const Keyframe<CSpriteFramesTrackKey*>* keyframe = store->At(at);
    const bool last = at + 1 == store->m_count;
    const float end = keyframe->m_stretch ? (last ? 3.4028235e38f : store->At(at + 1)->Frame())
                                          : keyframe->Frame() + keyframe->Length();
    // The sequence's end belongs to the last keyframe when that keyframe ends exactly there.
    if (position < end || (last && position == m_length && end == m_length)) return keyframe->FirstKey();
    return nullptr;
}

void CSequence::CollectMessageEvents(int32_t element_id, float rate, float playback_speed, float speed_factor,
                                     float old_position, float new_position) {
    m_collected.push_back({element_id, rate, playback_speed, speed_factor, old_position, new_position});
}

namespace {

// The result of `method` for (no self, function id); unset when there is no `method`.
RValue MethodOf(int32_t function_id) {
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
            key->DefineReal("event", -1, 0);
            RValue method = MethodOf(id);
            if (method.Kind() == kValueStruct && method.obj) key->DefineObject("event", method.obj, 0);
            RValue_Free(&method);
        }
        MemoryManager::Free(key->m_eventName);
        key->m_eventName = nullptr;
    }
}

}  // namespace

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
