// Voices heard through the system library's file back end: an emitter's side of the listener and
// the master gain.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_engine.h"
#include "audio/hooks.h"
#include "core/buffer.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "openal_wave.h"
#include "sound_fixture.h"

namespace {

using mixer_test::WaveFile;

constexpr int kRate = 48000;

// Each test plays through the whole engine into a wave file and measures that file, so it checks
// what is heard and not the values of the mixer.
class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Session opens the device, which then writes to a file.
        mixer_test::UseWaveOutput();
        savedEngine = g_GameOptions.flags[kOptionFlagAudioGroups];
        RunnerOptions.noAudio = false;
        g_GameOptions.flags[kOptionFlagAudioGroups] = true;
    }
    void TearDown() override { g_GameOptions.flags[kOptionFlagAudioGroups] = savedEngine; }

    // One session of the output device: a quarter second of tone played by `play` once the
    // listener faces +z with +y up, then the file the library wrote.
    WaveFile Session(int (*play)(int sound)) {
        // Takes away the file of the previous session, so that old sound cannot be measured by
        // mistake if nothing new is written.
        std::remove(mixer_test::WavePath().c_str());
        // Both times are globals that outlive a session, so they go back to zero before the second
        // device starts.
        g_MixerLastMixTime = 0;
        g_AudioTickTime = 0;
        ALCdevice_struct* device = alcOpenDevice(nullptr);
        MixerContext* context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        for (int i = 0; i < 4; ++i) {
            uint32_t source = 0;
            alGenSources(1, &source);
            g_AudioSources.push_back(source);
        }
        const std::vector<int16_t> tone = mixer_test::Tone(kRate / 4, kRate, 1000.0, 8000.0);
        pack::GameDataWriter writer;
        pack::WriteSoundChunk(writer, {{false, "tone", 0, "t.wav", 1, 0, 0}});
        pack::WriteAudioChunk(writer, {{false, pack::BuildWav(tone, 1, kRate)}});
        const std::vector<uint8_t> file = writer.Build();
        // Session returns a value, and the ASSERT macros can be used in void functions alone, so
        // its checks are EXPECTs.
        EXPECT_EQ(sound_test::LoadSoundChunks(file), "");
        Audio_PrepareAll();
        Audio_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0);
        Audio_Tick();
        // Called once the context is current, the sounds are prepared and the listener is set, so
        // a play function may create emitters or queues and change gains.
        const int id = play(0);
        EXPECT_GT(id, 0);
        // The deadline ends the loop for a voice that does not stop.
        const int64_t end = Timing_Time() + 3000000;
        while (Audio_SoundIsPlaying(id) && Timing_Time() < end) {
            Audio_Tick();
            usleep(2000);
        }
        // The voice has ended for the engine, but its last samples may still be on their way to
        // the file; 150 milliseconds let them arrive before the device closes.
        usleep(150000);
        alcCloseDevice(device);
        Audio_FreeEmitters();
        Audio_FreeVoices();
        Audio_FreeSounds();
        g_AudioSources.clear();
        // Puts the default listener back, so that the orientation set above does not carry over.
        g_AudioListener = CAudioListener{};
        alcDestroyContext(context);
        WaveFile wave;
        mixer_test::ReadWave(mixer_test::WavePath(), &wave);
        return wave;
    }
    static double ChannelRms(const WaveFile& wave, int channel) {
        // The span includes its last frame, hence the + 1. A negative first frame means that
        // nothing was heard, and the level is then 0.
        const mixer_test::Span span = mixer_test::SoundSpan(wave);
        if (span.first < 0) return 0.0;
        return mixer_test::Rms(wave, channel, span.first, span.last - span.first + 1);
    }

    bool savedEngine = false;
};

int OnEmitterAt(float x, int sound) {
    const int e = Audio_CreateEmitter();
    Audio_EmitterSetPosition(e, x, 0.0f, 0.0f);
    return Audio_PlaySound(e, sound, 0, 1.0f);
}

TEST_F(AudioOutputTest, AnEmitterIsHeardOnItsSide) {
    const WaveFile minus = Session([](int sound) { return OnEmitterAt(-100.0f, sound); });
    const WaveFile plus = Session([](int sound) { return OnEmitterAt(100.0f, sound); });
    ASSERT_GT(minus.Frames(), 0);
    ASSERT_GT(plus.Frames(), 0);
    // Level of channel 0 over channel 1 in decibels, so a sound on the left gives a positive
    // figure. A limit of 6 dB asks for about twice the amplitude on the nearer side.
    const double minusBalance = mixer_test::Decibels(ChannelRms(minus, 0) / ChannelRms(minus, 1));
    const double plusBalance = mixer_test::Decibels(ChannelRms(plus, 0) / ChannelRms(plus, 1));
    // Facing +z with +y up, +x is on the listener's left.
    EXPECT_LT(minusBalance, -6.0);
    EXPECT_GT(plusBalance, 6.0);
}

TEST_F(AudioOutputTest, MasterGainLowersTheLevel) {
    const WaveFile full = Session([](int sound) { return Audio_PlaySimpleSound(sound, 0, 1.0f); });
    const WaveFile lowered = Session([](int sound) {
        // The gain is set inside the second session, so the first one is measured at full level.
        Audio_SetMasterGain(0, 0.6f);
        return Audio_PlaySimpleSound(sound, 0, 1.0f);
    });
    ASSERT_GT(ChannelRms(full, 0), 0.0);
    // 20 * log10(0.6) is -4.44 dB. Comparing the two sessions cancels the level of the tone
    // itself.
    EXPECT_NEAR(mixer_test::Decibels(ChannelRms(lowered, 0) / ChannelRms(full, 0)), -4.44, 0.1);
    EXPECT_NEAR(mixer_test::Decibels(ChannelRms(lowered, 1) / ChannelRms(full, 1)), -4.44, 0.1);
}

// A plain function pointer cannot capture anything, so the buffer's id is kept here for the test
// to release afterwards.
int g_toneBuffer = -1;

// Three tenths of a second, 500, 1000 and 2000 Hz, queued as three regions of one buffer.
int PlayThreeRegions(int) {
    std::vector<int16_t> samples;
    for (double frequency : {500.0, 1000.0, 2000.0}) {
        const std::vector<int16_t> tone = mixer_test::Tone(kRate / 10, kRate, frequency, 8000.0);
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    // Three times 4800 samples of two bytes make 28800 bytes, so the regions start at 0, 9600 and
    // 19200.
    const int bytes = static_cast<int>(samples.size() * 2);
    g_toneBuffer = Buffer_Create(bytes, kBufferKindFixed, 1);
    IBuffer* buffer = Buffer_Get(g_toneBuffer);
    std::memcpy(buffer->data, samples.data(), static_cast<size_t>(bytes));
    // The memcpy goes past the buffer's own write functions, so the used size is set by hand.
    buffer->used_size = bytes;
    const int queue = Audio_CreatePlayQueue(kBufferS16, kRate, kAudioMono);
    const int region = bytes / 3;
    for (int i = 0; i < 3; ++i) Audio_QueueSound(queue, g_toneBuffer, i * region, region);
    // A play queue is played by its id just like a sound.
    return Audio_PlaySimpleSound(queue, 0, 1.0f);
}

TEST_F(AudioOutputTest, QueuedRegionsAreHeardInOrderOneAfterAnother) {
    auto* savedGet = Audio_BufferGet;
    auto* savedHold = Audio_BufferHold;
    auto* savedRelease = Audio_BufferRelease;
    Audio_BufferGet = Buffer_Get;
    Audio_BufferHold = Buffer_Hold;
    Audio_BufferRelease = Buffer_Release;
    const WaveFile wave = Session(PlayThreeRegions);
    // Restored before the first ASSERT below, which would leave the test early.
    Audio_BufferGet = savedGet;
    Audio_BufferHold = savedHold;
    Audio_BufferRelease = savedRelease;
    // The last region's hold goes with the queue's next tick, which this session does not run.
    while (Buffer_Get(g_toneBuffer) && Buffer_Get(g_toneBuffer)->reference_count > 0)
        Buffer_Release(g_toneBuffer);
    // Freed after the loop above has brought the reference count down to zero.
    Buffer_Free(g_toneBuffer);

    const mixer_test::Span span = mixer_test::SoundSpan(wave);
    ASSERT_GE(span.first, 0);
    const int heard = span.last - span.first + 1;
    // 14400 frames, give or take one millisecond: a gap or an overlap at the joins would change
    // the length.
    EXPECT_NEAR(heard, 3 * kRate / 10, 48);
    const int third = kRate / 10;
    const double expected[] = {500.0, 1000.0, 2000.0};
    for (int i = 0; i < 3; ++i) {
        // Each tone is 4800 frames long and the window takes 2400 of them, starting 1200 in; for
        // the second tone that is frames 6000 to 8399 of the span.
        SCOPED_TRACE(i);
        // The middle of each tenth, clear of the joins.
        EXPECT_EQ(mixer_test::LoudestFrequency(wave, 0, span.first + i * third + third / 4, third / 2),
                  expected[i]);
    }
}

}  // namespace
