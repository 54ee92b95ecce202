// Buffer sounds, play queues and streams over the real mixer and the real buffer table: regions,
// their errors, the buffer's hold, the queue's voice and its events, and the stream table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "audio/audio_engine.h"
#include "buffer_sound_fixture.h"
#include "core/builtin_table.h"
#include "core/save_area.h"
#include "data/buffer_builtins.h"
#include "openal_wave.h"
#include "support/builtin_call.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using sound_test::PostedEvent;
using sound_test::PostedEvents;
using ::testing::HasSubstr;

class AudioBufferSoundTest : public sound_test::BufferSoundTest {
protected:
    void SetUp() override {
        BufferSoundTest::SetUp();
        MakeSources(8);
    }
};

// Duration is bytes divided by frame size and rate: 88200 bytes of 16-bit stereo are 88200 / 4 =
// 22050 frames, one second at 22050. The two rate rows show 500 becoming 1000 and 96000 becoming
// 48000, with the duration computed from the changed rate.
TEST_F(AudioBufferSoundTest, RegionsBecomeSoundsOfTheirLengthAndRate) {
    struct Case {
        const char* what;
        int type, rate, channels, bytes, offset, length;
        float duration;
        int mixerRate, mixerBytes, soundChannels;
    };
    // A length of 0 takes the rest of the buffer, so offset 100 of 1000 bytes leaves 900, or 0.9
    // seconds at 1000 bytes a second. An offset of -50 still yields the 500 bytes asked for.
    const Case cases[] = {
        {"s16 stereo", kBufferS16, 22050, kAudioStereo, 88200, 0, 0, 1.0f, 22050, 88200, 2},
        {"u8 mono", kBufferU8, 22050, kAudioMono, 88200, 0, 0, 4.0f, 22050, 88200, 1},
        {"u8 3d is mono", kBufferU8, 22050, kAudio3D, 88200, 0, 0, 4.0f, 22050, 88200, 1},
        {"rate raised", kBufferU8, 500, kAudioMono, 1000, 0, 0, 1.0f, 1000, 1000, 1},
        {"rate lowered", kBufferS16, 96000, kAudioMono, 96000, 0, 0, 1.0f, 48000, 96000, 1},
        {"offset to the end", kBufferU8, 1000, kAudioMono, 1000, 100, 0, 0.9f, 1000, 900, 1},
        {"negative offset", kBufferU8, 1000, kAudioMono, 1000, -50, 500, 0.5f, 1000, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int buffer = NewBuffer(c.bytes);
        const int id = Audio_CreateBufferSound(buffer, c.type, c.rate, c.offset, c.length, c.channels);
        ASSERT_GE(id, kBufferSoundIdBase);
        const CSound* sound = Audio_GetSound(id);
        ASSERT_NE(sound, nullptr);
        EXPECT_FLOAT_EQ(sound->duration, c.duration);
        EXPECT_EQ(sound->channels, c.soundChannels);
        EXPECT_EQ(sound->sourceBuffer, buffer);
        EXPECT_EQ(BufferBytes(id), c.mixerBytes);
        int rate = 0;
        alGetBufferi(static_cast<uint32_t>(sound->mixerBuffer), AL_FREQUENCY, &rate);
        EXPECT_EQ(rate, c.mixerRate);
        EXPECT_EQ(Audio_GetSoundLength(id), c.duration);
        EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    }
}

TEST_F(AudioBufferSoundTest, TheRegionPlaysTheBuffersOwnBytes) {
    // Bytes 100..999 hold the value 200; bytes 0..99 a different one.
    const int buffer = NewBuffer(1000, 200);
    std::memset(Buffer_Get(buffer)->data, 7, 100);
    const int id = Audio_CreateBufferSound(buffer, kBufferU8, 1000, 100, 0, kAudioMono);
    ASSERT_GE(id, 0);
    const MixerBuffer* mixed = Buffer(static_cast<uint32_t>(Audio_GetSound(id)->mixerBuffer));
    ASSERT_NE(mixed, nullptr);
    // Comparing addresses rather than contents shows that the mixer reads the script buffer's
    // memory directly, starting at the offset. This is why a sound has to hold its buffer.
    EXPECT_EQ(static_cast<const uint8_t*>(mixed->data), Buffer_Get(buffer)->data + 100);
}

// Refusals come in two forms. A wrong type or channel layout raises a script error; a problem with
// the buffer or its region writes a log line and returns -1.
TEST_F(AudioBufferSoundTest, BadRegionsAreRefused) {
    const int fixed = NewBuffer(1000);
    const int grow = NewBuffer(64, 0, kBufferKindGrow);
    // Created without setting a used size, so it counts as empty despite its 64 bytes.
    const int empty = Buffer_Create(64, kBufferKindFixed, 1);
    struct Case {
        const char* what;
        int buffer, type, offset, length, channels;
        const char* error;  // the script error, "" for none
        const char* log;
    };
    // Kept in a named string because the table below stores just its c_str pointer, which must
    // remain valid through the loop.
    const std::string emptyLine =
        "audio_create_buffer_sound: not queueing data, buffer " + std::to_string(empty) + " is empty\n";
    // The region's end is tested against the 1000 bytes used: 100 + 901 = 1001 is one too many. In
    // the last row 500 + 2147483600 = 2147484100 exceeds a 32-bit int, so the sum must not be
    // allowed to wrap to a negative value and pass.
    const Case cases[] = {
        {"type", fixed, 2, 0, 0, kAudioMono,
         "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", ""},
        {"channels", fixed, kBufferU8, 0, 0, 3,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", ""},
        {"no buffer", 999, kBufferU8, 0, 0, kAudioMono, "",
         "audio_create_buffer_sound: Invalid buffer id: 999\n"},
        {"grow", grow, kBufferU8, 0, 0, kAudioMono, "",
         "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
        {"empty", empty, kBufferU8, 0, 0, kAudioMono, "", emptyLine.c_str()},
        {"too long", fixed, kBufferU8, 100, 901, kAudioMono, "",
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 100 length 901"},
        {"negative length", fixed, kBufferU8, 100, -50, kAudioMono, "",
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 100 length -50"},
        {"offset past the end", fixed, kBufferU8, 1001, 0, kAudioMono, "",
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 1001 length 0"},
        {"sum past 2^31", fixed, kBufferU8, 500, 2147483600, kAudioMono, "",
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 500 length "
         "2147483600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mixer_test::LogCapture log;
        // A script error leaves the lambda before the assignment, so id keeps this 0; a logged
        // refusal overwrites it with -1. The check after the call tells the two apart.
        int id = 0;
        const std::string error = ScriptErrorOf(
            [&] { id = Audio_CreateBufferSound(c.buffer, c.type, 1000, c.offset, c.length, c.channels); });
        if (*c.error) {
            EXPECT_THAT(error, HasSubstr(c.error));
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(id, *c.error ? 0 : -1);
        EXPECT_EQ(log.Text(), c.log);
    }
    EXPECT_EQ(Buffer_Get(fixed)->reference_count, 0);
}

// Slots are added 16 at a time and an id is the base plus the slot index, so the seventeenth sound
// is what forces the second growth, from 16 to 32.
TEST_F(AudioBufferSoundTest, IdsFollowTheSlotsAndEachSoundHoldsItsBuffer) {
    const int buffer = NewBuffer(100);
    std::vector<int> ids;
    for (int i = 0; i < 17; ++i)
        ids.push_back(Audio_CreateBufferSound(buffer, kBufferU8, 1000, 0, 0, kAudioMono));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], kBufferSoundIdBase + i);
    EXPECT_EQ(g_AudioBufferSounds.size(), 32u);  // grown by 16 twice
    EXPECT_EQ(Buffer_Get(buffer)->reference_count, 17);

    EXPECT_EQ(Audio_FreeBufferSound(kBufferSoundIdBase + 3), 1);
    // Freeing returns 0 in three cases: a slot already emptied, an index past the 32 slots, and an
    // id below the range. None of them touches the count, which drops just once, from 17 to 16.
    EXPECT_EQ(Audio_FreeBufferSound(kBufferSoundIdBase + 3), 0);
    EXPECT_EQ(Audio_FreeBufferSound(kBufferSoundIdBase + 40), 0);
    EXPECT_EQ(Audio_FreeBufferSound(7), 0);
    EXPECT_EQ(Buffer_Get(buffer)->reference_count, 16);
    // The freed slot is the next one taken.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, kBufferU8, 1000, 0, 0, kAudioMono), kBufferSoundIdBase + 3);

    // A count someone else already let go is not taken below zero.
    Buffer_Get(buffer)->reference_count = 0;
    mixer_test::LogCapture log;
    // The sound is freed even though its hold is already gone; the release logs the mismatch and
    // leaves the count at 0.
    EXPECT_EQ(Audio_FreeBufferSound(kBufferSoundIdBase), 1);
    EXPECT_EQ(log.Text(), "Decrementing buffer ref count to less than zero\n");
    EXPECT_EQ(Buffer_Get(buffer)->reference_count, 0);
    // Slot 3 was filled again under its old id, so this list still covers it; the id of slot 0 is
    // already free and merely returns 0.
    for (int id : ids) Audio_FreeBufferSound(id);
}

TEST_F(AudioBufferSoundTest, APlayingBufferIsNeitherResizedNorFreedUnderTheSound) {
    // The builtin calls below are made by name, so the table is filled with the buffer functions
    // here and emptied again at the end.
    Builtin_ClearTable();
    InitBufferFunctions();
    const int buffer = SampleBuffer(mixer_test::Tone(4800, 48000, 1000.0, 8000.0));
    const int id = Audio_CreateBufferSound(buffer, kBufferS16, 48000, 0, 0, kAudioMono);
    const int voice = Audio_PlaySimpleSound(id, 0, 1);
    ASSERT_GE(voice, kVoiceIdBase);
    RValue result = RValue_Real(0);
    EXPECT_THAT(ScriptErrorOf([&] {
                    tessel_test::CallBuiltin(nullptr, result, "buffer_resize",
                                             {RValue_Real(buffer), RValue_Real(16)});
                }),
                HasSubstr("Cannot resize buffer, it's in use by 1 others"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    tessel_test::CallBuiltin(nullptr, result, "buffer_delete", {RValue_Real(buffer)});
                }),
                HasSubstr("Cannot delete buffer, it's in use by 1 others"));
    EXPECT_EQ(Buffer_Get(buffer)->size, 9600);
    // Freed from engine code while held: destroyed only once the sound lets go.
    Buffer_Free(buffer);
    int capacity = 0;
    // Counted after the free request while the sound still holds the buffer, so the buffer is part
    // of this number; it drops by one once the sound is freed.
    const int live = Buffer_CountLive(&capacity);
    // Half of the 4800 frames, so the voice is still in the middle of reading the held memory.
    Mix(2400);
    EXPECT_TRUE(Audio_SoundIsPlaying(voice));
    // The voice has to stop along with the sound, since letting go of the last hold destroys the
    // memory it reads.
    EXPECT_EQ(Audio_FreeBufferSound(id), 1);
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    EXPECT_EQ(Buffer_CountLive(&capacity), live - 1);
    RValue_Free(&result);
    Builtin_ClearTable();
}

// A play queue of three regions of 480 frames each, on a fresh queue; the queue id.
int ThreeRegionQueue(const std::vector<int>& buffers) {
    const int queue = Audio_CreatePlayQueue(kBufferS16, 48000, kAudioMono);
    for (int buffer : buffers) EXPECT_GE(Audio_QueueSound(queue, buffer, 0, 0), kVoiceIdBase);
    return queue;
}

// Reduces the events of kind 74 to strings of queue id, buffer id and shutdown flag in posting
// order, so one comparison covers content and sequence. at() throws if a pair is missing, which
// fails the test.
std::vector<std::string> Events74(const std::vector<PostedEvent>& events) {
    std::vector<std::string> out;
    for (const PostedEvent& e : events) {
        if (e.kind != 74) continue;
        out.push_back(e.pairs.at("queue_id") + " " + e.pairs.at("buffer_id") + " " +
                      e.pairs.at("queue_shutdown"));
    }
    return out;
}

// Follows a queue through its life: the first queued region takes a voice, later ones join it,
// playing starts it, and ticks hand back finished regions. Events depend on both steps, since
// mixing advances the source and the tick collects what it has finished.
TEST_F(AudioBufferSoundTest, AQueueTakesOneVoiceAndPlaysItsRegionsInOrder) {
    std::vector<int> buffers;
    for (int i = 0; i < 3; ++i) buffers.push_back(SampleBuffer(std::vector<int16_t>(480, 1000)));
    mixer_test::LogCapture log;
    const int queue = Audio_CreatePlayQueue(kBufferS16, 48000, kAudioMono);
    EXPECT_EQ(queue, kPlayQueueIdBase);
    EXPECT_EQ(log.Text(), "create queue 200000\n");
    // This call takes the voice and gives it an id; the two queueing calls further down return the
    // same id because the queue already has its voice.
    const int first = Audio_QueueSound(queue, buffers[0], 0, 0);
    ASSERT_GE(first, kVoiceIdBase);
    CSound* record = Audio_GetSound(queue);
    CAudioVoice* voice = record->queueVoice;
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->priority, 10.0f);
    EXPECT_FALSE(voice->active);  // taken, not started
    const uint32_t source = g_AudioSources[static_cast<size_t>(voice->sourceIndex)];
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(Audio_QueueSound(queue, buffers[1], 0, 0), first);
    EXPECT_EQ(Audio_QueueSound(queue, buffers[2], 0, 0), first);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 3);
    for (int b : buffers) EXPECT_EQ(Buffer_Get(b)->reference_count, 1);

    // Playing gives the voice a new, higher id, while the voice record itself stays attached to
    // the queue.
    const int played = Audio_PlaySimpleSound(queue, 0, 1);
    EXPECT_GT(played, first);
    EXPECT_EQ(record->queueVoice, voice);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 0, 1), -1);  // already playing

    Audio_Tick();
    EXPECT_TRUE(Events74(PostedEvents()).empty());
    Mix(500);  // past the first region
    Audio_Tick();
    // 500 + 1000 = 1500 frames, past the 3 * 480 = 1440 that were queued, so the remaining two
    // regions finish together and are still reported in order.
    Mix(1000);
    Audio_Tick();
    const std::string q = std::to_string(queue);
    EXPECT_EQ(Events74(PostedEvents()),
              (std::vector<std::string>{q + " " + std::to_string(buffers[0]) + " 0",
                                        q + " " + std::to_string(buffers[1]) + " 0",
                                        q + " " + std::to_string(buffers[2]) + " 0"}));
    // Each finished region let its buffer go and its buffer sound was freed.
    for (int b : buffers) EXPECT_EQ(Buffer_Get(b)->reference_count, 0);
    for (const auto& slot : g_AudioBufferSounds) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
}

// Regions finished by playback are reported with shutdown flag 0, those dropped by freeing the
// queue with 1. Both kinds release the buffer.
TEST_F(AudioBufferSoundTest, FreeingAQueueReleasesTheRegionsLeft) {
    std::vector<int> buffers;
    for (int i = 0; i < 3; ++i) buffers.push_back(SampleBuffer(std::vector<int16_t>(480, 1000)));
    const int queue = ThreeRegionQueue(buffers);
    Audio_PlaySimpleSound(queue, 0, 1);
    Mix(500);
    Audio_Tick();
    ASSERT_EQ(Events74(PostedEvents()).size(), 1u);
    // A region still in the queue stays until the queue lets it go.
    EXPECT_EQ(Audio_FreeBufferSound(kBufferSoundIdBase + 1), 0);
    EXPECT_EQ(Buffer_Get(buffers[1])->reference_count, 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    const std::string q = std::to_string(queue);
    EXPECT_EQ(Events74(PostedEvents()),
              (std::vector<std::string>{q + " " + std::to_string(buffers[0]) + " 0",
                                        q + " " + std::to_string(buffers[1]) + " 1",
                                        q + " " + std::to_string(buffers[2]) + " 1"}));
    for (int b : buffers) EXPECT_EQ(Buffer_Get(b)->reference_count, 0);
    EXPECT_EQ(Audio_GetSound(queue), nullptr);
    // A queue never played posts its regions on freeing too.
    PostedEvents().clear();
    const int unplayed = ThreeRegionQueue(buffers);
    EXPECT_EQ(unplayed, queue);  // the slot is reused
    // Three events without a play call: freeing reports what was queued whether or not it was
    // started.
    EXPECT_EQ(Audio_FreePlayQueue(unplayed), 1);
    EXPECT_EQ(Events74(PostedEvents()).size(), 3u);
}

TEST_F(AudioBufferSoundTest, QueueErrors) {
    const int buffer = NewBuffer(100);
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        const char* error;
        const char* log;
    };
    // Id 200005 lies in the queue range but has no queue; 100000 belongs to buffer sounds. In the
    // last row the region's refusal comes back as sound id -1, which the queue call then reports,
    // and the first message has no newline, so the two run together.
    const Case cases[] = {
        {"channels", [] { return Audio_CreatePlayQueue(kBufferS16, 48000, -1); }, 0,
         "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", ""},
        {"format", [] { return Audio_CreatePlayQueue(kBufferF32, 48000, kAudioMono); }, 0,
         "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", ""},
        {"no queue", [buffer] { return Audio_QueueSound(200005, buffer, 0, 0); }, -1, "",
         "audio_queue_buffer_sound : Invalid queue id: 200005\n"},
        {"not a queue id", [buffer] { return Audio_QueueSound(kBufferSoundIdBase, buffer, 0, 0); }, -1, "",
         "audio_queue_buffer_sound : Invalid queue id: 100000\n"},
        {"bad region",
         [buffer] { return Audio_QueueSound(Audio_CreatePlayQueue(kBufferU8, 1000, 0), buffer, 0, 500); }, -1,
         "",
         "create queue 200000\n"
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length 500"
         "audio_queue_buffer_sound : Invalid buffer sound id: -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mixer_test::LogCapture log;
        int result = 0;
        const std::string error = ScriptErrorOf([&] { result = c.call(); });
        if (*c.error) {
            EXPECT_THAT(error, HasSubstr(c.error));
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.Text(), c.log);
    }
    // The last row left a queue at this id, so the -1 comes from the audio switch and not from a
    // missing queue.
    RunnerOptions.noAudio = true;
    EXPECT_EQ(Audio_QueueSound(kPlayQueueIdBase, buffer, 0, 0), -1);
}

// A queue keeps a pointer to its voice after its regions run out, yet that voice may by then serve
// another sound. Queueing again has to notice the changed owner and take a new voice, or the
// region would land in the other sound.
TEST_F(AudioBufferSoundTest, AQueueVoiceTakenOverByAnotherSoundIsReplaced) {
    const int buffer = SampleBuffer(std::vector<int16_t>(480, 1000));
    const int queue = Audio_CreatePlayQueue(kBufferS16, 48000, kAudioMono);
    Audio_QueueSound(queue, buffer, 0, 0);
    Audio_PlaySimpleSound(queue, 0, 1);
    Mix(600);
    Audio_Tick();  // the region is released: the voice's source is stopped and empty
    CAudioVoice* old = Audio_GetSound(queue)->queueVoice;
    // A stopped, empty queue voice is free for any sound.
    const int other = Audio_CreateBufferSound(buffer, kBufferS16, 48000, 0, 0, kAudioMono);
    const int otherVoice = Audio_PlaySimpleSound(other, 0, 1);
    ASSERT_EQ(Audio_FindVoice(otherVoice), old);
    Audio_QueueSound(queue, buffer, 0, 0);
    CAudioVoice* now = Audio_GetSound(queue)->queueVoice;
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    EXPECT_EQ(now->soundId, queue);
    EXPECT_EQ(old->soundId, other);
    // Zero shows that the new region did not go to the source now used by the other sound.
    EXPECT_EQ(SourceInt(g_AudioSources[static_cast<size_t>(old->sourceIndex)], AL_BUFFERS_QUEUED), 0);
}

// Runs in a temporary directory that serves as both working directory and home, so bundle files
// and saved files are found there and the machine's own are left alone.
class AudioStreamTest : public sound_test::BufferSoundTest {
protected:
    void SetUp() override {
        BufferSoundTest::SetUp();
        oldCwd = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(work.Path().c_str()), 0);
        std::filesystem::create_directories(work.File("assets"));
        // Copied into a string before setenv, which may invalidate the pointer from getenv. A
        // missing HOME is kept as an empty string.
        oldHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", work.Path().c_str(), 1);
        Game_SetDisplayName("Stream Test");
        MakeSources(4);
    }
    void TearDown() override {
        Game_SetDisplayName("");
        setenv("HOME", oldHome.c_str(), 1);
        // Leaves the temporary directory while it still exists; work is destroyed after TearDown.
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        BufferSoundTest::TearDown();
    }
    tessel_test::TempDir work;
    std::string oldCwd;
    std::string oldHome;
};

// The bundle files hold three arbitrary bytes, so creating a stream records the path without
// needing valid Ogg data. A name found in the save area resolves there even if the bundle has it
// too.
TEST_F(AudioStreamTest, FilesFromTheSaveAreaWinOverTheBundle) {
    tessel_test::WriteFileBytes(work.File("assets/both.ogg"), {1, 2, 3});
    tessel_test::WriteFileBytes(work.File("assets/bundle.ogg"), {1, 2, 3});
    ASSERT_TRUE(LoadSave_WriteFile("both.ogg", "abc", 3));
    mixer_test::LogCapture log;
    const int both = Audio_CreateStream("both.ogg");
    const int bundle = Audio_CreateStream("bundle.ogg");
    EXPECT_EQ(both, kStreamIdBase);
    EXPECT_EQ(bundle, kStreamIdBase + 1);
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    // Seen from assets this path would lead back to an existing file, yet it is refused with the
    // same message as a missing one.
    EXPECT_EQ(Audio_CreateStream("../assets/bundle.ogg"), -1);
    EXPECT_EQ(log.Text(),
              "create stream 300000\ncreate stream 300001\n"
              "audio_create_stream : could not file file 'missing.ogg'\n"
              "audio_create_stream : could not file file '../assets/bundle.ogg'\n");
    char path[LoadSave_PathBufferSize];
    LoadSave_GetSaveFilePath(path, "both.ogg");
    EXPECT_EQ(Audio_GetSound(both)->resolvedPath, path);
    EXPECT_EQ(Audio_GetSound(both)->fileName, path);
    EXPECT_EQ(Audio_GetSound(bundle)->resolvedPath, "assets/bundle.ogg");
    const CSound* stream = Audio_GetSound(bundle);
    EXPECT_TRUE(stream->streamed && stream->compressed);
    EXPECT_EQ(stream->mixerBuffer, 0);
}

// Destroying marks the stream, and the Ogg layer's Update frees the slot later. In between,
// lookups return null while Audio_Exists is still true, and a second destroy succeeds again.
TEST_F(AudioStreamTest, ADestroyedStreamIsGoneForPlaysButExistsUntilTheOggLayerFreesIt) {
    tessel_test::WriteFileBytes(work.File("assets/s.ogg"), {1, 2, 3});
    const int id = Audio_CreateStream("s.ogg");
    ASSERT_EQ(id, kStreamIdBase);
    EXPECT_EQ(Audio_DestroyStream(id), 1);
    EXPECT_EQ(Audio_DestroyStream(id), 1);
    EXPECT_EQ(Audio_GetSound(id), nullptr);
    EXPECT_EQ(Audio_PlaySimpleSound(id, 0, 1), 0);  // a missing sound
    EXPECT_TRUE(Audio_Exists(id));
    // Completes the pending destroy; after it the slot is empty, so a further destroy returns -1
    // and a new stream takes the same id.
    g_OggAudio.Update(g_AudioVoices);
    EXPECT_FALSE(Audio_Exists(id));
    EXPECT_EQ(Audio_DestroyStream(id), -1);
    EXPECT_EQ(Audio_CreateStream("s.ogg"), id);  // the slot is free again

    mixer_test::LogCapture log;
    EXPECT_EQ(Audio_DestroyStream(299999), -1);
    EXPECT_EQ(Audio_DestroyStream(400000), -1);
    // In range but without a stream: the result is -1 as for the other two, but no line is logged.
    EXPECT_EQ(Audio_DestroyStream(300007), -1);
    EXPECT_EQ(log.Text(),
              "audio_destroy_stream : Invalid stream id: 299999\naudio_destroy_stream : Invalid stream id: "
              "400000\n");
}

}  // namespace
