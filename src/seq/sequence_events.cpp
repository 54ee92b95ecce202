// How sequences reach the game: the three pending lists, the broadcasts of their messages as
// Other event 76 with an `event_data` map, the moments' methods and the sequences' own event
// methods.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/script_ref.h"
#include "data/ds_map.h"
#include "seq/hooks.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"

namespace {

using PendingList = CSequenceManager::PendingList;
using PendingEntry = CSequenceManager::PendingEntry;

// Emptying one of these lists sets its count to 0 and keeps the buffer, so entries past the count
// are stale and must not be read or marked.
PendingList g_messages, g_moments, g_spriteMessages;

// Capacity goes 0, 1, 2, 4, 8, so the fifth entry grows the buffer from 4 to 8. Growing may move
// the buffer, so `entry` must not refer to an element of the same list; a pointer into `entries`
// is likewise void after a call.
void Append(PendingList& list, const PendingEntry& entry) {
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity ? list.capacity * 2 : 1;
        list.entries = static_cast<PendingEntry*>(
            MemoryManager::ReAlloc(list.entries, sizeof(PendingEntry) * capacity, __FILE__, __LINE__));
        list.capacity = capacity;
    }
    list.entries[list.count++] = entry;
}

// Appends every keyframe of the two ranges, in the order the head met them.
void AppendRanges(PendingList& list, IKeyframeStore* store, const int32_t first[2], const int32_t last[2],
                  int32_t id, CSequenceInstance* instance) {
    auto* base = static_cast<CKeyFrameStoreBase*>(store);
    for (int r = 0; r < 2; ++r) {
        // A negative first index marks an unused range; its last index is then not looked at.
        if (first[r] < 0) continue;
        const int32_t by = last[r] >= first[r] ? 1 : -1;
        // The end test comes after the append, so a range with first equal to last still gives one
        // keyframe. First 5 and last 3 gives 5, 4, 3. An end may lie outside the store: first 2
        // and last -1 appends 2, 1, 0 and then stops at -1, which the bounds check keeps from
        // being read.
        for (int32_t i = first[r];; i += by) {
            if (i >= 0 && i < base->m_count && base->m_keyframes[i])
                Append(list, PendingEntry{base->m_keyframes[i], id, instance});
            if (i == last[r]) break;
        }
    }
}

// The query of an instance's head step on one of its sequence's event stores.
void CollectFrom(PendingList& list, IKeyframeStore* store, CSequenceInstance* instance, const CSequence* s,
                 int32_t id, CSequenceInstance* tag, float rate) {
    float speed = s->m_playbackSpeed;
    // Speed type 0 is divided by the rate: a playback speed of 30 at rate 60 advances 0.5 per
    // step. A rate of 0 or less gives no advance instead of a division by zero. Other types are
    // used as they stand.
    if (s->m_playbackSpeedType == 0) speed = rate > 0 ? speed / rate : 0;
    // A speed scale of 0 counts as 1 here, so the advance does not become zero because of the
    // scale.
    const float scale = instance->m_speedScale == 0 ? 1 : instance->m_speedScale;
    const float advance = speed * scale;
    // The number of steps per unit of length: an advance of 0.5 gives 2, and no advance gives 0.
    const float inverse = advance != 0 ? 1 / std::fabs(advance) : 0;
    // Speed and scale may be negative; the sign goes into the direction, since the inverse above
    // has lost it.
    const float direction = advance < 0 ? -instance->m_headDirection : instance->m_headDirection;
    int32_t first[2], last[2];
    // The search runs from the previous head position to the present one, so the head must have
    // been moved, and its wrapped flag set, before the collecting.
    if (store->FindKeyframes(s->m_loopMode, first, last, true, instance->m_wrapped, inverse, s->m_length,
                             instance->m_headPositionPrevious, instance->m_headPosition, direction))
        AppendRanges(list, store, first, last, id, tag);
}

// Calls the method a property holds with the sequence instance as self; anything else is skipped.
void CallSequenceMethod(const RValue* property, CSequenceInstance* self) {
    if (!property || property->Kind() != kValueStruct || !property->obj ||
        property->obj->m_kind != kObjectMethod)
        return;
    auto* method = static_cast<CScriptRef*>(property->obj);
    // Held for the call: the script may overwrite the property that kept it.
    const GCRootScope keep_method(method);
    const GCRootScope keep_self(self);
    // The method's own bound self is released and left unset, so the instance handed to the call
    // is the self on offer. This changes the method object itself, and the old binding is not put
    // back.
    RValue_Free(&method->m_boundSelf);
    method->m_boundSelf = RValue_Unset();
    RValue result = RValue_Undefined();
    auto* as_self = reinterpret_cast<CInstance*>(self);
    // The instance is passed both as self and as other, with no arguments; whatever the script
    // returns is freed unread.
    JS_CallFunctionObject(as_self, as_self, &result, method, 0, nullptr);
    RValue_Free(&result);
}

// The map stays the current `event_data` for the events of one text; an error leaving them
// still destroys it.
class EventDataScope {
public:
    // Takes over the map: the creator must not destroy it as well. A negative id is still made
    // current but is not destroyed at the end.
    explicit EventDataScope(int32_t map) : m_map(map) { Seq_SetEventData(map); }
    ~EventDataScope() {
        if (m_map >= 0) DsMap_Destroy(m_map);
        Seq_SetEventData(-1);
    }
    EventDataScope(const EventDataScope&) = delete;
    EventDataScope& operator=(const EventDataScope&) = delete;

private:
    int32_t m_map;
};

// A key with three messages runs the pair of events three times, with a new map for each. Entries
// appended by those events are reached in the same loop, because the count is read again on every
// turn.
void Broadcast(const PendingList& list, const char* event_type) {
    // Entries are read by index: the list may only grow while events run.
    for (int32_t i = 0; i < list.count; ++i) {
        // Copied out, because an append during an event may move the buffer and leave a reference
        // dangling.
        const PendingEntry entry = list.entries[i];
        auto* keyframe = static_cast<Keyframe<CMessageEventKey*>*>(entry.keyframe);
        if (!keyframe) continue;
        CMessageEventKey* key = keyframe->FirstKey();
        if (!key) continue;
        // Holds the key through all its messages, as a script run by one of them may drop the
        // keyframe that led to it.
        const GCRootScope keep_key(key);
        // Count and array are tested again for each message, since an event may have changed them.
        for (int32_t t = 0; t < key->m_messageCount && key->m_messages; ++t) {
            const char* text = key->m_messages[t] ? key->m_messages[t] : "";
            // A pair is a name, a number and a string; the number is used where the string is
            // null, as for the element id.
            const EventDataScope event_data(DsMap_CreateWithPairs(3, "event_type", 0.0, event_type,
                                                                  "element_id", static_cast<double>(entry.id),
                                                                  nullptr, "message", 0.0, text));
            // Sequences hear the message first, then the game's own broadcast event, both while
            // the same map is current.
            CSequenceManager::PerformEvent(Seq_CurrentRoom(), 7, 76);
            Seq_PerformBroadcastEvent();
        }
    }
}

// Keeps keyframes and instances alive between their collecting and the run of their events, when a
// list entry may be the last reference to them.
void MarkList(const PendingList& list, GCGeneration* generation) {
    for (int32_t i = 0; i < list.count; ++i) {
        generation->AddRoot(list.entries[i].keyframe, true);
        generation->AddRoot(list.entries[i].instance, true);
    }
}

}  // namespace

// Message entries carry the element id and a null instance; moment entries carry the instance and
// id -1.
void CSequence::CollectMessages(CSequenceInstance* instance, CSequence* sequence, int32_t element_id,
                                float rate) {
    if (instance && sequence)
        CollectFrom(g_messages, sequence->m_messageEventKeyframes, instance, sequence, element_id, nullptr,
                    rate);
}

void CSequence::CollectMoments(CSequenceInstance* instance, CSequence* sequence, float rate) {
    if (instance && sequence)
        CollectFrom(g_moments, sequence->m_momentKeyframes, instance, sequence, -1, instance, rate);
}

// The caller supplies the head's path and direction here, as there is no sequence instance. Only
// the size of the step is used: speed 30 at rate 60 with factor -2 gives a step of 1.
void CSequence::CollectMessageEvents(CSequence* s, int32_t source_id, float rate, float speed_factor,
                                     float direction, float from, float to) {
    if (!s) return;
    float per_frame = s->m_playbackSpeed;
    if (s->m_playbackSpeedType == 0) per_frame = rate > 0 ? per_frame / rate : 0;
    const float step = std::fabs(per_frame * speed_factor);
    int32_t first[2], last[2];
    if (s->m_messageEventKeyframes->FindKeyframes(s->m_loopMode, first, last, true, false,
                                                  step > 0 ? 1 / step : 0, s->m_length, from, to, direction))
        AppendRanges(g_spriteMessages, s->m_messageEventKeyframes, first, last, source_id, nullptr);
}

const CSequenceManager::PendingList& CSequenceManager::PendingMessages() {
    return g_messages;
}
const CSequenceManager::PendingList& CSequenceManager::PendingMoments() {
    return g_moments;
}
const CSequenceManager::PendingList& CSequenceManager::PendingSpriteMessages() {
    return g_spriteMessages;
}

// Leaves the sprite messages alone; they are emptied by their own call.
void CSequenceManager::ClearPendingForUpdate() {
    g_messages.count = 0;
    g_moments.count = 0;
}

void CSequenceManager::ClearSpriteMessages() {
    g_spriteMessages.count = 0;
}

void CSequenceManager::MarkPending(GCGeneration* generation) {
    MarkList(g_messages, generation);
    MarkList(g_moments, generation);
    MarkList(g_spriteMessages, generation);
}

void CSequenceManager::BroadcastMessages() {
    Broadcast(g_messages, "sequence event");
}

void CSequenceManager::BroadcastSpriteMessages() {
    Broadcast(g_spriteMessages, "sprite event");
}

void CSequenceManager::RunMoments() {
    for (int32_t i = 0; i < g_moments.count; ++i) {
        const PendingEntry entry = g_moments.entries[i];
        auto* keyframe = static_cast<Keyframe<CMomentEventKey*>*>(entry.keyframe);
        CSequenceInstance* instance = entry.instance;
        if (!keyframe || !instance) continue;
        // A script may have dropped the instance since the moment was collected.
        if (GetInstance(instance->m_index) != instance) continue;
        CMomentEventKey* key = keyframe->FirstKey();
        if (key) CallSequenceMethod(key->GetVarByName("event"), instance);
    }
}

// Null means that sequences have no method for the event, and callers then do nothing. The subtype
// matters for types 3 and 7 alone.
const char* CSequenceManager::EventMethodName(int32_t event_type, int32_t subtype) {
    switch (event_type) {
        case 0:
            return "event_create";
        case 1:
            return "event_destroy";
        case 3:
            return subtype == 0   ? "event_step"
                   : subtype == 1 ? "event_step_begin"
                   : subtype == 2 ? "event_step_end"
                                  : nullptr;
        case 7:
            return subtype == 75 ? "event_async_system" : subtype == 76 ? "event_broadcast_message" : nullptr;
        case 12:
            return "event_clean_up";
        default:
            return nullptr;
    }
}

void CSequenceManager::PerformEvent(CRoom* room, int32_t event_type, int32_t subtype) {
    const char* name = EventMethodName(event_type, subtype);
    if (!name || !room) return;
    int32_t count = 0;
    const int32_t* ids = Seq_RoomSequenceElements(room, &count);
    // A copy, because a method may add or remove elements while the loop runs. The copy holds ids,
    // and each is looked up again below, so an element removed by an earlier method is skipped.
    const std::vector<int32_t> elements(ids, ids + (ids ? count : 0));
    for (int32_t id : elements) {
        SequenceElementLayer layer;
        const SequenceElementData* e = Seq_FindSequenceElement(room, id, &layer);
        CSequenceInstance* instance = e ? GetInstance(e->m_instanceIndex) : nullptr;
        if (!instance || instance->m_paused || instance->m_finished) continue;
        CSequence* s = GetSequence(instance->m_sequenceIndex);
        // The method is looked up on the shared sequence but runs with the playing instance as
        // self.
        if (s) CallSequenceMethod(s->GetVarByName(name), instance);
    }
}

void CSequenceManager::PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type,
                                            int32_t subtype) {
    const char* name = EventMethodName(event_type, subtype);
    // Type 7 is left to PerformEvent, which reaches the whole room. Paused and finished instances
    // are not filtered out here, so their destroy and clean up methods can still run.
    if (!name || !instance || event_type == 7) return;
    CSequence* s = GetSequence(instance->m_sequenceIndex);
    if (s) CallSequenceMethod(s->GetVarByName(name), instance);
}
