// The sound chunks: "SOND" (u32 n, n entry offsets, 36-byte entries: name, kind, 0, file name, 0,
// gain, 0, audio group, AUDO index), "AUDO" (u32 n, n offsets from the start of the file, each
// entry a u32 length and the bytes) and "AGRP" (u32 n, n offsets, each entry a group name).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct SoundRecord {
    bool empty = false;
    std::string name;
    int32_t kind = 0;  // 0 plain WAV, 1..100 streamed, 102 compressed, 103 decode on load
    std::string file;  // empty writes no text
    float gain = 1.0f;
    int32_t group = 0;
    int32_t audoIndex = 0;
};

struct AudioEntry {
    bool empty = false;
    std::vector<uint8_t> bytes;
};

void WriteSoundChunk(GameDataWriter& writer, const std::vector<SoundRecord>& sounds);
void WriteAudioChunk(GameDataWriter& writer, const std::vector<AudioEntry>& entries);
void WriteAudioGroupChunk(GameDataWriter& writer, const std::vector<std::string>& groups);

// An audio group file "audiogroup%d.dat": "FORM", the length of the rest, "AUDO", the chunk length,
// then an AUDO payload whose entry offsets count from the start of this file.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<AudioEntry>& entries);

// A sound asset with its bytes; its group decides where the bytes go.
struct AudioAsset {
    std::string name;
    int32_t kind = 0;
    std::string file;
    float gain = 1.0f;
    int32_t group = 0;
    bool hasData = true;  // false: no AUDO entry (AUDO index -1)
    std::vector<uint8_t> bytes;
};

// The sounds laid out by group: group 0's bytes go to the game's "AUDO" chunk, every other group's
// to its own group file; each sound's AUDO index is its place among the entries of its group.
struct AudioLayout {
    std::vector<SoundRecord> sounds;
    std::vector<AudioEntry> gameEntries;
    std::map<int32_t, std::vector<AudioEntry>> groupEntries;  // group index -> its file's entries
};
AudioLayout LayOutAudio(const std::vector<AudioAsset>& assets);
// The bundle file name of a group: "audiogroup%d.dat".
std::string AudioGroupFileName(int32_t group);

// A RIFF/WAVE file of 16-bit PCM samples (interleaved when stereo).
std::vector<uint8_t> BuildWav(const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace pack
