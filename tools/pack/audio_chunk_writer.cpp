/*
 * Lays sounds out by audio group and serializes the sound, audio and group-name data, either as
 * chunks of the main file or as a group file of its own. LayOutAudio assigns the indices; its
 * lists then feed the chunk writers and BuildAudioGroupFile, which must keep the entry order
 * because sounds refer to audio by position.
 */
#include "pack/audio_chunk_writer.h"

namespace pack {

namespace {

// u32 n, then the entries' offsets (0 for an empty one), labelled `prefix.i`.
template <typename T>
void WriteOffsets(ChunkBuilder& c, const std::vector<T>& entries, const std::string& prefix) {
    // Empty entries are counted too and keep their slot, so later indices do not shift.
    c.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
}

// Gives plain group names the `empty` member that WriteOffsets reads.
struct GroupName {
    bool empty = false;
    std::string name;
};

}  // namespace

void WriteSoundChunk(GameDataWriter& writer, const std::vector<SoundRecord>& sounds) {
    ChunkBuilder& c = writer.AddChunk("SOND");
    WriteOffsets(c, sounds, "sond.");
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundRecord& s = sounds[i];
        if (s.empty) continue;
        c.Label("sond." + std::to_string(i));
        c.String(s.name);
        c.I32(s.kind);
        c.U32(0);
        c.String(s.file);
        c.U32(0);
        c.F32(s.gain);
        c.U32(0);
        c.I32(s.group);
        c.I32(s.audoIndex);
    }
}

void WriteAudioChunk(GameDataWriter& writer, const std::vector<AudioEntry>& entries) {
    ChunkBuilder& c = writer.AddChunk("AUDO");
    WriteOffsets(c, entries, "audo.");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty) continue;
        // Aligning before the label makes the offset point at the length word and not at the
        // padding.
        c.Align(4);
        c.Label("audo." + std::to_string(i));
        c.U32(static_cast<uint32_t>(entries[i].bytes.size()));
        c.Bytes(entries[i].bytes.data(), entries[i].bytes.size());
    }
}

void WriteAudioGroupChunk(GameDataWriter& writer, const std::vector<std::string>& groups) {
    std::vector<GroupName> names;
    for (const std::string& name : groups) names.push_back({false, name});
    ChunkBuilder& c = writer.AddChunk("AGRP");
    WriteOffsets(c, names, "agrp.");
    for (size_t i = 0; i < names.size(); ++i) {
        c.Label("agrp." + std::to_string(i));
        c.String(names[i].name);
    }
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<AudioEntry>& entries) {
    // Four 4-byte header words precede the payload. With two entries the first starts at payload
    // byte 12, so its stored offset is 12 + 16 = 28.
    constexpr uint32_t kHeader = 16;
    ByteWriter payload;
    payload.U32(static_cast<uint32_t>(entries.size()));
    const size_t table = payload.Size();
    payload.Zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty) continue;
        payload.Align(4);
        payload.PatchU32(table + 4 * i, static_cast<uint32_t>(kHeader + payload.Size()));
        payload.U32(static_cast<uint32_t>(entries[i].bytes.size()));
        payload.Bytes(entries[i].bytes.data(), entries[i].bytes.size());
    }
    ByteWriter w;
    w.Bytes("FORM");
    // The extra 8 bytes are the inner tag and its length word.
    w.U32(static_cast<uint32_t>(8 + payload.Size()));
    w.Bytes("AUDO");
    w.U32(static_cast<uint32_t>(payload.Size()));
    w.Bytes(payload.Data().data(), payload.Size());
    return w.Data();
}

AudioLayout LayOutAudio(const std::vector<AudioAsset>& assets) {
    AudioLayout layout;
    for (const AudioAsset& a : assets) {
        // Indexing the map creates the group's list even when none of its sounds has data.
        std::vector<AudioEntry>& entries = a.group == 0 ? layout.gameEntries : layout.groupEntries[a.group];
        int32_t index = -1;
        if (a.hasData) {
            index = static_cast<int32_t>(entries.size());
            entries.push_back({false, a.bytes});
        }
        layout.sounds.push_back({false, a.name, a.kind, a.file, a.gain, a.group, index});
    }
    return layout;
}

std::string AudioGroupFileName(int32_t group) {
    return "audiogroup" + std::to_string(group) + ".dat";
}

std::vector<uint8_t> BuildWav(const std::vector<int16_t>& samples, int channels, int rate) {
    ByteWriter w;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    w.Bytes("RIFF");
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
    w.U32(36 + dataBytes);
    w.Bytes("WAVE");
    w.Bytes("fmt ");
    w.U32(16);
    w.U16(1);
    w.U16(static_cast<uint16_t>(channels));
    w.U32(static_cast<uint32_t>(rate));
    // Bytes per second: stereo at 44100 gives 44100 * 2 * 2 = 176400.
    w.U32(static_cast<uint32_t>(rate * channels * 2));
    w.U16(static_cast<uint16_t>(channels * 2));
    w.U16(16);
    w.Bytes("data");
    w.U32(dataBytes);
    for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
    return w.Data();
}

}  // namespace pack
