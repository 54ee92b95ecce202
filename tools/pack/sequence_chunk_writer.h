// The sequence chunk "SEQN": a leading word, u32 n, n sequence record offsets (0: none), then the
// records. A sequence record: name, loop mode, speed, speed type, length, x and y origin (whole
// numbers), volume, the message keyframes, the tracks, the event functions (index, name) and the
// moment keyframes. A keyframe: position, length, stretch, disabled, the channel count and the
// channel records of its kind. A track record: type name ("TK" and the record type name), name,
// subType, traits, evaluateOnce, the tag, curve entry and sub-track counts, then the tags, curve
// entries ("TKAnimCurve" with an embedded curve: a skipped word, the channel count and the
// channels), sub-tracks and, for keyed types, the keyframe block: aligned to 4 from the file
// start, the interpolation for real and colour tracks, the keyframe count and the keyframes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pack/anim_curve_chunk_writer.h"
#include "pack/game_data_writer.h"

namespace pack {

struct SeqKeyframeHeader {
    float position = 0;
    float length = 1;
    bool stretch = false;
    bool disabled = false;
};

// One channel record; the track's type picks the fields written:
// graphic, sequence, sprite frames, instance: index; audio: index, emitter, mode; real: value and
// the curve; colour: colour and the curve; bool: word; string: text; text: text, word (wrap),
// alignment, index (font).
struct SeqKey {
    int32_t channel = 0;
    int32_t index = -1;
    int32_t emitter = -1;
    int32_t mode = 0;
    float value = 0;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t curve_index = -1;
    // Written with the has-embedded-curve word set; only the channels are used.
    std::optional<AnimCurveRecord> embedded_curve;
    int32_t word = 0;
    uint32_t alignment = 0;
    std::string text;  // empty writes offset 0
};

struct SeqKeyframe : SeqKeyframeHeader {
    std::vector<SeqKey> keys;
};

struct SeqTag {
    int32_t type = 0;  // 0 link (with the linked id), 1 invisible, 2 disable, others one word
    int32_t linked_id = 0;
};

struct SeqCurveEntry {
    std::string type_name = "TKAnimCurve";  // another name writes the word alone
    AnimCurveRecord curve;
};

struct SeqTrack {
    std::string type_name;  // with the prefix, as "TKRealTrack"; empty writes offset 0
    std::string name;
    int32_t sub_type = 0;
    int32_t traits = 0;
    bool evaluate_once = false;
    std::vector<SeqTag> tags;
    std::vector<SeqCurveEntry> curves;
    std::vector<SeqTrack> sub_tracks;
    int32_t interpolation = 0;  // real and colour tracks
    std::vector<SeqKeyframe> keyframes;
};

struct SeqMessageChannel {
    int32_t channel = 0;
    std::vector<std::string> messages;  // an empty text writes offset 0
};

struct SeqMessageKeyframe : SeqKeyframeHeader {
    std::vector<SeqMessageChannel> channels;
};

struct SeqMomentChannel {
    int32_t channel = 0;
    int32_t count = 1;  // an offset follows when positive
    std::string event;  // empty writes offset 0
};

struct SeqMomentKeyframe : SeqKeyframeHeader {
    std::vector<SeqMomentChannel> channels;
};

struct SequenceRecord {
    std::string name;
    int32_t loop_mode = 0;
    float playback_speed = 30;
    int32_t playback_speed_type = 0;
    float length = 60;
    int32_t x_origin = 0, y_origin = 0;
    float volume = 1;
    std::vector<SeqMessageKeyframe> messages;
    std::vector<SeqTrack> tracks;
    std::vector<std::pair<int32_t, std::string>> event_functions;  // an empty name writes 0
    std::vector<SeqMomentKeyframe> moments;
};

// "TK" and the record type name.
std::string SeqTrackTypeName(const std::string& record_name);

// The record at the builder's position; the builder's chunk must start aligned in the file
// (ChunkBuilder::AlignPayloadInFile) for its keyframe blocks to line up.
void WriteSequenceRecord(ChunkBuilder& c, const SequenceRecord& sequence);
// Empty optionals write offset 0.
void WriteSequenceChunk(GameDataWriter& writer, const std::vector<std::optional<SequenceRecord>>& sequences);

}  // namespace pack
