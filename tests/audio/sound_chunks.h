// The sound chunks of a game file read by the sound chunk readers, for the audio tests and
// benchmarks.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_group.h"
#include "audio/audio_sound.h"
#include "core/game_data_reader.h"

namespace sound_test {

// Reads the sound chunks of a game file, which must outlive the sounds; the first error, or empty.
inline std::string LoadSoundChunks(const std::vector<uint8_t>& file) {
    const GameDataImage image(file.data(), file.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    if (!image.Chunks(&chunks, &error)) return error;
    for (const GameDataChunk& chunk : chunks) {
        const std::string tag = chunk.tag;
        bool ok = true;
        if (tag == "SOND") ok = Audio_Load(image, chunk, &error);
        if (tag == "AUDO") ok = Audio_WAVs(image, chunk, 0, &error);
        if (tag == "AGRP") ok = AudioGroup_Load(image, chunk, &error);
        if (!ok) return error;
    }
    return "";
}

}  // namespace sound_test
