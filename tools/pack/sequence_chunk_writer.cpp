/*
 * Writes the sequence chunk: a table of offsets, then the records. WriteSequenceRecord goes
 * through one record field by field and hands its tracks to WriteTrack, which calls itself for
 * sub-tracks. The track's type name picks a KeyLayout, and that decides which fields WriteKey
 * writes. The order of the calls is the file format, so moving one changes what a reader sees; the
 * keyframe blocks also need the payload aligned before the first word.
 */
#include "pack/sequence_chunk_writer.h"

#include <cstring>

namespace pack {

namespace {

enum class KeyLayout { kNone, kIndex, kAudio, kReal, kColour, kBool, kString, kText };

// By record type name; unknown names write no keyframe block.
KeyLayout LayoutOf(const std::string& type_name) {
    // A one-letter name must leave here because substr(2) would throw on it. The first two
    // characters are dropped whatever they are: "TKRealTrack" becomes "RealTrack".
    if (type_name.size() < 2) return KeyLayout::kNone;
    const std::string name = type_name.substr(2);
    if (name == "GraphicTrack" || name == "SequenceTrack" || name == "SpriteFramesTrack" ||
        name == "InstanceTrack")
        return KeyLayout::kIndex;
    if (name == "AudioTrack") return KeyLayout::kAudio;
    if (name == "RealTrack") return KeyLayout::kReal;
    if (name == "ColourTrack") return KeyLayout::kColour;
    if (name == "BoolTrack") return KeyLayout::kBool;
    if (name == "StringTrack") return KeyLayout::kString;
    if (name == "TextTrack") return KeyLayout::kText;
    return KeyLayout::kNone;
}

void WriteText(ChunkBuilder& c, const std::string& text) {
    if (text.empty())
        c.NullString();
    else
        c.String(text);
}

void WriteHeader(ChunkBuilder& c, const SeqKeyframeHeader& h, size_t channels) {
    c.F32(h.position);
    c.F32(h.length);
    c.I32(h.stretch ? 1 : 0);
    c.I32(h.disabled ? 1 : 0);
    c.U32(static_cast<uint32_t>(channels));
}

// Of the curve record just the channels go out, after a 0 word and their count.
void WriteEmbeddedCurve(ChunkBuilder& c, const AnimCurveRecord& curve) {
    c.U32(0);
    c.U32(static_cast<uint32_t>(curve.channels.size()));
    for (const AnimCurveChannelRecord& channel : curve.channels) WriteAnimCurveChannel(c, channel);
}

void WriteKeyCurve(ChunkBuilder& c, const SeqKey& k) {
    c.I32(k.embedded_curve ? 1 : 0);
    // The index is written even beside an embedded curve, so the curve data starts at the same
    // distance from the start of this part.
    c.I32(k.curve_index);
    if (k.embedded_curve) WriteEmbeddedCurve(c, *k.embedded_curve);
}

void WriteKey(ChunkBuilder& c, KeyLayout layout, const SeqKey& k) {
    c.I32(k.channel);
    switch (layout) {
        case KeyLayout::kIndex:
            c.I32(k.index);
            break;
        case KeyLayout::kAudio:
            c.I32(k.index);
            c.I32(k.emitter);
            c.I32(k.mode);
            break;
        case KeyLayout::kReal:
            c.F32(k.value);
            WriteKeyCurve(c, k);
            break;
        case KeyLayout::kColour:
            c.U32(k.colour);
            WriteKeyCurve(c, k);
            break;
        case KeyLayout::kBool:
            c.I32(k.word);
            break;
        case KeyLayout::kString:
            WriteText(c, k.text);
            break;
        case KeyLayout::kText:
            WriteText(c, k.text);
            c.I32(k.word);
            c.U32(k.alignment);
            c.I32(k.index);
            break;
        case KeyLayout::kNone:
            break;
    }
}

void WriteTrack(ChunkBuilder& c, const SeqTrack& t) {
    WriteText(c, t.type_name);
    WriteText(c, t.name);
    c.I32(t.sub_type);
    c.I32(t.traits);
    c.I32(t.evaluate_once ? 1 : 0);
    // The three counts stand together ahead of the three lists, so the lists below must be written
    // in this same order.
    c.U32(static_cast<uint32_t>(t.tags.size()));
    c.U32(static_cast<uint32_t>(t.curves.size()));
    c.U32(static_cast<uint32_t>(t.sub_tracks.size()));
    for (const SeqTag& tag : t.tags) {
        c.I32(tag.type);
        // A link tag, type 0, has a second word; the others end after the type.
        if (tag.type == 0) c.I32(tag.linked_id);
    }
    for (const SeqCurveEntry& entry : t.curves) {
        WriteText(c, entry.type_name);
        if (entry.type_name == "TKAnimCurve") WriteEmbeddedCurve(c, entry.curve);
    }
    // A sub-track goes out whole, its own keyframe block included, before the parent's keyframe
    // block begins.
    for (const SeqTrack& sub : t.sub_tracks) WriteTrack(c, sub);
    const KeyLayout layout = LayoutOf(t.type_name);
    if (layout == KeyLayout::kNone) return;
    // The padding belongs to the keyframe block, so tracks without one return before it. It has to
    // stay ahead of the interpolation word, which is the block's first word for real and colour
    // tracks.
    c.Align(4);
    if (layout == KeyLayout::kReal || layout == KeyLayout::kColour) c.I32(t.interpolation);
    c.U32(static_cast<uint32_t>(t.keyframes.size()));
    for (const SeqKeyframe& k : t.keyframes) {
        WriteHeader(c, k, k.keys.size());
        for (const SeqKey& key : k.keys) WriteKey(c, layout, key);
    }
}

}  // namespace

std::string SeqTrackTypeName(const std::string& record_name) {
    return "TK" + record_name;
}

void WriteSequenceRecord(ChunkBuilder& c, const SequenceRecord& s) {
    WriteText(c, s.name);
    c.I32(s.loop_mode);
    c.F32(s.playback_speed);
    c.I32(s.playback_speed_type);
    c.F32(s.length);
    c.I32(s.x_origin);
    c.I32(s.y_origin);
    c.F32(s.volume);
    c.U32(static_cast<uint32_t>(s.messages.size()));
    for (const SeqMessageKeyframe& k : s.messages) {
        WriteHeader(c, k, k.channels.size());
        for (const SeqMessageChannel& channel : k.channels) {
            c.I32(channel.channel);
            c.U32(static_cast<uint32_t>(channel.messages.size()));
            for (const std::string& message : channel.messages) WriteText(c, message);
        }
    }
    c.U32(static_cast<uint32_t>(s.tracks.size()));
    for (const SeqTrack& t : s.tracks) WriteTrack(c, t);
    c.U32(static_cast<uint32_t>(s.event_functions.size()));
    for (const auto& [index, name] : s.event_functions) {
        c.I32(index);
        WriteText(c, name);
    }
    c.U32(static_cast<uint32_t>(s.moments.size()));
    for (const SeqMomentKeyframe& k : s.moments) {
        WriteHeader(c, k, k.channels.size());
        for (const SeqMomentChannel& channel : k.channels) {
            c.I32(channel.channel);
            c.I32(channel.count);
            // One event text follows a positive count, however large; zero or less writes none.
            if (channel.count > 0) WriteText(c, channel.event);
        }
    }
}

void WriteSequenceChunk(GameDataWriter& writer, const std::vector<std::optional<SequenceRecord>>& sequences) {
    ChunkBuilder& c = writer.AddChunk("SEQN");
    // Must come before the first word is written, since the Align(4) in WriteTrack counts on the
    // chunk's start being aligned.
    c.AlignPayloadInFile();
    c.U32(1);
    c.U32(static_cast<uint32_t>(sequences.size()));
    for (size_t i = 0; i < sequences.size(); ++i) {
        // A missing sequence keeps its slot, so the others keep their index: with the middle one
        // of three empty, the last is still index 2.
        if (sequences[i])
            c.Ref("sequence." + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i]) continue;
        c.Label("sequence." + std::to_string(i));
        WriteSequenceRecord(c, *sequences[i]);
    }
}

}  // namespace pack
