#include "audio/audio_engine.h"

#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_hardware.h"

namespace {

int NoMap(int, ...) {
    return -1;
}

void DropEvent(int, int) {}

constexpr int kVoiceSources = 128;

}  // namespace

int (*Audio_CreateMapWithPairs)(int n, ...) = NoMap;
void (*Audio_PostMapEvent)(int map_id, int kind) = DropEvent;

void Audio_Init() {
    if (Audio_IsOff() || Audio_EngineOff() || !g_AudioSources.empty()) return;
    SoundHardware::Init();
    if (!alcGetCurrentContext()) return;
    for (int i = 0; i < kVoiceSources; ++i) {
        uint32_t source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR || source == 0) break;
        g_AudioSources.push_back(source);
    }
    g_OggAudio.Init(COggAudio::kMaxGroups, static_cast<int>(g_AudioSources.size()));
    g_AudioListener = CAudioListener{};
    g_AudioListener.orientation[2] = 1.0f;
    g_AudioListener.orientation[4] = 1.0f;
    g_AudioListener.orientation[5] = 0.0f;
}

void Audio_Tick() {
    if (Audio_IsOff() || Audio_EngineOff()) return;
    AudioGroup_Update();
    Audio_UpdateVoices();
    Audio_UpdateEmitters();
    Audio_UpdateListener();
}

void Audio_PollOgg() {
    if (g_OggPolling) g_OggAudio.Update(g_AudioVoices);
}
