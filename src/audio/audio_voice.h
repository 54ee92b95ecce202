// Voices: one playing instance of a sound on one mixer source. The voice table, finding a free
// voice (with stealing by priority), the three plays, stops, pause, gains with timed fades, pitch,
// the falloff model, the track position and the state queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct CSound;
struct CAudioEmitter;

struct CAudioVoice {
    // The voice half of a gain change; `time` in milliseconds.
    void SetGain(int time, float newGain);
    // Source gain = sound gain x voice gain x emitter gain.
    void ApplyGain();
    // A new play or a seek: the heard position starts again from the source's.
    void ForgetHeardPosition() {
        heardPosition = -1.0f;
        heardRaw = -1.0f;
        heardWrapped = false;
    }

    bool looping = false;
    // The Ogg worker clears it from its thread when a stream ends.
    std::atomic<bool> active{false};
    int stopCountdown = 0;
    bool oggVoice = false;
    bool hardStopped = false;
    int sourceIndex = -1;
    int voiceId = 0;
    int soundId = -1;
    CSound* sound = nullptr;  // the record of soundId at play time
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    int oggChannel = -1;
    uint32_t listenerMask = 1;
    float fadeStartGain = 0.0f;
    float fadeTargetGain = 0.0f;
    int64_t fadeStartTime = 0;
    int64_t fadeEndTime = 0;
    CAudioEmitter* emitter = nullptr;
    // The last heard position handed out and the raw position it came from, so that the heard
    // position never runs backwards except on a seek or a loop wrap.
    float heardPosition = -1.0f;
    float heardRaw = -1.0f;
    bool heardWrapped = false;  // the source has wrapped but the wrap is not heard yet
};

constexpr float kStoppedPriority = -1000000000.0f;
constexpr int kFirstVoiceId = 400001;

// The voice sources' mixer ids; voice i plays on source i.
extern std::vector<uint32_t> g_AudioSources;
// The voice table; only grows, never beyond the source count.
extern std::vector<CAudioVoice*> g_AudioVoices;
extern int g_AudioNextVoiceId;
extern int g_AudioFalloffModel;
// The listener mask that new voices and simple plays take.
extern uint32_t g_AudioDefaultListenerMask;

// The mixer's distance model of a falloff model 0..6; -1 for any other.
int Audio_DistanceModel(int falloffModel);

CAudioVoice* Audio_GetFreeVoice(int soundId, float priority);
CAudioVoice* Audio_FindVoice(int voiceId);

int Audio_PlaySimpleSound(int soundId, int loop, float priority);
int Audio_PlaySoundAt(int soundId, float x, float y, float z, float reference, float maximum, float factor,
                      int loop, float priority);
int Audio_PlaySound(int emitter, int soundId, int loop, float priority);

void Audio_StopVoice(CAudioVoice* voice, bool hard);
void Audio_StopSound(int id);
void Audio_StopAll(bool hard);
void Audio_ResetVoice(CAudioVoice* voice);

void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();

// `time` in milliseconds; a negative one acts as 0.
void Audio_SoundGain(int id, float gain, int time);
void Audio_ApplySoundGain(int soundId);
float Audio_GetGain(int id);
void Audio_SetPitch(int id, float pitch);
float Audio_GetPitch(int id);
void Audio_SetFalloffModel(int model);

void Audio_SetTrackPos(int id, float seconds);
float Audio_GetTrackPos(int id);

bool Audio_VoiceIsPlaying(CAudioVoice* voice);
bool Audio_VoiceIsPaused(CAudioVoice* voice);
bool Audio_SoundIsPlaying(int id);
bool Audio_SoundIsPaused(int id);
bool Audio_Exists(int id);
int Audio_GetType(int id);

// The per-tick voice work: stop countdowns, fades, then every voice's source gain.
void Audio_UpdateVoices();
// Deletes every voice record.
void Audio_FreeVoices();
