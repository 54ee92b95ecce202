/*
 * Gives scripts access to tracks, keyframes and keyframe stores through tables of getter and
 * setter functions. A getter turns the call's arguments into an index and writes the field or list
 * into the result; a setter first reads and checks the new value and changes the object only when
 * it is accepted. Track types with extra properties get the common track table with their own
 * entries appended. Tracks and keyframes are described by tables that other code fetches, while a
 * keyframe store gets its one accessor defined directly on the object.
 */
#include "seq/track_script.h"

#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/plain_object.h"
#include "core/property_object.h"
#include "core/script_objects.h"
#include "seq/keyframe_store.h"
#include "seq/script_lists.h"
#include "seq/script_view.h"
#include "seq/sequence_track.h"

namespace {

using ScriptView::GetBool;
using ScriptView::GetNumber;
using ScriptView::Self;
using ScriptView::WholeOnly;

// Keyframe access on a track goes through this lookup for both reading and writing, so the two
// work on the same store, also when the track is linked to another.
CKeyFrameStoreBase* ResolvedStore(CSequenceBaseTrack* track) {
    // Every store a track holds is a CKeyFrameStore of its key kind.
    return static_cast<CKeyFrameStoreBase*>(CSequenceBaseTrack::ResolveKeyframeStore(track));
}

// ---- Tracks ----

RValue& TrackGetType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequenceBaseTrack>(self)->m_type);
}

RValue& TrackGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return ScriptView::GetText(result, argc, args, Self<CSequenceBaseTrack>(self)->m_name);
}

// When WholeValue gives no value, this setter, like the other single-value setters here, returns
// with the object unchanged.
RValue& TrackSetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CSequenceBaseTrack* track = Self<CSequenceBaseTrack>(self);
    // Duplicated before the old name is freed, so the new text may even come from the old one's
    // memory.
    char* name = String_Duplicate(Arg_GetString(value, 0));
    MemoryManager::Free(track->m_name);
    track->m_name = name;
    // Has to follow the change of name, because the subtype is derived from it. Scripts have no
    // setter for subType, so a rename is how they change it.
    track->UpdateSubTypeFromName();
    return result;
}

RValue& TrackGetSubType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequenceBaseTrack>(self)->m_subType);
}

RValue& TrackGetTraits(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // An access that is not to the whole property ends here with the result as it came in.
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetInt32(result, Self<CSequenceBaseTrack>(self)->m_traits);
}

RValue& TrackSetTraits(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CSequenceBaseTrack>(self)->m_traits = RValue_ToInt32(value);
    return result;
}

RValue& TrackGetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return TrackList_Get(result, NativeClass_GetterIndex(argc, args),
                         Self<CSequenceBaseTrack>(self)->m_subTracksFirst);
}

RValue& TrackSetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<CSequenceBaseTrack*> tracks;
    // A list that can't be read leaves the present children in place.
    if (!TrackList_Read(argc, args, &tracks)) return result;
    CSequenceBaseTrack* track = Self<CSequenceBaseTrack>(self);
    // The track itself or one of its ancestors among its children would close a cycle that no
    // parent chain or child walk leaves. The walk up is bounded: a chain made before this check
    // cannot hold it here.
    for (CSequenceBaseTrack* t : tracks) {
        // The walk begins at the track itself, so putting a track into its own list is caught at
        // once. With B a child of A, setting B's tracks to [A] compares A with B, then with B's
        // parent A, and is refused. The limit is 65536 steps for each entry.
        int steps = 0;
        for (CSequenceBaseTrack* up = track; up && steps < (1 << 16); up = up->m_parent, ++steps)
            if (up == t) {
                Runtime_Error("Invalid array passed to tracks property");
                return result;
            }
    }
    // Reached only after every entry has passed the check, so a refused list changes nothing. Both
    // ends of the child list are handed over because they have to change together.
    TrackList_Replace(track->m_subTracksFirst, track->m_subTracksLast, tracks, track, track);
    return result;
}

RValue& TrackGetVisible(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetBool(result, argc, args, Self<CSequenceBaseTrack>(self)->IsVisible());
}

RValue& TrackSetVisible(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CSequenceBaseTrack>(self)->SetVisible(RValue_ToBool(value));
    return result;
}

RValue& TrackGetEnabled(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetBool(result, argc, args, Self<CSequenceBaseTrack>(self)->IsEnabled());
}

RValue& TrackSetEnabled(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CSequenceBaseTrack>(self)->SetEnabled(RValue_ToBool(value));
    return result;
}

RValue& TrackGetLinked(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // Worked out from the link at each read; there is no separate flag that could disagree with
    // linkedTrack.
    return GetBool(result, argc, args,
                   CSequenceBaseTrack::GetLinkedTrack(Self<CSequenceBaseTrack>(self)) != nullptr);
}

RValue& TrackGetLinkedTrack(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    // A script sees -1 when the track has no link, so it can test the value without asking for
    // linked first.
    return ScriptView::SetStructOrMinusOne(
        result, CSequenceBaseTrack::GetLinkedTrack(Self<CSequenceBaseTrack>(self)));
}

RValue& TrackGetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return KeyframeList_Get(result, NativeClass_GetterIndex(argc, args),
                            ResolvedStore(Self<CSequenceBaseTrack>(self)));
}

RValue& TrackSetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The text is the error for a track that resolves to no store.
    KeyframeList_Set(argc, args, ResolvedStore(Self<CSequenceBaseTrack>(self)), "Track data is corrupted");
    return result;
}

// The size 10 is repeated in WithTrackProperties. A new entry needs both changed: with 11 here and
// 10 there, the clip-mask and parameter tables would silently lack the last one.
constexpr std::array<NativeProperty, 10> kTrackProperties{{
    {"type", &TrackGetType, nullptr},
    {"name", &TrackGetName, &TrackSetName},
    {"subType", &TrackGetSubType, nullptr},
    {"traits", &TrackGetTraits, &TrackSetTraits},
    {"tracks", &TrackGetTracks, &TrackSetTracks},
    {"visible", &TrackGetVisible, &TrackSetVisible},
    {"enabled", &TrackGetEnabled, &TrackSetEnabled},
    {"linked", &TrackGetLinked, nullptr},
    {"linkedTrack", &TrackGetLinkedTrack, nullptr},
    {"keyframes", &TrackGetKeyframes, &TrackSetKeyframes},
}};

// The track table followed by a class's own properties.
template <size_t N>
constexpr std::array<NativeProperty, 10 + N> WithTrackProperties(const std::array<NativeProperty, N>& own) {
    // Own properties start at index 10, right after the common ones. For N = 2 the result has 12
    // entries, with the own ones at 10 and 11. It is built at compile time, so the tables need no
    // setup at run time.
    std::array<NativeProperty, 10 + N> all{};
    for (size_t i = 0; i < 10; ++i) all[i] = kTrackProperties[i];
    for (size_t i = 0; i < N; ++i) all[10 + i] = own[i];
    return all;
}

// Clip-mask tracks: the mask and subject tracks, each only of its own type.
template <int32_t Type>
RValue& ClipGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // Type picks the field at compile time, so one body serves both properties. A part that is not
    // set reads as -1.
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    const auto* clip = Self<CSequenceClipMaskTrack>(self);
    HbObjectBase* part = Type == kTrackClipMaskMask ? static_cast<HbObjectBase*>(clip->m_maskTrack)
                                                    : static_cast<HbObjectBase*>(clip->m_subjectTrack);
    return ScriptView::SetStructOrMinusOne(result, part);
}

// Accepts only a track of exactly the type the property is for. There is no value that clears a
// part: -1, which the getter gives for an empty one, is refused like any other value that is not a
// struct.
template <int32_t Type>
RValue& ClipSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    // The order of the tests matters: the object is read only once the value is known to be a
    // struct with a non-null pointer, and m_type only once the object is known to be a track. The
    // casts below rely on the type test.
    const bool is_track = value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectTrack &&
                          static_cast<CSequenceBaseTrack*>(value->obj)->m_type == Type;
    if (!is_track) {
        Runtime_Error(Type == kTrackClipMaskMask ? "Attempting to set mask track to an invalid value"
                                                 : "Attempting to set subject track to an invalid value");
        return result;
    }
    auto* clip = Self<CSequenceClipMaskTrack>(self);
    if constexpr (Type == kTrackClipMaskMask)
        clip->m_maskTrack = static_cast<CSequenceClipMask_MaskTrack*>(value->obj);
    else
        clip->m_subjectTrack = static_cast<CSequenceClipMask_SubjectTrack*>(value->obj);
    // Tells the collector that the clip track now refers to this object; a store without it could
    // go unnoticed by a collection under way.
    GC_WriteBarrier(clip, value->obj);
    return result;
}

RValue& ParamGetInterpolation(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CSequenceParameterTrack>(self)->m_interpolation);
}

RValue& ParamSetInterpolation(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        ScriptView::SetEnum(&Self<CSequenceParameterTrack>(self)->m_interpolation, *value, 2,
                            "Trying to set interpolation property of track to out-of-bounds value %f\n");
    return result;
}

constexpr auto kClipMaskProperties = WithTrackProperties<2>({{
    {"mask", &ClipGet<kTrackClipMaskMask>, &ClipSet<kTrackClipMaskMask>},
    {"subject", &ClipGet<kTrackClipMaskSubject>, &ClipSet<kTrackClipMaskSubject>},
}});
// Shared by real and colour tracks; 11 entries, with interpolation last.
constexpr auto kParameterProperties =
    WithTrackProperties<1>({{{"interpolation", &ParamGetInterpolation, &ParamSetInterpolation}}});

// ---- Keyframes ----

RValue& KeyGetFrame(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CKeyframeBase>(self)->Frame());
}

RValue& KeySetFrame(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // Script numbers are doubles and frames are floats, so fractions are rounded to float
    // precision, and whole frames above 16777216 may not be kept exactly.
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CKeyframeBase>(self)->SetFrame(static_cast<float>(RValue_ToReal(value)));
    return result;
}

RValue& KeyGetLength(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CKeyframeBase>(self)->Length());
}

RValue& KeySetLength(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CKeyframeBase>(self)->SetLength(static_cast<float>(RValue_ToReal(value)));
    return result;
}

// The field is a template argument, so a further bool of the keyframe needs only a table entry
// naming it, not another pair of functions.
template <bool CKeyframeBase::*Field>
RValue& KeyGetFlag(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetBool(result, argc, args, Self<CKeyframeBase>(self)->*Field);
}

template <bool CKeyframeBase::*Field>
RValue& KeySetFlag(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<CKeyframeBase>(self)->*Field = RValue_ToBool(value);
    return result;
}

// The list is collected anew at each read, so a script gets the keys as they are at that moment.
// With keys in bucket order on channels 3, 1, 2, reading the whole property gives 1, 2, 3, while
// element 0 is the key of channel 3.
RValue& KeyGetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<CTrackKeyBase*> keys;
    Self<CKeyframeBase>(self)->CollectChannelKeys(&keys);
    const int64_t index = NativeClass_GetterIndex(argc, args);
    if (index == kArrayNoIndex) {
        // Exchange passes until one swaps nothing: equal channels keep their bucket order.
        for (bool swapped = true; swapped;) {
            swapped = false;
            // Starting at 1 and comparing backwards keeps empty and one-key lists out of the loop;
            // a bound of size() - 1 would wrap around for an empty list. Channels 3, 1, 2 become
            // 1, 2, 3 in the first pass, and the second swaps nothing and ends the sort.
            for (size_t i = 1; i < keys.size(); ++i)
                if (keys[i - 1]->m_channel > keys[i]->m_channel) {
                    std::swap(keys[i - 1], keys[i]);
                    swapped = true;
                }
        }
    }
    // An element is the entry in bucket order, not in the sorted order.
    return ScriptView::GetList(result, index, static_cast<int32_t>(keys.size()),
                               [&](int32_t i) { return keys[static_cast<size_t>(i)]; });
}

// Replaces all channels or none. ReadListOf checks the list against the rules, then the keyframe
// checks each key's kind, and the present keys are given up only after both have passed.
RValue& KeySetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    static const ScriptView::ListRules kRules{
        kObjectTrackKey, "Can't currently set an individual element of the channels property",
        "Invalid array passed to channels property",
        "Entry %d in array passed to channels property is not an keyframe channel"};
    CKeyframeBase* keyframe = Self<CKeyframeBase>(self);
    std::vector<CTrackKeyBase*> keys;
    if (!ScriptView::ReadListOf(argc, args, kRules, &keys)) return result;
    // A key of another kind would be read as this keyframe's kind.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!keyframe->TakesChannelKey(keys[i])) {
            // Uses the same message as an entry that is no key at all; the number is the position
            // in the array, counted from 0.
            Runtime_Error(kRules.invalidEntry, static_cast<int>(i));
            return result;
        }
    keyframe->ReplaceChannelKeys(keys);
    return result;
}

// The count is taken from the array with std::size, so an entry can be added here without changing
// a number elsewhere.
const NativeProperty kKeyframeProperties[] = {
    {"frame", &KeyGetFrame, &KeySetFrame},
    {"length", &KeyGetLength, &KeySetLength},
    {"stretch", &KeyGetFlag<&CKeyframeBase::m_stretch>, &KeySetFlag<&CKeyframeBase::m_stretch>},
    {"disabled", &KeyGetFlag<&CKeyframeBase::m_disabled>, &KeySetFlag<&CKeyframeBase::m_disabled>},
    {"channels", &KeyGetChannels, &KeySetChannels},
};

// ---- Keyframe stores ----

RValue& KeyframeStore_GetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The object is itself the store, so no link is followed, unlike the property of the same name
    // on a track.
    return KeyframeList_Get(result, NativeClass_GetterIndex(argc, args), Self<CKeyFrameStoreBase>(self));
}

RValue& KeyframeStore_SetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // A store always has itself; the message is never reached.
    KeyframeList_Set(argc, args, Self<CKeyFrameStoreBase>(self), "Track data is corrupted");
    return result;
}

}  // namespace

// The tables have no end mark, so a caller must use the count. They are static, so the pointer
// stays valid and must not be freed. A type without a case of its own gets the common track table.
const NativeProperty* TrackScript_Properties(int32_t type, int* count) {
    switch (type) {
        case kTrackClipMask:
            *count = static_cast<int>(kClipMaskProperties.size());
            return kClipMaskProperties.data();
        case kTrackReal:
        case kTrackColour:
            *count = static_cast<int>(kParameterProperties.size());
            return kParameterProperties.data();
        default:
            *count = static_cast<int>(kTrackProperties.size());
            return kTrackProperties.data();
    }
}

const NativeProperty* KeyframeScript_Properties(int* count) {
    *count = static_cast<int>(std::size(kKeyframeProperties));
    return kKeyframeProperties;
}

// Unlike tracks and keyframes, a store is set up as a plain object with a class name, and its
// accessor pair is wrapped in a property object made for this one store.
void KeyframeStore_InitScriptObject(CKeyFrameStoreBase* store) {
    Object_InitPlain(store);
    Struct_SetClassName(store, "SequenceKeyframeStore");
    HbObjectBase* property =
        CreatePropertyObject(store, &KeyframeStore_GetKeyframes, &KeyframeStore_SetKeyframes);
    store->DefineObject("keyframes", property, 0);
}
