// The audio family of built-in functions.
#pragma once

// Registers the 96 audio names in the family's order; called in the "Sound.." step of start-up.
void AudioFunctions_Register();

// A streamed or compressed sound of a loaded group, played in the sync group; its channel or -1.
int Audio_PlayInSyncGroup(int group, int soundId);
// The overlay's sync-group display for `group` (-1: off); its mixer display on or off. Only the
// audio pair of the overlay's bits changes.
void Audio_SyncGroupDebug(int group);
void Audio_Debug(bool enable);
