// Interim: the parts of the sound and voice records that the Ogg layer reads and fills. The sounds
// and voices issue replaces this with the full records under the same names.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct CSound {
    std::string fileName;
    bool streamed = false;
    bool compressed = false;
    bool decodeOnLoad = false;
    // Ogg bytes of a compressed or decode-on-load sound; not owned.
    const uint8_t* oggData = nullptr;
    int oggLength = 0;
    std::string resolvedPath;  // empty: not resolved yet
    float duration = 0.0f;
    int sampleRate = 0;
    int channels = 1;
    int64_t sampleFrames = 0;
    float startPosition = 0.0f;
    float gain = 1.0f;
    bool freed = false;  // a stream the scripts destroyed, freed once no channel plays it

    // Drops what the sound holds.
    void FreeData();
};

struct CAudioVoice {
    int sourceIndex = -1;
    bool active = false;
    bool looping = false;
    uint32_t listenerMask = 1;
    CSound* sound = nullptr;
};

// The voice sources' mixer ids; voice i plays on source i.
extern std::vector<uint32_t> g_AudioSources;
// The voice table; voice i plays on source i.
extern std::vector<CAudioVoice*> g_AudioVoices;
// The stream table; an empty slot is free.
extern std::vector<std::unique_ptr<CSound>> g_AudioStreams;

// Makes a voice reusable at once.
void Audio_ResetVoice(CAudioVoice* voice);
