// The sequence and animation-curve rows of the resource family: the older accessors of sequences
// and tracks, keyframes as maps, curves and their channels, and the creating calls that hand out
// the script structs of sequences, tracks, keyframes, keys, curves, channels and points.
#include <cstdint>
#include <cstring>
#include <vector>

#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "data/ds_map.h"
#include "seq/anim_curve.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_keys.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

// Releases what the result held before the pointer replaces it. Handlers that can fail store a
// number first and call this only on success, so their error paths can simply return.
void StructResult(RValue& result, HbObjectBase* obj) {
    RValue_Free(&result);
    result.obj = obj;
    result.flags = 0;
    result.kind = kValueStruct;
}

// The result is already a proper array before Resize is tried, so a failed resize still leaves the
// script an array, only without the ids. The ids 3 and 7 become an array of two reals.
void IdArray(RValue& result, const std::vector<int32_t>& ids) {
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
    if (!result.arr->Resize(static_cast<int32_t>(ids.size()))) return;
    for (size_t i = 0; i < ids.size(); ++i)
        *result.arr->ElementAt(static_cast<int32_t>(i)) = RValue_Real(ids[i]);
}

// Reports the error itself, so callers only have to return on false. The getters store their
// fallback result before this test, and a wrong count leaves it in place.
bool CountIs(int argc, int expected, const char* builtin) {
    if (argc == expected) return true;
    Runtime_Error("%s() - wrong number of arguments", builtin);
    return false;
}

// Checks the value kind, the pointer and the object kind in that order and gives null if one of
// them does not fit. The static_casts at the callers rely on this test: the object kind is what
// proves the class.
HbObjectBase* StructOfKind(const RValue& value, int32_t kind) {
    return value.Kind() == kValueStruct && value.obj && value.obj->m_kind == kind ? value.obj : nullptr;
}

// A track struct, or a track id the track map holds.
CSequenceBaseTrack* TrackOf(const RValue* args, int index) {
    // A struct of another kind ends as null here and is not tried as an id, so callers have one
    // null test for both forms of the argument.
    if (args[index].Kind() == kValueStruct)
        return static_cast<CSequenceBaseTrack*>(StructOfKind(args[index], kObjectTrack));
    return Track_Find(Arg_GetInt32(args, index));
}

// A curve struct, or an id of the curve list.
CAnimCurve* CurveOf(const RValue* args, int index) {
    // Works like TrackOf: a struct must be a curve, and any other value is read as a number and
    // looked up in the list. A struct is accepted even when its curve is no longer listed, so
    // calls that need a listed curve ask AnimCurve_IsListed as well.
    if (args[index].Kind() == kValueStruct)
        return static_cast<CAnimCurve*>(StructOfKind(args[index], kObjectAnimCurve));
    return AnimCurve_GetByIndex(Arg_GetInt32(args, index));
}

// ---- Sequence accessors ----

void F_SequenceLength(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 2, "sequence_length")) return;
    // A value that names no sequence changes nothing and raises no error in this handler; the
    // other setters below do the same.
    if (CSequence* s = Sequence_GetFromValue(&args[0])) {
        const int32_t length = Arg_GetInt32(args, 1);
        // The length is read as a whole number although the field is a float, and a negative one
        // is stored as 0: -5 gives 0.
        s->m_length = static_cast<float>(length < 0 ? 0 : length);
        s->MarkChanged();
    }
}

void F_SequenceFps(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 2, "sequence_fps")) return;
    if (CSequence* s = Sequence_GetFromValue(&args[0])) {
        const float fps = Arg_GetFloat(args, 1);
        // Written as a test for greater than zero, so that NaN as well as a negative speed ends as
        // 0. Unlike the length, the speed keeps its fraction: 29.5 stays 29.5.
        s->m_playbackSpeed = fps > 0 ? fps : 0;
        s->MarkChanged();
    }
}

void F_SequenceLoopmode(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 2, "sequence_loopmode")) return;
    if (CSequence* s = Sequence_GetFromValue(&args[0])) {
        // The number is stored as it comes, and sequence_get_loopmode answers the same number.
        s->m_loopMode = Arg_GetInt32(args, 1);
        s->MarkChanged();
    }
}

void F_SequenceName(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountIs(argc, 2, "sequence_name")) return;
    if (CSequence* s = Sequence_GetFromValue(&args[0])) {
        // The sequence keeps its own copy, because the argument's text belongs to the caller's
        // value. Old and new names both go through MemoryManager, so a name stored here must not
        // come from another allocator.
        const char* name = Arg_GetString(args, 1);
        MemoryManager::Free(s->m_name);
        // The closing zero is counted and copied too: "abc" takes 4 bytes.
        const size_t size = std::strlen(name) + 1;
        s->m_name = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        std::memcpy(s->m_name, name, size);
    }
}

// Shared frame of the sequence getters: it stores -1, checks the count, finds the sequence and
// only then runs the reader with a non-null pointer. The reader replaces the -1; on every earlier
// exit the script sees -1.
template <typename Read>
void SequenceGetter(const char* builtin, RValue& result, int argc, RValue* args, Read read) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, builtin)) return;
    if (CSequence* s = Sequence_GetFromValue(&args[0])) read(result, s);
}

void F_SequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_length", result, argc, args,
                   [](RValue& r, CSequence* s) { SetReal(r, s->m_length); });
}

void F_SequenceGetFps(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_fps", result, argc, args,
                   [](RValue& r, CSequence* s) { SetReal(r, s->m_playbackSpeed); });
}

void F_SequenceGetLoopmode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_loopmode", result, argc, args,
                   [](RValue& r, CSequence* s) { SetReal(r, s->m_loopMode); });
}

// An unnamed sequence gives an empty string, while an argument that names no sequence gives the
// number -1, so a script can tell the two apart by type.
void F_SequenceGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_name", result, argc, args,
                   [](RValue& r, CSequence* s) { SetString(r, s->m_name ? s->m_name : ""); });
}

void F_SequenceGetTracks(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_tracks", result, argc, args, [](RValue& r, CSequence* s) {
        std::vector<int32_t> ids;
        // Walks only the sequence's top-level list, in its linked order. Nested tracks are reached
        // by passing one of these ids to sequence_track_get_tracks.
        for (CSequenceBaseTrack* t = s->m_tracksFirst; t; t = t->m_next) ids.push_back(t->m_id);
        IdArray(r, ids);
    });
}

// The answer is an array when the sequence is found, and the number -1 when it is not.
void F_SequenceGetObjects(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SequenceGetter("sequence_get_objects", result, argc, args,
                   [](RValue& r, CSequence* s) { IdArray(r, s->GetObjects()); });
}

// ---- Track accessors ----

template <typename Read>
void TrackGetter(const char* builtin, double initial, RValue& result, int argc, RValue* args, Read read) {
    // The fallback is the caller's choice: name, type and curves start from -1, the keyframe count
    // and the list of sub-tracks from 0. It stays when the count is wrong or no track is found, so
    // the reader can rely on a non-null track.
    SetReal(result, initial);
    if (!CountIs(argc, 1, builtin)) return;
    if (CSequenceBaseTrack* t = TrackOf(args, 0)) read(result, t);
}

void F_TrackGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TrackGetter("sequence_track_get_name", -1, result, argc, args,
                [](RValue& r, CSequenceBaseTrack* t) { SetString(r, t->m_name ? t->m_name : ""); });
}

void F_TrackGetType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TrackGetter("sequence_track_get_type", -1, result, argc, args,
                [](RValue& r, CSequenceBaseTrack* t) { SetReal(r, t->m_type); });
}

void F_TrackGetAnimcurves(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TrackGetter("sequence_track_get_animcurves", -1, result, argc, args,
                [](RValue& r, CSequenceBaseTrack* t) {
                    std::vector<int32_t> ids;
                    // An empty slot is kept as -1 instead of being skipped, so that array
                    // positions match the track's curve slots: curves 4, none and 6 give 4, -1, 6.
                    for (int32_t i = 0; i < t->m_curveCount; ++i)
                        ids.push_back(t->m_curves[i] ? t->m_curves[i]->m_index : -1);
                    IdArray(r, ids);
                });
}

void F_TrackGetNumkeyframes(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TrackGetter("sequence_track_get_numkeyframes", 0, result, argc, args,
                [](RValue& r, CSequenceBaseTrack* t) {
                    SetReal(r, CSequenceBaseTrack::GetResolvedKeyframeCount(t));
                });
}

void F_TrackGetTracks(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TrackGetter("sequence_track_get_tracks", 0, result, argc, args, [](RValue& r, CSequenceBaseTrack* t) {
        std::vector<int32_t> ids;
        // Lists the direct children only; a deeper level needs another call with one of the
        // returned ids. A track without children gives an empty array, an unknown track the number
        // 0.
        for (CSequenceBaseTrack* sub = t->m_subTracksFirst; sub; sub = sub->m_next) ids.push_back(sub->m_id);
        IdArray(r, ids);
    });
}

// A map of the keyframe's position, length, stretch and disabled flag, then the extra triples
// (key, real, text or null) taken from its first key.
template <typename... Extra>
int KeyframeMap(const CKeyframeBase* keyframe, Extra... extra) {
    // The extras must come in whole triples, since the entry count below is worked out from their
    // number; a forgotten value would shift every entry after it.
    static_assert(sizeof...(Extra) % 3 == 0);
    // A typed null, so that each third value has the type const char*, as a real text has.
    const char* const none = nullptr;
    // Four entries are fixed and each triple adds one: the audio case passes nine extra values, so
    // its map has 4 + 9 / 3 = 7 entries.
    return DsMap_CreateWithPairs(
        static_cast<int>(4 + sizeof...(Extra) / 3), "key", static_cast<double>(keyframe->Frame()), none,
        "length", static_cast<double>(keyframe->Length()), none, "stretch", keyframe->m_stretch ? 1.0 : 0.0,
        none, "disabled", keyframe->m_disabled ? 1.0 : 0.0, none, extra...);
}

// The curve id a real key names, from the track's own curves when the key embeds it.
double CurveIndexOf(CSequenceBaseTrack* track, const CRealTrackKey* key) {
    // A key without a curve answers -1, and so does a key whose index finds no curve, so the
    // script never gets an index that could not be resolved.
    if (key->m_curveIndex == -1) return -1;
    const CAnimCurve* curve = key->m_hasEmbeddedCurve
                                  ? CSequenceBaseTrack::FindCurveByIndex(track, key->m_curveIndex)
                                  : AnimCurve_GetByIndex(key->m_curveIndex);
    return curve ? curve->m_index : -1;
}

// Finds the first key of keyframe `index` and hands both to `make`, which builds the map. K must
// be the key class that belongs to the track's type, because the store is cast without a check;
// the switch in F_TrackGetKeyframe provides that pairing. The caller has already refused negative
// indexes, so only the upper bound is tested here. A missing store, keyframe or key gives -1.
template <typename K, typename Make>
int MapOfKeyframe(CSequenceBaseTrack* track, int32_t index, Make make) {
    auto* store = static_cast<CKeyFrameStore<K*>*>(track->GetKeyframeStore());
    if (!store || index >= store->m_count) return -1;
    Keyframe<K*>* keyframe = store->At(index);
    if (!keyframe) return -1;
    K* key = keyframe->FirstKey();
    if (!key) return -1;
    return make(keyframe, key);
}

void F_TrackGetKeyframe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "sequence_track_get_keyframe")) return;
    CSequenceBaseTrack* asked = TrackOf(args, 0);
    // Links are followed to their end, so the type, the store and the index all belong to the
    // final track and not to the one the script named.
    CSequenceBaseTrack* track = CSequenceBaseTrack::GetFinalLinkedTrack(asked);
    const int32_t index = Arg_GetInt32(args, 1);
    if (!track || index < 0) return;
    const char* const none = nullptr;
    int map = -1;
    // The type picks the key class for the cast in MapOfKeyframe and the extra entries of the map.
    // A type without a case, such as the sprite frames track, leaves the result at -1.
    switch (track->m_type) {
        case kTrackGraphic:
            map = MapOfKeyframe<CGraphicTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "sprite_index", static_cast<double>(key->m_spriteIndex), none);
            });
            break;
        case kTrackAudio:
            // Keys of the map are written out as text, and scripts look them up by these exact
            // spellings, so renaming one changes what a script can find.
            map = MapOfKeyframe<CAudioTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "sound_index", static_cast<double>(key->m_soundIndex), none,
                                   "emitter_index", static_cast<double>(key->m_emitterIndex), none, "mode",
                                   static_cast<double>(key->m_playbackMode), none);
            });
            break;
        case kTrackReal:
            // The plain value and the curve are both given; the script sees from a curve_index of
            // -1 that no curve could be found for the key.
            map = MapOfKeyframe<CRealTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "value", static_cast<double>(key->m_value), none, "curve_index",
                                   CurveIndexOf(track, key), none);
            });
            break;
        case kTrackColour:
            map = MapOfKeyframe<CColorTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "value", static_cast<double>(key->m_colour), none);
            });
            break;
        case kTrackBool:
            map = MapOfKeyframe<CBoolTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "value", key->m_value ? 1.0 : 0.0, none);
            });
            break;
        case kTrackString:
            map = MapOfKeyframe<CStringTrackKey>(track, index, [&](auto* kf, auto* key) {
                // The text takes the third place of the triple and the 0.0 before it only fills
                // the number's place. A null text becomes an empty string, because null there
                // would mark the entry as a number.
                const char* text = key->m_value ? key->m_value : "";
                return KeyframeMap(kf, "value", 0.0, text);
            });
            break;
        case kTrackSequence:
            map = MapOfKeyframe<CSequenceTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "sequence_index", static_cast<double>(key->m_sequenceIndex), none);
            });
            break;
        case kTrackInstance:
            map = MapOfKeyframe<CInstanceTrackKey>(track, index, [&](auto* kf, auto* key) {
                return KeyframeMap(kf, "object_index", static_cast<double>(key->m_objectIndex), none);
            });
            break;
        case kTrackText:
            map = MapOfKeyframe<CTextTrackKey>(track, index, [&](auto* kf, auto* key) {
                const char* text = key->m_text ? key->m_text : "";
                // Both alignments are packed in one integer, horizontal in the low byte and
                // vertical in the next: 0x0201 gives alignmentV 2 and alignmentH 1.
                return KeyframeMap(kf, "text", 0.0, text, "wrap", key->m_wrap ? 1.0 : 0.0, none, "alignmentV",
                                   static_cast<double>((key->m_alignment >> 8) & 0xFF), none, "alignmentH",
                                   static_cast<double>(key->m_alignment & 0xFF), none, "font_index",
                                   static_cast<double>(key->m_fontIndex), none);
            });
            break;
        default:
            return;
    }
    // Zero counts as a map id, so only a negative value leaves the -1 stored at the top.
    if (map >= 0) SetReal(result, map);
}

// ---- Animation curves ----

void F_AnimcurveGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("animcurve_get() - requires a curve ID");
        return;
    }
    // Either form of the argument works: an id is turned into its struct, and a curve struct comes
    // back as itself.
    CAnimCurve* curve = CurveOf(args, 0);
    if (!curve) {
        Runtime_Error("animcurve_get() - specified curve not valid");
        return;
    }
    StructResult(result, curve);
}

// Compares exactly, including case, and the first match wins: with channels x, y, y the name y
// gives 1. Empty slots and unnamed channels are passed over but still count as positions, so the
// index can be used on m_channels directly.
int32_t ChannelIndexByName(const CAnimCurve* curve, const char* name) {
    for (size_t i = 0; i < curve->m_channels.size(); ++i) {
        const CAnimCurveChannel* c = curve->m_channels[i];
        if (c && c->m_name && std::strcmp(c->m_name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// Failures are treated in two ways. A struct that is no curve, an index out of range and an empty
// slot raise an error, while an unknown curve id or an unknown channel name quietly leaves -1, so
// a script can probe for them.
void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "animcurve_get_channel")) return;
    CAnimCurve* curve = nullptr;
    if (args[0].Kind() == kValueStruct) {
        curve = static_cast<CAnimCurve*>(StructOfKind(args[0], kObjectAnimCurve));
        if (!curve) {
            Runtime_Error(
                "animcurve_get_channel() - invalid object specified as curve object (either null or wrong "
                "type)");
            return;
        }
    } else {
        curve = AnimCurve_GetByIndex(Arg_GetInt32(args, 0));
        if (!curve) return;
    }
    int32_t index = -1;
    if (args[1].Kind() == kValueString) {
        index = ChannelIndexByName(curve, Arg_GetString(args, 1));
        if (index < 0) return;
    } else {
        index = Arg_GetInt32(args, 1);
        // The index is checked before the cast to size_t below, where a negative number would turn
        // into a huge one.
        if (index < 0 || index >= static_cast<int32_t>(curve->m_channels.size())) {
            Runtime_Error("animcurve_get_channel() - specified channel index out of range");
            return;
        }
    }
    CAnimCurveChannel* channel = curve->m_channels[static_cast<size_t>(index)];
    if (!channel) {
        Runtime_Error("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    StructResult(result, channel);
}

// Stricter about the curve than animcurve_get_channel: an unknown id is an error here too. A name
// that no channel has is not an error and gives -1.
void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "animcurve_get_channel_index")) return;
    CAnimCurve* curve = CurveOf(args, 0);
    if (!curve) {
        Runtime_Error("animcurve_get_channel_index() - specified curve not valid");
        return;
    }
    if (args[1].Kind() != kValueString) {
        Runtime_Error("animcurve_get_channel_index() - second parameter should be a string");
        return;
    }
    SetReal(result, ChannelIndexByName(curve, Arg_GetString(args, 1)));
}

void F_AnimcurveChannelEvaluate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The fallback is 0 here, not -1, so a failed call still leaves a plain number for the
    // script's arithmetic.
    SetReal(result, 0);
    if (argc != 2) {
        Runtime_Error("animcurvechannel_evaluate() - wrong number of arguments");
        return;
    }
    // A channel has no id form in this call; it must be the struct, as animcurve_get_channel or
    // animcurve_channel_new hands out.
    auto* channel = static_cast<CAnimCurveChannel*>(StructOfKind(args[0], kObjectAnimCurveChannel));
    if (!channel) {
        Runtime_Error("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    SetReal(result, channel->Evaluate(Arg_GetFloat(args, 1)));
}

void F_AnimcurveCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, -1);
    // The script receives the struct itself and not an index. The -1 stored before stays only when
    // no curve could be made.
    CAnimCurve* curve = AnimCurve_Create();
    if (!curve) {
        Runtime_Error("animcurve_create() - could not create new curve");
        return;
    }
    StructResult(result, curve);
}

void F_AnimcurveDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("animcurve_destroy() - requires a curve ID or object");
        return;
    }
    CAnimCurve* curve = CurveOf(args, 0);
    // A script can still hold the struct of a curve that has left the list. The second test
    // catches that case, so destroying the same curve twice ends in the error.
    if (!curve || !AnimCurve_IsListed(curve)) {
        Runtime_Error("animcurve_destroy() - specified curve not valid");
        return;
    }
    // Curves marked as built in stay for the whole run as far as this call is concerned; only
    // those made at run time can be removed.
    if (curve->m_builtIn) {
        Runtime_Error("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    // Out of the list and unpinned: the collector frees it once nothing holds it.
    AnimCurve_Destroy(curve);
}

void F_AnimcurveExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    if (args[0].Kind() == kValueStruct) {
        const auto* curve = static_cast<const CAnimCurve*>(StructOfKind(args[0], kObjectAnimCurve));
        // A struct is judged by the list and not by its mere existence: a curve that was destroyed
        // but is still held gives 0, and so does a struct of another kind. The -1 is left for a
        // wrong argument count.
        SetReal(result, curve && AnimCurve_IsListed(curve) ? 1 : 0);
        return;
    }
    SetReal(result, AnimCurve_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

// The new channel is not attached to a curve here; it is handed straight to the script. The same
// holds for the new point below.
void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int, RValue*) {
    StructResult(result, new CAnimCurveChannel);
}

void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int, RValue*) {
    StructResult(result, new CCurvePoint);
}

// ---- Sequences ----

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, -1);
    // The manager makes the sequence, where channels and points are created with a plain new, so a
    // sequence must not be built here directly.
    CSequence* sequence = CSequenceManager::NewSequence();
    if (!sequence) {
        Runtime_Error("sequence_create() - could not create new sequence");
        return;
    }
    StructResult(result, sequence);
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("sequence_destroy() - requires a sequence ID or object");
        return;
    }
    CSequence* sequence = Sequence_GetFromValue(&args[0]);
    // Being a sequence struct is not enough, it must also be held by the manager, because a script
    // may keep the struct after the sequence was removed.
    if (!sequence || !CSequenceManager::HasSequence(sequence)) {
        Runtime_Error("sequence_destroy() - specified sequence not valid");
        return;
    }
    // Sequences that came with the game data are refused, the same rule that animcurve_destroy
    // keeps for built-in curves.
    if (sequence->m_fromGameData) {
        Runtime_Error("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    // The result is still the -1 from the start, so the script cannot read success from it;
    // failures show through the errors above.
    CSequenceManager::RemoveSequence(sequence);
}

void F_SequenceGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("sequence_get() - requires a sequence ID");
        return;
    }
    // Takes an id or a struct, as the accessors do, but a value that names no sequence is an error
    // here instead of a quiet -1.
    CSequence* sequence = Sequence_GetFromValue(&args[0]);
    if (!sequence) {
        Runtime_Error("sequence_get() - specified sequence not valid");
        return;
    }
    StructResult(result, sequence);
}

void F_SequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("sequence_exists() - requires a sequence ID or struct");
        return;
    }
    // The struct form asks the manager whether it holds this very object, the number form whether
    // the id is in use. Both answer 1 or 0; -1 means a wrong argument count.
    if (args[0].Kind() == kValueStruct) {
        const auto* sequence = static_cast<const CSequence*>(StructOfKind(args[0], kObjectSequence));
        SetReal(result, CSequenceManager::HasSequence(sequence) ? 1 : 0);
        return;
    }
    SetReal(result, CSequenceManager::SequenceExists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SequenceTrackNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("sequencetrack_new() - requires a type parameter");
        return;
    }
    const int32_t type = Arg_GetInt32(args, 0);
    // Types 1 to 11, 13, 14 and 17 reach Track_Create; the rest become null and end in the error
    // below. Types 15 and 16 are refused although sequence_keyframe_new accepts them: they are
    // message and moment event keys, for which no track can be made here.
    CSequenceBaseTrack* track =
        (type >= 1 && type <= 11) || type == 13 || type == 14 || type == 17 ? Track_Create(type) : nullptr;
    if (!track) {
        Runtime_Error("Unsupported track type");
        return;
    }
    StructResult(result, track);
}

// The keyframe and key classes of each keyframe type.
struct KeyType {
    int32_t type;
    // Plain function pointers, which keeps the table a compile-time constant; an object is made
    // only when one of them is called.
    HbObjectBase* (*newKeyframe)();
    HbObjectBase* (*newKey)();
};

// The lambdas capture nothing, which is what lets them turn into function pointers. The keyframe
// is built over K*, the same form that MapOfKeyframe expects in a track's store, so both must
// change together.
template <typename K>
constexpr KeyType KeyTypeOf(int32_t type) {
    return {type, []() -> HbObjectBase* { return new Keyframe<K*>; },
            []() -> HbObjectBase* { return new K; }};
}

// Each type pairs one keyframe class with its key class. A new keyframe type needs a row here to
// be creatable from scripts, and its own case in F_TrackGetKeyframe if the map accessor is to read
// it.
constexpr KeyType kKeyTypes[] = {
    KeyTypeOf<CGraphicTrackKey>(kTrackGraphic),
    KeyTypeOf<CAudioTrackKey>(kTrackAudio),
    KeyTypeOf<CRealTrackKey>(kTrackReal),
    KeyTypeOf<CColorTrackKey>(kTrackColour),
    KeyTypeOf<CBoolTrackKey>(kTrackBool),
    KeyTypeOf<CStringTrackKey>(kTrackString),
    KeyTypeOf<CSequenceTrackKey>(kTrackSequence),
    KeyTypeOf<CSpriteFramesTrackKey>(kTrackSpriteFrames),
    KeyTypeOf<CInstanceTrackKey>(kTrackInstance),
    KeyTypeOf<CMessageEventKey>(15),
    KeyTypeOf<CMomentEventKey>(16),
    KeyTypeOf<CTextTrackKey>(kTrackText),
};

// A new keyframe (or key) of the argument's type into the result.
void NewOfKeyType(const char* usage, bool keyframe, RValue& result, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        // The message goes through "%s", so a percent sign in it would not be taken as a format.
        Runtime_Error("%s", usage);
        return;
    }
    const int32_t type = Arg_GetInt32(args, 0);
    // Searches the table by type, since the type numbers have gaps and cannot serve as positions.
    // The first match returns at once, so the error after the loop is reached only by a type
    // without a row.
    for (const KeyType& k : kKeyTypes) {
        if (k.type != type) continue;
        StructResult(result, keyframe ? k.newKeyframe() : k.newKey());
        return;
    }
    Runtime_Error("Unsupported keyframe type");
}

// Makes the outer keyframe; sequence_keyframedata_new makes the key that goes inside it. A script
// should pass both calls the same type number, as the table pairs the two classes by it.
void F_SequenceKeyframeNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NewOfKeyType("sequencekeyframe_new() - requires a type parameter", true, result, argc, args);
}

void F_SequenceKeyframedataNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NewOfKeyType("sequencekeyframedata_new() - requires a type parameter", false, result, argc, args);
}

void F_SequenceInstanceOverrideObject(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 3) {
        Runtime_Error("sequence_instance_override_object() - wrong number of arguments");
        return;
    }
    auto* instance = static_cast<CSequenceInstance*>(StructOfKind(args[0], kObjectSequenceInstance));
    if (!instance) {
        Runtime_Error("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    // The instance stores only the index of its sequence, so the sequence is looked up at each
    // call. If it no longer exists, the call ends without an error and nothing is overridden.
    CSequence* sequence = CSequenceManager::GetSequence(instance->m_sequenceIndex);
    if (!sequence) return;
    instance->OverrideObject(sequence, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

}  // namespace

// The rows are entered in a fixed order and not by topic, which is why sequence_get_objects stands
// near the end, far from the other sequence getters. The last number is the argument count and
// must agree with the count the handler tests itself.
void Resource_RegisterSequenceFunctions() {
    Builtin_Register("sequence_length", F_SequenceLength, 2);
    Builtin_Register("sequence_fps", F_SequenceFps, 2);
    Builtin_Register("sequence_loopmode", F_SequenceLoopmode, 2);
    Builtin_Register("sequence_name", F_SequenceName, 2);
    Builtin_Register("sequence_get_length", F_SequenceGetLength, 1);
    Builtin_Register("sequence_get_fps", F_SequenceGetFps, 1);
    Builtin_Register("sequence_get_loopmode", F_SequenceGetLoopmode, 1);
    Builtin_Register("sequence_get_name", F_SequenceGetName, 1);
    Builtin_Register("sequence_get_tracks", F_SequenceGetTracks, 1);
    Builtin_Register("sequence_track_get_name", F_TrackGetName, 1);
    Builtin_Register("sequence_track_get_type", F_TrackGetType, 1);
    Builtin_Register("sequence_track_get_animcurves", F_TrackGetAnimcurves, 1);
    Builtin_Register("sequence_track_get_numkeyframes", F_TrackGetNumkeyframes, 1);
    Builtin_Register("sequence_track_get_keyframe", F_TrackGetKeyframe, 2);
    Builtin_Register("sequence_track_get_tracks", F_TrackGetTracks, 1);
    Builtin_Register("animcurve_get", F_AnimcurveGet, 1);
    Builtin_Register("animcurve_get_channel", F_AnimcurveGetChannel, 2);
    Builtin_Register("animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2);
    Builtin_Register("animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2);
    Builtin_Register("sequence_create", F_SequenceCreate, 0);
    Builtin_Register("sequence_destroy", F_SequenceDestroy, 1);
    Builtin_Register("sequence_get", F_SequenceGet, 1);
    Builtin_Register("sequence_exists", F_SequenceExists, 1);
    Builtin_Register("animcurve_create", F_AnimcurveCreate, 0);
    Builtin_Register("animcurve_destroy", F_AnimcurveDestroy, 1);
    Builtin_Register("animcurve_exists", F_AnimcurveExists, 1);
    Builtin_Register("animcurve_channel_new", F_AnimcurveChannelNew, 0);
    Builtin_Register("animcurve_point_new", F_AnimcurvePointNew, 0);
    Builtin_Register("sequence_keyframe_new", F_SequenceKeyframeNew, 1);
    Builtin_Register("sequence_keyframedata_new", F_SequenceKeyframedataNew, 1);
    Builtin_Register("sequence_track_new", F_SequenceTrackNew, 1);
    Builtin_Register("sequence_get_objects", F_SequenceGetObjects, 1);
    Builtin_Register("sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3);
}
