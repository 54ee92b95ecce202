/*
 * Reads the sequence chunk of the game data into live sequences, tracks, keyframes and curves.
 * Sequence_Load follows the table of record offsets, LoadFromRecord reads one record from front to
 * back, and tracks are read recursively with their sub-tracks. The order of the read calls is the
 * format: a read moved or left out shifts what follows it in the record. Errors are kept in the
 * reader, so loops stop once Ok() is false, and a failed load drops the sequences read so far.
 */
#include "seq/sequence_load.h"

#include <cstring>

#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

namespace {

// Set only when a whole chunk has loaded; it is 0 before that and after a failure.
int32_t g_gameDataSequences = 0;

// Five words of 4 bytes: position, length, two flags and the channel count. These sizes are lower
// bounds that let a count be checked against the bytes left before anything is built from it.
constexpr uint32_t kKeyframeHeader = 20;
// Eight words: two names, sub-type, traits, the evaluate-once flag and three counts.
constexpr uint32_t kTrackHeader = 32;
constexpr uint32_t kChannelRecord = 16;  // the smallest curve channel record

// The copy belongs to the object that stores it, so loaded objects do not point into the file
// image; null stays null.
char* CopyText(const char* text) {
    return text ? String_Duplicate(text) : nullptr;
}

// A count word whose entries of at least `size` bytes each must fit in what is left.
int32_t ReadCount(ChunkReader& r, uint32_t size, const char* what) {
    return static_cast<int32_t>(r.Count(size, what));
}

struct KeyframeHeader {
    float position = 0;
    float length = 0;
    bool stretch = false;
    bool disabled = false;
    int32_t channels = 0;
};

bool ReadKeyframeHeader(ChunkReader& r, uint32_t channel_size, KeyframeHeader* h) {
    h->position = r.F32();
    h->length = r.F32();
    h->stretch = r.I32() != 0;
    h->disabled = r.I32() != 0;
    h->channels = ReadCount(r, channel_size, "channel count");
    return r.Ok();
}

// Moves a position less than 0.0002 short of the end onto the end. With length 60, 59.9999 becomes
// 60 while 59.999 stays, as does a position at or past the end.
float SnapToLength(float position, float length) {
    if (length > position && position > length + (-0.0002f)) return length;
    return position;
}

// Reads the embedded curve record (a skipped word, the channel count and the channels) into the
// curve.
bool ReadEmbeddedCurve(ChunkReader& r, CAnimCurve* curve) {
    r.Skip(4);
    const int32_t count = ReadCount(r, kChannelRecord, "curve channel count");
    for (int32_t c = 0; c < count && r.Ok(); ++c) {
        CAnimCurveChannel* channel = AnimCurve_ReadChannel(r);
        if (!channel) break;
        curve->m_channels.push_back(channel);
        // Tells the collector about the new reference from the curve to the channel.
        GC_WriteBarrier(curve, channel);
    }
    curve->MarkChanged();
    return r.Ok();
}

template <typename Key>
using ChannelMapOf = typename Keyframe<Key*>::ChannelMap;

// A keyframe count and the keyframes, each a header and its channel records of at least
// `channel_size` bytes; `fill` reads a key's fields after its channel, `place` stores the
// keyframe and answers whether it kept the channel map.
template <typename Key, typename Fill, typename Place>
bool ReadKeyframes(ChunkReader& r, uint32_t channel_size, Fill fill, Place place) {
    const int32_t count = ReadCount(r, kKeyframeHeader, "keyframe count");
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
        KeyframeHeader h;
        if (!ReadKeyframeHeader(r, channel_size, &h)) return false;
        auto* channels = new ChannelMapOf<Key>(1);
        for (int32_t c = 0; c < h.channels && r.Ok(); ++c) {
            auto* key = new Key;
            // The channel number comes before the key's own fields, so `channel_size` must count
            // its 4 bytes too.
            key->m_channel = r.I32();
            fill(key);
            channels->Insert(key->m_channel, key);
        }
        // Ownership is settled here: after a good read the map passes to the store if `place`
        // accepts it, and otherwise it is deleted.
        if (!r.Ok() || !place(h, channels)) delete channels;
    }
    return r.Ok();
}

// The keyframes of one event store (messages or moments): at the sequence's end when a hair
// short of it, and without length.
template <typename Key, typename Fill>
bool ReadEventKeyframes(ChunkReader& r, CSequence* sequence, CKeyFrameStore<Key*>* store, Fill fill) {
    // The smallest channel is 8 bytes, its number and a count word. The sequence's length must be
    // set before this runs, because positions are snapped to it.
    return ReadKeyframes<Key>(r, 8, fill, [&](const KeyframeHeader& h, ChannelMapOf<Key>* channels) {
        return store->AddKeyframe(h.stretch, channels, SnapToLength(h.position, sequence->m_length), 0);
    });
}

template <typename Key>
CKeyFrameStore<Key*>* FinalStore(CSequenceBaseTrack* track) {
    // Gives null when the linked track's store holds another kind of key.
    return dynamic_cast<CKeyFrameStore<Key*>*>(CSequenceBaseTrack::ResolveKeyframeStore(track));
}

// One keyed track's block: the keyframes go into the store of the final linked track.
template <typename Key, typename Fill>
bool ReadKeyframeBlock(ChunkReader& r, CSequenceBaseTrack* track, uint32_t channel_size, Fill fill) {
    CKeyFrameStore<Key*>* store = FinalStore<Key>(track);
    return ReadKeyframes<Key>(
        r, channel_size, fill, [&](const KeyframeHeader& h, ChannelMapOf<Key>* channels) {
            // Without a matching store the keyframes are still read and then dropped, which keeps
            // the reader in step with the record.
            if (!store || !store->AddKeyframe(h.stretch, channels, h.position, h.length)) return false;
            if constexpr (std::is_same_v<Key, CRealTrackKey>) {
                // A real key names its curve by index, so the map's occupied slots are searched
                // and the collector is told of each curve found, as a reference from the store.
                for (uint32_t s = 0; s < channels->Capacity(); ++s)
                    if (channels->SlotAt(s).hash != 0)
                        if (CAnimCurve* curve = AnimCurve_GetByIndex(channels->SlotAt(s).value->m_curveIndex))
                            GC_WriteBarrier(store, curve);
            }
            return true;
        });
}

// A real or colour key's curve fields, with the embedded curve (kept out of the curve list).
template <typename Key>
void ReadKeyCurve(ChunkReader& r, Key* key) {
    key->m_hasEmbeddedCurve = r.I32() != 0;
    key->m_curveIndex = r.I32();
    // Without an embedded curve, the index just read is all there is and no curve data follows.
    if (!key->m_hasEmbeddedCurve || !r.Ok()) return;
    auto* curve = new CAnimCurve;
    // A curve that was only partly read is not attached to the key.
    if (!ReadEmbeddedCurve(r, curve)) return;
    key->m_embeddedCurve = curve;
    GC_WriteBarrier(key, curve);
}

bool ReadTrackKeyframes(ChunkReader& r, CSequenceBaseTrack* track) {
    switch (track->m_type) {
        // These types have no keyframe block, so they return before the alignment step, which
        // would otherwise skip bytes of the next record.
        case kTrackClipMask:
        case kTrackClipMaskMask:
        case kTrackClipMaskSubject:
        case kTrackGroup:
            return true;
        default:
            break;
    }
    // Keyframe blocks start on a multiple of 4 counted from the start of the file.
    const uint32_t misaligned = r.FileOffset() % 4;
    // At file offset 1002 the remainder is 2, so 2 bytes are skipped; at 1004 none are.
    if (misaligned) r.Skip(4 - misaligned);
    // Real and colour tracks have one extra word, the interpolation, ahead of the keyframe count.
    if (track->m_type == kTrackReal || track->m_type == kTrackColour)
        static_cast<CSequenceParameterTrack*>(track)->m_interpolation = r.I32();
    if (!r.Ok()) return false;
    switch (track->m_type) {
        case kTrackGraphic:
            return ReadKeyframeBlock<CGraphicTrackKey>(
                r, track, 8, [&](CGraphicTrackKey* k) { k->m_spriteIndex = r.I32(); });
        case kTrackAudio:
            // 16 bytes: the channel number and the three words read here. The sizes of the other
            // cases are made up the same way, and must change along with their reads.
            return ReadKeyframeBlock<CAudioTrackKey>(r, track, 16, [&](CAudioTrackKey* k) {
                k->m_soundIndex = r.I32();
                k->m_emitterIndex = r.I32();
                k->m_playbackMode = r.I32();
            });
        case kTrackReal:
            return ReadKeyframeBlock<CRealTrackKey>(r, track, 16, [&](CRealTrackKey* k) {
                k->m_value = r.F32();
                ReadKeyCurve(r, k);
            });
        case kTrackColour:
            return ReadKeyframeBlock<CColorTrackKey>(r, track, 16, [&](CColorTrackKey* k) {
                k->m_colour = r.U32();
                ReadKeyCurve(r, k);
            });
        case kTrackBool:
            // Only the low byte decides: 0x100 reads as false, 0x101 as true.
            return ReadKeyframeBlock<CBoolTrackKey>(
                r, track, 8, [&](CBoolTrackKey* k) { k->m_value = (r.U32() & 0xFFu) != 0; });
        case kTrackString:
            return ReadKeyframeBlock<CStringTrackKey>(
                r, track, 8, [&](CStringTrackKey* k) { k->m_value = CopyText(r.String("string key text")); });
        case kTrackSequence:
            return ReadKeyframeBlock<CSequenceTrackKey>(
                r, track, 8, [&](CSequenceTrackKey* k) { k->m_sequenceIndex = r.I32(); });
        case kTrackSpriteFrames:
            return ReadKeyframeBlock<CSpriteFramesTrackKey>(
                r, track, 8, [&](CSpriteFramesTrackKey* k) { k->m_imageIndex = r.I32(); });
        case kTrackInstance:
            return ReadKeyframeBlock<CInstanceTrackKey>(
                r, track, 8, [&](CInstanceTrackKey* k) { k->m_objectIndex = r.I32(); });
        case kTrackText:
            return ReadKeyframeBlock<CTextTrackKey>(r, track, 20, [&](CTextTrackKey* k) {
                k->m_text = CopyText(r.String("text key text"));
                k->m_wrap = r.I32() == 1;
                // Keeps the low 16 bits: 0x00020001 is stored as 1.
                k->m_alignment = r.U32() & 0xFFFFu;
                k->m_fontIndex = r.I32();
            });
        default:
            return true;
    }
}

// Pushing at the front reverses the file's order: records A, B, C end up linked as C, B, A. The
// last pointer is set by the first push and then stays on that track.
void PushFrontSubTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track) {
    track->m_parent = parent;
    track->m_previous = nullptr;
    track->m_next = parent->m_subTracksFirst;
    if (parent->m_subTracksFirst) parent->m_subTracksFirst->m_previous = track;
    parent->m_subTracksFirst = track;
    if (!parent->m_subTracksLast) parent->m_subTracksLast = track;
    GC_WriteBarrier(parent, track);
}

// Top-level tracks are reversed in the same way, but hang from the sequence and get no parent
// here.
void PushFrontTrack(CSequence* sequence, CSequenceBaseTrack* track) {
    track->m_previous = nullptr;
    track->m_next = sequence->m_tracksFirst;
    if (sequence->m_tracksFirst) sequence->m_tracksFirst->m_previous = track;
    sequence->m_tracksFirst = track;
    if (!sequence->m_tracksLast) sequence->m_tracksLast = track;
    GC_WriteBarrier(sequence, track);
}

// The sequence record at a file offset inside the chunk.
bool SeekRecord(ChunkReader& r, uint32_t offset) {
    const GameDataChunk& chunk = r.Chunk();
    // Offsets count from the start of the file. For a chunk at 1000 with length 200, 1199 passes
    // and 1200 fails. The first test must come first, as the unsigned subtraction would wrap for
    // an offset below the chunk.
    if (offset < chunk.offset || offset - chunk.offset >= chunk.length) {
        r.Fail("sequence record offset outside the chunk");
        return false;
    }
    // Seek takes a position within the chunk, hence the subtraction.
    r.Seek(offset - chunk.offset);
    return r.Ok();
}

}  // namespace

// Returns null once the reader has failed, so callers link only tracks that were read to the end.
// The depth limit bounds the recursion on data that nests too far.
CSequenceBaseTrack* Track_ReadFromRecord(ChunkReader& r, int32_t depth) {
    if (depth > kMaxTrackDepth) {
        r.Fail("sub-tracks nested deeper than " + std::to_string(kMaxTrackDepth) + " levels");
        return nullptr;
    }
    const uint32_t at = r.Position();
    const char* type_name = r.String("track type name");
    if (!r.Ok()) return nullptr;
    // The first two characters of the type name are a prefix and are skipped; the length test
    // keeps that step inside the string.
    const int32_t type = type_name && std::strlen(type_name) >= 2 ? TrackType_FromName(type_name + 2) : -1;
    if (type < 0) {
        // Goes back to the type name so that the error is raised at the record's start; the shown
        // name is cut to 64 characters.
        r.Seek(at);
        std::string shown = type_name ? std::string(type_name).substr(0, 64) : std::string();
        r.Fail("unknown track type \"" + shown + "\"");
        return nullptr;
    }
    const char* name = r.String("track name");
    const int32_t sub_type = r.I32();
    const int32_t traits = r.I32();
    const bool evaluate_once = r.I32() != 0;
    const int32_t tag_count = ReadCount(r, 4, "tag count");
    const int32_t curve_count = ReadCount(r, 4, "curve entry count");
    const int32_t sub_track_count = ReadCount(r, kTrackHeader, "sub-track count");
    // The whole header is checked before the track is created, so a bad count makes no object.
    if (!r.Ok()) return nullptr;

    CSequenceBaseTrack* track = Track_Create(type);
    track->m_name = CopyText(name);
    track->m_subType = sub_type;
    track->m_traits = traits;
    track->m_evaluateOnce = evaluate_once;

    for (int32_t i = 0; i < tag_count && r.Ok(); ++i) {
        const int32_t tag_type = r.I32();
        // A link tag has a word after its type. The other tags, unknown ones included, take up the
        // type word alone.
        if (tag_type == kTagLink) {
            const int32_t linked = r.I32();
            if (r.Ok()) track->SetTag(new TagLink(linked));
        } else if (tag_type == kTagInvisible) {
            track->SetTag(new TagInvisible);
        } else if (tag_type == kTagDisable) {
            track->SetTag(new TagDisable);
        }
    }
    for (int32_t i = 0; i < curve_count && r.Ok(); ++i) {
        const char* curve_type = r.String("curve entry type name");
        // An entry of another type is passed over with just its name consumed.
        if (!r.Ok() || !curve_type || std::strcmp(curve_type, "TKAnimCurve") != 0) continue;
        // This curve takes a slot and can fail for lack of one, unlike the curves embedded in
        // keys, which are built with new.
        CAnimCurve* curve = AnimCurve_Create();
        if (!curve) {
            r.Fail("no slot for the track's curve");
            break;
        }
        track->AddCurve(curve);
        ReadEmbeddedCurve(r, curve);
    }
    for (int32_t i = 0; i < sub_track_count && r.Ok(); ++i)
        if (CSequenceBaseTrack* sub_track = Track_ReadFromRecord(r, depth + 1))
            PushFrontSubTrack(track, sub_track);
    // Keyframes follow the sub-tracks in the record, so this read has to stay last.
    if (r.Ok()) ReadTrackKeyframes(r, track);
    return r.Ok() ? track : nullptr;
}

bool CSequence::LoadFromRecord(CSequence* sequence, ChunkReader* record) {
    // With nothing to fill or read, the call counts as a success.
    if (!sequence || !record) return true;
    ChunkReader& r = *record;
    const char* name = r.String("sequence name");
    const int32_t loop_mode = r.I32();
    const float speed = r.F32();
    const int32_t speed_type = r.I32();
    const float length = r.F32();
    const int32_t x_origin = r.I32();
    const int32_t y_origin = r.I32();
    const float volume = r.F32();
    // The fixed fields are held in locals until all have been read, so a record cut short here
    // leaves the sequence as it was.
    if (!r.Ok()) return false;
    // The sequence may already have a name, which it owns, so that is freed before the new copy
    // replaces it.
    MemoryManager::Free(sequence->m_name);
    sequence->m_name = CopyText(name);
    sequence->m_loopMode = loop_mode;
    sequence->m_playbackSpeed = speed;
    sequence->m_playbackSpeedType = speed_type;
    sequence->m_length = length;
    sequence->m_xOrigin = static_cast<float>(x_origin);
    sequence->m_yOrigin = static_cast<float>(y_origin);
    sequence->m_volume = volume;

    ReadEventKeyframes(r, sequence, sequence->m_messageEventKeyframes, [&](CMessageEventKey* key) {
        const int32_t count = ReadCount(r, 4, "message count");
        // With no messages the key keeps its default fields and nothing is allocated.
        if (!r.Ok() || count == 0) return;
        key->m_messages = static_cast<char**>(
            MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
        key->m_messageCount = count;
        for (int32_t m = 0; m < count && r.Ok(); ++m) key->m_messages[m] = CopyText(r.String("message text"));
    });

    const int32_t track_count = ReadCount(r, kTrackHeader, "track count");
    for (int32_t i = 0; i < track_count && r.Ok(); ++i)
        if (CSequenceBaseTrack* track = Track_ReadFromRecord(r)) PushFrontTrack(sequence, track);

    sequence->m_eventFunctionCount = 0;
    const int32_t event_count = ReadCount(r, 8, "event function count");
    for (int32_t i = 0; i < event_count && r.Ok(); ++i) {
        const int32_t index = r.I32();
        const char* function = r.String("event function name");
        if (!r.Ok() || !function || !*function) continue;
        int32_t id = -1;
        // An index of -1 or a name that is not a known function adds nothing to the map, but the
        // entry is still counted below. The count can therefore exceed the number of functions in
        // the map; entries without a name are not counted.
        if (index != -1 && Builtin_FindId(function, &id)) sequence->m_eventFunctions->Insert(index, id);
        ++sequence->m_eventFunctionCount;
    }

    ReadEventKeyframes(r, sequence, sequence->m_momentKeyframes, [&](CMomentEventKey* key) {
        const int32_t count = r.I32();
        // The name is present in the record only when the count is above zero.
        if (count > 0) key->m_eventName = CopyText(r.String("moment function name"));
    });
    return r.Ok();
}

bool Sequence_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Sequence_ResetLoaded();
    ChunkReader r(image, chunk);
    // The first word is skipped and the entry count follows it, so the offset table starts at byte
    // 8 and entry 2 lies at byte 16.
    r.Skip(4);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
        // Reading the previous record left the reader elsewhere, so each turn seeks to its own
        // table entry.
        r.Seek(8 + 4 * static_cast<uint32_t>(i));
        const uint32_t offset = r.U32();
        // A slot is taken even when the offset is 0, so an empty entry does not shift the
        // sequences after it.
        CSequence* sequence = CSequenceManager::NewSequence();
        if (!sequence) {
            r.Fail("no slot for the sequence");
            break;
        }
        if (offset != 0) {
            // Back to the table entry, so that a bad offset is reported there and not at the word
            // after it.
            r.Seek(8 + 4 * static_cast<uint32_t>(i));
            // The result can be ignored, because a failed read also clears Ok(), which ends the
            // loop and is tested after it.
            if (SeekRecord(r, offset)) CSequence::LoadFromRecord(sequence, &r);
        }
        sequence->m_id = i;
        sequence->m_fromGameData = true;
    }
    if (!r.Ok()) {
        *error = r.Error();
        // The error text is copied out first, then the sequences made before the failure are
        // cleared: a load gives the whole chunk or nothing.
        Sequence_ResetLoaded();
        return false;
    }
    g_gameDataSequences = count;
    return true;
}

void Sequence_ResetLoaded() {
    CSequenceManager::Clear();
    g_gameDataSequences = 0;
}

int32_t Sequence_GameDataCount() {
    return g_gameDataSequences;
}
