/*
 * Loads and unloads groups of sounds, each kept in a file of its own. A group moves from unloaded
 * through loading, loaded and unloading back to unloaded. Load reads and checks the file, binds
 * the sounds to it and starts a thread that prepares them; Unload just asks the voices to stop.
 * AudioGroup_Update completes both on the tick. The sounds point into the group's file data, so
 * that memory has to outlive their use, and the loader thread must be joined before the data or
 * the sound lists change.
 */
#include "audio/audio_group.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "core/console.h"
#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

std::vector<std::unique_ptr<CAudioGroup>> g_AudioGroups;

namespace {

constexpr int kAudioGroupLoadedEvent = 72;
constexpr size_t kGroupFileHeader = 16;

void NoStep(int, int) {}

const char* StateText(int state) {
    switch (state) {
        case kAudioGroupLoading:
            return "Loading...";
        case kAudioGroupLoaded:
            return "Loaded";
        case kAudioGroupUnloading:
            return "Unloading...";
        default:
            return "Unloaded";
    }
}

void SetState(CAudioGroup* group, int state) {
    group->state = state;
    Console_Printf("Audio group %d -> %s\n", group->index, StateText(state));
}

// An index outside the table gives null, which callers take as no such group.
CAudioGroup* Group(int index) {
    if (index < 0 || index >= static_cast<int>(g_AudioGroups.size())) return nullptr;
    return g_AudioGroups[static_cast<size_t>(index)].get();
}

// A group other than the default one, in the table.
CAudioGroup* LoadableGroup(int index) {
    return index >= 1 ? Group(index) : nullptr;
}

// Waits for the loader thread to end. Clearing the flag makes a repeated call harmless, so this
// can precede any step that changes what the thread reads.
void JoinLoader(CAudioGroup* group) {
    if (!group->loader || !group->loader->joinable) return;
    Thread::Join(&group->loader->thread);
    group->loader->joinable = false;
}

// The pointer is cleared with the size, so a later call does not free the same block twice.
void FreeFile(CAudioGroup* group) {
    MemoryManager::Free(group->fileData);
    group->fileData = nullptr;
    group->fileSize = 0;
}

// The sounds point into the group file: once it goes they hold nothing until the next load binds
// them again.
void ReleaseSounds(CAudioGroup* group) {
    for (CSound* sound : group->sounds) {
        if (!sound) continue;
        sound->FreeBuffer();
        sound->sampleData = nullptr;
        sound->oggData = nullptr;
        sound->oggLength = 0;
    }
}

void LoaderThread(Thread* thread) {
    AudioGroup_PrepareSounds(static_cast<CAudioGroup*>(thread->argument));
}

// The AUDO body of a group file, every offset and length checked against the file.
bool AudoBody(const CAudioGroup* group, GameDataChunk* chunk) {
    // The tag lies at byte 8, the body length at 12 and the body from 16. Testing the size first
    // keeps both reads inside the file and the subtraction below from wrapping: a file of 100
    // bytes allows a length of at most 84.
    if (group->fileSize < kGroupFileHeader || std::memcmp(group->fileData + 8, "AUDO", 4) != 0) return false;
    const uint32_t length = LE_ReadU32(group->fileData + 12);
    if (length == 0 || length > group->fileSize - kGroupFileHeader) return false;
    // Five bytes, to copy the terminator along with the tag.
    std::memcpy(chunk->tag, "AUDO", 5);
    chunk->offset = static_cast<uint32_t>(kGroupFileHeader);
    chunk->length = length;
    const GameDataImage image(group->fileData, group->fileSize);
    std::vector<const uint8_t*> entries;
    std::string error;
    // The entries are thrown away; the call serves as a check, so that a malformed file is refused
    // before any sound is bound to it.
    return Audio_ReadAudoEntries(image, *chunk, &entries, &error);
}

void StartLoader(CAudioGroup* group) {
    if (!group->loader) group->loader = std::make_unique<AudioGroupLoader>();
    AudioGroupLoader* loader = group->loader.get();
    if (Thread::Start(&loader->thread, LoaderThread, group, "Audio group load thread", 1)) {
        loader->joinable = true;
        return;
    }
    // Without its thread the group is prepared here, so that Loaded still means playable.
    AudioGroup_PrepareSounds(group);
}

}  // namespace

// Called after each prepared sound, on the loader thread, or on the caller's when that thread
// could not start.
void (*AudioGroup_StepHook)(int index, int progress) = NoStep;

CAudioGroup::~CAudioGroup() {
    // The thread may still be reading the file, so it has to end before the memory goes.
    JoinLoader(this);
    FreeFile(this);
}

// Replaces any earlier table. Each group's index equals its place in the table, which the lookups
// rely on.
void AudioGroup_CreateTable(int count) {
    AudioGroup_FreeAll();
    for (int i = 0; i < count; ++i) {
        auto group = std::make_unique<CAudioGroup>();
        group->index = i;
        g_AudioGroups.push_back(std::move(group));
    }
}

void AudioGroup_ForgetSounds() {
    for (std::unique_ptr<CAudioGroup>& group : g_AudioGroups) {
        JoinLoader(group.get());
        group->soundCount = 0;
        group->soundsAdded = 0;
        group->sounds.clear();
    }
}

// The sounds are not owned by the groups and live on, so they drop their pointers into the files
// before the clear destroys the groups and frees that memory.
void AudioGroup_FreeAll() {
    for (std::unique_ptr<CAudioGroup>& group : g_AudioGroups) {
        JoinLoader(group.get());
        ReleaseSounds(group.get());
    }
    g_AudioGroups.clear();
}

// Two passes: the first counts the sounds of each group, the second sizes each list by that count
// and fills it in table order. For three sounds in groups 1, 2 and 1, group 1 gets the first and
// third and group 2 the second.
void AudioGroup_AssignSounds() {
    AudioGroup_ForgetSounds();
    for (const std::unique_ptr<CSound>& sound : g_AudioSounds)
        if (CAudioGroup* group = sound ? Group(sound->audioGroup) : nullptr) ++group->soundCount;
    for (const std::unique_ptr<CSound>& sound : g_AudioSounds) {
        CAudioGroup* group = sound ? Group(sound->audioGroup) : nullptr;
        if (!group || group->soundsAdded >= group->soundCount) continue;
        if (group->sounds.empty()) group->sounds.resize(static_cast<size_t>(group->soundCount), nullptr);
        group->sounds[static_cast<size_t>(group->soundsAdded++)] = sound.get();
    }
}

bool AudioGroup_IsLoaded(int index) {
    if (index == 0) return true;
    const CAudioGroup* group = Group(index);
    return group && group->state == kAudioGroupLoaded;
}

int AudioGroup_GetProgress(int index) {
    if (index == 0) return 100;
    CAudioGroup* group = Group(index);
    if (!group) return 0;
    if (group->state == kAudioGroupLoaded) return 100;
    if (group->state != kAudioGroupLoading || !group->loader) return 0;
    // The loader thread writes the progress under the same lock.
    MutexGuard guard(&group->loader->mutex);
    return group->progress;
}

const char* AudioGroup_GetName(int index) {
    const CAudioGroup* group = Group(index);
    return group ? group->name.c_str() : "<undefined>";
}

// Refuses group 0, a group without sounds and one that is not unloaded. True means that loading
// has begun; the group counts as loaded after a later AudioGroup_Update.
bool CAudioGroup::Load(int index) {
    CAudioGroup* group = LoadableGroup(index);
    if (!group || group->soundCount <= 0 || group->state != kAudioGroupUnloaded) return false;
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    size_t size = 0;
    char* data = LoadSave_ReadBundleFile(fileName, &size);
    if (!data) {
        Console_Printf("Failed to load %s\n", fileName);
        return false;
    }
    // An earlier loader has to be finished and its file freed before the pointer is overwritten,
    // or the old block would be lost.
    JoinLoader(group);
    FreeFile(group);
    group->fileData = reinterpret_cast<uint8_t*>(data);
    group->fileSize = size;
    GameDataChunk chunk{};
    if (!AudoBody(group, &chunk)) {
        Console_Printf("Format error loading %s\n", fileName);
        FreeFile(group);
        return false;
    }
    if (group->state != kAudioGroupLoading) SetState(group, kAudioGroupLoading);
    // Both counters are reset before the thread starts, so no lock is needed here.
    group->loadedCount = 0;
    group->progress = 0;
    const GameDataImage image(group->fileData, group->fileSize);
    std::string error;
    // Has to run before the loader starts, as the thread prepares the sounds bound here.
    Audio_WAVs(image, chunk, index, &error);
    StartLoader(group);
    return true;
}

// Marks the group and asks its voices to stop. The file stays in memory until AudioGroup_Update
// finds no active voice left, because a voice winding down may still read it.
bool CAudioGroup::Unload(int index) {
    CAudioGroup* group = LoadableGroup(index);
    if (!group || group->state != kAudioGroupLoaded) return false;
    SetState(group, kAudioGroupUnloading);
    Audio_GroupStopAll(index);
    return true;
}

void AudioGroup_PrepareSounds(CAudioGroup* group) {
    // The sound count is the divisor below, so it has to be positive, and the lock lives in the
    // loader.
    if (!group->loader || group->soundCount <= 0) return;
    const size_t count = g_AudioSounds.size();
    for (size_t i = 0; i < count; ++i) {
        CSound* sound = g_AudioSounds[i].get();
        if (!sound || sound->audioGroup != group->index) continue;
        sound->Prepare(group->index);
        int progress = 0;
        {
            // The lock covers the counters alone. The local copy lets the hook run outside it, so
            // a slow hook, or one that asks for the progress, does not block. With three sounds
            // the steps are 33, 66 and 100.
            MutexGuard guard(&group->loader->mutex);
            ++group->loadedCount;
            group->progress = progress = group->loadedCount * 100 / group->soundCount;
        }
        AudioGroup_StepHook(group->index, progress);
    }
}

void AudioGroup_Update() {
    // Starts at 1, since group 0 counts as loaded without any loading.
    for (size_t i = 1; i < g_AudioGroups.size(); ++i) {
        CAudioGroup* group = g_AudioGroups[i].get();
        if (!group) continue;
        // The change to loaded and its event happen here on the tick, not in the loader thread,
        // once that thread no longer runs.
        if (group->state == kAudioGroupLoading && group->loader && !group->loader->thread.running) {
            SetState(group, kAudioGroupLoaded);
            JoinLoader(group);
            const int map = Audio_CreateMapWithPairs(2, "type", 0.0, "audiogroup_load", "group_id",
                                                     static_cast<double>(group->index), nullptr);
            Audio_PostMapEvent(map, kAudioGroupLoadedEvent);
        } else if (group->state == kAudioGroupUnloading && Audio_GroupIsIdle(group->index)) {
            // The sounds let go before the file is freed, because they point into it. The state
            // changes last, and only then will Load accept the group again.
            ReleaseSounds(group);
            FreeFile(group);
            SetState(group, kAudioGroupUnloaded);
        }
    }
}

namespace {

bool OfGroup(const CAudioVoice* voice, int index) {
    const CSound* sound = voice && voice->active ? Audio_GetSound(voice->soundId) : nullptr;
    return sound && sound->audioGroup == index;
}

}  // namespace

void Audio_GroupStopAll(int index) {
    if (Audio_IsOff() || Audio_EngineOff()) return;
    // Voices already counting down to a stop are left alone.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice->stopCountdown == 0 && OfGroup(voice, index)) Audio_StopVoice(voice, false);
}

// A voice that is stopping but still active keeps the group busy, which holds back the freeing of
// its file.
bool Audio_GroupIsIdle(int index) {
    for (const CAudioVoice* voice : g_AudioVoices)
        if (OfGroup(voice, index)) return false;
    return true;
}

// Walks the whole sound table and matches by group number, so it does not depend on the group's
// own list or on whether the group is loaded.
void Audio_GroupSetGain(int index, float gain, int time) {
    for (size_t i = 0; i < g_AudioSounds.size(); ++i)
        if (g_AudioSounds[i] && g_AudioSounds[i]->audioGroup == index)
            Audio_SoundGain(static_cast<int>(i), gain, time);
}
