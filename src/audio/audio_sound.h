// Sounds: the `CSound` record, the four sound tables a `SoundId` selects from, the "SOND", "AUDO"
// and "AGRP" readers and the preparation that turns stored bytes into something the mixer plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data_reader.h"

struct CAudioVoice;

// Sound id ranges; voice ids start at kVoiceIdBase.
constexpr int kBufferSoundIdBase = 100000;
constexpr int kPlayQueueIdBase = 200000;
constexpr int kStreamIdBase = 300000;
constexpr int kVoiceIdBase = 400000;

struct CSound {
    // Fills the record from a 36-byte SOND entry at `entry` (a file offset already checked).
    void LoadFromChunk(const char* name, int32_t kind, const char* file, float entryGain, int32_t group,
                       int32_t audoIndex);
    // Turns the bound bytes into a mixer buffer or Ogg data; sounds of other groups are left alone.
    void Prepare(int groupIndex);
    // Starts the prepared voice's source; false (voice left free) on failure.
    bool Start(CAudioVoice* voice);
    // A streamed sound's file in the bundle, once.
    void ResolvePath();
    void FreeBuffer();
    // Drops what the sound holds.
    void FreeData();

    std::string fileName;
    float gain = 1.0f;
    float pitch = 1.0f;
    // An AUDO entry: its length word, then the bytes; not owned.
    const uint8_t* sampleData = nullptr;
    int sourceBuffer = -1;
    int audoIndex = -1;
    int mixerBuffer = -1;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    int64_t fadeEndTime = 0;  // 0: no fade
    bool streamed = false;
    bool compressed = false;
    bool decodeOnLoad = false;
    bool freed = false;  // a stream the scripts destroyed, freed once no channel plays it
    // Ogg bytes of a compressed or decode-on-load sound; not owned.
    const uint8_t* oggData = nullptr;
    int oggLength = 0;
    std::string resolvedPath;  // empty: not resolved yet
    float duration = 0.0f;
    int sampleRate = 0;
    int channels = 1;
    int64_t sampleFrames = 0;
    float startPosition = 0.0f;
    int audioGroup = 0;
    int queueFormat = 0;
    int queueChannels = 0;
    CAudioVoice* queueVoice = nullptr;
    bool isPlayQueue = false;
};

// The sound tables; a slot may be empty.
extern std::vector<std::unique_ptr<CSound>> g_AudioSounds;
extern std::vector<std::string> g_AudioSoundNames;
extern std::vector<std::unique_ptr<CSound>> g_AudioBufferSounds;
extern std::vector<std::unique_ptr<CSound>> g_AudioPlayQueues;
extern std::vector<std::unique_ptr<CSound>> g_AudioStreams;

// Audio is off (-noaudio), or the game data did not turn the engine on.
bool Audio_IsOff();
bool Audio_EngineOff();

// The chunk readers. `fileBase` is where the file holding an AUDO body starts; AUDO offsets count
// from it.
bool Audio_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// The entries of an AUDO body (null for an empty one), each checked against the file.
bool Audio_ReadAudoEntries(const GameDataImage& image, const GameDataChunk& chunk,
                           std::vector<const uint8_t*>* entries, std::string* error);
bool Audio_WAVs(const GameDataImage& image, const GameDataChunk& chunk, int groupIndex, std::string* error);
bool AudioGroup_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Registers the three readers, each with a reset that empties its tables before a pass.
void Audio_RegisterChunkReaders();
// Empties every sound table.
void Audio_FreeSounds();

void Audio_PrepareAll();

CSound* Audio_GetSound(int soundId);
// The last asset of that name; -1 when none.
int Audio_FindByName(const char* name);
const char* Audio_GetName(int soundId);
float Audio_GetSoundLength(int soundId);
