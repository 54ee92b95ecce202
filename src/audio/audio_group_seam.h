// Interim: the audio group table as far as sounds and voices need it, until audio groups and their
// files land under these names.
#pragma once

#include <string>
#include <vector>

struct CAudioGroup {
    std::string name;
};

// Filled by the "AGRP" reader; empty without that chunk.
extern std::vector<CAudioGroup> g_AudioGroups;

// Only the default group is loaded until group files can be.
bool AudioGroup_IsLoaded(int group);
// Counts and lists each group's sounds; nothing to list yet.
void AudioGroup_AssignSounds();
