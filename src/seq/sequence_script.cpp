// The script classes "Sequence" and "SequenceInstance": accessors over the engine objects' own
// fields, under the rules of script_view.h.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/hooks.h"
#include "seq/keyframe_store.h"
#include "seq/script_lists.h"
#include "seq/script_view.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"

namespace {

using ScriptView::GetBool;
using ScriptView::GetNumber;
using ScriptView::Self;
using ScriptView::WholeOnly;

HbObjectBase* g_sequencePrototype = nullptr;
HbObjectBase* g_instancePrototype = nullptr;

// ---- Sequence ----

RValue& SeqGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return ScriptView::GetText(result, argc, args, Self<CSequence>(self)->m_name);
}

RValue& SeqSetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CSequence* sequence = Self<CSequence>(self);
    // The text is duplicated before the old name is freed, so a value that still pointed into the
    // old name would be read in time. The sequence owns its copy.
    char* name = String_Duplicate(Arg_GetString(value, 0));
    MemoryManager::Free(sequence->m_name);
    sequence->m_name = name;
    return result;
}

RValue& SeqGetLoopMode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequence>(self)->m_loopMode);
}

RValue& SeqSetLoopMode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        ScriptView::SetEnum(&Self<CSequence>(self)->m_loopMode, *value, 3,
                            "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
    return result;
}

RValue& SeqGetSpeedType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequence>(self)->m_playbackSpeedType);
}

// The type decides how UpdateElement reads m_playbackSpeed: with 0 it is divided by the frame
// rate, otherwise it is used per update as it stands. Changing the type does not convert the
// stored speed.
RValue& SeqSetSpeedType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        ScriptView::SetEnum(
            &Self<CSequence>(self)->m_playbackSpeedType, *value, 2,
            "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
    return result;
}

// The member pointer is a template argument, so every field gets its own plain function that fits
// the property table; the setter below works the same way.
template <float CSequence::*Field>
RValue& SeqGetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequence>(self)->*Field);
}

// `NonNegative` stores a negative value as 0.
template <float CSequence::*Field, bool NonNegative>
RValue& SeqSetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    // The script's double is narrowed to float, so a value such as 0.1 reads back slightly
    // different.
    float v = static_cast<float>(RValue_ToReal(value));
    if (NonNegative && v < 0) v = 0;
    Self<CSequence>(self)->*Field = v;
    return result;
}

// Shared by messages and moments. Only a read that WholeOnly accepts goes on, so KeyframeList_Get
// is always told that there is no index.
RValue& GetKeyframes(RValue& result, int argc, RValue** args, CKeyFrameStoreBase* store) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return KeyframeList_Get(result, kArrayNoIndex, store);
}

RValue& SetKeyframes(RValue& result, int argc, RValue** args, CKeyFrameStoreBase* store) {
    KeyframeList_Set(argc, args, store, "Sequence data is corrupted");
    return result;
}

RValue& SeqGetMessages(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetKeyframes(result, argc, args, Self<CSequence>(self)->m_messageEventKeyframes);
}

RValue& SeqSetMessages(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return SetKeyframes(result, argc, args, Self<CSequence>(self)->m_messageEventKeyframes);
}

RValue& SeqGetMoments(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetKeyframes(result, argc, args, Self<CSequence>(self)->m_momentKeyframes);
}

RValue& SeqSetMoments(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return SetKeyframes(result, argc, args, Self<CSequence>(self)->m_momentKeyframes);
}

RValue& SeqGetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return TrackList_Get(result, NativeClass_GetterIndex(argc, args), Self<CSequence>(self)->m_tracksFirst);
}

// The list is read in full into `tracks` before the sequence is touched, so a value that
// TrackList_Read rejects leaves the old chain in place.
RValue& SeqSetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<CSequenceBaseTrack*> tracks;
    if (!TrackList_Read(argc, args, &tracks)) return result;
    CSequence* sequence = Self<CSequence>(self);
    // The tracks' parent links are left as they are.
    TrackList_Replace(sequence->m_tracksFirst, sequence->m_tracksLast, tracks, sequence, nullptr);
    return result;
}

// Length and volume are the two reals whose negative values become 0. Speed and origin keep their
// sign, so a negative playback speed moves the head backwards while the direction is 1 and the
// scale positive.
const NativeProperty kSequenceProperties[] = {
    {"name", &SeqGetName, &SeqSetName},
    {"loopmode", &SeqGetLoopMode, &SeqSetLoopMode},
    {"playbackSpeed", &SeqGetReal<&CSequence::m_playbackSpeed>,
     &SeqSetReal<&CSequence::m_playbackSpeed, false>},
    {"playbackSpeedType", &SeqGetSpeedType, &SeqSetSpeedType},
    {"length", &SeqGetReal<&CSequence::m_length>, &SeqSetReal<&CSequence::m_length, true>},
    {"xorigin", &SeqGetReal<&CSequence::m_xOrigin>, &SeqSetReal<&CSequence::m_xOrigin, false>},
    {"yorigin", &SeqGetReal<&CSequence::m_yOrigin>, &SeqSetReal<&CSequence::m_yOrigin, false>},
    {"volume", &SeqGetReal<&CSequence::m_volume>, &SeqSetReal<&CSequence::m_volume, true>},
    {"messageEventKeyframes", &SeqGetMessages, &SeqSetMessages},
    {"momentKeyframes", &SeqGetMoments, &SeqSetMoments},
    {"tracks", &SeqGetTracks, &SeqSetTracks},
};

// ---- SequenceInstance ----

RValue& InstGetSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    // The instance stores an id, not a pointer, so the sequence is looked up on every read. If id
    // 7 names no sequence, the script gets the number 7 instead of a struct.
    const int32_t index = Self<CSequenceInstance>(self)->m_sequenceIndex;
    if (CSequence* sequence = CSequenceManager::GetSequence(index)) {
        ScriptView::SetStruct(result, sequence);
        return result;
    }
    RValue_Free(&result);
    result = RValue_Real(index);
    return result;
}

// Takes either a sequence struct or a numeric id. Each refusal prints a message and returns before
// the instance is touched, so a bad value keeps the current sequence.
RValue& InstSetSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CSequence* sequence = nullptr;
    if (value->Kind() == kValueStruct) {
        if (!value->obj) {
            DebugConsole().Output("sequence property - invalid sequence specified\n");
            return result;
        }
        // This check must come before the cast below, which relies on the object really being a
        // CSequence.
        if (value->obj->m_kind != kObjectSequence) {
            DebugConsole().Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        sequence = static_cast<CSequence*>(value->obj);
    } else {
        sequence = CSequenceManager::GetSequence(RValue_ToInt32(value));
        if (!sequence) {
            DebugConsole().Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    CSequenceInstance* instance = Self<CSequenceInstance>(self);
    // Both forms end as the sequence's own id. The head is not moved, so a position beyond the end
    // of a shorter new sequence stays until an update puts it through the playback mode.
    instance->m_sequenceIndex = sequence->m_id;
    GC_WriteBarrier(instance, sequence);
    DebugConsole().Output("setting sequence ID %d!!!\n", instance->m_sequenceIndex);
    return result;
}

// The type is passed along with the member so that bool fields reach scripts through GetBool and
// floats through GetNumber; `if constexpr` drops the branch that does not fit.
template <typename T, T CSequenceInstance::*Field>
RValue& InstGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const T v = Self<CSequenceInstance>(self)->*Field;
    if constexpr (std::is_same_v<T, bool>)
        return GetBool(result, argc, args, v);
    else
        return GetNumber(result, argc, args, v);
}

// Clamps to the sequence: with length 60, 75 is stored as 60 and -3 as 0, and infinity also
// becomes 0 because the finite test comes first. If the sequence is not found there is no upper
// limit.
RValue& InstSetHead(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CSequenceInstance* instance = Self<CSequenceInstance>(self);
    float head = static_cast<float>(RValue_ToReal(value));
    // NaN passes both clamps, and a head that is not a number never moves again.
    if (!std::isfinite(head) || head < 0) head = 0;
    if (const CSequence* sequence = CSequenceManager::GetSequence(instance->m_sequenceIndex))
        head = std::min(head, sequence->m_length);
    // Both positions are set, so a jump from 10 to 50 does not count as playing through 10 to 50.
    instance->m_headPosition = head;
    instance->m_headPositionPrevious = head;
    return result;
}

// Only the sign counts: 0.25 gives 1 and -3 gives -1, since the pace lives in m_speedScale. Zero
// and NaN fail both tests and keep the current direction.
RValue& InstSetDirection(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    const double direction = RValue_ToReal(value);
    if (direction > 0)
        Self<CSequenceInstance>(self)->m_headDirection = 1;
    else if (direction < 0)
        Self<CSequenceInstance>(self)->m_headDirection = -1;
    return result;
}

// Serves speedScale with the sign kept and volume with negatives stored as 0. UpdateElement
// multiplies speedScale by the direction, so -1 with direction -1 runs forwards at a positive
// playback speed.
template <bool NonNegative, float CSequenceInstance::*Field>
RValue& InstSetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    float v = static_cast<float>(RValue_ToReal(value));
    if (NonNegative && v < 0) v = 0;
    Self<CSequenceInstance>(self)->*Field = v;
    return result;
}

RValue& InstGetActiveTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* n = Self<CSequenceInstance>(self)->m_rootNodes; n; n = n->m_next) nodes.push_back(n);
    // The lambda refers to the local `nodes`, so GetList may call it only before it returns.
    return ScriptView::GetList(result, NativeClass_GetterIndex(argc, args),
                               static_cast<int32_t>(nodes.size()),
                               [&](int32_t i) { return nodes[static_cast<size_t>(i)]; });
}

// The element that plays this instance: the cached id while it still does, else the first in
// the room's order, cached.
int32_t FindElementId(CSequenceInstance* instance) {
    // Every failing way out stores -1, so a stale id does not outlive the search; -1 means that
    // there is no room or that no element in it plays the instance.
    CRoom* room = Seq_CurrentRoom();
    if (!room) return instance->m_elementId = -1;
    SequenceElementLayer layer;
    if (instance->m_elementId != -1) {
        const SequenceElementData* cached = Seq_FindSequenceElement(room, instance->m_elementId, &layer);
        // The element may exist and yet play another instance by now, so the index is compared
        // before the cached id is used.
        if (cached && cached->m_instanceIndex == instance->m_index) return instance->m_elementId;
    }
    int32_t count = 0;
    const int32_t* ids = Seq_RoomSequenceElements(room, &count);
    // If elements 4 and 9 both play the instance, in that order, 4 is cached; but a cached 9 is
    // kept by the test above while it holds.
    for (int32_t i = 0; i < count; ++i) {
        const SequenceElementData* e = Seq_FindSequenceElement(room, ids[i], &layer);
        if (e && e->m_instanceIndex == instance->m_index) return instance->m_elementId = ids[i];
    }
    return instance->m_elementId = -1;
}

// Reading this property can change the instance, because FindElementId refreshes m_elementId.
// UpdateElement writes the same field whenever it reaches the instance.
RValue& InstGetElementId(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    RValue_Free(&result);
    result = RValue_Real(FindElementId(Self<CSequenceInstance>(self)));
    return result;
}

// The instance is not consulted: this and event_data read values kept outside it, so every
// instance gives the same answer at a given moment.
RValue& InstGetAsyncLoad(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Seq_AsyncLoadVariable());
}

RValue& InstGetEventData(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Seq_EventDataVariable());
}

// The last six rows have no setter: they report state that the engine keeps or computes, such as
// the finished flag that UpdateElement writes.
const NativeProperty kInstanceProperties[] = {
    {"sequence", &InstGetSequence, &InstSetSequence},
    {"headPosition", &InstGet<float, &CSequenceInstance::m_headPosition>, &InstSetHead},
    {"headDirection", &InstGet<float, &CSequenceInstance::m_headDirection>, &InstSetDirection},
    {"speedScale", &InstGet<float, &CSequenceInstance::m_speedScale>,
     &InstSetReal<false, &CSequenceInstance::m_speedScale>},
    {"volume", &InstGet<float, &CSequenceInstance::m_volume>,
     &InstSetReal<true, &CSequenceInstance::m_volume>},
    {"paused", &InstGet<bool, &CSequenceInstance::m_paused>, nullptr},
    {"finished", &InstGet<bool, &CSequenceInstance::m_finished>, nullptr},
    {"activeTracks", &InstGetActiveTracks, nullptr},
    {"elementID", &InstGetElementId, nullptr},
    {"async_load", &InstGetAsyncLoad, nullptr},
    {"event_data", &InstGetEventData, nullptr},
};

}  // namespace

void CSequence::InitScriptObject(CSequence* sequence) {
    HbObjectBase::SetupNativeClass(sequence, &g_sequencePrototype, "Sequence", "SequencePrototype",
                                   kSequenceProperties, static_cast<int>(std::size(kSequenceProperties)));
    // These are variables on the sequence itself and not rows of kSequenceProperties, so each
    // sequence holds its own value, -1 to begin with.
    for (const char* name : kSequenceEventNames) sequence->DefineReal(name, -1, 0);
    sequence->DefineReal("event_broadcast_message", -1, 0);
}

void CSequenceInstance::InitScriptObject(CSequenceInstance* instance) {
    HbObjectBase::SetupNativeClass(instance, &g_instancePrototype, "SequenceInstance",
                                   "SequenceInstancePrototype", kInstanceProperties,
                                   static_cast<int>(std::size(kInstanceProperties)));
}
