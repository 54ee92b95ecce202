// The Ogg streaming threads and sync groups, played through the system library's file output: the
// written WAV shows gaps, seeks and the members' sum.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync_group.h"
#include "audio/ogg_thread.h"
#include "audio/openal_library.h"
#include "core/mutex.h"
#include "core/thread.h"
#include "core/timing.h"
#include "openal_wave.h"
#include "pack/vorbis_encoder.h"
#include "vm/debug_overlay.h"

namespace mixer_test {
namespace {

constexpr int kRate = 48000;
// The threshold sits between the tone's peak of 3000 and a click of about 24000, with room on both
// sides for what lossy encoding does to the levels.
constexpr int kClickLevel = 14000;

// A quiet tone (so that gaps show) with a loud click at each of `clicks`.
std::vector<uint8_t> EncodeClicks(int frames, const std::vector<int>& clicks, int channels = 1,
                                  int rate = kRate) {
    // The click is added to the tone, so a sample reaches at most 27000 and fits 16 bits. Each
    // channel of a frame gets the same value, which lets the helpers below examine the left
    // channel alone.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        double v = 3000.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate);
        for (int c : clicks) {
            if (i == c) v += 24000.0;
        }
        for (int ch = 0; ch < channels; ++ch)
            samples[static_cast<size_t>(i) * channels + ch] = static_cast<int16_t>(v);
    }
    return pack::EncodeVorbis(samples.data(), frames, channels, rate);
}

std::vector<int> Every(int step, int frames) {
    std::vector<int> at;
    // Starting half a step in keeps clicks away from both ends of the stream. Every(4800, 48000)
    // gives 2400, 7200 and so on up to 45600, ten clicks.
    for (int i = step / 2; i < frames; i += step) at.push_back(i);
    return at;
}

// Frames of the output's left channel where a click peaks.
std::vector<int> Clicks(const WaveFile& wave) {
    std::vector<int> found;
    for (int f = 0; f < wave.Frames(); ++f) {
        if (std::abs(wave.At(f, 0)) < kClickLevel) continue;
        // The encoder smears a click over neighbouring frames, so several of them can pass the
        // threshold. The loudest within 60 frames stands for the click, and the scan goes on
        // behind that window so the same click is not counted twice.
        int best = f;
        int end = std::min(f + 60, wave.Frames());
        for (int g = f; g < end; ++g) {
            if (std::abs(wave.At(g, 0)) > std::abs(wave.At(best, 0))) best = g;
        }
        found.push_back(best);
        f = end;
    }
    return found;
}

int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

class OggStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The output has to be redirected before alcOpenDevice, which picks the device. The WAV of
        // an earlier test is removed so that it cannot be read as this one's result.
        UseWaveOutput();
        std::remove(WavePath().c_str());
        g_MixerLastMixTime = 0;
        g_AudioTickTime = 0;
        device = alcOpenDevice(nullptr);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // After the library's own start-up lines.
        log = std::make_unique<LogCapture>();
        g_AudioSources.resize(8);
        alGenSources(8, g_AudioSources.data());
        // Eight sources serve four groups of two channels: source s belongs to group s % 4 as
        // channel s / 4. The manager reads this global table, so it is filled before Init and
        // before a group starts.
        for (uint32_t id : g_AudioSources) alSourcei(id, AL_SOURCE_2D_MIXER, 1);
        for (int i = 0; i < 8; ++i) {
            voices.push_back(std::make_unique<CAudioVoice>());
            voices.back()->sourceIndex = i;
            voiceTable.push_back(voices.back().get());
        }
        g_OggAudio.Init(4, 8);
    }
    void TearDown() override {
        log.reset();
        // The workers have to end before the sources, the streams and the context they use are
        // taken away. After Finish this is a second Shutdown, so the call has to work when nothing
        // is left to stop. Restoring the suspend flag and the thread hook keeps one test's
        // settings out of the next.
        g_OggAudio.Shutdown();
        g_OggSuspended = false;
        Thread_CreateHook = pthread_create;
        g_AudioStreams.clear();
        if (!g_AudioSources.empty()) alDeleteSources(8, g_AudioSources.data());
        g_AudioSources.clear();
        if (device) alcCloseDevice(device);
        if (context) alcDestroyContext(context);
        OpenAL_Binding() = OpenALBinding{};
        for (const std::string& file : files) std::remove(file.c_str());
    }
    WaveFile Finish() {
        // The streams end first, then the device gets 0.1 s before it is closed, and the file is
        // read after that. Setting the device to null stops TearDown from closing it twice. The
        // sources can no longer be queried for playback after this, so state checks belong before
        // the call.
        g_OggAudio.Shutdown();
        usleep(100000);
        alcCloseDevice(device);
        device = nullptr;
        WaveFile wave;
        ReadWave(WavePath(), &wave);
        return wave;
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = WaveFolder() + "/" + name;
        // The stream object lasts for this statement alone, so the file is complete and closed
        // when the path is returned and a worker opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        files.push_back(path);
        return path;
    }
    std::unique_ptr<CSound> Streamed(const std::vector<uint8_t>& ogg, const std::string& name = "song.ogg") {
        auto sound = std::make_unique<CSound>();
        sound->fileName = name;
        sound->streamed = true;
        sound->resolvedPath = WriteFile(name, ogg);
        return sound;
    }
    std::unique_ptr<CSound> Compressed(const std::vector<uint8_t>& ogg,
                                       const std::string& name = "loop.ogg") {
        // The sound points into the bytes held here. Growing the outer vector moves the inner ones
        // without moving their storage, so sounds made earlier keep valid pointers. The bytes stay
        // until the fixture is destroyed or a test clears them.
        held.push_back(ogg);
        auto sound = std::make_unique<CSound>();
        sound->fileName = name;
        sound->compressed = true;
        sound->oggData = held.back().data();
        sound->oggLength = static_cast<int>(held.back().size());
        return sound;
    }
    CAudioVoice* Play(CSound* sound, int source, bool looping = false) {
        CAudioVoice* voice = voiceTable[source];
        voice->active = true;
        voice->looping = looping;
        voice->sound = sound;
        // The voice is filled in before the call because the stream may start at once. The -1
        // means no sync group, and the result is the channel within the group: source 5 is channel
        // 1 of group 1.
        EXPECT_EQ(g_OggAudio.PlaySound(sound, voice, -1), source / 4);
        return voice;
    }
    // The reference is handed out without taking the group's lock, which suits polling a value
    // until it settles. ChannelActive below takes the lock for its single read.
    SOggChannel& Channel(int source) { return g_OggAudio.groups[source % 4].channels[source / 4]; }
    bool ChannelActive(int source) {
        SOggThread& group = g_OggAudio.groups[source % 4];
        MutexGuard guard(group.mutex);
        return group.channels[source / 4].active;
    }
    // Runs the manager's frame work until `done` holds; false after `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        // Timing_Time counts microseconds. Update has to run on every pass: it prints the workers'
        // messages, ends voices and serves groups that have no thread. Waiting for a voice to end
        // without it would run into the time limit.
        const int64_t end = Timing_Time() + static_cast<int64_t>(seconds * 1e6);
        while (Timing_Time() < end) {
            g_OggAudio.Update(voiceTable);
            if (done()) return true;
            usleep(2000);
        }
        return false;
    }
    void RunFor(double seconds) {
        // The condition is never met, so Update keeps running for the whole time and the result
        // carries no meaning.
        RunUntil([] { return false; }, seconds);
    }
    int State(uint32_t source) { return OggSource_Int(source, AL_SOURCE_STATE); }

    std::unique_ptr<LogCapture> log;
    ALCdevice_struct* device = nullptr;
    MixerContext* context = nullptr;
    std::vector<std::unique_ptr<CAudioVoice>> voices;
    std::vector<CAudioVoice*> voiceTable;
    std::vector<std::vector<uint8_t>> held;
    std::vector<std::string> files;
};

TEST_F(OggStreamTest, StartGivesEachChannelItsSourceAndRunsTheWorker) {
    struct Case {
        int group;
        int channels;
        bool started;
    };
    // Channel k of group g takes source g + 4 * k. Group 3 with two channels reaches source 7, the
    // last one. Group 1 with three channels would need source 9, beyond the eight that exist, so
    // the start has to be refused.
    for (const Case& c : {Case{0, 2, true}, Case{3, 2, true}, Case{1, 3, false}, Case{0, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.group << " " << c.channels);
        SOggThread group;
        ASSERT_EQ(group.Start(c.group, 4, c.channels), c.started);
        if (!c.started) continue;
        for (int k = 0; k < c.channels; ++k) {
            EXPECT_EQ(group.channels[k].channelIndex, c.group + 4 * k);
            EXPECT_EQ(group.channels[k].source, g_AudioSources[static_cast<size_t>(c.group + 4 * k)]);
        }
        EXPECT_FALSE(group.polling);
        EXPECT_TRUE(group.thread.running);
        group.Shutdown();
        EXPECT_FALSE(group.thread.running);
        EXPECT_FALSE(group.started);
    }
    EXPECT_EQ(log->Text(), "");
}

TEST(OggMessagesTest, OneMessageKeepsAtMost255Characters) {
    SOggMessages messages;
    // A message of 300 characters is cut to 255. The next one follows directly, which shows that
    // the cut affects one message and that no separator is added between them.
    messages.Log("%s", std::string(300, 'a').c_str());
    messages.Log("%s", "b");
    EXPECT_EQ(messages.TakeMessages(), std::string(255, 'a') + "b");
}

// The same stream, served by its worker and by the main thread after a failed thread creation.
TEST_F(OggStreamTest, AStreamPlaysToItsEndWithoutGaps) {
    const int frames = kRate;
    const std::vector<int> clicks = Every(4800, frames);
    const std::vector<uint8_t> ogg = EncodeClicks(frames, clicks);
    for (bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled" : "threaded");
        if (polled) {
            // The second round needs a fresh device, an empty log and a new WAV. The hook is set
            // after SetUp because TearDown puts the real function back, and before Play because
            // that is when the group starts its thread.
            TearDown();
            SetUp();
            Thread_CreateHook = FailingCreate;
        }
        std::unique_ptr<CSound> sound = Streamed(ogg);
        CAudioVoice* voice = Play(sound.get(), 5);
        const SOggThread& group = g_OggAudio.groups[1];
        EXPECT_EQ(group.polling, polled);
        int mostQueued = 0;
        int lastPlayed = 0;
        bool droppedBack = false;
        ASSERT_TRUE(RunUntil(
            [&] {
                // State 1 is a stream that plays once, 2 is a looping one and 0 is an idle
                // channel. Sampling while the state is 1 keeps the count of played buffers from
                // being compared across the reset at the end.
                if (Channel(5).streamState == 1) {
                    mostQueued = std::max(mostQueued, OggSource_Int(g_AudioSources[5], AL_BUFFERS_QUEUED));
                    const int played = g_OggAudio.groups[1].BuffersPlayed(1);
                    droppedBack = droppedBack || played < lastPlayed;
                    lastPlayed = played;
                }
                return !voice->active;
            },
            4));
        EXPECT_FALSE(ChannelActive(5));
        EXPECT_EQ(Channel(5).streamState, 0);
        // Two buffers are queued at the most, one playing and one waiting. A higher count would
        // mean that a half was refilled while the source could still be reading it.
        EXPECT_EQ(mostQueued, 2);
        EXPECT_FALSE(droppedBack);
        const WaveFile wave = Finish();
        const std::vector<int> heard = Clicks(wave);
        // A repeated buffer would add clicks and a lost one would remove some. The spacing check
        // then finds shorter gaps: silence between two buffers moves the following click away from
        // its 4800 frames.
        ASSERT_EQ(heard.size(), clicks.size());
        for (size_t i = 1; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i] - heard[i - 1], 4800, 3) << "click " << i;
        EXPECT_NEAR(NonSilentFrames(wave), frames, 800);
        const std::string text = log->Text();
        EXPECT_EQ(text.find("swapping to main thread polling") != std::string::npos, polled);
        if (polled) {
            // Searching backwards from position 0 can match at the very start alone, so this
            // demands that the error is the first thing logged.
            EXPECT_EQ(text.rfind("Error 11 creating ogg thread, swapping to main thread polling\n", 0), 0u);
        }
        EXPECT_EQ(text.find("ThreadIndex"), std::string::npos) << text;
    }
}

TEST_F(OggStreamTest, ALoopingStreamShorterThanABufferLoopsWithoutGaps) {
    // 1000 frames are far less than the 8192 mono frames of one buffer, so a single fill holds
    // more than eight passes. In 0.6 s about 28 clicks should be heard; the test asks for more
    // than 20 to allow for the start.
    std::unique_ptr<CSound> sound = Compressed(EncodeClicks(1000, {500}));
    Play(sound.get(), 2, true);
    RunFor(0.6);
    EXPECT_TRUE(ChannelActive(2));
    EXPECT_EQ(Channel(2).streamState, 2);
    g_OggAudio.StopChannel(2);
    // StopChannel makes a request that the worker carries out, so the channel can still be active
    // when the call returns.
    ASSERT_TRUE(RunUntil([&] { return !ChannelActive(2); }, 1));
    const WaveFile wave = Finish();
    const std::vector<int> heard = Clicks(wave);
    ASSERT_GT(heard.size(), 20u);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_NEAR(heard[i] - heard[i - 1], 1000, 3) << "click " << i;
}

TEST_F(OggStreamTest, AStartPositionSeeksTheStream) {
    // One click, 0.1 s after the start position of 2.5 s; the stream then plays its last 0.5 s.
    std::unique_ptr<CSound> sound = Streamed(EncodeClicks(3 * kRate, {2 * kRate + kRate * 6 / 10}));
    sound->startPosition = 2.5f;
    CAudioVoice* voice = Play(sound.get(), 3);
    // The second condition ends the wait early when the stream fails to open, instead of using up
    // the whole second.
    ASSERT_TRUE(RunUntil([&] { return Channel(3).seekMilliseconds == 2500 || !voice->active; }, 1));
    ASSERT_TRUE(RunUntil([&] { return !voice->active; }, 3));
    const WaveFile wave = Finish();
    const std::vector<int> heard = Clicks(wave);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0] - SoundSpan(wave).first, kRate / 10, 40);
    EXPECT_NEAR(NonSilentFrames(wave), kRate / 2, 800);
}

TEST_F(OggStreamTest, PausedStartsAndSeeksStayPaused) {
    std::unique_ptr<CSound> sound = Streamed(EncodeClicks(2 * kRate, {}));
    Play(sound.get(), 6);
    // The pause comes right after Play, when the worker may not have opened the stream yet. The
    // start has to respect it: both buffers get queued, but the source stays at sample 0.
    g_OggAudio.PauseChannel(6);
    const uint32_t source = g_AudioSources[6];
    ASSERT_TRUE(RunUntil([&] { return Channel(6).streamState == 1; }, 1));
    RunFor(0.1);
    EXPECT_EQ(State(source), AL_PAUSED);
    EXPECT_EQ(OggSource_Int(source, AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(OggSource_Int(source, AL_BUFFERS_QUEUED), 2);

    g_OggAudio.ResumeChannel(6, voiceTable[6]);
    RunFor(0.15);
    // The source is paused directly through OpenAL this time, not through the manager. The seek
    // below has to keep that state as well and put fresh buffers in the queue without starting
    // them.
    alSourcePause(source);
    EXPECT_GT(OggSource_Int(source, AL_SAMPLE_OFFSET), 0);
    g_OggAudio.groups[2].Seek(1, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return Channel(6).seekMilliseconds == 1000; }, 1));
    RunFor(0.1);
    EXPECT_EQ(State(source), AL_PAUSED);
    EXPECT_EQ(OggSource_Int(source, AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(g_OggAudio.groups[2].BuffersPlayed(1), 0);
    // The decoder is at frame 48000 after the seek and has since filled both halves of 16384
    // bytes, 8192 frames each: 48000 + 16384 = 64384. Any other value would mean that a buffer was
    // missed or filled twice.
    EXPECT_EQ(ov_pcm_tell(&Channel(6).decoder), kRate + 2 * 8192);  // two mono buffers on
}

TEST_F(OggStreamTest, StreamsThatCannotOpenEndTheirVoice) {
    const std::vector<uint8_t> garbage(4000, 0x41);
    struct Case {
        bool streamed;
        bool missing;
        std::string message;
    };
    // The three ways to fail are a file that does not exist, a file that is no Ogg stream and
    // memory that is no Ogg stream. -132 is vorbisfile's OV_ENOTVORBIS. Each round reuses source
    // 1, so a failed open also has to leave the channel fit for the next play.
    const Case cases[] = {
        {true, true, "Could not open Ogg file /nowhere/song.ogg\n"},
        {true, false, "ov_open error -132\n"},
        {false, false, "ov_open_callbacks error -132\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<CSound> sound = c.streamed ? Streamed(garbage) : Compressed(garbage);
        if (c.missing) sound->resolvedPath = "/nowhere/song.ogg";
        LogCapture caught;
        CAudioVoice* voice = Play(sound.get(), 1);
        // Nothing reaches the console before the main thread prints it.
        ASSERT_TRUE(RunUntil([&] { return !voice->active; }, 1));
        EXPECT_FALSE(ChannelActive(1));
        EXPECT_EQ(caught.Text(), "ThreadIndex:(1): " + c.message);
    }
}

TEST_F(OggStreamTest, UpdateResetsEndedVoicesAndFreesUnplayedStreams) {
    std::unique_ptr<CSound> looped = Compressed(EncodeClicks(2000, {}));
    CAudioVoice* voice = Play(looped.get(), 0, true);
    ASSERT_TRUE(RunUntil([&] { return Channel(0).streamState == 2; }, 1));
    g_AudioStreams.push_back(Compressed(EncodeClicks(2000, {}), "freed.ogg"));
    g_AudioStreams.back()->freed = true;
    // A freed stream still playing on a channel stays until the channel ends.
    g_AudioStreams.push_back(std::move(looped));
    g_AudioStreams.back()->freed = true;
    g_AudioStreams.push_back(Compressed(EncodeClicks(2000, {}), "kept.ogg"));
    g_OggAudio.Update(voiceTable);
    // The entry becomes null but keeps its slot, so the positions of the other streams do not
    // change.
    EXPECT_EQ(g_AudioStreams[0], nullptr);
    ASSERT_NE(g_AudioStreams[1], nullptr);
    ASSERT_NE(g_AudioStreams[2], nullptr);
    EXPECT_TRUE(voice->active);

    g_OggAudio.StopChannel(0);
    ASSERT_TRUE(RunUntil([&] { return !voice->active; }, 1));
    // No Update runs between the wait and this check, so by the time the voice was reset the
    // stream it played had been freed as well.
    EXPECT_EQ(g_AudioStreams[1], nullptr);
    EXPECT_NE(g_AudioStreams[2], nullptr);

    // The voice scan of a group ends at the first channel beyond the voice table.
    std::unique_ptr<CSound> other = Compressed(EncodeClicks(2000, {}));
    CAudioVoice* far = Play(other.get(), 4);
    g_OggAudio.StopChannel(4);
    // This waits with plain sleeps, up to 1 s, because Update would reset the voice, and the test
    // needs an ended channel whose voice is still marked active.
    for (int i = 0; i < 500 && ChannelActive(4); ++i) usleep(2000);
    ASSERT_FALSE(ChannelActive(4));
    // Four entries cover voices 0 to 3. Channel 4 is one past them, so the pass has to leave its
    // voice alone instead of reading beyond the table; the full table then resets it.
    std::vector<CAudioVoice*> shortTable(voiceTable.begin(), voiceTable.begin() + 4);
    g_OggAudio.Update(shortTable);
    EXPECT_TRUE(far->active);
    g_OggAudio.Update(voiceTable);
    EXPECT_FALSE(far->active);
}

TEST_F(OggStreamTest, SuspendWaitsForRunningWorkersAndShutdownEndsThem) {
    std::unique_ptr<CSound> sound = Compressed(EncodeClicks(2000, {}));
    Play(sound.get(), 1, true);
    Play(sound.get(), 2, true);
    ASSERT_TRUE(RunUntil([&] { return Channel(1).streamState == 2 && Channel(2).streamState == 2; }, 1));
    // A worker that has ended cannot acknowledge; waiting for it must not hang.
    {
        SOggThread& ended = g_OggAudio.groups[2];
        MutexGuard guard(ended.mutex);
        // The request is written under the group's mutex because the worker reads it from its own
        // thread.
        ended.stopRequest = true;
    }
    ASSERT_TRUE(RunUntil([&] { return !g_OggAudio.groups[2].thread.running; }, 1));
    LogCapture caught;
    g_OggAudio.SuspendAll();
    EXPECT_TRUE(g_OggAudio.groups[1].suspended);
    EXPECT_EQ(caught.Text(), "Ogg thread 1 suspended\nOgg thread 2 suspended\n");
    // With the worker held, finished buffers stay on the source and are counted. One buffer lasts
    // 8192 / 48000, about 0.17 s, so at least one more finishes within 0.3 s.
    const int processed = OggSource_Int(g_AudioSources[1], AL_BUFFERS_PROCESSED);
    RunFor(0.3);
    EXPECT_GT(OggSource_Int(g_AudioSources[1], AL_BUFFERS_PROCESSED), processed)
        << "nothing refills while suspended";
    g_OggAudio.ResumeAll();
    ASSERT_TRUE(RunUntil([&] { return !g_OggAudio.groups[1].suspended; }, 1));
    g_OggAudio.Shutdown();
    EXPECT_EQ(g_OggAudio.groups, nullptr);
    EXPECT_EQ(State(g_AudioSources[1]), AL_STOPPED);
}

// What runs before the game data goes: no stream or sync group may read a sound afterwards, and
// the next play starts its group again.
TEST_F(OggStreamTest, StopAllEndsEveryStreamBeforeItsBytesGo) {
    std::unique_ptr<CSound> compressed = Compressed(EncodeClicks(2000, {}));
    std::unique_ptr<CSound> streamed = Streamed(EncodeClicks(2 * kRate, {}));
    CAudioVoice* looping = Play(compressed.get(), 1, true);
    Play(streamed.get(), 6);
    const int sync = g_OggAudio.CreateSyncGroup(true);
    ASSERT_GE(sync, 0);
    ASSERT_TRUE(RunUntil([&] { return Channel(1).streamState == 2 && Channel(6).streamState == 1; }, 1));

    g_OggAudio.StopAll();
    for (int g = 0; g < 4; ++g) EXPECT_FALSE(g_OggAudio.groups[g].started) << "group " << g;
    EXPECT_EQ(g_OggAudio.SyncGroup(sync), nullptr);
    EXPECT_EQ(State(g_AudioSources[1]), AL_STOPPED);
    EXPECT_EQ(State(g_AudioSources[6]), AL_STOPPED);
    // Poisoned and freed: a worker still decoding would read it (the sanitizer build sees that).
    std::fill(held.back().begin(), held.back().end(), uint8_t{0xA5});
    held.clear();
    compressed.reset();
    // The voice is still in the table that Update goes through, so its pointer to the deleted
    // sound is cleared before the frames below run.
    looping->sound = nullptr;
    RunFor(0.1);

    std::unique_ptr<CSound> again = Compressed(EncodeClicks(2000, {}));
    CAudioVoice* voice = Play(again.get(), 1);
    EXPECT_TRUE(g_OggAudio.groups[1].started);
    ASSERT_TRUE(RunUntil([&] { return !voice->active; }, 2));
    EXPECT_EQ(log->Text(), "");
}

TEST_F(OggStreamTest, ASourceThatRanDryIsRestarted) {
    std::unique_ptr<CSound> sound = Streamed(EncodeClicks(3 * kRate, {}));
    CAudioVoice* voice = Play(sound.get(), 7);
    const uint32_t source = g_AudioSources[7];
    ASSERT_TRUE(RunUntil([&] { return State(source) == AL_PLAYING; }, 1));
    // Held back, the worker lets both buffers play out.
    g_OggSuspended = true;
    ASSERT_TRUE(RunUntil([&] { return State(source) == AL_STOPPED; }, 1));
    g_OggSuspended = false;
    ASSERT_TRUE(RunUntil([&] { return State(source) == AL_PLAYING; }, 1));
    EXPECT_TRUE(voice->active);
    EXPECT_EQ(Channel(7).streamState, 1);
    EXPECT_EQ(OggSource_Int(source, AL_BUFFERS_QUEUED), 2);
}

// Sync groups.

class OggSyncTest : public OggStreamTest {
protected:
    SOggSyncGroup* Group(int index) { return g_OggAudio.SyncGroup(index); }
};

TEST_F(OggSyncTest, GroupsTakeTheFirstEmptySlotAndMakeTheirSource) {
    // Nine groups do not fit in eight slots, so the table has to grow with groups already in it,
    // and their indices must not change.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g_OggAudio.CreateSyncGroup(false), i);
    EXPECT_EQ(g_OggAudio.syncCapacity, 16);
    g_OggAudio.DestroySyncGroup(3);
    // Destroying an empty slot has to do nothing. The next group then takes slot 3 instead of a
    // tenth one, so the count stays at 9.
    g_OggAudio.DestroySyncGroup(3);
    EXPECT_EQ(Group(3), nullptr);
    EXPECT_EQ(g_OggAudio.CreateSyncGroup(true), 3);
    EXPECT_TRUE(Group(3)->looping);
    EXPECT_EQ(g_OggAudio.syncCount, 9);
    SOggSyncGroup* group = Group(0);
    // The channels given to Init are shared out among its groups: 8 / 4 gives two members.
    EXPECT_EQ(group->capacity, 2);
    const MixerSource* mixerSource = Mixer_FindSource(context, group->source);
    ASSERT_NE(mixerSource, nullptr);
    EXPECT_EQ(mixerSource->targetGain, 0.0f);
    EXPECT_EQ(mixerSource->distanceModel, 0);
    EXPECT_TRUE(mixerSource->is2D);
    // The halves start on a 128-byte boundary inside the mix area. Two halves take 32768 bytes,
    // and 127 more are enough to align any start address, which makes the 32895 bytes checked
    // below.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group->halves[0]) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(group->halves[1]) - reinterpret_cast<uint8_t*>(group->halves[0]),
              kOggHalfBytes);
    EXPECT_LE(reinterpret_cast<uint8_t*>(group->halves[1]) + kOggHalfBytes, group->mixArea + 32895);
    EXPECT_TRUE(group->thread.running);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g_OggAudio.SyncGroupIsPlaying(i), false);
    EXPECT_EQ(g_OggAudio.SyncGroupGetPosition(20), -1.0);
    g_OggAudio.Shutdown();
    EXPECT_EQ(g_OggAudio.syncCount, 0);
}

TEST_F(OggSyncTest, AFullGroupAndAMissingGroupRefuseSounds) {
    TearDown();
    SetUp();
    g_OggAudio.Init(4, 128);
    const int index = g_OggAudio.CreateSyncGroup(false);
    CSound sound;
    sound.fileName = "member.ogg";
    sound.compressed = true;
    // 128 / 4 gives 32 members, numbered from 0. The sound has no data, which does not matter here
    // because members are opened when the group plays, and this one is not played.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, index), i);
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, index), -1);
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, index + 1), -1);
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, nullptr, -5), -1);
    // No Update runs in this test, so the group's message is printed by hand. The full group
    // reports its refusal; the two plays that named a group that does not exist return -1 without
    // a message.
    EXPECT_FALSE(Group(index)->FlushLog());
    EXPECT_EQ(log->Text(), "ThreadIndex:(0): Too many sounds added to sync group, not adding this one.\n");
}

TEST_F(OggSyncTest, MembersAtHalfGainSumAlignedAndTheGroupStopsAtTheirEnd) {
    const int frames = kRate;
    const std::vector<uint8_t> ogg = EncodeClicks(frames, Every(9600, frames));
    std::unique_ptr<CSound> a = Streamed(ogg, "a.ogg");
    std::unique_ptr<CSound> b = Compressed(ogg, "b.ogg");
    // Two equal streams at half gain add up to one at full gain, so the click threshold and the
    // tone level keep their usual meaning in the mix. One member reads a file and the other
    // memory, so both paths have to stay in step.
    a->gain = b->gain = 0.5f;
    const int index = g_OggAudio.CreateSyncGroup(false);
    ASSERT_EQ(g_OggAudio.PlaySound(a.get(), nullptr, index), 0);
    ASSERT_EQ(g_OggAudio.PlaySound(b.get(), nullptr, index), 1);
    g_OggAudio.PlaySyncGroup(index);
    EXPECT_TRUE(g_OggAudio.SyncGroupIsPlaying(index));
    SOggSyncGroup* group = Group(index);
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_PLAYING; }, 1));
    // A second request while the group plays has to leave it alone and log a message. Restarting
    // would add clicks to the five counted below.
    g_OggAudio.PlaySyncGroup(index);
    ASSERT_TRUE(RunUntil([&] { return !g_OggAudio.SyncGroupIsPlaying(index); }, 3));
    // The group counts as finished before its source has necessarily stopped, so the two are
    // waited for in turn.
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_STOPPED; }, 1));
    EXPECT_EQ(log->Text(), "ThreadIndex:(0): OggSyncThread already playing, ignoring new play request\n");
    EXPECT_NEAR(g_OggAudio.SyncGroupGetPosition(index), 1.0, 0.01);
    const WaveFile wave = Finish();
    const std::vector<int> heard = Clicks(wave);
    ASSERT_EQ(heard.size(), 5u);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_NEAR(heard[i] - heard[i - 1], 9600, 3);
    // Both halves together give the tone's own level; out of step they would cancel in part.
    const int first = SoundSpan(wave).first;
    // A sine with a peak of 3000 has an RMS of about 2121. The window starts 100 frames in, past
    // the onset, and ends near frame 4100, before the first click at 4800, so it measures the tone
    // alone.
    EXPECT_NEAR(Rms(wave, 0, first + 100, 4000), 3000 / std::sqrt(2.0), 150);
}

TEST_F(OggSyncTest, QuietMembersAreSkippedAndOtherLayoutsAreNotMixed) {
    std::unique_ptr<CSound> loud = Compressed(EncodeClicks(kRate / 2, {}), "loud.ogg");
    std::unique_ptr<CSound> quiet = Compressed(EncodeClicks(kRate / 2, {}), "quiet.ogg");
    std::unique_ptr<CSound> stereo = Compressed(EncodeClicks(kRate / 2, {}, 2), "stereo.ogg");
    quiet->gain = 0.005f;
    g_OggAudio.Init(4, 12);  // three members a group
    const int group3 = g_OggAudio.CreateSyncGroup(false);
    ASSERT_EQ(group3, 0);
    g_OggAudio.PlaySound(loud.get(), nullptr, group3);
    g_OggAudio.PlaySound(quiet.get(), nullptr, group3);
    g_OggAudio.PlaySound(stereo.get(), nullptr, group3);
    g_OggAudio.PlaySyncGroup(group3);
    SOggSyncGroup* group = Group(group3);
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_PLAYING; }, 1));
    RunFor(0.1);
    g_OggSuspended = true;  // holds the thread between rounds while the members are read
    // Setting the flag does not interrupt a round that has begun. The pause gives it time to
    // finish, because the members are read below without a lock.
    usleep(50000);
    EXPECT_EQ(group->members[1].buffersCompleted, 0) << "a quiet member is not decoded";
    EXPECT_GT(group->members[0].buffersCompleted, 0);
    // Its position moves along with the others although nothing is decoded, so the member can come
    // back at the right place if its gain is raised.
    EXPECT_EQ(group->members[1].position, group->members[0].position) << "but keeps its place";
    // The first member is mono at 48000 Hz and sets the layout of the mix. The stereo member
    // differs in channel count and is dropped with a message, while the group goes on without it.
    EXPECT_FALSE(group->members[2].active);
    g_OggSuspended = false;
    ASSERT_TRUE(RunUntil([&] { return !g_OggAudio.SyncGroupIsPlaying(group3); }, 2));
    EXPECT_EQ(log->Text(),
              "ThreadIndex:(0): Sync group member 2 has 2 channels at 48000 Hz, not 1 at 48000 Hz: not "
              "playing it\n");
}

TEST_F(OggSyncTest, ADrySourceIsRestartedAndCounted) {
    std::unique_ptr<CSound> sound = Compressed(EncodeClicks(kRate, {}));
    const int index = g_OggAudio.CreateSyncGroup(true);
    g_OggAudio.PlaySound(sound.get(), nullptr, index);
    g_OggAudio.PlaySyncGroup(index);
    SOggSyncGroup* group = Group(index);
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_PLAYING; }, 1));
    g_OggSuspended = true;
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_STOPPED; }, 1));
    // The stopped source alone does not count as a restart. The counter goes up when the thread,
    // running again, starts the source once more.
    EXPECT_EQ(group->restarts, 0);
    g_OggSuspended = false;
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_PLAYING; }, 1));
    EXPECT_EQ(group->restarts, 1);
    EXPECT_TRUE(g_OggAudio.SyncGroupIsPlaying(index));
    g_OggAudio.StopSyncGroup(index);
    EXPECT_FALSE(g_OggAudio.SyncGroupIsPlaying(index));
    // The group reports that it has stopped at once, but its thread stops the source later. When
    // it has, the queue has to be empty, so that a later play does not begin with old buffers.
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_STOPPED; }, 1));
    EXPECT_EQ(OggSource_Int(group->source, AL_BUFFERS_QUEUED), 0);
}

TEST_F(OggSyncTest, AMemberThatCannotOpenFailsTheGroup) {
    CSound missing;
    missing.fileName = "gone.ogg";
    missing.streamed = true;
    missing.resolvedPath = "/nowhere/gone.ogg";
    const int index = g_OggAudio.CreateSyncGroup(false);
    g_OggAudio.PlaySound(&missing, nullptr, index);
    g_OggAudio.PlaySyncGroup(index);
    // Update removes the failed group, so Group has to be asked again on every pass; a pointer
    // kept from before would refer to a deleted group.
    ASSERT_TRUE(RunUntil([&] { return Group(index) == nullptr; }, 1));
    EXPECT_EQ(log->Text(), "ThreadIndex:(0): failed to open stream file!");
    // The count covers slots in use so far and not living groups, so it stays at 1 while the slot
    // itself is empty and its position reads -1.
    EXPECT_EQ(g_OggAudio.syncCount, 1);
    EXPECT_EQ(g_OggAudio.SyncGroupGetPosition(index), -1.0);
}

TEST(OggSyncMixTest, DecodeAndMixRampsTheGainAndLimitsTheSum) {
    struct Case {
        float g0;
        float g1;
        int16_t already;
    };
    const std::vector<uint8_t> ogg = EncodeClicks(8192, {100, 3000});
    std::vector<int16_t> straight;
    {
        CSound sound;
        sound.oggData = ogg.data();
        sound.oggLength = static_cast<int>(ogg.size());
        SOggChannel channel;
        ASSERT_EQ(channel.OpenMemory(&sound), 0);
        straight.resize(8192);
        int bitstream = 0;
        size_t got = 0;
        // ov_read returns less than asked for, so the loop continues until 8192 mono samples,
        // 16384 bytes, are there. Asking for just the rest keeps it inside the vector.
        while (got < 16384) {
            const long n = ov_read(&channel.decoder, reinterpret_cast<char*>(straight.data()) + got,
                                   16384 - got, 0, 2, 1, &bitstream);
            ASSERT_GT(n, 0);
            got += static_cast<size_t>(n);
        }
    }
    // The cases are a plain copy, a fade in, a fade down onto existing sound and an overflow in
    // each direction. The click at frame 100 is about 25500, so on top of 30000 it has to be
    // limited, and the tone's -3000 on -30000 passes the lower limit.
    for (const Case& c : {Case{1.0f, 1.0f, 0}, Case{0.0f, 1.0f, 0}, Case{1.0f, 0.25f, 1000},
                          Case{1.0f, 1.0f, 30000}, Case{1.0f, 1.0f, -30000}}) {
        SCOPED_TRACE(testing::Message() << c.g0 << " " << c.g1 << " " << c.already);
        CSound sound;
        sound.oggData = ogg.data();
        sound.oggLength = static_cast<int>(ogg.size());
        sound.gain = c.g1;
        SOggChannel member;
        // Init is not called because this test has no device or source, so the decode area it
        // would provide is set up by hand.
        member.decodeArea = static_cast<uint8_t*>(std::malloc(kOggDecodeAreaBytes));
        ASSERT_EQ(member.OpenMemory(&sound), 0);
        member.previousGain = c.g0;
        member.length = 8192;
        SOggSyncGroup group(false);
        std::vector<int16_t> half(8192, c.already);
        // Both halves share one array, so the result is found there whichever half the member
        // mixes into.
        group.halves[0] = group.halves[1] = half.data();
        ASSERT_EQ(member.DecodeAndMix(&group, false), 16384);
        EXPECT_EQ(member.previousGain, c.g1);
        EXPECT_EQ(member.position, 8192);
        EXPECT_EQ(member.half, 1);
        int worst = 0;
        for (int i = 0; i < 8192; ++i) {
            // The gain moves in a straight line over the buffer, from the previous value to the
            // sound's own. Going from 1 to 0.25, frame 4096 gets 0.625. The end value is then kept
            // as the start of the next buffer, so the level does not jump between them.
            const double gain = c.g0 + (c.g1 - c.g0) * i / 8192.0;
            // The product is added to what the mix already holds, cut towards zero and limited to
            // plus or minus 32767. The tolerance of 1 below allows for rounding in the mixer's own
            // arithmetic.
            const double want = std::clamp(std::trunc(straight[i] * gain + c.already), -32767.0, 32767.0);
            worst = std::max(worst, static_cast<int>(std::abs(half[i] - want)));
        }
        EXPECT_LE(worst, 1);
        EXPECT_EQ(member.DecodeAndMix(&group, false), 0) << "the stream has ended";
    }
}

TEST_F(OggSyncTest, DebugDisplayShowsTheSelectedGroup) {
    std::vector<DebugOverlayCall>& calls = DebugOverlay_RecordedCalls();
    calls.clear();
    g_OggAudio.SetDebugSyncGroup(-1);
    g_OggAudio.DrawSyncGroupDebug();
    EXPECT_TRUE(calls.empty());
    g_OggAudio.SetDebugSyncGroup(4);
    g_OggAudio.DrawSyncGroupDebug();
    // A selected index without a group draws the count and nothing more, where -1 draws nothing at
    // all.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Audio Sync Count 0");
    EXPECT_EQ(calls[0].x, 10);
    EXPECT_EQ(calls[0].y, 100);

    std::unique_ptr<CSound> sound = Compressed(EncodeClicks(kRate, {}), "member.ogg");
    // The display reads the layout from the sound, and no header has been read for this one, so
    // the values are given here.
    sound->channels = 1;
    sound->sampleRate = kRate;
    const int index = g_OggAudio.CreateSyncGroup(true);
    g_OggAudio.PlaySound(sound.get(), nullptr, index);
    g_OggAudio.SetDebugSyncGroup(index);
    calls.clear();
    g_OggAudio.DrawSyncGroupDebug();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Audio Sync Count 1 Debug 0, 1 channels, 0 fails");
    EXPECT_EQ(calls[0].colour, 0xffffffffu);
    EXPECT_EQ(calls[0].outline, 0xff000000u);
    EXPECT_EQ(calls[1].text, "0 buffers queued");
    EXPECT_EQ(calls[1].y, 100 + 2 * DebugOverlay_LineHeight());
    EXPECT_EQ(calls[2].text,
              "Channel 0 : member.ogg : 0 bytes 1 channels 48000 hz synclen 9223372036854775807 (0)");
    EXPECT_EQ(calls[2].colour, 0xff00ffffu);
    EXPECT_EQ(calls[2].y, 100 + 4 * DebugOverlay_LineHeight());

    g_OggAudio.PlaySyncGroup(index);
    SOggSyncGroup* group = Group(index);
    ASSERT_TRUE(RunUntil([&] { return State(group->source) == AL_PLAYING; }, 1));
    calls.clear();
    g_OggAudio.DrawSyncGroupDebug();
    std::vector<DebugOverlayCall> boxes;
    for (const DebugOverlayCall& call : calls) {
        // Texts and boxes are recorded in one list in drawing order, so the boxes are picked out
        // by kind before they are counted.
        if (call.kind == 'R') boxes.push_back(call);
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].x, 10);
    EXPECT_EQ(boxes[1].colour, 0xff0000ffu);
    EXPECT_EQ(boxes[2].x, 115);
    // Just the start of the line is compared, because the number in brackets depends on how far
    // the group has played by now.
    EXPECT_EQ(calls.back().text.rfind(
                  "Channel 0 : member.ogg : 48000 bytes 1 channels 48000 hz synclen 48000 (", 0),
              0u);
    EXPECT_EQ(calls.back().colour, 0xff00ff00u);
}

}  // namespace
}  // namespace mixer_test
