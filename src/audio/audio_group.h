// Audio groups: the table built from "AGRP", loading a group's sample data from its
// "audiogroup%d.dat" bundle file on the "Audio group load thread", the per-tick state machine that
// makes a loaded group playable (and posts event 72) or frees an unloading one once its voices have
// gone, and the operations on every voice or sound of a group. Group 0 is the default group: its
// sounds are bound to the game data's AUDO chunk and it always counts as loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mutex.h"
#include "core/thread.h"

struct CSound;

enum AudioGroupState : int {
    kAudioGroupUnloaded = 0,
    kAudioGroupLoading = 1,
    kAudioGroupLoaded = 2,
    kAudioGroupUnloading = 3,
};

// The loader thread of a group, created on its first load and kept for the next ones.
struct AudioGroupLoader {
    Thread thread;
    // Guards the group's loaded count and progress, which the main thread reads while loading.
    Mutex mutex{"AudioGroupMutex"};
    bool joinable = false;  // started and not joined yet
};

struct CAudioGroup {
    // audio_group_load / audio_group_unload; false (nothing logged) for a group that cannot.
    static bool Load(int index);
    static bool Unload(int index);

    ~CAudioGroup();

    int state = kAudioGroupUnloaded;
    int index = 0;
    int soundCount = 0;
    int soundsAdded = 0;
    int loadedCount = 0;
    int progress = 0;
    // The whole group file (memory manager block), or null.
    uint8_t* fileData = nullptr;
    size_t fileSize = 0;
    std::string name;
    std::unique_ptr<AudioGroupLoader> loader;
    std::vector<CSound*> sounds;  // soundCount slots once the first is added
};

// The table; empty without an "AGRP" chunk. Group i has index i.
extern std::vector<std::unique_ptr<CAudioGroup>> g_AudioGroups;

// n Unloaded groups, replacing the table (any loader thread of the old one is joined first).
void AudioGroup_CreateTable(int count);
// Joins every loader thread, frees every group file and empties the table.
void AudioGroup_FreeAll();
// Counts and lists the sound assets of each group; sounds of groups outside the table are ignored.
void AudioGroup_AssignSounds();
// Before the sound table is emptied: loader threads are joined and the groups' lists emptied.
void AudioGroup_ForgetSounds();

bool AudioGroup_IsLoaded(int index);
// Percent 0..100.
int AudioGroup_GetProgress(int index);
// The group's name; "<undefined>" for an index outside the table.
const char* AudioGroup_GetName(int index);
// Once per tick: Loading groups whose thread has ended become Loaded (event 72), Unloading groups
// whose voices have all gone become Unloaded and give their memory back.
void AudioGroup_Update();

// The loader thread's work, also run on the main thread when that thread cannot be started.
void AudioGroup_PrepareSounds(CAudioGroup* group);

// Test seam: called on the loader thread after each progress step, outside the group's mutex.
extern void (*AudioGroup_StepHook)(int index, int progress);

// Soft-stops every live voice of the group's sounds.
void Audio_GroupStopAll(int index);
// No active voice plays a sound of the group.
bool Audio_GroupIsIdle(int index);
// Starts the gain fade of every sound asset of the group; `time` in milliseconds.
void Audio_GroupSetGain(int index, float gain, int time);
