// Interim: the six audio built-ins the game's beat needs, registered in the "Sound.." step of the
// built-in start-up until the whole audio family lands (it replaces this file).
#pragma once

// Registers audio_play_sound (3), audio_stop_sound (1), audio_is_playing (1), audio_sound_length (1),
// audio_sound_set_track_position (2) and audio_sound_get_track_position (1), in that order.
void AudioFunctions_Register();
