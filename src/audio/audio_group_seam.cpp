/*
 * Treats group 0 as the one loaded group; lists no sounds.
 */
#include "audio/audio_group_seam.h"

std::vector<CAudioGroup> g_AudioGroups;

bool AudioGroup_IsLoaded(int group) {
    return group == 0;
}

void AudioGroup_AssignSounds() {}
