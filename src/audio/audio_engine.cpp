/*
 * Brings the audio engine up, drives it once per tick and takes it down. Start-up creates the
 * mixer sources and the Ogg channels in equal number; the tick then runs groups, listener,
 * streams, voices, emitters, recorders and queues in a fixed order. Changing the channel count
 * tears down all that refers to a source before building it anew. Links to the rest of the program
 * go through function pointers that start with do-nothing defaults.
 */
#include "audio/audio_engine.h"

#include <cstdint>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_emitter.h"
#include "audio/audio_error.h"
#include "audio/audio_group.h"
#include "audio/audio_recorder.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_hardware.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/timing.h"

namespace {

int NoMap(int, ...) {
    return -1;
}

void DropEvent(int, int) {}

void NoOverlay(uint32_t) {}

IBuffer* NoBuffer(int32_t) {
    return nullptr;
}

bool NoHold(int32_t) {
    return false;
}

void NoRelease(int32_t) {}

int32_t NoNewBuffer(int32_t, int32_t, int32_t) {
    return -1;
}

void DropBufferEvent(int, int, int) {}

constexpr int kAsyncAudioSystemStatus = 75;

}  // namespace

// These start with defaults that report failure or do nothing, so callers can call through them
// without a null test.
int (*Audio_CreateMapWithPairs)(int n, ...) = NoMap;
void (*Audio_PostMapEvent)(int map_id, int kind) = DropEvent;
void (*Audio_SetOverlayAudioBits)(uint32_t bits) = NoOverlay;
IBuffer* (*Audio_BufferGet)(int32_t id) = NoBuffer;
bool (*Audio_BufferHold)(int32_t id) = NoHold;
void (*Audio_BufferRelease)(int32_t id) = NoRelease;
int32_t (*Audio_BufferCreate)(int32_t size, int32_t kind, int32_t alignment) = NoNewBuffer;
void (*Audio_PostMapBufferEvent)(int map_id, int buffer_id, int kind) = DropBufferEvent;

int g_AudioSourceCount = kAudioStartSources;
bool g_AudioSuspended = false;

void Audio_Init() {
    SoundHardware::Init();
    if (Audio_IsOff()) {
        g_GameOptions.flags[kOptionFlagAudioGroups] = false;
        return;
    }
    // A filled source table means start-up has already run, so a second call changes nothing.
    if (Audio_EngineOff() || !g_AudioSources.empty()) return;
    g_AudioListener = CAudioListener{};
    // Turns the listener to look along (0, 0, 1) with (0, 1, 0) as up, in place of the record's
    // own defaults.
    g_AudioListener.orientation[2] = 1.0f;
    g_AudioListener.orientation[4] = 1.0f;
    g_AudioListener.orientation[5] = 0.0f;
    Audio_CreateSources(g_AudioSourceCount);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_UpdateListener();
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int count) {
    g_AudioSourceCount = count;
    // Zeroed first, so that an entry the mixer does not fill reads as no source.
    g_AudioSources.assign(static_cast<size_t>(count), 0);
    alGenSources(count, g_AudioSources.data());
    const int error = alGetError();
    if (error != AL_NO_ERROR) Console_Printf("Error creating audio sources %d\n", error);
    g_OggAudio.Init(COggAudio::kMaxGroups, count);
    Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int count) {
    if (Audio_IsOff() || Audio_EngineOff()) return;
    if (count > kAudioMaxSources) {
        Console_Printf("Audio channel count %d refused: at most %d\n", count, kAudioMaxSources);
        return;
    }
    if (count < 2) count = 2;
    // Adds the count's two low bits: 2 becomes 4, 5 becomes 6, 7 becomes 10, and a multiple of 4
    // stays as it is.
    count += count & 3;
    if (count == g_AudioSourceCount) return;
    Console_Printf("Audio setting channel count to %d\n", count);
    // The order matters from here: voices stop and the Ogg layer ends before their sources go, and
    // each source lets go of its buffer before it is deleted.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice) Audio_StopVoice(voice, true);
    g_OggAudio.Shutdown();
    for (uint32_t source : g_AudioSources) alSourcei(source, AL_BUFFER, 0);
    if (!g_AudioSources.empty())
        alDeleteSources(static_cast<int>(g_AudioSources.size()), g_AudioSources.data());
    g_AudioSources.clear();
    // Emitters borrow voice pointers, so their lists are emptied before Audio_FreeVoices leaves
    // those pointers dangling.
    for (int i = 0; i < Audio_EmitterCount(); ++i) {
        CAudioEmitter* emitter = Audio_GetEmitter(i);
        if (emitter) emitter->voices.clear();
    }
    Audio_FreeVoices();
    Audio_CreateSources(count);
}

void Audio_Tick() {
    if (Audio_IsOff() || Audio_EngineOff() || g_AudioSuspended) return;
    const int64_t now = Timing_Time();
    if (g_MixerLastMixTime == 0) g_MixerLastMixTime = now;
    g_AudioTickTime = now;
    AudioGroup_Update();
    Audio_UpdateListener();
    // Reading the error here clears it, so the check at the end reports what the updates between
    // the two caused.
    Audio_CheckError("Audio_Tick Start");
    g_OggAudio.Update(g_AudioVoices);
    Audio_UpdateVoices();
    // Runs after the voice update, so a voice found no longer playing is released from its emitter
    // in the same tick.
    Audio_UpdateEmitters();
    Audio_UpdateRecorders();
    Audio_UpdatePlayQueues();
    Audio_CheckError("Audio_Tick End");
}

void Audio_PollOgg() {
    if (g_OggPolling) g_OggAudio.Update(g_AudioVoices);
}

void Audio_Suspend() {
    Console_Printf("Suspending Audio...\n");
    // Set before the streams are suspended, so that Audio_Tick already returns early.
    g_AudioSuspended = true;
    g_OggAudio.SuspendAll();
    Console_Printf("Audio Suspended\n");
}

void Audio_Resume() {
    // Resuming without an earlier suspend leaves the streams alone.
    if (!g_AudioSuspended) return;
    g_AudioSuspended = false;
    g_OggAudio.ResumeAll();
}

bool Audio_IsNewEngine() {
    return !Audio_EngineOff();
}

const char* Audio_GetDeviceName() {
    // Context, device and name may each be missing; the result is then an empty string, so callers
    // need no null test.
    MixerContext* context = alcGetCurrentContext();
    ALCdevice_struct* device = context ? alcGetContextsDevice(context) : nullptr;
    const char* name = device ? alcGetString(device, ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

void Audio_PostSystemStatus() {
    const int map =
        Audio_CreateMapWithPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
    Audio_PostMapEvent(map, kAsyncAudioSystemStatus);
}

void Audio_StopStreams() {
    Audio_StopAll(true);
    g_OggAudio.StopAll();
    // Their channels are gone, so nothing will hand these voices back.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->active && voice->sound && (voice->sound->streamed || voice->sound->compressed))
            Audio_ResetVoice(voice);
}

void Audio_Shutdown() {
    g_OggAudio.Shutdown();
    Audio_FreeRecorders();
    MixerContext* context = SoundHardware_Context();
    ALCdevice_struct* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device) return;
    device->Stop();
    // The system library checks at exit that every device it opened was closed, and may abort
    // when one was not.
    device->Close();
}
