/*
 * Plays sounds on mixer sources by pairing voice i with source i, and controls the gain, pitch,
 * pausing and position of what plays. A play looks up the sound record, takes a voice from
 * Audio_GetFreeVoice, sets up the source and lets CSound::Start choose between a play queue, the
 * Ogg channels and a plain mixer buffer. Later calls take one id: at or above kVoiceIdBase it
 * names a single voice, below that a sound, whose voices are found by soundId. Timed fades and
 * soft stops are finished by Audio_UpdateVoices, so it has to run regularly.
 */
#include "audio/audio_voice.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_sound.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/save_area.h"
#include "core/timing.h"

std::vector<uint32_t> g_AudioSources;
std::vector<CAudioVoice*> g_AudioVoices;
// Advanced by SetupVoice for every attempted start, so a play that fails still uses up an id and
// the ids handed out may have gaps.
int g_AudioNextVoiceId = kFirstVoiceId;
int g_AudioFalloffModel = 0;
uint32_t g_AudioDefaultListenerMask = 1;

namespace {

// Requested pitches are clamped to this range. OpenAL accepts only positive pitches, so a request
// of 0 becomes 0.0039 instead of an error.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

// Either switch makes the public calls that test it return early. Audio_GetFreeVoice,
// Audio_StopVoice and CSound::Start test Audio_IsOff alone.
bool Off() {
    return Audio_IsOff() || Audio_EngineOff();
}

// Returns 0 for a null voice or an index outside the source table. Audio_ResetVoice and ApplyGain
// take 0 to mean there is no source to touch.
uint32_t SourceOf(const CAudioVoice* voice) {
    if (!voice || voice->sourceIndex < 0 || static_cast<size_t>(voice->sourceIndex) >= g_AudioSources.size())
        return 0;
    return g_AudioSources[static_cast<size_t>(voice->sourceIndex)];
}

int SourceState(const CAudioVoice* voice) {
    const uint32_t source = SourceOf(voice);
    // Without a source the answer stays AL_NONE, which matches none of the playing, paused,
    // initial or stopped states the callers compare with.
    int state = AL_NONE;
    if (source) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

int SourceInt(uint32_t source, int param) {
    // Preset because alGetSourcei leaves the value alone when it fails; a bad source then reads as
    // 0, for example as no queued buffers.
    int value = 0;
    alGetSourcei(source, param, &value);
    return value;
}

// Reads and clears the mixer's error; a non-zero code is logged with the message.
int Check(const char* format, int arg = -1) {
    const int code = alGetError();
    if (code != AL_NO_ERROR) {
        // A negative arg means the format has one integer, the error code. Otherwise the format
        // needs two, arg first and the code second.
        if (arg < 0)
            Console_Printf(format, code);
        else
            Console_Printf(format, arg, code);
    }
    return code;
}

// Queue ids fill the range from kPlayQueueIdBase up to, but not including, kStreamIdBase.
bool IsQueueId(int id) {
    return id >= kPlayQueueIdBase && id < kStreamIdBase;
}

// Non-zero from a soft stop until the voice is reset or the countdown runs out. Such a voice is
// still active, but lookups by voice id no longer find it.
bool Stopping(const CAudioVoice* voice) {
    return voice->stopCountdown != 0;
}

// Gains are 0 and up; NaN counts as silence.
float CleanGain(float gain) {
    // NaN needs its own test because every comparison with it is false. There is no upper limit:
    // 1.5 passes through, -0.2 becomes 0.
    return std::isnan(gain) || gain < 0.0f ? 0.0f : gain;
}

float SoundGain(const CAudioVoice* voice) {
    const CSound* sound = Audio_IsOff() ? nullptr : Audio_GetSound(voice->soundId);
    // A missing record counts as gain 1, so the product in ApplyGain is left to the voice and
    // emitter gains.
    return sound ? sound->gain : 1.0f;
}

// A fade's value at `now`; true when it has ended (the target reached).
bool FadeValue(float startGain, float targetGain, int64_t startTime, int64_t endTime, int64_t now,
               float* gain) {
    // Tested before the division below: past this point now is less than endTime, so with
    // startTime not later than now the divisor is above zero. It also makes the fade land exactly
    // on the target.
    if (now >= endTime) {
        *gain = targetGain;
        return true;
    }
    // Linear in time. From 0.2 to 1.0 over 500000 clock units, 125000 units in, t is 0.25 and the
    // gain 0.2 + 0.8 x 0.25 = 0.4.
    const double t = static_cast<double>(now - startTime) / static_cast<double>(endTime - startTime);
    *gain = static_cast<float>(startGain + (static_cast<double>(targetGain) - startGain) * t);
    return false;
}

// Fills the voice's record but leaves active alone; CSound::Start sets that once the sound has
// really started. It must run before StartVoice, because Start reads looping from the voice. The
// voice gain returns to 1 and a fade left by the previous play is dropped.
void SetupVoice(CAudioVoice* voice, int soundId, CSound* sound, int loop, float priority) {
    voice->voiceId = g_AudioNextVoiceId++;
    voice->soundId = soundId;
    voice->sound = sound;
    // Zero and negative loop values both mean play once.
    voice->looping = loop > 0;
    voice->priority = priority;
    voice->gain = 1.0f;
    voice->fadeEndTime = 0;
    voice->ForgetHeardPosition();
}

// The sound's distance model goes to the source; an unknown stored model is logged and played on.
void SetSourceDistanceModel(uint32_t source) {
    const int model = Audio_DistanceModel(g_AudioFalloffModel);
    if (model < 0) Console_Printf("Audio falloff is an unknown model\n");
    alSourcei(source, AL_DISTANCE_MODEL_MIXER, model);
}

// Starts the set-up voice; a failed start frees the voice again and the play fails.
int StartVoice(CSound* sound, CAudioVoice* voice) {
    if (!sound->Start(voice)) {
        voice->active = false;
        return -1;
    }
    return voice->voiceId;
}

// Whether the sound may be played: 0 or -1 (the play's result) when not.
bool Playable(int soundId, CSound* sound, int groupFailure, int* result) {
    if (!sound) {
        Console_Printf("Error: no sound exists for soundid %d\n", soundId);
        *result = 0;
        return false;
    }
    // The caller picks the result for an unloaded group: the simple play passes -1, the two
    // positioned plays 0. A missing sound gives 0 in all three.
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        Console_Printf("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        *result = groupFailure;
        return false;
    }
    return true;
}

// Visits stopping and inactive voices too, so the callback must filter them where that matters, as
// the ones in Audio_StopSound and Audio_SetPitch do.
template <typename F>
void ForVoicesOf(int soundId, F f) {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->soundId == soundId) f(voice);
}

// The voice a play-queue id is played on: the first not stopping one that plays it.
CAudioVoice* QueueVoice(int queueId) {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && !Stopping(voice) && voice->soundId == queueId && voice->active) return voice;
    return nullptr;
}

}  // namespace

int Audio_DistanceModel(int falloffModel) {
    // Indexed directly by the falloff model: 0 turns distance attenuation off, 1 gives
    // AL_INVERSE_DISTANCE and 6 AL_EXPONENT_DISTANCE_CLAMPED.
    static constexpr int kModels[] = {0,
                                      AL_INVERSE_DISTANCE,
                                      AL_INVERSE_DISTANCE_CLAMPED,
                                      AL_LINEAR_DISTANCE,
                                      AL_LINEAR_DISTANCE_CLAMPED,
                                      AL_EXPONENT_DISTANCE,
                                      AL_EXPONENT_DISTANCE_CLAMPED};
    return falloffModel >= 0 && falloffModel <= 6 ? kModels[falloffModel] : -1;
}

// Skips voices in a soft stop, so once a stop is requested, further gain, pitch or pause calls
// with that voice id find nothing.
CAudioVoice* Audio_FindVoice(int voiceId) {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->active && !Stopping(voice) && voice->voiceId == voiceId) return voice;
    return nullptr;
}

// Tries the cheapest choice first: the queue's own voice, an idle or finished voice, a new voice
// while sources remain, and last a voice of lower priority, which is cut off. Returns null when
// none of these works. The voice comes back without the new sound's data; the caller runs
// SetupVoice on it.
CAudioVoice* Audio_GetFreeVoice(int soundId, float priority) {
    if (Audio_IsOff()) return nullptr;
    CSound* sound = Audio_GetSound(soundId);
    if (!sound) return nullptr;
    const bool ogg = sound->streamed || sound->compressed;
    // The queue's voice is taken before it first plays, so an inactive one counts too.
    if (IsQueueId(soundId))
        for (CAudioVoice* voice : g_AudioVoices)
            if (voice && !Stopping(voice) && voice->soundId == soundId) return voice;
    for (CAudioVoice* voice : g_AudioVoices) {
        // A queue's voice may be inactive while buffers still wait on its source. Giving it to
        // another sound would take the source away from that queue.
        if (IsQueueId(voice->soundId) && SourceInt(SourceOf(voice), AL_BUFFERS_QUEUED) > 0) continue;
        if (!voice->active) return voice;
        // An active Ogg voice is in use until its worker clears the active flag, so its source
        // state is not consulted.
        if (voice->oggVoice) continue;
        const int state = SourceState(voice);
        // A plain buffer that has played to its end leaves its voice marked active; this is where
        // that is noticed and the voice is cleaned up for reuse.
        if (state == AL_INITIAL || state == AL_STOPPED) {
            Audio_ResetVoice(voice);
            return voice;
        }
    }
    if (g_AudioVoices.size() < g_AudioSources.size()) {
        auto* voice = new CAudioVoice;
        // The new voice's index in the table is also its source index, so the position must be
        // taken before push_back and entries must not be reordered.
        voice->sourceIndex = static_cast<int>(g_AudioVoices.size());
        voice->listenerMask = g_AudioDefaultListenerMask;
        g_AudioVoices.push_back(voice);
        return voice;
    }
    CAudioVoice* chosen = nullptr;
    for (CAudioVoice* voice : g_AudioVoices) {
        // A plain sound may not take over an Ogg voice: hard-stopping one goes through
        // g_OggAudio.StopChannel and skips Audio_ResetVoice.
        if (!ogg && voice->oggVoice) continue;
        // Picks the lowest priority strictly below the new sound's; on a tie the earlier voice
        // wins. With voices at 3, 1 and 5 and a request of 5, the voice at 1 is taken; with every
        // voice at 5, none is. A softly stopped voice has kStoppedPriority and so goes first.
        if (voice->priority < priority && (!chosen || voice->priority < chosen->priority)) chosen = voice;
    }
    // A hard stop, because the source is needed now and cannot wait for the countdown.
    if (chosen) Audio_StopVoice(chosen, true);
    return chosen;
}

int Audio_PlaySimpleSound(int soundId, int loop, float priority) {
    if (Off()) return -1;
    CSound* sound = Audio_GetSound(soundId);
    int result = 0;
    if (!Playable(soundId, sound, -1, &result)) return result;
    CAudioVoice* voice = Audio_GetFreeVoice(soundId, priority);
    if (!voice) return -1;
    const uint32_t source = SourceOf(voice);
    // A queue plays on one source, so a second play while it is running is refused before the
    // voice is changed.
    if (IsQueueId(soundId) && SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING) return -1;
    // Reading the error clears it, so a code left by earlier calls is not blamed on this play.
    Check("Error before playing sample %d\n");
    SetupVoice(voice, soundId, sound, loop, priority);
    // A reused voice may still carry another mask; the simple play puts the default back.
    voice->listenerMask = g_AudioDefaultListenerMask;
    alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    // Relative to the listener at offset zero, the sound stays with the listener wherever it
    // moves, so distance does not weaken it.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const int id = StartVoice(sound, voice);
    Check("Error playing simple sound %d\n");
    return id;
}

int Audio_PlaySoundAt(int soundId, float x, float y, float z, float reference, float maximum, float factor,
                      int loop, float priority) {
    if (Off()) return -1;
    CSound* sound = Audio_GetSound(soundId);
    int result = 0;
    if (!Playable(soundId, sound, 0, &result)) return result;
    CAudioVoice* voice = Audio_GetFreeVoice(soundId, priority);
    if (!voice) return -1;
    const uint32_t source = SourceOf(voice);
    SetupVoice(voice, soundId, sound, loop, priority);
    Check("Error prior to playing sample %d\n");
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    // SetupVoice has put the voice gain back to 1 and there is no emitter here, so the sound's
    // gain alone is the full product that ApplyGain would send.
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    Check("Error setting audio sample buffer %d\n");
    alSourcef(source, AL_MAX_DISTANCE, maximum);
    SetSourceDistanceModel(source);
    Check("Error playing sample %d\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    alSourcef(source, AL_ROLLOFF_FACTOR, factor);
    alSource3f(source, AL_POSITION, x, y, z);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    Check("Error updating audio sample position %d\n");
    return StartVoice(sound, voice);
}

int Audio_PlaySound(int emitterIndex, int soundId, int loop, float priority) {
    if (Off()) return -1;
    Check("Error prior to playing sample 2 %d\n");
    // The emitter is checked before a voice is requested, so a bad index or inactive emitter
    // cannot cause another voice to be stolen.
    if (emitterIndex < 0 || emitterIndex >= static_cast<int>(g_AudioEmitters.size())) return -1;
    CAudioEmitter* emitter = g_AudioEmitters[static_cast<size_t>(emitterIndex)];
    if (!emitter || !emitter->active) {
        Console_Printf("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    CSound* sound = Audio_GetSound(soundId);
    int result = 0;
    if (!Playable(soundId, sound, 0, &result)) return result;
    CAudioVoice* voice = Audio_GetFreeVoice(soundId, priority);
    if (!voice) return -1;
    const uint32_t source = SourceOf(voice);
    SetupVoice(voice, soundId, sound, loop, priority);
    // Linked before the start. If the start fails, CSound::Start removes the voice from the
    // emitter again.
    emitter->AddVoice(voice);
    Check("Error prior to playing sample %d\n");
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
    SetSourceDistanceModel(source);
    // The voice factor is 1 after SetupVoice and is left out. A sound at 0.5 on an emitter at 0.8
    // starts at 0.4.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, sound->pitch * emitter->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
    alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    const int id = StartVoice(sound, voice);
    Check("Error playing sample %d\n");
    return id;
}

// Works out the path once and keeps it. If the file is not found, resolvedPath stays empty and the
// next start tries again.
void CSound::ResolvePath() {
    // Only files inside the bundle are played; a name that climbs out of it stays unplayable.
    if (!resolvedPath.empty() || fileName.find("..") != std::string::npos) return;
    char path[4096];
    if (LoadSave_GetBundleFilePath(path, fileName.c_str()) == 0 &&
        LoadSave_BundleFileExists(fileName.c_str()))
        resolvedPath = path;
}

// Starts the sound on the voice's source by the first kind that applies: queue, streamed,
// compressed, then plain buffer. On success it marks the voice active; on failure, including a
// sound with no buffer, it unlinks the emitter and returns false, and StartVoice reports -1.
bool CSound::Start(CAudioVoice* voice) {
    if (Audio_IsOff()) return false;
    const uint32_t source = SourceOf(voice);
    bool started = false;
    // A queue's buffers are already on its source, so it needs no buffer, loop flag or offset
    // here.
    if (isPlayQueue) {
        Mixer_SetPlayListenerMask(voice->listenerMask);
        alSourcePlay(source);
        started = true;
    } else if (streamed) {
        ResolvePath();
        started = g_OggAudio.PlaySound(this, voice, -1) != -1;
    } else if (compressed) {
        started = g_OggAudio.PlaySound(this, voice, -1) != -1;
    } else if (mixerBuffer >= 1) {
        alSourcei(source, AL_BUFFER, mixerBuffer);
        Mixer_SetBufferName(static_cast<uint32_t>(mixerBuffer), fileName.c_str());
        Check("Error setting audio sample buffer %d\n");
        alSourcei(source, AL_LOOPING, voice->looping ? 1 : 0);
        // Set after the buffer is attached, since an offset refers to the attached buffer, and
        // before the play, so that playback begins there.
        alSourcef(source, AL_SEC_OFFSET, startPosition);
        if (const int code = alGetError())
            Console_Printf("OpenAL error: %d (%s)\n", code, "Failed to set track position");
        // The call names no source, so it is made directly before each alSourcePlay.
        Mixer_SetPlayListenerMask(voice->listenerMask);
        alSourcePlay(source);
        started = true;
    }
    if (!started) {
        if (voice->emitter) voice->emitter->RemoveVoice(voice);
        return false;
    }
    voice->hardStopped = false;
    // Later calls use this flag to tell whether the end of the sound shows in the active flag or
    // in the source state.
    voice->oggVoice = streamed || compressed;
    voice->active = true;
    return true;
}

// Returns a voice to its idle state: flags cleared, emitter unlinked, buffers let go. The source
// should be stopped first, because OpenAL refuses to change the buffer of a playing or paused
// source; Audio_StopVoice and Audio_GetFreeVoice both see to that.
void Audio_ResetVoice(CAudioVoice* voice) {
    voice->active = false;
    voice->stopCountdown = 0;
    voice->hardStopped = false;
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    const uint32_t source = SourceOf(voice);
    if (!source) return;
    // Processed queue regions are let go; only play-queue voices have any.
    Audio_ReleaseQueueBuffers(voice, voice->soundId, true);
    alSourcei(source, AL_BUFFER, 0);
}

// A hard stop ends the sound at once. A soft stop only silences the source and starts a countdown,
// and Audio_UpdateVoices makes the hard stop on its second pass after that.
void Audio_StopVoice(CAudioVoice* voice, bool hard) {
    if (!voice || Audio_IsOff()) return;
    // A queue's voice can hold buffers without being active, so it may be stopped in either state.
    if (!voice->active && !IsQueueId(voice->soundId)) return;
    if (hard) {
        voice->hardStopped = true;
        const CSound* sound = Audio_GetSound(voice->soundId);
        if (sound && (sound->streamed || sound->compressed)) {
            // The Ogg side ends the channel, and its worker clears the active flag, so the voice
            // is not reset here.
            g_OggAudio.StopChannel(voice->sourceIndex);
            return;
        }
        alSourceStop(SourceOf(voice));
        Check("Error stopping sound %d error code %d\n", voice->soundId);
        Audio_ResetVoice(voice);
        return;
    }
    // A repeated soft stop must not set the countdown back to 1, or the hard stop would keep being
    // put off.
    if (Stopping(voice)) return;
    voice->stopCountdown = 1;
    // ApplyGain skips stopping voices, so nothing in the update raises the source gain again
    // before the hard stop.
    voice->gain = 0.0f;
    voice->priority = kStoppedPriority;
    alSourcef(SourceOf(voice), AL_GAIN, 0.0f);
}

void Audio_StopSound(int id) {
    if (Off()) return;
    if (id >= kVoiceIdBase) {
        // An unknown or already stopping id gives a null voice, which Audio_StopVoice ignores.
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    ForVoicesOf(id, [](CAudioVoice* voice) {
        if (!voice->hardStopped && !Stopping(voice) && (voice->active || IsQueueId(voice->soundId)))
            Audio_StopVoice(voice, false);
    });
}

void Audio_StopAll(bool hard) {
    for (CAudioVoice* voice : g_AudioVoices) Audio_StopVoice(voice, hard);
}

void Audio_PauseVoice(CAudioVoice* voice) {
    if (!voice || !voice->active || Off()) return;
    const CSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return;
    // Ogg sounds are paused through their channel, so that the side feeding the source takes part
    // too.
    if (sound->streamed || sound->compressed) {
        g_OggAudio.PauseChannel(voice->sourceIndex);
        return;
    }
    if (SourceState(voice) != AL_PLAYING) return;
    alSourcePause(SourceOf(voice));
    Check("Error pausing sound %d error code %d\n", voice->soundId);
}

void Audio_ResumeVoice(CAudioVoice* voice) {
    if (!voice || !voice->active || Off()) return;
    const CSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return;
    if (sound->streamed || sound->compressed) {
        g_OggAudio.ResumeChannel(voice->sourceIndex, voice);
        return;
    }
    // Only a paused source is resumed: alSourcePlay on one that is already playing would start it
    // again from the beginning.
    if (SourceState(voice) != AL_PAUSED) return;
    Mixer_SetPlayListenerMask(voice->listenerMask);
    alSourcePlay(SourceOf(voice));
    Check("Error resuming sound %d error code %d\n", voice->soundId);
}

void Audio_PauseSound(int id) {
    if (id >= kVoiceIdBase)
        Audio_PauseVoice(Audio_FindVoice(id));
    else
        ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int id) {
    if (id >= kVoiceIdBase)
        Audio_ResumeVoice(Audio_FindVoice(id));
    else
        ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll() {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active) Audio_PauseVoice(voice);
}

void Audio_ResumeAll() {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->active) Audio_ResumeVoice(voice);
}

// With a time, records a fade that Audio_UpdateVoices carries out; the source is not touched yet.
// Without one, the gain applies at once and a running fade is cancelled.
void CAudioVoice::SetGain(int time, float newGain) {
    newGain = CleanGain(newGain);
    if (time > 0) {
        // Starts from the gain reached so far, so a fade that replaces an unfinished one continues
        // without a jump.
        fadeStartGain = gain;
        fadeTargetGain = newGain;
        fadeStartTime = Timing_Time();
        // Milliseconds become microsecond clock units. The cast comes before the multiplication
        // because 3000000 ms x 1000 is 3000000000, more than a 32-bit int holds.
        fadeEndTime = fadeStartTime + static_cast<int64_t>(time) * 1000;
        return;
    }
    // With the gain already equal there is still work if a fade is running, since it would
    // otherwise move the gain away again.
    if (newGain != gain || fadeEndTime != 0) {
        gain = newGain;
        fadeEndTime = 0;
        ApplyGain();
    }
}

void CAudioVoice::ApplyGain() {
    if (!active || Stopping(this)) return;
    const uint32_t source = SourceOf(this);
    if (!source) return;
    const float emitterGain = emitter ? emitter->gain : 1.0f;
    // A sound at 0.5, a voice at 0.8 and an emitter at 0.5 give a source gain of 0.2.
    alSourcef(source, AL_GAIN, SoundGain(this) * gain * emitterGain);
}

void Audio_ApplySoundGain(int soundId) {
    ForVoicesOf(soundId, [](CAudioVoice* voice) { voice->ApplyGain(); });
}

// A voice id changes that voice's own factor; a sound id changes the shared sound gain, which
// scales each of its voices and also later plays.
void Audio_SoundGain(int id, float gain, int time) {
    if (Off()) return;
    gain = CleanGain(gain);
    time = std::max(time, 0);
    if (id >= kVoiceIdBase) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) voice->SetGain(time, gain);
        return;
    }
    CSound* sound = Audio_GetSound(id);
    if (!sound) return;
    if (time != 0) {
        sound->fadeStartGain = sound->gain;
        sound->fadeTargetGain = gain;
        sound->fadeStartTime = Timing_Time();
        sound->fadeEndTime = sound->fadeStartTime + static_cast<int64_t>(time) * 1000;
        // Audio_UpdateVoices moves the sound's gain and then applies it to the voices, so nothing
        // is sent to the sources here.
        return;
    }
    if (gain != sound->gain || sound->fadeEndTime != 0) {
        sound->gain = gain;
        sound->fadeEndTime = 0;
        Audio_ApplySoundGain(id);
    }
}

namespace {

// A voice's field for a voice id, the sound's for a sound id, `missing` when neither exists.
float VoiceOrSound(int id, float missing, float CAudioVoice::*voiceField, float CSound::*soundField) {
    // Returns the stored factor, not the product: Audio_GetGain on a voice id leaves out the
    // sound's and emitter's gains.
    if (Audio_EngineOff()) return missing;
    if (id >= kVoiceIdBase) {
        const CAudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->*voiceField : missing;
    }
    const CSound* sound = Audio_GetSound(id);
    return sound ? sound->*soundField : missing;
}

}  // namespace

float Audio_GetGain(int id) {
    return VoiceOrSound(id, 0.0f, &CAudioVoice::gain, &CSound::gain);
}

void Audio_SetPitch(int id, float pitch) {
    // NaN is turned away first, because std::clamp would pass it through to the source.
    if (Off() || std::isnan(pitch)) return;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    if (id >= kVoiceIdBase) {
        if (CAudioVoice* voice = Audio_FindVoice(id)) {
            voice->pitch = pitch;
            alSourcef(SourceOf(voice), AL_PITCH, pitch);
        }
        return;
    }
    // Stored for later plays as well; the voices already playing are updated below.
    if (CSound* sound = Audio_GetSound(id)) sound->pitch = pitch;
    ForVoicesOf(id, [pitch](CAudioVoice* voice) {
        if (!voice->active || Stopping(voice) || !SourceOf(voice)) return;
        alSourcef(SourceOf(voice), AL_PITCH, pitch * (voice->emitter ? voice->emitter->pitch : 1.0f));
    });
}

float Audio_GetPitch(int id) {
    return VoiceOrSound(id, 1.0f, &CAudioVoice::pitch, &CSound::pitch);
}

void Audio_SetFalloffModel(int model) {
    if (Audio_IsOff()) return;
    // Later positioned plays read this through SetSourceDistanceModel.
    g_AudioFalloffModel = model;
    const int distance = Audio_DistanceModel(model);
    if (distance < 0) {
        Console_Printf("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(distance);
}

// For a sound id, stores where later plays begin and leaves running voices where they are. For a
// voice id, moves that voice now. NaN and negative times act as 0.
void Audio_SetTrackPos(int id, float seconds) {
    if (Off()) return;
    if (std::isnan(seconds) || seconds < 0.0f) seconds = 0.0f;
    if (IsQueueId(id)) {
        Console_Printf("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < kVoiceIdBase) {
        CSound* sound = Audio_GetSound(id);
        // A start at or past the end is ignored and the previous start position is kept.
        if (sound && seconds < Audio_GetSoundLength(id)) sound->startPosition = seconds;
        return;
    }
    CAudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    const CSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return;
    if (sound->streamed || sound->compressed) {
        if (!g_OggAudio.groups || voice->sourceIndex < 0 || voice->sourceIndex >= g_OggAudio.channelCount)
            return;
        const int count = g_OggAudio.groupCount;
        // Channels are dealt out to the groups in turn: with 4 groups, source 7 belongs to group 7
        // % 4 = 3, slot 7 / 4 = 1.
        SOggThread& group = g_OggAudio.groups[voice->sourceIndex % count];
        // The group's worker is started on demand, so that there is one to take the seek.
        if (!group.started &&
            !group.Start(voice->sourceIndex % count, count, g_OggAudio.channelCount / count))
            return;
        // Without this, a seek backwards would look like a loop wrap to HeardPosition, which would
        // then report a time near the end of the sound.
        voice->ForgetHeardPosition();
        group.Seek(voice->sourceIndex / count, seconds);
        return;
    }
    if (!Audio_VoiceIsPlaying(voice)) return;
    voice->ForgetHeardPosition();
    alSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
    if (const int code = alGetError())
        Console_Printf("OpenAL error: %d (%s)\n", code, "Set track position failed");
}

namespace {

// What the output has not played yet of a source, read under the mixer lock together with the
// source's offset so that no block is mixed between the two readings.
struct SourceClock {
    bool playing = false;
    double unheard = 0.0;  // source seconds mixed but not yet played
};

SourceClock ReadSourceClock(uint32_t source) {
    SourceClock clock;
    // Both callers already hold this lock, so it has to allow being taken again by the same
    // thread.
    MixerLock lock;
    clock.playing = SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING;
    if (!clock.playing || !lock.Context() || !lock.Context()->device) return clock;
    const int frequency = lock.Context()->device->frequency;
    int64_t handed = 0;
    int64_t played = 0;
    if (frequency <= 0 || !Mixer_GetOutputClock(&handed, &played)) return clock;
    float pitch = 1.0f;
    alGetSourcef(source, AL_PITCH, &pitch);
    // Output frames become seconds, then source seconds through the pitch. With 4800 frames
    // waiting at 48000 Hz, 0.1 s is unheard; at pitch 2 that covers 0.2 s of the source. The
    // difference is kept from going below zero.
    clock.unheard = static_cast<double>(std::max<int64_t>(handed - played, 0)) / frequency * pitch;
    return clock;
}

// The raw position moved back to what is heard now, never before what this voice was last told
// unless the raw position itself went back (a seek or a loop wrap). A stopped or paused source
// gives the raw position.
float HeardPosition(CAudioVoice* voice, float raw, float duration, const SourceClock& clock) {
    if (!clock.playing) return raw;
    // Raw is the point the mixer has reached; what is still waiting for output lies behind it.
    double heard = raw - clock.unheard;
    // Just after a loop wrap, what is heard is still the end of the previous pass; before the
    // first block of a play or a seek is heard, its start.
    if (voice->heardRaw >= 0.0f && raw < voice->heardRaw) voice->heardWrapped = true;
    // In a 10 s loop last read at raw 9.98, a raw of 0.05 with 0.12 unheard gives -0.07. Raw went
    // back, so the wrap flag is set and the result is 9.93. On a fresh play heardRaw is -1, the
    // flag stays clear and the same -0.07 gives 0.
    if (heard >= 0.0)
        voice->heardWrapped = false;
    else
        heard = voice->heardWrapped && duration > 0.0f ? heard + duration : 0.0;
    float result = static_cast<float>(heard);
    // The heard wrap comes later than the raw one. A fall of more than half the duration, such as
    // 9.93 to 0.03 in 10 s, is taken as that wrap and let through.
    const bool wrapped = voice->heardPosition - result > duration * 0.5f;
    // Smaller steps back come from jitter in the clock readings and are held at the last reported
    // position, as long as raw itself did not go back.
    if (raw >= voice->heardRaw && !wrapped) result = std::max(result, voice->heardPosition);
    voice->heardRaw = raw;
    voice->heardPosition = result;
    return result;
}

// The channel's position (before the wrap to the duration); false when there is none.
bool OggTrackPos(CAudioVoice* voice, CSound* sound, float* position, SourceClock* clock) {
    // The sample rate is needed for the division at the end; it may not have been read yet.
    if (sound->sampleRate < 1) g_OggAudio.ReadSoundInfo(sound);
    if (!g_OggAudio.groups || voice->sourceIndex < 0 || voice->sourceIndex >= g_OggAudio.channelCount)
        return false;
    SOggThread& group = g_OggAudio.groups[voice->sourceIndex % g_OggAudio.groupCount];
    const int slot = voice->sourceIndex / g_OggAudio.groupCount;
    const uint32_t source = SourceOf(voice);
    int offset = 0;
    int played = 0;
    float start = 0.0f;
    {
        // "OggMutex" before "ALC".
        MutexGuard guard(group.mutex);
        // One pair of locks covers the offset, the played buffer count and the clock, so they
        // describe the same moment.
        MixerLock lock;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        if (const int code = alGetError())
            Console_Printf("OpenAL error: %d (%s)\n", code, "Audio_GetTrackPos");
        const SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, -1);
        if (!channel || sound->sampleRate <= 0) return false;
        played = group.BuffersPlayed(slot);
        start = channel->seekSeconds;
        *clock = ReadSourceClock(source);
    }
    // The source offset covers just the buffers still queued, so the frames of the finished ones
    // are added. Samples take 2 bytes, so a stereo frame takes 4. At 44100 Hz, 88200 frames after
    // a seek to 3 s give 5 s.
    const int64_t frames =
        static_cast<int64_t>(played) * (kOggHalfBytes / (std::max(sound->channels, 1) * 2)) + offset;
    *position = static_cast<float>(frames) / static_cast<float>(sound->sampleRate) + start;
    return true;
}

}  // namespace

// A queue or voice id gives the position heard now. A sound id gives the stored start position,
// since the sound may have several voices at different places.
float Audio_GetTrackPos(int id) {
    if (Off()) return 0.0f;
    CAudioVoice* voice = nullptr;
    if (IsQueueId(id)) {
        voice = QueueVoice(id);
    } else if (id >= kVoiceIdBase) {
        voice = Audio_FindVoice(id);
    } else {
        const CSound* sound = Audio_GetSound(id);
        return sound ? sound->startPosition : 0.0f;
    }
    if (!voice) return 0.0f;
    CSound* sound = Audio_GetSound(voice->soundId);
    if (!sound) return 0.0f;
    if (!(sound->streamed || sound->compressed)) {
        const float duration = std::max(Audio_GetSoundLength(voice->soundId), 0.0f);
        const uint32_t source = SourceOf(voice);
        float seconds = 0.0f;
        SourceClock clock;
        {
            // Held across both readings; otherwise a block mixed in between would count in one and
            // not in the other.
            MixerLock lock;
            alGetSourcef(source, AL_SEC_OFFSET, &seconds);
            clock = ReadSourceClock(source);
        }
        return HeardPosition(voice, seconds, duration, clock);
    }
    if (voice->hardStopped) return 0.0f;
    float position = 0.0f;
    SourceClock clock;
    if (!OggTrackPos(voice, sound, &position, &clock)) return 0.0f;
    const float duration = sound->duration;
    // The Ogg count keeps growing over the loops: 25 s into a 10 s sound is 5 s when looping, and
    // 10 s when not.
    if (duration > 0.0f && position > duration)
        position = voice->looping ? std::fmod(position, duration) : duration;
    return HeardPosition(voice, position, std::max(duration, 0.0f), clock);
}

// A paused voice counts as playing. For an Ogg voice the active flag alone decides.
bool Audio_VoiceIsPlaying(CAudioVoice* voice) {
    if (!voice || !voice->active || !Audio_GetSound(voice->soundId)) return false;
    if (voice->oggVoice) return true;
    const int state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(CAudioVoice* voice) {
    return voice && voice->active && SourceState(voice) == AL_PAUSED;
}

bool Audio_SoundIsPlaying(int id) {
    if (Off()) return false;
    if (id >= kVoiceIdBase) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    bool playing = false;
    // True as soon as one voice plays; voices in a soft stop do not count, matching the lookup by
    // voice id.
    ForVoicesOf(
        id, [&playing](CAudioVoice* voice) { playing |= !Stopping(voice) && Audio_VoiceIsPlaying(voice); });
    return playing;
}

bool Audio_SoundIsPaused(int id) {
    if (Off()) return false;
    if (id >= kVoiceIdBase) return Audio_VoiceIsPaused(Audio_FindVoice(id));
    bool paused = false;
    ForVoicesOf(id, [&paused](CAudioVoice* voice) { paused |= Audio_VoiceIsPaused(voice); });
    return paused;
}

// The ranges are tested from the highest base down, so each test relies on the larger ids having
// been dealt with above it.
bool Audio_Exists(int id) {
    if (Audio_IsOff()) return false;
    if (id >= kVoiceIdBase) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    if (id >= kStreamIdBase) {
        const size_t index = static_cast<size_t>(id - kStreamIdBase);
        return index < g_AudioStreams.size() && g_AudioStreams[index];
    }
    if (id >= kPlayQueueIdBase) return true;
    if (id >= kBufferSoundIdBase) return false;
    return id >= 0 && static_cast<size_t>(id) < g_AudioSounds.size() &&
           g_AudioSounds[static_cast<size_t>(id)];
}

// 1 for a streamed sound, 0 for other sounds, -1 for a voice id or an unknown sound.
int Audio_GetType(int id) {
    if (Audio_IsOff() || id >= kVoiceIdBase) return -1;
    const CSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

void Audio_UpdateVoices() {
    const int64_t now = Timing_Time();
    // Sound fades run before the voice loop, so the gains applied there already hold this update's
    // values.
    for (auto* table : {&g_AudioSounds, &g_AudioBufferSounds, &g_AudioPlayQueues, &g_AudioStreams}) {
        for (std::unique_ptr<CSound>& sound : *table) {
            if (!sound || sound->fadeEndTime <= 0) continue;
            if (FadeValue(sound->fadeStartGain, sound->fadeTargetGain, sound->fadeStartTime,
                          sound->fadeEndTime, now, &sound->gain))
                sound->fadeEndTime = 0;
        }
    }
    for (CAudioVoice* voice : g_AudioVoices) {
        if (!voice->active) continue;
        if (voice->stopCountdown != 0) {
            // A soft stop sets 1. The first update sees 1 and just counts, the second sees 2 and
            // stops the voice hard. A plain voice is reset by that; an Ogg voice still active at
            // the third update has its countdown cleared.
            const int before = voice->stopCountdown++;
            if (before == 2)
                Audio_StopVoice(voice, true);
            else if (before > 2)
                voice->stopCountdown = 0;
            continue;
        }
        if (voice->fadeEndTime != 0 && FadeValue(voice->fadeStartGain, voice->fadeTargetGain,
                                                 voice->fadeStartTime, voice->fadeEndTime, now, &voice->gain))
            voice->fadeEndTime = 0;
        // Applied even without a fade, which is how changes to the sound's or emitter's gain reach
        // the source.
        voice->ApplyGain();
    }
}

void Audio_FreeVoices() {
    // The queues' pointers are cleared first, so that none is left pointing at a deleted voice.
    for (std::unique_ptr<CSound>& queue : g_AudioPlayQueues)
        if (queue) queue->queueVoice = nullptr;
    for (CAudioVoice* voice : g_AudioVoices) delete voice;
    g_AudioVoices.clear();
}
