// Audio groups: the table from "AGRP", loading group files from a real bundle on the real loader
// thread, progress, event 72 through the request list, unloading once the voices have gone, and
// the group operations on voices and sounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_group.h"
#include "audio/hooks.h"
#include "core/little_endian.h"
#include "core/thread.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "openal_wave.h"
#include "pack/manifest.h"
#include "pack/vorbis_encoder.h"
#include "sound_fixture.h"
#include "support/map_reading.h"
#include "support/test_support.h"
#include "support/waiting.h"

namespace {

// An event 72 as the instances would see it.
struct GroupEvent {
    // The number handed to RecordEvent; group loads arrive as 72.
    int kind;
    std::string type;
    // Map numbers are read as reals, so the tests compare the id with 1.0.
    double groupId;
};
// Filled by RecordEvent and emptied in SetUp. Tests that count events also clear it themselves,
// because each LoadToLoaded leaves one entry here.
std::vector<GroupEvent> g_events;

using tessel_test::MapReal;
using tessel_test::MapText;

// Stands in for PerformAsyncEvent. It copies the two map entries during the call, so the checks
// made later do not depend on the map behind AsyncLoadMapId.
void RecordEvent(int32_t kind) {
    g_events.push_back({kind, MapText(AsyncLoadMapId, "type"), MapReal(AsyncLoadMapId, "group_id")});
}

// Holds the loader thread after each progress step until the test lets it go on.
struct StepGate {
    // Guards steps and released, which the loader thread and the test thread both touch.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> steps;  // the progress of each step taken
    // A running total, not a number of permits: the loader may go on while it is at least the
    // number of steps taken.
    size_t released = 0;

    // Hook is static and has no object of its own, so it finds the gate here. It does not check
    // for null, so this must be set before the hook is installed.
    static StepGate* current;
    // Runs on the loader thread. The first step makes steps.size() 1 while released is 0, so the
    // loader blocks; Release(1) lets it go, and the second step, with size 2, blocks it again.
    static void Hook(int, int progress) {
        StepGate* gate = current;
        std::unique_lock<std::mutex> hold(gate->lock);
        gate->steps.push_back(progress);
        // Wakes a test in WaitForSteps. The lock is still held here and is given up by the wait
        // below, so the test sees the step already recorded and the loader parked.
        gate->changed.notify_all();
        gate->changed.wait(hold, [gate] { return gate->released >= gate->steps.size(); });
    }
    // Waits for the loader to have taken `count` steps; false after the deadline.
    bool WaitForSteps(size_t count) {
        // The count is the total since the gate was made, so a step taken before this call
        // satisfies it at once.
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, tessel_test::kWaitLimit, [&] { return steps.size() >= count; });
    }
    // Takes a total as well: releasing step 2 means Release(2), not a second Release(1). The one
    // condition variable serves both directions, and each side rechecks its own predicate after
    // waking.
    void Release(size_t count) {
        std::lock_guard<std::mutex> hold(lock);
        released = count;
        changed.notify_all();
    }
};
StepGate* StepGate::current = nullptr;

// As many samples as the rate gives one second at whichever rate is asked for, so the tests can
// expect a length of 1.0 at 22050, 11025 and 8000 alike.
std::vector<uint8_t> SecondOfOgg(int rate = 22050) {
    const std::vector<int16_t> tone = mixer_test::Tone(rate, rate, 440.0, 8000.0);
    return pack::EncodeVorbis(tone.data(), rate, 1, rate, 0.4f);
}

// Walks the context's linked list. The total includes buffers of the default group, so tests
// compare it with a count taken before the load instead of a fixed number.
int MixerBufferCount(MixerContext* context) {
    int count = 0;
    for (MixerBuffer* b = context->bufferHead; b; b = b->next) ++count;
    return count;
}

// Wires the audio hooks to the real map and request code and replaces just the last stop,
// PerformAsyncEvent, with the recorder. A load event therefore takes the whole way: Audio_Tick
// posts it, HandleAsyncEvents delivers it, and RecordEvent notes it.
class AudioGroupTest : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        oldCwd = std::filesystem::current_path().string();
        // The bundle files are written under assets in the work directory, and the process stands
        // there so that a relative path reaches them.
        ASSERT_EQ(chdir(work.Path().c_str()), 0);
        std::filesystem::create_directories(work.File("assets"));
        MakeSources(8);
        // The old hooks must be saved before the assignments below, since TearDown puts these
        // values back for the tests that follow.
        savedMap = Audio_CreateMapWithPairs;
        savedPost = Audio_PostMapEvent;
        savedPerform = PerformAsyncEvent;
        Audio_CreateMapWithPairs = DsMap_CreateWithPairs;
        Audio_PostMapEvent = Async_PostMapEvent;
        PerformAsyncEvent = RecordEvent;
        // A request left in the list by an earlier test would otherwise be delivered into this
        // test's g_events.
        Async_ClearRequests();
        g_events.clear();
    }
    void TearDown() override {
        AudioGroup_FreeAll();
        // An empty function takes the place of StepGate::Hook before the gate pointer is cleared,
        // because Hook would dereference the null pointer.
        AudioGroup_StepHook = [](int, int) {};
        StepGate::current = nullptr;
        // Undoes the failing replacement that one test installs; without this, later loads would
        // run without a thread.
        Thread_CreateHook = pthread_create;
        Async_ClearRequests();
        Audio_CreateMapWithPairs = savedMap;
        Audio_PostMapEvent = savedPost;
        PerformAsyncEvent = savedPerform;
        // Leaves the work directory while it still exists: the member work is destroyed after
        // TearDown.
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        SoundTest::TearDown();
    }

    // The game data of the sounds with their groups, and a bundle file for every group above 0.
    void LoadGame(const std::vector<pack::AudioAsset>& assets, const std::vector<std::string>& groups) {
        // The layout splits the sound data in two: entries for the game data's own chunk, and a
        // map from group index to the entries of that group's file. Sound ids follow the order of
        // the assets, whichever group they are in.
        const pack::AudioLayout layout = pack::LayOutAudio(assets);
        pack::GameDataWriter writer;
        // With no names the group chunk is left out altogether, not written empty.
        if (!groups.empty()) pack::WriteAudioGroupChunk(writer, groups);
        pack::WriteSoundChunk(writer, layout.sounds);
        pack::WriteAudioChunk(writer, layout.gameEntries);
        // Load answers with an error text, and an empty one means success.
        ASSERT_EQ(Load(writer.Build()), "");
        for (const auto& [group, entries] : layout.groupEntries)
            PutBundleFile(pack::AudioGroupFileName(group), pack::BuildAudioGroupFile(entries));
        Audio_PrepareAll();
    }
    // Group 1 of three one-second WAVs (sounds 1..3) beside one default sound (sound 0).
    void LoadThreeSoundGroup() {
        // The fourth value is the gain and the fifth the group index. The three group sounds
        // become entries 0 to 2 of the group's file, so sound 1 is entry 0.
        LoadGame({{"boom", 0, "boom.wav", 1, 0, true, OneSecondWav()},
                  {"a", 0, "a.wav", 1, 1, true, OneSecondWav()},
                  {"b", 0, "b.wav", 1, 1, true, OneSecondWav()},
                  {"c", 0, "c.wav", 1, 1, true, OneSecondWav()}},
                 {"audiogroup_default", "music"});
    }
    // Writes under assets, where CAudioGroup::Load looks for group files; the name is given
    // without the directory.
    void PutBundleFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        tessel_test::WriteFileBytes(work.File("assets/" + name), bytes);
    }
    // Waits for the group's loader thread to have ended.
    bool LoaderEnded(int index) {
        // A group that has no loader record gives false at once. True means just that the thread
        // function is done: the group stays Loading until a tick on the main thread takes it
        // further.
        CAudioGroup* group = g_AudioGroups[static_cast<size_t>(index)].get();
        return group->loader &&
               tessel_test::WaitUntil([group] { return !group->loader->thread.running.load(); });
    }
    // Loads the group and ticks it to Loaded, draining its event.
    void LoadToLoaded(int index) {
        // The order matters. Load reads the file and starts the thread, the thread prepares the
        // sounds, the tick after its end moves the group to Loaded and posts the event, and
        // HandleAsyncEvents delivers it to g_events.
        ASSERT_TRUE(CAudioGroup::Load(index));
        ASSERT_TRUE(LoaderEnded(index));
        Audio_Tick();
        ASSERT_TRUE(AudioGroup_IsLoaded(index));
        HandleAsyncEvents();
    }
    // Ticks until the group has left Unloading; the number of ticks, or -1.
    int TicksToUnload(int index) {
        // The state is read after each tick, so a group with no voices gives 1 and one with a
        // voice to fade out gives 3. Ten ticks bound the loop for a group that stays in Unloading.
        for (int ticks = 1; ticks <= 10; ++ticks) {
            Audio_Tick();
            if (g_AudioGroups[static_cast<size_t>(index)]->state == kAudioGroupUnloaded) return ticks;
        }
        return -1;
    }

    tessel_test::TempDir work;
    std::string oldCwd;
    int (*savedMap)(int, ...) = nullptr;
    void (*savedPost)(int, int) = nullptr;
    void (*savedPerform)(int32_t) = nullptr;
};

TEST_F(AudioGroupTest, TheTableCountsItsSoundsAndAnswersQueries) {
    // The groups are interleaved on purpose: group 1 owns sounds 0 and 2 with the default group's
    // sound 1 between them, so a list built as one contiguous range would fail.
    LoadGame({{"a", 0, "a.wav", 1, 1, true, OneSecondWav()},
              {"d", 0, "d.wav", 1, 0, true, OneSecondWav()},
              {"b", 0, "b.wav", 1, 1, true, OneSecondWav()},
              {"s", 0, "s.wav", 1, 2, true, OneSecondWav()}},
             {"audiogroup_default", "music", "sfx", "empty"});
    ASSERT_EQ(g_AudioGroups.size(), 4u);
    struct Row {
        int index;
        // Here -1 marks an index outside the table, for which just the three queries are checked.
        int sounds;
        std::vector<int> list;  // sound ids in table order
        bool loaded;
        int progress;
        const char* name;
    };
    // The default group answers loaded with progress 100, yet its state field is checked below to
    // be Unloaded like the others: the queries treat index 0 apart. The group without sounds
    // reports 0, so its count of zero must not end up as a divisor.
    const Row rows[] = {
        {0, 1, {1}, true, 100, "audiogroup_default"},
        {1, 2, {0, 2}, false, 0, "music"},
        {2, 1, {3}, false, 0, "sfx"},
        {3, 0, {}, false, 0, "empty"},
        {-1, -1, {}, false, 0, "<undefined>"},
        {4, -1, {}, false, 0, "<undefined>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(AudioGroup_IsLoaded(row.index), row.loaded);
        EXPECT_EQ(AudioGroup_GetProgress(row.index), row.progress);
        EXPECT_STREQ(AudioGroup_GetName(row.index), row.name);
        // Must come before the table access: -1 cast to size_t would index far outside the vector.
        if (row.sounds < 0) continue;
        const CAudioGroup* group = g_AudioGroups[static_cast<size_t>(row.index)].get();
        EXPECT_EQ(group->index, row.index);
        EXPECT_EQ(group->state, kAudioGroupUnloaded);
        EXPECT_EQ(group->soundCount, row.sounds);
        std::vector<int> listed;
        // The group holds pointers, so each one is turned back into an id by finding the same
        // object in the sound table.
        for (const CSound* sound : group->sounds)
            for (size_t id = 0; id < g_AudioSounds.size(); ++id)
                if (g_AudioSounds[id].get() == sound) listed.push_back(static_cast<int>(id));
        EXPECT_EQ(listed, row.list);
    }
    // Only the default group's sounds were prepared at start.
    EXPECT_GT(g_AudioSounds[1]->mixerBuffer, 0);
    // Zero or less means that the sound has no mixer buffer. The sample pointer is null as well,
    // because the group's file has not been read yet.
    EXPECT_LE(g_AudioSounds[0]->mixerBuffer, 0);
    EXPECT_EQ(g_AudioSounds[0]->sampleData, nullptr);

    // Counting again (a second prepare pass) does not count twice; a group index beyond the
    // table counts nowhere.
    g_AudioSounds[3]->audioGroup = 7;
    // Sound 3 has just moved from group 2 to the absent group 7. Group 2 falls from 1 to 0, and
    // group 1 stays at 2 where adding to the old count would give 4.
    AudioGroup_AssignSounds();
    EXPECT_EQ(g_AudioGroups[1]->soundCount, 2);
    EXPECT_EQ(g_AudioGroups[2]->soundCount, 0);
}

TEST_F(AudioGroupTest, RefusedLoadsAndUnloadsLogNothing) {
    LoadGame({{"a", 0, "a.wav", 1, 1, true, OneSecondWav()}, {"b", 0, "b.wav", 1, 2, true, OneSecondWav()}},
             {"audiogroup_default", "music", "sfx", "empty"});
    // Gives the last row of the load table a group that really is loaded; its event is then
    // cleared so that the final check sees just what the refused calls post.
    LoadToLoaded(2);
    g_events.clear();
    g_AudioGroups[1]->state = kAudioGroupLoading;  // a load in flight without a thread record
    struct Row {
        const char* name;
        int index;
    };
    // Each row is turned away for a different cause. The table has four groups, so 4 is the first
    // index past its end, and group 3 exists but owns no sounds.
    const Row rows[] = {{"default", 0},   {"negative", -1}, {"outside", 4},
                        {"no sounds", 3}, {"loading", 1},   {"loaded", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mixer_test::LogCapture log;
        EXPECT_FALSE(CAudioGroup::Load(row.index));
        EXPECT_EQ(log.Text(), "");
    }
    // Group 2 is missing here on purpose: it is loaded, so unloading it would succeed.
    const Row unloads[] = {{"default", 0}, {"negative", -1}, {"outside", 4}, {"unloaded", 3}, {"loading", 1}};
    for (const Row& row : unloads) {
        SCOPED_TRACE(row.name);
        mixer_test::LogCapture log;
        EXPECT_FALSE(CAudioGroup::Unload(row.index));
        EXPECT_EQ(log.Text(), "");
    }
    // The loading group without a thread record stays Loading, and posts nothing.
    Audio_Tick();
    HandleAsyncEvents();
    EXPECT_EQ(g_AudioGroups[1]->state, kAudioGroupLoading);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(AudioGroupTest, BadGroupFilesLeaveTheGroupUnloaded) {
    // Both sounds belong to group 2, so the 2 in the file name and the messages is the group
    // index. LoadGame also writes a good file of that name, which the loop removes before each
    // case.
    LoadGame({{"a", 0, "a.wav", 1, 2, true, OneSecondWav()}, {"b", 0, "b.wav", 1, 2, true, OneSecondWav()}},
             {"audiogroup_default", "music", "sfx"});
    // The layout that the cases damage: a tag and length at 0 and 4, the AUDO tag at 8, its length
    // at 12, the entry count at 16, and the entry offsets from 20 on. Offsets count from the start
    // of the file.
    const std::vector<uint8_t> good =
        pack::BuildAudioGroupFile({{false, OneSecondWav()}, {false, OneSecondWav()}});
    const uint32_t firstEntry = LE_ReadU32(good.data() + 20);
    struct Case {
        const char* name;
        // Takes the file by value, so each case spoils its own copy and the good bytes stay as
        // they are for the load at the end. Null means that no file is written.
        std::vector<uint8_t> (*make)(std::vector<uint8_t> file, uint32_t firstEntry);
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "Failed to load audiogroup2.dat\n"},
        {"shorter than the header",
         [](std::vector<uint8_t> f, uint32_t) { return std::vector<uint8_t>(f.begin(), f.begin() + 12); },
         "Format error loading audiogroup2.dat\n"},
        {"not AUDO",
         [](std::vector<uint8_t> f, uint32_t) {
             std::memcpy(f.data() + 8, "SOND", 4);
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
        {"zero chunk length",
         [](std::vector<uint8_t> f, uint32_t) {
             LE_WriteU32(f.data() + 12, 0);
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
        {"chunk beyond the file",
         [](std::vector<uint8_t> f, uint32_t) {
             // The chunk's data starts at byte 16, so a length equal to the whole file reaches 16
             // bytes past its end.
             LE_WriteU32(f.data() + 12, static_cast<uint32_t>(f.size()));
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
        {"offset table does not fit",
         [](std::vector<uint8_t> f, uint32_t) {
             // With four bytes per offset this count needs 0x100000000 bytes, which wraps to 0 in
             // 32 bits. A size check done in 32 bits would let the table pass.
             LE_WriteU32(f.data() + 16, 0x40000000);
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
        {"entry offset outside the file",
         [](std::vector<uint8_t> f, uint32_t) {
             // Byte 24 holds the second offset. The first entry stays valid, so the check below
             // that sound 0 is unbound shows that a half-good file binds nothing.
             LE_WriteU32(f.data() + 24, static_cast<uint32_t>(f.size() + 64));
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
        {"entry length past the end",
         [](std::vector<uint8_t> f, uint32_t first) {
             // An entry begins with its length. One as large as the file cannot fit, since the
             // entry starts after the headers.
             LE_WriteU32(f.data() + first, static_cast<uint32_t>(f.size()));
             return f;
         },
         "Format error loading audiogroup2.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the file of LoadGame or of the previous case; the case named missing relies
        // on it.
        std::filesystem::remove(work.File("assets/audiogroup2.dat"));
        if (c.make) PutBundleFile("audiogroup2.dat", c.make(good, firstEntry));
        mixer_test::LogCapture log;
        EXPECT_FALSE(CAudioGroup::Load(2));
        EXPECT_EQ(log.Text(), c.message);
        EXPECT_EQ(g_AudioGroups[2]->state, kAudioGroupUnloaded);
        EXPECT_EQ(g_AudioGroups[2]->fileData, nullptr);
        EXPECT_EQ(g_AudioSounds[0]->sampleData, nullptr);
        // Still null after each refusal: the file is checked before a loader record is made, so
        // there is no thread to wait for.
        EXPECT_EQ(g_AudioGroups[2]->loader, nullptr);
    }
    // The good file still loads afterwards.
    PutBundleFile("audiogroup2.dat", good);
    LoadToLoaded(2);
    // Sound 1 is the second entry, the one whose offset was spoiled in a case above.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 1.0f);
}

TEST_F(AudioGroupTest, ASoundWhoseIndexNamesNoEntryStaysUnbound) {
    LoadGame({{"a", 0, "a.wav", 1, 1, true, OneSecondWav()}, {"b", 0, "b.wav", 1, 1, true, OneSecondWav()}},
             {"audiogroup_default", "music"});
    // The file has entries 0 and 1. The index must change before the load, since that is when
    // sounds are bound; the load itself still succeeds and its other sound plays.
    g_AudioSounds[1]->audoIndex = 5;
    LoadToLoaded(1);
    EXPECT_NE(g_AudioSounds[0]->sampleData, nullptr);
    EXPECT_EQ(g_AudioSounds[1]->sampleData, nullptr);
    EXPECT_GT(Audio_PlaySimpleSound(0, 0, 1.0f), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1.0f), -1);
}

TEST_F(AudioGroupTest, LoadingReportsProgressAndThenOneEvent) {
    LoadThreeSoundGroup();
    StepGate gate;
    // The gate must be in place before Load, which starts the thread; a step taken earlier would
    // go by unrecorded.
    StepGate::current = &gate;
    AudioGroup_StepHook = StepGate::Hook;
    {
        mixer_test::LogCapture log;
        ASSERT_TRUE(CAudioGroup::Load(1));
        EXPECT_EQ(log.Text(), "Audio group 1 -> Loading...\nAudio_WAVs()\n");
    }
    // The file is read and the sounds are bound inside Load, on the calling thread. What the
    // loader thread adds is the preparation, one step for each sound.
    ASSERT_NE(g_AudioGroups[1]->fileData, nullptr);
    // Bound to the file's bytes, the file's start being the offsets' base.
    const uint8_t* file = g_AudioGroups[1]->fileData;
    // Sound 2 is entry 1, whose offset is at byte 24. The pointer leads to the start of the entry,
    // which is its four-byte length, and not to the sound's own bytes after it.
    EXPECT_EQ(g_AudioSounds[2]->sampleData, file + LE_ReadU32(file + 24));
    EXPECT_FALSE(CAudioGroup::Load(1));
    EXPECT_FALSE(CAudioGroup::Unload(1));
    // While the loader is parked in the hook its progress cannot change, so the reading is steady:
    // 100 / 3, 200 / 3 and 300 / 3 in whole numbers give 33, 66 and 100. At the third step
    // progress is 100 and the group is still not Loaded.
    for (size_t step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(gate.WaitForSteps(step));
        EXPECT_EQ(AudioGroup_GetProgress(1), static_cast<int>(step * 100 / 3));
        // Until it is Loaded the group's sounds are not there for the main thread.
        EXPECT_FALSE(AudioGroup_IsLoaded(1));
        mixer_test::LogCapture log;
        EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1.0f), -1);
        EXPECT_EQ(log.Text(), "a: Audio Group 1 is not loaded\n");
        EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), -1.0f);
        // A tick while the thread is held must neither finish the load nor post the event.
        Audio_Tick();
        HandleAsyncEvents();
        EXPECT_EQ(g_AudioGroups[1]->state, kAudioGroupLoading);
        EXPECT_TRUE(g_events.empty());
        // Lets the loader leave this step and no further; it blocks again in the next one.
        gate.Release(step);
    }
    EXPECT_EQ(gate.steps, (std::vector<int>{33, 66, 100}));
    ASSERT_TRUE(LoaderEnded(1));
    // The end of the thread posts nothing by itself. The event comes from the tick that notices
    // it, on the main thread.
    EXPECT_TRUE(g_events.empty());
    {
        mixer_test::LogCapture log;
        Audio_Tick();
        EXPECT_EQ(log.Text(), "Audio group 1 -> Loaded\n");
    }
    // The tick has joined the thread. The record itself stays with the group for the next load.
    EXPECT_FALSE(g_AudioGroups[1]->loader->joinable);
    EXPECT_EQ(AudioGroup_GetProgress(1), 100);
    // Several rounds, so that an event posted again by a later tick would show up as a second
    // entry.
    for (int tick = 0; tick < 3; ++tick) {
        HandleAsyncEvents();
        Audio_Tick();
    }
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].kind, 72);
    EXPECT_EQ(g_events[0].type, "audiogroup_load");
    EXPECT_EQ(g_events[0].groupId, 1.0);
    // The sounds are playable now, through the real mixer.
    for (int id = 1; id <= 3; ++id) EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), 1.0f);
    const int voice = Audio_PlaySimpleSound(2, 0, 1.0f);
    ASSERT_GT(voice, 0);
    EXPECT_EQ(SourceInt(SourceOf(voice), AL_SOURCE_STATE), AL_PLAYING);
    ASSERT_NE(Buffer(static_cast<uint32_t>(g_AudioSounds[2]->mixerBuffer)), nullptr);
    // The source plays the buffer that the loader thread prepared, not a copy made when playing
    // began.
    EXPECT_EQ(Source(SourceOf(voice))->currentBuffer,
              Buffer(static_cast<uint32_t>(g_AudioSounds[2]->mixerBuffer)));
}

TEST_F(AudioGroupTest, UnloadWaitsForTheVoicesAndGivesEverythingBack) {
    LoadThreeSoundGroup();
    // Taken with the default sound prepared, so its buffer is part of the baseline; the three WAVs
    // then add one buffer each.
    const int before = MixerBufferCount(context);
    LoadToLoaded(1);
    EXPECT_EQ(MixerBufferCount(context), before + 3);
    const int music = Audio_PlaySimpleSound(1, 1, 1.0f);
    // A voice of the default group, which has to outlive the unloading of group 1.
    const int other = Audio_PlaySimpleSound(0, 1, 1.0f);
    ASSERT_GT(music, 0);
    ASSERT_GT(other, 0);
    {
        mixer_test::LogCapture log;
        ASSERT_TRUE(CAudioGroup::Unload(1));
        EXPECT_EQ(log.Text(), "Audio group 1 -> Unloading...\n");
    }
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    // Unloading is a state of its own: the group is no longer loaded, and a new load is refused
    // until it has finished.
    EXPECT_FALSE(CAudioGroup::Load(1));
    EXPECT_NE(Voice(other), nullptr);  // the default group plays on
    // The soft stop takes two ticks to end the voice; the group goes on the tick after.
    mixer_test::LogCapture log;
    EXPECT_EQ(TicksToUnload(1), 3);
    EXPECT_EQ(log.Text(), "Audio group 1 -> Unloaded\n");
    EXPECT_EQ(MixerBufferCount(context), before);
    EXPECT_EQ(g_AudioGroups[1]->fileData, nullptr);
    // These pointers led into the file's bytes, so they have to be cleared together with fileData
    // or they would dangle.
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(g_AudioSounds[static_cast<size_t>(id)]->sampleData, nullptr);
        EXPECT_LE(g_AudioSounds[static_cast<size_t>(id)]->mixerBuffer, 0);
    }
    EXPECT_NE(Voice(other), nullptr);
    EXPECT_EQ(Audio_PlaySimpleSound(1, 0, 1.0f), -1);
}

TEST_F(AudioGroupTest, AnUnloadedCompressedSoundForgetsItsDataUntilTheNextLoad) {
    LoadGame({{"song", 102, "song.ogg", 1, 1, true, SecondOfOgg()},
              {"jingle", 103, "jingle.ogg", 1, 1, true, SecondOfOgg(11025)}},
             {"audiogroup_default", "music"});
    LoadToLoaded(1);
    // Kept to show below that the second load uses the same record again.
    AudioGroupLoader* const loader = g_AudioGroups[1]->loader.get();
    // The two kinds are prepared differently: 102 keeps a pointer to its compressed data, while
    // 103 gets a mixer buffer during the load.
    EXPECT_NE(g_AudioSounds[0]->oggData, nullptr);
    EXPECT_GT(g_AudioSounds[1]->mixerBuffer, 0);
    ASSERT_TRUE(CAudioGroup::Unload(1));
    // No voice is playing, so there is nothing to fade out and the first tick completes the
    // unload.
    EXPECT_EQ(TicksToUnload(1), 1);
    EXPECT_EQ(g_AudioSounds[0]->oggData, nullptr);
    EXPECT_EQ(g_AudioSounds[0]->oggLength, 0);
    // Its length was never read: it cannot be read from a file that is gone.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), -1.0f);

    // The next load binds the sounds again, on the same thread record, with an event of its own.
    g_events.clear();
    LoadToLoaded(1);
    EXPECT_EQ(g_AudioGroups[1]->loader.get(), loader);
    EXPECT_NEAR(Audio_GetSoundLength(0), 1.0f, 0.01f);
    EXPECT_NEAR(Audio_GetSoundLength(1), 1.0f, 0.01f);
    EXPECT_GT(Audio_PlaySimpleSound(0, 0, 1.0f), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].groupId, 1.0);
}

TEST_F(AudioGroupTest, GroupOperationsTouchOnlyTheGroupsVoicesAndSounds) {
    LoadGame({{"d", 0, "d.wav", 0.5f, 0, true, OneSecondWav()},
              {"m1", 0, "m1.wav", 0.5f, 1, true, OneSecondWav()},
              {"m2", 0, "m2.wav", 0.5f, 1, true, OneSecondWav()}},
             {"audiogroup_default", "music"});
    LoadToLoaded(1);
    // Idle is about voices: a loaded group with nothing playing counts as idle.
    EXPECT_TRUE(Audio_GroupIsIdle(1));
    const int d = Audio_PlaySimpleSound(0, 1, 1.0f);
    const int m1 = Audio_PlaySimpleSound(1, 1, 1.0f);
    const int m2 = Audio_PlaySimpleSound(2, 1, 1.0f);
    ASSERT_GT(d, 0);
    ASSERT_GT(m1, 0);
    ASSERT_GT(m2, 0);
    EXPECT_FALSE(Audio_GroupIsIdle(1));
    EXPECT_FALSE(Audio_GroupIsIdle(0));

    // A time above zero starts a fade, recorded as an end time and a target gain on each sound of
    // the group. Sound 0, in the default group, keeps an end time of 0.
    Audio_GroupSetGain(1, 0.25f, 1000);
    EXPECT_EQ(g_AudioSounds[0]->fadeEndTime, 0);
    for (int id : {1, 2}) {
        EXPECT_NE(g_AudioSounds[static_cast<size_t>(id)]->fadeEndTime, 0);
        EXPECT_FLOAT_EQ(g_AudioSounds[static_cast<size_t>(id)]->fadeTargetGain, 0.25f);
    }
    // With a time of 0 the gain changes at once, even though a fade to 0.25 was just begun.
    Audio_GroupSetGain(1, 0.75f, 0);
    EXPECT_FLOAT_EQ(g_AudioSounds[1]->gain, 0.75f);
    EXPECT_FLOAT_EQ(g_AudioSounds[0]->gain, 0.5f);

    // The pointers are taken before the stop, because Voice no longer finds a voice once it is
    // stopping.
    CAudioVoice* const dv = Voice(d);
    CAudioVoice* const m1v = Voice(m1);
    Audio_GroupStopAll(1);
    EXPECT_EQ(Voice(m1), nullptr);  // stopping voices are no longer found
    EXPECT_NE(m1v->stopCountdown, 0);
    EXPECT_EQ(dv->stopCountdown, 0);
    EXPECT_FALSE(Audio_GroupIsIdle(1));  // still fading out
    Audio_Tick();
    Audio_Tick();
    EXPECT_TRUE(Audio_GroupIsIdle(1));
    EXPECT_FALSE(Audio_GroupIsIdle(0));
    EXPECT_NE(Voice(d), nullptr);
}

TEST_F(AudioGroupTest, AGroupWhoseThreadCannotStartIsPreparedAnyway) {
    LoadThreeSoundGroup();
    // Like pthread_create, the replacement reports failure through its return value. Load must
    // still succeed, and the sounds must be ready by the next tick without a thread.
    Thread_CreateHook = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
    ASSERT_TRUE(CAudioGroup::Load(1));
    Audio_Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    HandleAsyncEvents();
    EXPECT_EQ(g_events.size(), 1u);
    // Sound 3 is the group's last entry, so the preparation has to have gone through the whole
    // list.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(3), 1.0f);
    EXPECT_GT(Audio_PlaySimpleSound(3, 0, 1.0f), 0);
}

TEST_F(AudioGroupTest, ManyLoadsAndUnloadsLeaveNothingBehind) {
    struct Kind {
        const char* name;
        int32_t kind;
        std::vector<uint8_t> (*bytes)();
    };
    const Kind kinds[] = {
        {"plain", 0, OneSecondWav},
        {"compressed", 102, [] { return SecondOfOgg(8000); }},
        {"decode on load", 103, [] { return SecondOfOgg(8000); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // SetUp runs once for all three kinds, so the sounds and groups of the previous kind are
        // cleared here before the next game data is loaded.
        Audio_FreeSounds();
        AudioGroup_FreeAll();
        LoadGame({{"x", k.kind, "x", 1, 1, true, k.bytes()}, {"y", k.kind, "y", 1, 1, true, k.bytes()}},
                 {"audiogroup_default", "music"});
        const int buffers = MixerBufferCount(context);
        for (int cycle = 0; cycle < 50; ++cycle) {
            ASSERT_TRUE(CAudioGroup::Load(1)) << cycle;
            ASSERT_TRUE(LoaderEnded(1));
            Audio_Tick();
            ASSERT_TRUE(AudioGroup_IsLoaded(1)) << cycle;
            // Compressed sounds are decoded while they play: their data is read for the length.
            if (k.kind == 102) g_AudioSounds[static_cast<size_t>(cycle % 2)]->duration = -1.0f;
            // Resetting the duration makes the length be worked out again from the data of this
            // load. The other kinds play a voice instead, so their unload has one to stop first.
            if (k.kind == 102)
                ASSERT_NEAR(Audio_GetSoundLength(cycle % 2), 1.0f, 0.01f) << cycle;
            else
                ASSERT_GT(Audio_PlaySimpleSound(cycle % 2, 1, 1.0f), 0) << cycle;
            ASSERT_TRUE(CAudioGroup::Unload(1));
            ASSERT_GT(TicksToUnload(1), 0) << cycle;
            ASSERT_EQ(MixerBufferCount(context), buffers) << cycle;
            ASSERT_EQ(g_AudioGroups[1]->fileData, nullptr);
            // Each cycle's thread has been joined, so fifty loads do not pile up fifty threads.
            ASSERT_FALSE(g_AudioGroups[1]->loader->joinable);
        }
        // The loop leaves the events in the request list, so all of them arrive here: one for each
        // of the 50 loads and none for the unloads.
        HandleAsyncEvents();
        EXPECT_EQ(g_events.size(), 50u);
        g_events.clear();
    }
}

TEST_F(AudioGroupTest, PackedManifestRoundTripsThroughLoadPlayAndUnload) {
    tessel_test::WriteFileBytes(work.File("boom.wav"), OneSecondWav());
    tessel_test::WriteFileBytes(work.File("song.ogg"), SecondOfOgg());
    // The sound boom names no group and lands in the default one. The sound hit reuses the bytes
    // of boom.wav inside group 1, whose file therefore holds two entries: song, then hit.
    tessel_test::WriteFileText(work.File("m.json"), R"({
        "audio": {"groups": ["audiogroup_default", "music"],
                  "sounds": [{"name": "boom", "kind": 0, "file": "boom.wav", "gain": 0.5, "data": "boom.wav"},
                             {"name": "song", "kind": 102, "file": "song.ogg", "group": 1, "data": "song.ogg"},
                             {"name": "hit", "kind": 0, "file": "hit.wav", "group": 1, "data": "boom.wav"}]},
        "chunks": [{"tag": "AGRP"}, {"tag": "SOND"}, {"tag": "AUDO"}, {"tag": "STRG"}]})");
    std::vector<uint8_t> game;
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    ASSERT_TRUE(pack::PackManifest(work.File("m.json"), &game, &error, &files)) << error;
    ASSERT_EQ(files.size(), 1u);
    // A missing name would make the map insert an empty vector, which the size check on the next
    // line catches before any byte is read.
    const std::vector<uint8_t>& group = files["audiogroup1.dat"];
    ASSERT_GE(group.size(), 16u);
    EXPECT_EQ(std::string(group.begin(), group.begin() + 4), "FORM");
    // A chunk length leaves out its own tag and length field: 8 bytes for the outer chunk, and 16
    // for the inner one, which starts after the outer header.
    EXPECT_EQ(LE_ReadU32(group.data() + 4), group.size() - 8);
    EXPECT_EQ(std::string(group.begin() + 8, group.begin() + 12), "AUDO");
    EXPECT_EQ(LE_ReadU32(group.data() + 12), group.size() - 16);
    EXPECT_EQ(LE_ReadU32(group.data() + 16), 2u);
    const std::vector<uint8_t> song = tessel_test::ReadFileBytes(work.File("song.ogg"));
    const uint32_t first = LE_ReadU32(group.data() + 20);
    // Makes sure that the length word and the data lie inside the file before they are compared.
    ASSERT_LE(first + 4 + song.size(), group.size());
    EXPECT_EQ(LE_ReadU32(group.data() + first), song.size());
    EXPECT_EQ(std::memcmp(group.data() + first + 4, song.data(), song.size()), 0);
    PutBundleFile("audiogroup1.dat", group);

    ASSERT_EQ(Load(game), "");
    Audio_PrepareAll();
    EXPECT_GT(Audio_PlaySimpleSound(0, 0, 1.0f), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(2, 0, 1.0f), -1);
    LoadToLoaded(1);
    EXPECT_NEAR(Audio_GetSoundLength(1), 1.0f, 0.01f);
    const int hit = Audio_PlaySimpleSound(2, 0, 1.0f);
    ASSERT_GT(hit, 0);
    EXPECT_EQ(SourceInt(SourceOf(hit), AL_SOURCE_STATE), AL_PLAYING);
    ASSERT_TRUE(CAudioGroup::Unload(1));
    // The voice of hit is still playing: two ticks to end it, and a third for the group to go.
    EXPECT_EQ(TicksToUnload(1), 3);
    EXPECT_EQ(Audio_PlaySimpleSound(2, 0, 1.0f), -1);
}

}  // namespace
