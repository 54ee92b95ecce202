/*
 * Keeps a table of emitter records addressed by index, plus one listener record, and carries their
 * values to the mixer's sources. Position and velocity setters just store, and the two per-tick
 * update functions send the values on; falloff and pitch changes also go straight to sounding
 * voices. An emitter and its voices are linked both ways, through the emitter's slot list and the
 * voice's emitter pointer, so both ends have to be cleared together. Freeing an emitter leaves its
 * record in the table, where the next creation can take it over.
 */
#include "audio/audio_emitter.h"

#include <cmath>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "core/console.h"

std::vector<CAudioEmitter*> g_AudioEmitters;
CAudioListener g_AudioListener;

namespace {

constexpr size_t kEmitterGrowth = 8;
// The text of a map pair that holds a number, typed for the variadic call.
constexpr const char* kNoText = nullptr;

bool Off() {
    return Audio_IsOff() || Audio_EngineOff();
}

// Gives 0 when the voice holds no valid index into the source table; callers test for that value
// to skip voices without a source.
uint32_t SourceOf(const CAudioVoice* voice) {
    if (voice->sourceIndex < 0 || static_cast<size_t>(voice->sourceIndex) >= g_AudioSources.size()) return 0;
    return g_AudioSources[static_cast<size_t>(voice->sourceIndex)];
}

// Reading the mixer's error also clears it, so a report covers the calls made since the previous
// read.
void CheckEmitter() {
    if (const int code = alGetError()) Console_Printf("Error updating audio emitter %d\n", code);
}

}  // namespace

// Takes the default listener mask as it is now, so a later change of the default does not reach
// this emitter. The record is left inactive; Audio_CreateEmitter marks it live afterwards.
void CAudioEmitter::Reset() {
    x = y = z = 0.0f;
    vx = vy = vz = 0.0f;
    active = false;
    falloffReference = 100.0f;
    falloffMaximum = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = g_AudioDefaultListenerMask;
    voices.clear();
}

// The voice takes over the emitter's listener mask here. The first empty slot, or one whose voice
// has ended, is reused before the list grows, which keeps the list near the number of voices that
// sound together.
void CAudioEmitter::AddVoice(CAudioVoice* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& slot : voices) {
        if (!slot || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

// Empties the slot instead of erasing it, so the other slots keep their places and a loop running
// over the list stays valid. A voice that is not in the list is left untouched.
void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
    for (CAudioVoice*& slot : voices) {
        if (slot == voice) {
            slot = nullptr;
            voice->emitter = nullptr;
            return;
        }
    }
}

CAudioEmitter* Audio_GetEmitter(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_AudioEmitters.size()) return nullptr;
    return g_AudioEmitters[static_cast<size_t>(index)];
}

// Takes the lowest slot that is empty or holds a freed record. On an empty table it grows to 8
// slots and returns 0; with 8 live emitters the next call grows it to 16 and returns 8. The table
// holds pointers, so growing it does not move existing records.
int Audio_CreateEmitter() {
    if (Off()) return -1;
    size_t index = 0;
    while (index < g_AudioEmitters.size() && g_AudioEmitters[index] && g_AudioEmitters[index]->active)
        ++index;
    if (index == g_AudioEmitters.size())
        g_AudioEmitters.resize(g_AudioEmitters.size() + kEmitterGrowth, nullptr);
    if (!g_AudioEmitters[index]) g_AudioEmitters[index] = new CAudioEmitter;
    CAudioEmitter* emitter = g_AudioEmitters[index];
    emitter->Reset();
    emitter->active = true;
    return static_cast<int>(index);
}

// Stops the voices that still sound and are not already counting down to a stop. The record itself
// stays allocated.
void Audio_FreeEmitter(int index) {
    if (Off()) return;
    CAudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return;
    // A copy: a stop may change the list.
    const std::vector<CAudioVoice*> voices = emitter->voices;
    for (CAudioVoice* voice : voices)
        if (voice && voice->active && voice->stopCountdown == 0 && SourceOf(voice))
            Audio_StopSound(voice->voiceId);
    // From here on the index counts as free, and Audio_CreateEmitter may hand it out again.
    emitter->active = false;
}

bool Audio_EmitterExists(int index) {
    if (Audio_IsOff()) return false;
    const CAudioEmitter* emitter = Audio_GetEmitter(index);
    return emitter && emitter->active;
}

// Counts freed records too, since they stay in the table. Creation fills the lowest empty slot
// first, so the records lie at 0 to count - 1 and the result can serve as a loop bound, as
// Audio_SetChannelCount uses it.
int Audio_EmitterCount() {
    int count = 0;
    for (const CAudioEmitter* emitter : g_AudioEmitters) count += emitter != nullptr;
    return count;
}

// Stored here and sent to the sources by the next Audio_UpdateEmitters.
void Audio_EmitterSetPosition(int index, float x, float y, float z) {
    if (CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index)) {
        e->x = x;
        e->y = y;
        e->z = z;
    }
}

void Audio_EmitterSetVelocity(int index, float x, float y, float z) {
    if (CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index)) {
        e->vx = x;
        e->vy = y;
        e->vz = z;
    }
}

// An index without a record gives zeros, so the outputs are set in either case.
void Audio_EmitterGetPosition(int index, float* x, float* y, float* z) {
    const CAudioEmitter* e = Audio_GetEmitter(index);
    *x = e ? e->x : 0.0f;
    *y = e ? e->y : 0.0f;
    *z = e ? e->z : 0.0f;
}

void Audio_EmitterGetVelocity(int index, float* x, float* y, float* z) {
    const CAudioEmitter* e = Audio_GetEmitter(index);
    *x = e ? e->vx : 0.0f;
    *y = e ? e->vy : 0.0f;
    *z = e ? e->vz : 0.0f;
}

void Audio_EmitterSetFalloff(int index, float reference, float maximum, float factor) {
    CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index);
    if (!e) return;
    e->falloffReference = reference;
    e->falloffMaximum = maximum;
    e->falloffFactor = factor;
    // The per-tick update sends position and velocity alone, so playing voices need the new
    // falloff now.
    for (CAudioVoice* voice : e->voices) {
        if (!voice || !Audio_VoiceIsPlaying(voice)) continue;
        const uint32_t source = SourceOf(voice);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        CheckEmitter();
    }
}

void Audio_EmitterSetGain(int index, float gain) {
    CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index);
    // A negative or NaN gain is ignored and the old one stays. Unlike pitch, the gain is just
    // stored and no source is touched here.
    if (e && !(gain < 0.0f) && !std::isnan(gain)) e->gain = gain;
}

float Audio_EmitterGetGain(int index) {
    const CAudioEmitter* e = Audio_GetEmitter(index);
    return e ? e->gain : 0.0f;
}

void Audio_EmitterSetPitch(int index, float pitch) {
    CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index);
    if (!e || pitch < 0.0f || std::isnan(pitch)) return;
    e->pitch = pitch;
    // The source gets the product of the sound's pitch and the emitter's: a sound at 1.5 on an
    // emitter at 0.5 plays at 0.75. Voices that are stopping keep the pitch they have.
    for (CAudioVoice* voice : e->voices) {
        if (!voice || !voice->active || voice->stopCountdown != 0 || !SourceOf(voice)) continue;
        if (const CSound* sound = Audio_GetSound(voice->soundId))
            alSourcef(SourceOf(voice), AL_PITCH, sound->pitch * pitch);
    }
}

float Audio_EmitterGetPitch(int index) {
    const CAudioEmitter* e = Audio_GetEmitter(index);
    return e ? e->pitch : 1.0f;
}

uint32_t Audio_EmitterGetListenerMask(int index) {
    const CAudioEmitter* e = Audio_GetEmitter(index);
    return e ? e->listenerMask : 1u;
}

// Voices copy the mask when they join in AddVoice, so those already on the emitter keep their old
// one.
void Audio_EmitterSetListenerMask(int index, uint32_t mask) {
    if (CAudioEmitter* e = Off() ? nullptr : Audio_GetEmitter(index)) e->listenerMask = mask;
}

void Audio_ListenerSetPosition(int index, float x, float y, float z) {
    if (index != 0 || Off()) return;
    g_AudioListener.position[0] = x;
    g_AudioListener.position[1] = y;
    g_AudioListener.position[2] = z;
    g_AudioListener.dirty = true;
}

void Audio_ListenerSetVelocity(int index, float x, float y, float z) {
    if (index != 0 || Off()) return;
    g_AudioListener.velocity[0] = x;
    g_AudioListener.velocity[1] = y;
    g_AudioListener.velocity[2] = z;
    g_AudioListener.dirty = true;
}

void Audio_ListenerSetOrientation(int index, float ax, float ay, float az, float ux, float uy, float uz) {
    if (index != 0 || Off()) return;
    const float values[6] = {ax, ay, az, ux, uy, uz};
    for (int i = 0; i < 6; ++i) g_AudioListener.orientation[i] = values[i];
    g_AudioListener.dirty = true;
}

void Audio_SetMasterGain(int index, float gain) {
    if (index != 0 || Off()) return;
    // A negative or NaN gain turns into silence here, where an emitter's gain setter would ignore
    // it.
    if (std::isnan(gain) || gain < 0.0f) gain = 0.0f;
    g_AudioListener.gain = gain;
    // Sent at once, because Audio_UpdateListener does not send the gain.
    alListenerf(AL_GAIN, gain);
}

float Audio_GetMasterGain(int index) {
    return index == 0 && !Off() ? g_AudioListener.gain : 0.0f;
}

int Audio_ListenerGetData(int index) {
    if (index != 0 || Off()) return -1;
    const CAudioListener& l = g_AudioListener;
    // Each entry is a key, a number and a text, and the leading 12 has to match the number of
    // entries, since a variadic callee cannot count them itself.
    return Audio_CreateMapWithPairs(
        12, "x", double{l.position[0]}, kNoText, "y", double{l.position[1]}, kNoText, "z",
        double{l.position[2]}, kNoText, "vx", double{l.velocity[0]}, kNoText, "vy", double{l.velocity[1]},
        kNoText, "vz", double{l.velocity[2]}, kNoText, "lookat_x", double{l.orientation[0]}, kNoText,
        "lookat_y", double{l.orientation[1]}, kNoText, "lookat_z", double{l.orientation[2]}, kNoText, "up_x",
        double{l.orientation[3]}, kNoText, "up_y", double{l.orientation[4]}, kNoText, "up_z",
        double{l.orientation[5]}, kNoText);
}

int Audio_GetListenerInfo(int index) {
    if (index != 0 || Off()) return -1;
    // The numbers are written as doubles because a variadic call does not convert an int to the
    // type the callee reads.
    return Audio_CreateMapWithPairs(3, "name", 0.0, "default", "mask", 1.0, kNoText, "index", 0.0, kNoText);
}

int Audio_GetListenerCount() {
    return 1;
}

uint32_t Audio_GetListenerMask() {
    return g_AudioDefaultListenerMask;
}

void Audio_SetListenerMask(uint32_t mask) {
    g_AudioDefaultListenerMask = mask;
}

uint32_t Audio_VoiceGetListenerMask(int id) {
    if (id < kVoiceIdBase || Audio_EngineOff()) return 1;
    const CAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->listenerMask : 1u;
}

void Audio_VoiceSetListenerMask(int id, uint32_t mask) {
    if (id < kVoiceIdBase || Off()) return;
    CAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    voice->listenerMask = mask;
    // The record alone would not change what is heard now, so the mask also goes to the voice's
    // source.
    Mixer_SetSourceListenerMask(SourceOf(voice), mask);
}

void Audio_UpdateEmitters() {
    for (CAudioEmitter* emitter : g_AudioEmitters) {
        if (!emitter || !emitter->active) continue;
        // A reference to the slot, so that clearing it below empties the emitter's own list.
        for (CAudioVoice*& voice : emitter->voices) {
            if (!voice) continue;
            // A voice that has ended is handed back here: its stop state is reset and the link is
            // cut on both sides, which leaves the slot for AddVoice to reuse.
            if (!Audio_VoiceIsPlaying(voice)) {
                voice->active = false;
                voice->stopCountdown = 0;
                voice->hardStopped = false;
                voice->emitter = nullptr;
                voice = nullptr;
                continue;
            }
            const uint32_t source = SourceOf(voice);
            alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
            alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
            CheckEmitter();
        }
    }
}

// Needs a current mixer context and returns without one. The error is read after each call so that
// the log names the value that failed.
void Audio_UpdateListener() {
    if (!alcGetCurrentContext()) return;
    const CAudioListener& l = g_AudioListener;
    alListener3f(AL_POSITION, l.position[0], l.position[1], l.position[2]);
    if (const int code = alGetError()) Console_Printf("Error setting listener position %d\n", code);
    alListener3f(AL_VELOCITY, l.velocity[0], l.velocity[1], l.velocity[2]);
    if (const int code = alGetError()) Console_Printf("Error setting listener velocity %d\n", code);
    alListenerfv(AL_ORIENTATION, l.orientation);
    if (const int code = alGetError()) Console_Printf("Error setting listener orientation %d\n", code);
    g_AudioListener.dirty = false;
}

void Audio_FreeEmitters() {
    for (CAudioEmitter* emitter : g_AudioEmitters) delete emitter;
    // With the table empty, the next emitter created gets index 0 again.
    g_AudioEmitters.clear();
}
