#include "pack/audio_chunk_writer.h"

namespace pack {

namespace {

// u32 n, then the entries' offsets (0 for an empty one), labelled `prefix.i`.
template <typename T>
void WriteOffsets(ChunkBuilder& c, const std::vector<T>& entries, const std::string& prefix) {
    c.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
}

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

std::vector<uint8_t> BuildWav(const std::vector<int16_t>& samples, int channels, int rate) {
    ByteWriter w;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    w.Bytes("RIFF");
    w.U32(36 + dataBytes);
    w.Bytes("WAVE");
    w.Bytes("fmt ");
    w.U32(16);
    w.U16(1);
    w.U16(static_cast<uint16_t>(channels));
    w.U32(static_cast<uint32_t>(rate));
    w.U32(static_cast<uint32_t>(rate * channels * 2));
    w.U16(static_cast<uint16_t>(channels * 2));
    w.U16(16);
    w.Bytes("data");
    w.U32(dataBytes);
    for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
    return w.Data();
}

}  // namespace pack
