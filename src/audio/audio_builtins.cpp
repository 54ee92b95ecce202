/*
 * Connects the audio functions scripts can call to the engine. A handler reads its arguments,
 * passes them to an engine function and, where there is an answer, writes it to the result. Most
 * handlers start with a guard that returns early while audio is off; the few without it answer in
 * that state too. AudioFunctions_Register walks the table of names, handlers and argument counts,
 * which is the only way the handlers here are reached. The functions after the table hold the
 * sync-group and overlay logic that needs more than one call.
 */
#include "audio/audio_builtins.h"

#include <cstdint>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_emitter.h"
#include "audio/audio_engine.h"
#include "audio/audio_error.h"
#include "audio/audio_group.h"
#include "audio/audio_recorder.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/ogg_audio.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"

namespace {

// The overlay's audio pair of bits: the mixer display and the sync-group display.
constexpr uint32_t kOverlayMixer = 16;
// A separate bit from the mixer's 16, passed by Audio_SyncGroupDebug.
constexpr uint32_t kOverlaySyncGroup = 32;

// Gives each handler the signature a table row expects. The two instance parameters are unnamed
// because no audio handler uses them.
#define AUDIO_HANDLER(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
// With audio off a handler leaves the result as the caller prepared it.
#define AUDIO_GUARD() \
    (void)argc;       \
    (void)args;       \
    (void)result;     \
    if (Audio_IsOff()) return

// Script numbers are doubles, so integer ids and float gains are widened here, and yes/no answers
// are passed in as 1.0 or 0.0.
void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

// Reads whole-number arguments of many kinds, not just ids: lengths, offsets, flags and listener
// indexes too. It does not compare the index with argc, so a handler that may be called with fewer
// arguments has to test argc first.
int Id(RValue* args, int index) {
    return Arg_GetInt32(args, index);
}

// The argument is read as a real and narrowed to float, the precision the engine functions are
// given.
float Real(RValue* args, int index) {
    return static_cast<float>(Arg_GetReal(args, index));
}

// Runs no command. It has no guard, so it replaces the result with a string whether audio is on or
// off.
AUDIO_HANDLER(F_MCICommand) {
    (void)argc;
    (void)args;
    RValue_AssignString(&result, "");
}

// This older form has no listener argument and moves listener 0; F_ListenerSetPosition takes the
// index first.
AUDIO_HANDLER(F_ListenerPosition) {
    AUDIO_GUARD();
    Audio_ListenerSetPosition(0, Real(args, 0), Real(args, 1), Real(args, 2));
}

AUDIO_HANDLER(F_ListenerVelocity) {
    AUDIO_GUARD();
    Audio_ListenerSetVelocity(0, Real(args, 0), Real(args, 1), Real(args, 2));
}

// Six numbers go to listener 0 in the order the script gives them, as two vectors of three in
// OpenAL's manner.
AUDIO_HANDLER(F_ListenerOrientation) {
    AUDIO_GUARD();
    Audio_ListenerSetOrientation(0, Real(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5));
}

// The emitter id comes first, which moves the three coordinates to arguments 1 to 3.
AUDIO_HANDLER(F_EmitterPosition) {
    AUDIO_GUARD();
    Audio_EmitterSetPosition(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

AUDIO_HANDLER(F_EmitterVelocity) {
    AUDIO_GUARD();
    Audio_EmitterSetVelocity(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

// 1 for the new engine and 0 otherwise. With audio off neither is written, as the guard returns
// first.
AUDIO_HANDLER(F_System) {
    AUDIO_GUARD();
    SetReal(result, Audio_IsNewEngine() ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_EmitterCreate) {
    AUDIO_GUARD();
    SetReal(result, Audio_CreateEmitter());
}

// Writes no result, so a script cannot tell from it whether the emitter existed.
AUDIO_HANDLER(F_EmitterFree) {
    AUDIO_GUARD();
    Audio_FreeEmitter(Id(args, 0));
}

// The arguments change order on the way: the real in argument 1 goes last and the integer in
// argument 2 goes before it.
AUDIO_HANDLER(F_PlaySound) {
    AUDIO_GUARD();
    SetReal(result, Audio_PlaySimpleSound(Id(args, 0), Id(args, 2), Real(args, 1)));
}

AUDIO_HANDLER(F_PlaySoundOn) {
    AUDIO_GUARD();
    SetReal(result, Audio_PlaySound(Id(args, 0), Id(args, 1), Id(args, 2), Real(args, 3)));
}

// Arguments 0 and 7 are read as integers and the other seven as reals; the order is the engine
// function's own.
AUDIO_HANDLER(F_PlaySoundAt) {
    AUDIO_GUARD();
    SetReal(result, Audio_PlaySoundAt(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                      Real(args, 5), Real(args, 6), Id(args, 7), Real(args, 8)));
}

AUDIO_HANDLER(F_FalloffSetModel) {
    AUDIO_GUARD();
    Audio_SetFalloffModel(Id(args, 0));
}

AUDIO_HANDLER(F_StopSound) {
    AUDIO_GUARD();
    Audio_StopSound(Id(args, 0));
}

AUDIO_HANDLER(F_PauseSound) {
    AUDIO_GUARD();
    Audio_PauseSound(Id(args, 0));
}

AUDIO_HANDLER(F_ResumeSound) {
    AUDIO_GUARD();
    Audio_ResumeSound(Id(args, 0));
}

AUDIO_HANDLER(F_PauseAll) {
    AUDIO_GUARD();
    Audio_PauseAll();
}

AUDIO_HANDLER(F_ResumeAll) {
    AUDIO_GUARD();
    Audio_ResumeAll();
}

// The engine's bool becomes 1.0 or 0.0, the form the other yes/no handlers use too.
AUDIO_HANDLER(F_IsPlaying) {
    AUDIO_GUARD();
    SetReal(result, Audio_SoundIsPlaying(Id(args, 0)) ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_IsPaused) {
    AUDIO_GUARD();
    SetReal(result, Audio_SoundIsPaused(Id(args, 0)) ? 1.0 : 0.0);
}

// Makes the same call as F_SoundIsPlayable but leaves the result alone while audio is off.
AUDIO_HANDLER(F_Exists) {
    AUDIO_GUARD();
    SetReal(result, Audio_Exists(Id(args, 0)) ? 1.0 : 0.0);
}

// A constant 1 that looks at no engine state, so it says nothing about whether audio is switched
// on.
AUDIO_HANDLER(F_SystemIsAvailable) {
    (void)argc;
    (void)args;
    SetReal(result, 1.0);
}

// Answers with audio off too: nothing is playable then.
AUDIO_HANDLER(F_SoundIsPlayable) {
    (void)argc;
    SetReal(result, Audio_Exists(Id(args, 0)) ? 1.0 : 0.0);
}

// Sets the gain of listener 0 only; F_SetMasterGain takes the listener as its first argument.
AUDIO_HANDLER(F_MasterGain) {
    AUDIO_GUARD();
    Audio_SetMasterGain(0, Real(args, 0));
}

AUDIO_HANDLER(F_EmitterExists) {
    AUDIO_GUARD();
    SetReal(result, Audio_EmitterExists(Id(args, 0)) ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_GetType) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetType(Id(args, 0)));
}

AUDIO_HANDLER(F_EmitterGain) {
    AUDIO_GUARD();
    Audio_EmitterSetGain(Id(args, 0), Real(args, 1));
}

AUDIO_HANDLER(F_EmitterPitch) {
    AUDIO_GUARD();
    Audio_EmitterSetPitch(Id(args, 0), Real(args, 1));
}

AUDIO_HANDLER(F_EmitterFalloff) {
    AUDIO_GUARD();
    Audio_EmitterSetFalloff(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

AUDIO_HANDLER(F_ChannelNum) {
    AUDIO_GUARD();
    Audio_SetChannelCount(Id(args, 0));
}

// The old music calls only say that they are gone.
#define DEPRECATED_MUSIC(handler, name)                   \
    AUDIO_HANDLER(handler) {                              \
        AUDIO_GUARD();                                    \
        Console_Printf(name " :: deprecated function\n"); \
    }
// These handlers keep their rows in the table, because removing one would shift the ids of the
// names after it.
DEPRECATED_MUSIC(F_PlayMusic, "audio_play_music")
DEPRECATED_MUSIC(F_StopMusic, "audio_stop_music")
DEPRECATED_MUSIC(F_PauseMusic, "audio_pause_music")
DEPRECATED_MUSIC(F_ResumeMusic, "audio_resume_music")
DEPRECATED_MUSIC(F_MusicGain, "audio_music_gain")

AUDIO_HANDLER(F_MusicIsPlaying) {
    AUDIO_GUARD();
    Console_Printf("audio_music_is_playing :: deprecated function\n");
    // Unlike the other music calls this one is a question, so it also answers: no music is
    // playing.
    SetReal(result, 0.0);
}

// Argument 2 is read as an integer, while the gain in argument 1 stays a float.
AUDIO_HANDLER(F_SoundGain) {
    AUDIO_GUARD();
    Audio_SoundGain(Id(args, 0), Arg_GetFloat(args, 1), Id(args, 2));
}

AUDIO_HANDLER(F_SoundPitch) {
    AUDIO_GUARD();
    Audio_SetPitch(Id(args, 0), Arg_GetFloat(args, 1));
}

// Takes no arguments; the false is fixed here and cannot be chosen by the script.
AUDIO_HANDLER(F_StopAll) {
    AUDIO_GUARD();
    Audio_StopAll(false);
}

AUDIO_HANDLER(F_SoundLength) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetSoundLength(Id(args, 0)));
}

AUDIO_HANDLER(F_EmitterGetGain) {
    AUDIO_GUARD();
    SetReal(result, Audio_EmitterGetGain(Id(args, 0)));
}

AUDIO_HANDLER(F_EmitterGetPitch) {
    AUDIO_GUARD();
    SetReal(result, Audio_EmitterGetPitch(Id(args, 0)));
}

// One component of an emitter's position (0..2) or velocity (3..5).
template <int kComponent>
AUDIO_HANDLER(F_EmitterGetComponent) {
    AUDIO_GUARD();
    // Zeroed first, so the answer is defined even if the getter writes nothing.
    float v[3] = {0.0f, 0.0f, 0.0f};
    // One template serves six rows. Component 4 is not below 3, so the velocity is fetched, and 4
    // % 3 = 1 picks its y.
    if (kComponent < 3)
        Audio_EmitterGetPosition(Id(args, 0), &v[0], &v[1], &v[2]);
    else
        Audio_EmitterGetVelocity(Id(args, 0), &v[0], &v[1], &v[2]);
    SetReal(result, v[kComponent % 3]);
}

// The listener index in argument 0 is what sets this apart from F_ListenerPosition, which has it
// fixed at 0.
AUDIO_HANDLER(F_ListenerSetPosition) {
    AUDIO_GUARD();
    Audio_ListenerSetPosition(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

AUDIO_HANDLER(F_ListenerSetVelocity) {
    AUDIO_GUARD();
    Audio_ListenerSetVelocity(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3));
}

// Seven arguments: the listener index, then the same six numbers F_ListenerOrientation takes.
AUDIO_HANDLER(F_ListenerSetOrientation) {
    AUDIO_GUARD();
    Audio_ListenerSetOrientation(Id(args, 0), Real(args, 1), Real(args, 2), Real(args, 3), Real(args, 4),
                                 Real(args, 5), Real(args, 6));
}

AUDIO_HANDLER(F_ListenerGetData) {
    AUDIO_GUARD();
    SetReal(result, Audio_ListenerGetData(Id(args, 0)));
}

// Listener first, gain second, so the gain is argument 1 here but argument 0 in F_MasterGain.
AUDIO_HANDLER(F_SetMasterGain) {
    AUDIO_GUARD();
    Audio_SetMasterGain(Id(args, 0), Real(args, 1));
}

AUDIO_HANDLER(F_GetMasterGain) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetMasterGain(Id(args, 0)));
}

AUDIO_HANDLER(F_SoundGetGain) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetGain(Id(args, 0)));
}

AUDIO_HANDLER(F_SoundGetPitch) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetPitch(Id(args, 0)));
}

// The text is assigned to the result as a string value, where most answers go through SetReal.
AUDIO_HANDLER(F_GetName) {
    AUDIO_GUARD();
    RValue_AssignString(&result, Audio_GetName(Id(args, 0)));
}

AUDIO_HANDLER(F_SoundSetTrackPosition) {
    AUDIO_GUARD();
    Audio_SetTrackPos(Id(args, 0), Arg_GetFloat(args, 1));
}

AUDIO_HANDLER(F_SoundGetTrackPosition) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetTrackPos(Id(args, 0)));
}

// The bool answer of the load call is returned at once; F_GroupIsLoaded and F_GroupLoadProgress
// let a script ask about the group afterwards.
AUDIO_HANDLER(F_GroupLoad) {
    AUDIO_GUARD();
    SetReal(result, CAudioGroup::Load(Id(args, 0)) ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_GroupUnload) {
    AUDIO_GUARD();
    SetReal(result, CAudioGroup::Unload(Id(args, 0)) ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_GroupIsLoaded) {
    AUDIO_GUARD();
    SetReal(result, AudioGroup_IsLoaded(Id(args, 0)) ? 1.0 : 0.0);
}

AUDIO_HANDLER(F_GroupLoadProgress) {
    AUDIO_GUARD();
    SetReal(result, AudioGroup_GetProgress(Id(args, 0)));
}

AUDIO_HANDLER(F_GroupName) {
    AUDIO_GUARD();
    RValue_AssignString(&result, AudioGroup_GetName(Id(args, 0)));
}

AUDIO_HANDLER(F_GroupStopAll) {
    AUDIO_GUARD();
    Audio_GroupStopAll(Id(args, 0));
}

AUDIO_HANDLER(F_GroupSetGain) {
    AUDIO_GUARD();
    Audio_GroupSetGain(Id(args, 0), Arg_GetFloat(args, 1), Id(args, 2));
}

// The arguments are buffer, data type, rate, offset, length and channels. The answer is the new
// sound's id, or -1 if it was refused.
AUDIO_HANDLER(F_CreateBufferSound) {
    AUDIO_GUARD();
    SetReal(result, Audio_CreateBufferSound(Id(args, 0), Id(args, 1), Id(args, 2), Id(args, 3), Id(args, 4),
                                            Id(args, 5)));
}

// 0 means that nothing was freed, either because the id names no buffer sound or because the
// region is still waiting in a queue.
AUDIO_HANDLER(F_FreeBufferSound) {
    AUDIO_GUARD();
    SetReal(result, Audio_FreeBufferSound(Id(args, 0)));
}

// Type, rate and channels are fixed for the queue's life here, so F_QueueSound passes none of
// them.
AUDIO_HANDLER(F_CreatePlayQueue) {
    AUDIO_GUARD();
    SetReal(result, Audio_CreatePlayQueue(Id(args, 0), Id(args, 1), Id(args, 2)));
}

// Registered with no arguments, so a call may pass none.
AUDIO_HANDLER(F_FreePlayQueue) {
    AUDIO_GUARD();
    SetReal(result, argc < 1 ? 0.0 : Audio_FreePlayQueue(Id(args, 0)));
}

// Answers with the id of the voice, not of the region, so several regions queued in a row can
// return the same number.
AUDIO_HANDLER(F_QueueSound) {
    AUDIO_GUARD();
    SetReal(result, Audio_QueueSound(Id(args, 0), Id(args, 1), Id(args, 2), Id(args, 3)));
}

AUDIO_HANDLER(F_StartRecording) {
    AUDIO_GUARD();
    SetReal(result, Audio_StartRecording(Id(args, 0)));
}

// Also with audio off: no recorder is recording then.
AUDIO_HANDLER(F_StopRecording) {
    (void)argc;
    SetReal(result, Audio_StopRecording(Id(args, 0)));
}

AUDIO_HANDLER(F_GetRecorderCount) {
    AUDIO_GUARD();
    SetReal(result, Audio_EnumerateRecorders());
}

AUDIO_HANDLER(F_GetRecorderInfo) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetRecorderInfo(Id(args, 0)));
}

// A null string is tolerated by Audio_CreateStream, which then logs the failure and returns -1.
AUDIO_HANDLER(F_CreateStream) {
    AUDIO_GUARD();
    SetReal(result, Audio_CreateStream(Arg_GetString(args, 0)));
}

// Failure is -1 here, unlike F_FreeBufferSound and F_FreePlayQueue, where it is 0.
AUDIO_HANDLER(F_DestroyStream) {
    AUDIO_GUARD();
    SetReal(result, Audio_DestroyStream(Id(args, 0)));
}

AUDIO_HANDLER(F_SoundGetListenerMask) {
    AUDIO_GUARD();
    SetReal(result, Audio_VoiceGetListenerMask(Id(args, 0)));
}

// The mask is read as unsigned, since one with bit 31 set does not fit in a signed 32-bit integer.
AUDIO_HANDLER(F_SoundSetListenerMask) {
    AUDIO_GUARD();
    Audio_VoiceSetListenerMask(Id(args, 0), Arg_GetUint32(args, 1));
}

AUDIO_HANDLER(F_EmitterGetListenerMask) {
    AUDIO_GUARD();
    SetReal(result, Audio_EmitterGetListenerMask(Id(args, 0)));
}

// As with the voice's mask, argument 1 is read as unsigned to keep all 32 bits.
AUDIO_HANDLER(F_EmitterSetListenerMask) {
    AUDIO_GUARD();
    Audio_EmitterSetListenerMask(Id(args, 0), Arg_GetUint32(args, 1));
}

AUDIO_HANDLER(F_GetListenerMask) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetListenerMask());
}

// Takes no id: it sets the engine-wide mask, while the two setters above address one voice or one
// emitter.
AUDIO_HANDLER(F_SetListenerMask) {
    AUDIO_GUARD();
    Audio_SetListenerMask(Arg_GetUint32(args, 0));
}

// Registered with no arguments, so a call may pass none.
AUDIO_HANDLER(F_GetListenerInfo) {
    AUDIO_GUARD();
    SetReal(result, argc < 1 ? -1.0 : Audio_GetListenerInfo(Id(args, 0)));
}

AUDIO_HANDLER(F_GetListenerCount) {
    AUDIO_GUARD();
    SetReal(result, Audio_GetListenerCount());
}

AUDIO_HANDLER(F_CreateSyncGroup) {
    AUDIO_GUARD();
    // Any argument above 0 turns the flag on; 0 and negative numbers leave it off.
    const int group = g_OggAudio.CreateSyncGroup(Id(args, 0) > 0);
    // Checked right after the call, so a mixer error is reported under this name and not under
    // that of a later call.
    Audio_CheckError("Audio_CreateSyncGroup");
    SetReal(result, group);
}

// Like the start, pause, resume and stop handlers below, it goes straight to the Ogg layer and
// writes no result.
AUDIO_HANDLER(F_DestroySyncGroup) {
    AUDIO_GUARD();
    g_OggAudio.DestroySyncGroup(Id(args, 0));
}

// Goes through the function below, not directly to g_OggAudio, because the sound has to be looked
// up and checked first.
AUDIO_HANDLER(F_PlayInSyncGroup) {
    AUDIO_GUARD();
    SetReal(result, Audio_PlayInSyncGroup(Id(args, 0), Id(args, 1)));
}

AUDIO_HANDLER(F_StartSyncGroup) {
    AUDIO_GUARD();
    g_OggAudio.PlaySyncGroup(Id(args, 0));
}

AUDIO_HANDLER(F_PauseSyncGroup) {
    AUDIO_GUARD();
    g_OggAudio.PauseSyncGroup(Id(args, 0));
}

AUDIO_HANDLER(F_ResumeSyncGroup) {
    AUDIO_GUARD();
    g_OggAudio.ResumeSyncGroup(Id(args, 0));
}

AUDIO_HANDLER(F_StopSyncGroup) {
    AUDIO_GUARD();
    g_OggAudio.StopSyncGroup(Id(args, 0));
}

AUDIO_HANDLER(F_SyncGroupGetTrackPos) {
    AUDIO_GUARD();
    SetReal(result, g_OggAudio.SyncGroupGetPosition(Id(args, 0)));
}

// The argument is a group id, or -1 to switch the display off.
AUDIO_HANDLER(F_SyncGroupDebug) {
    AUDIO_GUARD();
    Audio_SyncGroupDebug(Id(args, 0));
}

AUDIO_HANDLER(F_SyncGroupIsPlaying) {
    AUDIO_GUARD();
    // The engine test comes first, so with the engine off the Ogg layer is not asked and the
    // answer is 0.
    SetReal(result, !Audio_EngineOff() && g_OggAudio.SyncGroupIsPlaying(Id(args, 0)) ? 1.0 : 0.0);
}

// Any argument above 0 enables the mixer display.
AUDIO_HANDLER(F_Debug) {
    AUDIO_GUARD();
    Audio_Debug(Id(args, 0) > 0);
}

#undef DEPRECATED_MUSIC
#undef AUDIO_GUARD
#undef AUDIO_HANDLER

// One script function: its name, the handler behind it and the argument count given to the builtin
// table.
struct AudioRow {
    const char* name;
    BuiltinHandler handler;
    // 0 also stands on rows whose handler takes an optional argument; those handlers check argc
    // themselves.
    int count;
};

// The family's order: each name's id follows from its place here.
const AudioRow kAudioRows[] = {
    {"MCI_command", F_MCICommand, 1},
    {"audio_listener_position", F_ListenerPosition, 3},
    {"audio_listener_velocity", F_ListenerVelocity, 3},
    {"audio_listener_orientation", F_ListenerOrientation, 6},
    {"audio_emitter_position", F_EmitterPosition, 4},
    {"audio_emitter_velocity", F_EmitterVelocity, 4},
    {"audio_system", F_System, 0},
    {"audio_emitter_create", F_EmitterCreate, 0},
    {"audio_emitter_free", F_EmitterFree, 1},
    {"audio_play_sound", F_PlaySound, 3},
    {"audio_play_sound_on", F_PlaySoundOn, 4},
    {"audio_play_sound_at", F_PlaySoundAt, 9},
    {"audio_falloff_set_model", F_FalloffSetModel, 1},
    {"audio_stop_sound", F_StopSound, 1},
    {"audio_pause_sound", F_PauseSound, 1},
    {"audio_resume_sound", F_ResumeSound, 1},
    {"audio_pause_all", F_PauseAll, 0},
    {"audio_resume_all", F_ResumeAll, 0},
    {"audio_is_playing", F_IsPlaying, 1},
    {"audio_is_paused", F_IsPaused, 1},
    {"audio_exists", F_Exists, 1},
    {"audio_system_is_available", F_SystemIsAvailable, 0},
    {"audio_sound_is_playable", F_SoundIsPlayable, 1},
    {"audio_master_gain", F_MasterGain, 1},
    {"audio_emitter_exists", F_EmitterExists, 1},
    {"audio_get_type", F_GetType, 1},
    {"audio_emitter_gain", F_EmitterGain, 2},
    {"audio_emitter_pitch", F_EmitterPitch, 2},
    {"audio_emitter_falloff", F_EmitterFalloff, 4},
    {"audio_channel_num", F_ChannelNum, 1},
    {"audio_play_music", F_PlayMusic, 2},
    {"audio_stop_music", F_StopMusic, 0},
    {"audio_pause_music", F_PauseMusic, 0},
    {"audio_resume_music", F_ResumeMusic, 0},
    {"audio_music_is_playing", F_MusicIsPlaying, 0},
    {"audio_music_gain", F_MusicGain, 2},
    {"audio_sound_gain", F_SoundGain, 3},
    {"audio_sound_pitch", F_SoundPitch, 2},
    {"audio_stop_all", F_StopAll, 0},
    {"audio_sound_length", F_SoundLength, 1},
    {"audio_emitter_get_gain", F_EmitterGetGain, 1},
    {"audio_emitter_get_pitch", F_EmitterGetPitch, 1},
    {"audio_emitter_get_x", F_EmitterGetComponent<0>, 1},
    {"audio_emitter_get_y", F_EmitterGetComponent<1>, 1},
    {"audio_emitter_get_z", F_EmitterGetComponent<2>, 1},
    {"audio_emitter_get_vx", F_EmitterGetComponent<3>, 1},
    {"audio_emitter_get_vy", F_EmitterGetComponent<4>, 1},
    {"audio_emitter_get_vz", F_EmitterGetComponent<5>, 1},
    {"audio_listener_set_position", F_ListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_ListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_ListenerSetOrientation, 7},
    {"audio_listener_get_data", F_ListenerGetData, 1},
    {"audio_set_master_gain", F_SetMasterGain, 2},
    {"audio_get_master_gain", F_GetMasterGain, 1},
    {"audio_sound_get_gain", F_SoundGetGain, 1},
    {"audio_sound_get_pitch", F_SoundGetPitch, 1},
    {"audio_get_name", F_GetName, 1},
    {"audio_sound_set_track_position", F_SoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_SoundGetTrackPosition, 1},
    {"audio_group_load", F_GroupLoad, 1},
    {"audio_group_unload", F_GroupUnload, 1},
    {"audio_group_is_loaded", F_GroupIsLoaded, 1},
    {"audio_group_load_progress", F_GroupLoadProgress, 1},
    {"audio_group_name", F_GroupName, 1},
    {"audio_group_stop_all", F_GroupStopAll, 1},
    {"audio_group_set_gain", F_GroupSetGain, 3},
    {"audio_create_buffer_sound", F_CreateBufferSound, 6},
    {"audio_free_buffer_sound", F_FreeBufferSound, 1},
    {"audio_create_play_queue", F_CreatePlayQueue, 3},
    {"audio_free_play_queue", F_FreePlayQueue, 0},
    {"audio_queue_sound", F_QueueSound, 4},
    {"audio_start_recording", F_StartRecording, 1},
    {"audio_stop_recording", F_StopRecording, 1},
    {"audio_get_recorder_count", F_GetRecorderCount, 0},
    {"audio_get_recorder_info", F_GetRecorderInfo, 1},
    {"audio_sound_get_listener_mask", F_SoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_SoundSetListenerMask, 2},
    {"audio_emitter_get_listener_mask", F_EmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_EmitterSetListenerMask, 2},
    {"audio_get_listener_mask", F_GetListenerMask, 0},
    {"audio_set_listener_mask", F_SetListenerMask, 1},
    {"audio_get_listener_info", F_GetListenerInfo, 0},
    {"audio_get_listener_count", F_GetListenerCount, 0},
    {"audio_create_sync_group", F_CreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_DestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_PlayInSyncGroup, 4},
    {"audio_start_sync_group", F_StartSyncGroup, 1},
    {"audio_pause_sync_group", F_PauseSyncGroup, 1},
    {"audio_resume_sync_group", F_ResumeSyncGroup, 1},
    {"audio_stop_sync_group", F_StopSyncGroup, 1},
    {"audio_sync_group_get_track_pos", F_SyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_SyncGroupDebug, 1},
    {"audio_sync_group_is_playing", F_SyncGroupIsPlaying, 1},
    {"audio_create_stream", F_CreateStream, 1},
    {"audio_destroy_stream", F_DestroyStream, 1},
    {"audio_debug", F_Debug, 1},
};

}  // namespace

// Stops the build when a row is added or dropped without a deliberate change of this number, since
// ids depend on the rows' places.
static_assert(sizeof(kAudioRows) / sizeof(kAudioRows[0]) == 96);

// Adds a sound to a sync group through the Ogg layer and returns that layer's answer. Each refusal
// before that gives -1.
int Audio_PlayInSyncGroup(int group, int soundId) {
    // The handler's guard covers only the first switch, so the engine's own is tested here.
    if (Audio_IsOff() || Audio_EngineOff()) return -1;
    CSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        Console_Printf("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    // Either flag is enough: a stream passes, and so does a sound that is compressed but held in
    // memory.
    if (!sound->streamed && !sound->compressed) {
        Console_Printf("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    // Comes after the null check because the group number is read from the sound. The log names
    // both the sound and its group.
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        Console_Printf("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        return -1;
    }
    // The path of a streamed sound is settled before the Ogg layer gets it; other sounds skip this
    // step.
    if (sound->streamed) sound->ResolvePath();
    return g_OggAudio.PlaySound(sound, nullptr, group);
}

// Group -1 passes 0 to the overlay and any other value passes 32. The group goes on to the Ogg
// layer in both cases, so -1 reaches it too.
void Audio_SyncGroupDebug(int group) {
    Audio_SetOverlayAudioBits(group == -1 ? 0 : kOverlaySyncGroup);
    g_OggAudio.SetDebugSyncGroup(group);
}

// Passes the mixer bit, 16, or 0 to switch off; the Ogg layer's debug group is not touched.
void Audio_Debug(bool enable) {
    Audio_SetOverlayAudioBits(enable ? kOverlayMixer : 0);
}

// Registers the rows from first to last, which is what ties the ids to their places in the table.
// Sorting the rows would therefore change ids.
void AudioFunctions_Register() {
    for (const AudioRow& row : kAudioRows) Builtin_Register(row.name, row.handler, row.count);
}
