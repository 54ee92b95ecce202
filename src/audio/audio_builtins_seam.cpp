/*
 * Adapts six engine sound calls to the script calling convention. Each handler unpacks its
 * arguments by position, makes one engine call and, where the script expects a value, writes a
 * real into the result. The handlers keep no state, so sound and voice rules stay with the engine
 * functions they call.
 */
#include "audio/audio_builtins_seam.h"

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"

namespace {

void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int sound = Arg_GetInt32(args, 0);
    const float priority = static_cast<float>(Arg_GetReal(args, 1));
    const int loop = Arg_GetInt32(args, 2);
    // The script passes priority second and loop third, while the engine call takes loop before
    // priority, so the two change places here.
    result = RValue_Real(Audio_PlaySimpleSound(sound, loop, priority));
}

void F_AudioStopSound(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Audio_StopSound(Arg_GetInt32(args, 0));
}

void F_AudioIsPlaying(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Audio_SoundIsPlaying(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioSoundLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Audio_GetSoundLength(Arg_GetInt32(args, 0)));
}

void F_AudioSoundSetTrackPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Audio_SetTrackPos(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_AudioSoundGetTrackPosition(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Audio_GetTrackPos(Arg_GetInt32(args, 0)));
}

}  // namespace

// The last number is the argument count and has to cover the highest position its handler reads:
// audio_play_sound reads positions 0 to 2, hence 3.
void AudioFunctions_Register() {
    Builtin_Register("audio_play_sound", F_AudioPlaySound, 3);
    Builtin_Register("audio_stop_sound", F_AudioStopSound, 1);
    Builtin_Register("audio_is_playing", F_AudioIsPlaying, 1);
    Builtin_Register("audio_sound_length", F_AudioSoundLength, 1);
    Builtin_Register("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2);
    Builtin_Register("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1);
}
