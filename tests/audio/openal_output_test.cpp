// The output back ends: the system library writing its output to a WAV file through the playback
// thread, and the null device that keeps real time when no output opens.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "audio/openal_device.h"
#include "audio/openal_library.h"
#include "core/timing.h"
#include "openal_wave.h"

namespace mixer_test {
namespace {

// Plays sources in real time through the opened device, then measures level, pitch, length and
// steps between samples in the WAV file that results. The fixture opens the device and makes a
// context current; a test plays all its sounds first and calls Finish once, since nothing can be
// played after the device is closed. The fallback tests put off the opening until they have
// changed the library or device names, and check the log, the elapsed time and the clock instead
// of a file. Waits go by the wall clock, so the checks allow tolerances.
constexpr int kRate = 48000;

// An open output device and a current context over it; Finish closes both and reads the WAV file.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseWaveOutput();
        // If the library wrote nothing, a file left by an earlier test would otherwise be measured
        // as the output of this one.
        std::remove(WavePath().c_str());
        // Both times are globals that outlive a test, so they are cleared before the new device
        // opens.
        g_MixerLastMixTime = 0;
        g_AudioTickTime = 0;
        // The capture has to be in place before the device opens, because the binding is logged
        // during the opening.
        log = std::make_unique<LogCapture>();
        device = alcOpenDevice(nullptr);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
    }
    // Finish leaves the device null, so it is closed once whether or not a test got that far. The
    // binding goes back to its defaults last, so names changed by one test do not reach the next.
    void TearDown() override {
        if (device) alcCloseDevice(device);
        if (context) alcDestroyContext(context);
        OpenAL_Binding() = OpenALBinding{};
    }
    // Closes the device so that the library finishes the file, then reads it.
    WaveFile Finish() {
        alcCloseDevice(device);
        device = nullptr;
        WaveFile wave;
        ReadWave(WavePath(), &wave);
        EXPECT_EQ(wave.rate, kRate);
        EXPECT_EQ(wave.channels, 2);
        return wave;
    }
    uint32_t Buffer(const std::vector<int16_t>& data, int rate, int format = AL_FORMAT_MONO16) {
        // The samples stay in held for the whole test, so the pointer given to alBufferData
        // remains valid while the source plays. Growing held moves the inner vectors but not their
        // storage.
        held.push_back(data);
        uint32_t id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, held.back().data(), static_cast<int>(held.back().size() * 2), rate);
        return id;
    }
    // A buffer of 0 leaves the source empty, for a test that queues its buffers itself.
    uint32_t Source(uint32_t buffer, bool twoD) {
        uint32_t id = 0;
        alGenSources(1, &id);
        alSourcei(id, AL_SOURCE_2D_MIXER, twoD ? 1 : 0);
        if (buffer) alSourcei(id, AL_BUFFER, static_cast<int>(buffer));
        return id;
    }
    // Plays until the source stops (at most `limit` seconds) and a little beyond.
    void PlayToEnd(uint32_t source, double limit) {
        alSourcePlay(source);
        WaitStopped(source, limit);
        // Gives the last blocks time to reach the file and puts silence between this sound and the
        // next, which the measurements rely on.
        usleep(150000);
    }
    // Polls every 2 ms. A timeout marks the test as failed but lets it run on, so a caller that
    // needs the stop must check the result.
    bool WaitStopped(uint32_t source, double limit) {
        const int64_t end = Timing_Time() + static_cast<int64_t>(limit * 1e6);
        int state = AL_PLAYING;
        while (Timing_Time() < end) {
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) return true;
            usleep(2000);
        }
        ADD_FAILURE() << "the source did not stop within " << limit << " s";
        return false;
    }

    std::unique_ptr<LogCapture> log;
    ALCdevice_struct* device = nullptr;
    MixerContext* context = nullptr;
    std::vector<std::vector<int16_t>> held;
};

TEST_F(OutputTest, BindsTheSystemLibraryAndOpensItsDevice) {
    // The null device also gives a valid pointer, so only the class tells which back end was
    // opened.
    ASSERT_NE(dynamic_cast<ALCdevice_openal*>(device), nullptr);
    const std::string text = log->Text();
    EXPECT_EQ(text.find("Opened libopenal.so...\n"), 0u) << text;
    const char* names[] = {
        "alcCreateContext", "alcOpenDevice",   "alcMakeContextCurrent", "alGenBuffers",
        "alGenSources",     "alGetError",      "alBufferData",          "alSourceQueueBuffers",
        "alSourcePlay",     "alSourceStop",    "alGetSourcei",          "alSourceUnqueueBuffers",
        "alDeleteSources",  "alDeleteBuffers", "alcDestroyContext",     "alcCloseDevice",
        "alcGetString",     "alcGetIntegerv",  "alcCaptureOpenDevice",  "alcCaptureCloseDevice",
        "alcCaptureStart",  "alcCaptureStop",  "alcCaptureSamples"};
    // Each search begins just past the previous match, so the functions must be logged in the
    // order of the list. The leading newline ties a name to the start of its line.
    size_t at = 0;
    for (const char* name : names) {
        const size_t line = text.find(std::string("\n") + name + " : 0x", at);
        ASSERT_NE(line, std::string::npos) << name << " in\n" << text;
        at = line + 1;
    }
    const size_t device_line = text.find("g_device is 0x", at);
    const size_t context_line = text.find("g_context is 0x", device_line);
    EXPECT_NE(device_line, std::string::npos);
    EXPECT_NE(context_line, std::string::npos);
    EXPECT_NE(text.find("g_context is set as current\n", context_line), std::string::npos);
    EXPECT_EQ(text.find("Falling back"), std::string::npos);
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "HbOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetError(device), 0);
    // The program shows the library's names too; the library keeps its own (what it writes below
    // proves that its calls reach its own functions).
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "alcOpenDevice"), reinterpret_cast<void*>(&alcOpenDevice));
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so this also shows that
    // the binding holds it. The handle adds a reference, which dlclose gives back.
    void* library = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "alcOpenDevice"), reinterpret_cast<void*>(&alcOpenDevice));
    dlclose(library);
    // Stop ends the thread in time.
    const int64_t before = Timing_Time();
    alcCloseDevice(device);
    device = nullptr;
    EXPECT_LT(Timing_Time() - before, 3500000);
}

TEST_F(OutputTest, LevelFollowsTheTonesAndTheGain) {
    // A full-scale tone, then the same tone at gain 0.5, with silence between.
    const std::vector<int16_t> tone = Tone(kRate / 2, kRate, 1000, 32767);
    const uint32_t full = Source(Buffer(tone, kRate), true);
    const uint32_t half = Source(Buffer(tone, kRate), true);
    alSourcef(half, AL_GAIN, 0.5f);
    PlayToEnd(full, 2);
    PlayToEnd(half, 2);
    const WaveFile wave = Finish();
    const Span span = SoundSpan(wave);
    // Each tone lasts 24000 frames, so a span above 48000 is reached only when both tones and the
    // gap between them are in the file.
    ASSERT_GT(span.last - span.first, kRate);
    double reference = 0;
    for (int16_t s : tone) reference += static_cast<double>(s) * s;
    // The level is compared with the RMS of the input itself. A gain of 0.5 is 20 * log10(0.5) =
    // -6.02 dB.
    reference = std::sqrt(reference / tone.size());
    // Middle parts of both tones, clear of their edges.
    const int first = span.first + kRate / 10;
    // Counted back from the end: a window of 12000 frames that stops 4800 frames before the last
    // sound, well inside the second tone.
    const int second = span.last - kRate / 10 - kRate / 4;
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(Decibels(Rms(wave, channel, first, kRate / 4) / reference), 0.0, 0.2);
        EXPECT_NEAR(Decibels(Rms(wave, channel, second, kRate / 4) / reference), -6.02, 0.1);
    }
}

TEST_F(OutputTest, PanningPlacesTheSource) {
    const std::vector<int16_t> tone = Tone(kRate / 2, kRate, 1000, 20000);
    const uint32_t right = Source(Buffer(tone, kRate), false);
    alSource3f(right, AL_POSITION, 5, 0, 0);
    PlayToEnd(right, 2);
    usleep(100000);
    const uint32_t ahead = Source(Buffer(tone, kRate), false);
    alSource3f(ahead, AL_POSITION, 0, 0, -5);
    PlayToEnd(ahead, 2);
    const WaveFile wave = Finish();
    const Span span = SoundSpan(wave);
    ASSERT_GT(span.last - span.first, kRate);
    const int first = span.first + kRate / 10;
    const int second = span.last - kRate / 10 - kRate / 4;
    const double rightOnly = Rms(wave, 1, first, kRate / 4);
    ASSERT_GT(rightOnly, 1000);
    // The small addend keeps the logarithm finite when the left channel is exactly silent.
    EXPECT_LT(Decibels((Rms(wave, 0, first, kRate / 4) + 1e-9) / rightOnly), -60.0);
    EXPECT_NEAR(Decibels(Rms(wave, 0, second, kRate / 4) / Rms(wave, 1, second, kRate / 4)), 0.0, 0.1);
}

TEST_F(OutputTest, ResampledTonesKeepTheirPitch) {
    struct Case {
        int rate;
        float pitch;
        double heard;
    };
    // Pitch 2 doubles the frequency and halves the length: 1000 Hz is heard as 2000 Hz, and a
    // third of a second becomes 48000 / 3 / 2 = 8000 frames.
    const Case cases[] = {{22050, 1, 1000}, {24000, 1, 1000}, {44100, 1, 1000}, {44100, 2, 2000}};
    for (const Case& c : cases) {
        const uint32_t source = Source(Buffer(Tone(c.rate / 3, c.rate, 1000, 16000), c.rate), true);
        alSourcef(source, AL_PITCH, c.pitch);
        PlayToEnd(source, 2);
        usleep(60000);
    }
    const WaveFile wave = Finish();
    // Find each tone between silences and its loudest frequency in 50 Hz steps.
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at pitch " << c.pitch);
        while (frame < wave.Frames() && wave.At(frame, 0) == 0) ++frame;
        int end = frame;
        int quiet = 0;
        // A tone has zero samples of its own where it crosses zero, so only 200 silent frames in a
        // row (about 4 ms) end it. They are taken off the length afterwards.
        while (end < wave.Frames() && quiet < 200) {
            quiet = wave.At(end, 0) == 0 ? quiet + 1 : 0;
            ++end;
        }
        const int length = end - quiet - frame;
        ASSERT_GT(length, kRate / 10);
        // Leaves out 1000 frames at both ends, so the edges of the tone do not disturb the
        // frequency search.
        EXPECT_EQ(LoudestFrequency(wave, 0, frame + 1000, length - 2000), c.heard);
        EXPECT_NEAR(length, kRate / 3 / c.pitch, 800);
        frame = end;
    }
}

TEST_F(OutputTest, TenSecondsOfSoundGiveTenSecondsOfOutput) {
    const uint32_t source = Source(Buffer(Tone(10 * 22050, 22050, 1000, 16000), 22050), true);
    PlayToEnd(source, 12);
    const WaveFile wave = Finish();
    // Ten seconds are 480000 frames. A tolerance of 800 frames, about 17 ms, would show blocks
    // lost or repeated and a drift in the resampling.
    EXPECT_NEAR(NonSilentFrames(wave), 10 * kRate, 800);
}

TEST_F(OutputTest, QueueJoinsMakeNoClicks) {
    const int rate = 44100;
    const double amplitude = 16000;
    const std::vector<int16_t> tone = Tone(30000, rate, 440, amplitude);
    const uint32_t source = Source(0, true);
    // The pieces hold 10007, 7919 and 12074 samples and together make up the whole tone, without
    // gap or overlap.
    const int cuts[] = {0, 10007, 17926, 30000};
    uint32_t queue[3];
    for (int i = 0; i < 3; ++i) {
        queue[i] = Buffer(std::vector<int16_t>(tone.begin() + cuts[i], tone.begin() + cuts[i + 1]), rate);
    }
    alSourceQueueBuffers(source, 3, queue);
    PlayToEnd(source, 2);
    const WaveFile wave = Finish();
    const Span span = SoundSpan(wave);
    ASSERT_GT(span.last - span.first, kRate / 2);
    // The steepest step of a sine between two frames is amplitude * 2 * pi * frequency / rate,
    // here about 921. A click at a join would exceed it; the check allows about 942.
    const double largest = amplitude * 2 * M_PI * 440 / kRate;
    int worst = 0;
    // Skipping 100 frames at both ends leaves out the start and stop of the tone, where a larger
    // step is no join.
    for (int frame = span.first + 100; frame < span.last - 100; ++frame) {
        worst = std::max(worst, std::abs(wave.At(frame, 0) - wave.At(frame - 1, 0)));
    }
    EXPECT_LE(worst, largest * 1.02 + 2);
}

TEST_F(OutputTest, SystemSourceThatRanDryIsRestarted) {
    const uint32_t source = Source(Buffer(Tone(kRate, kRate, 1000, 16000), kRate), true);
    alSourcePlay(source);
    usleep(300000);
    // The playback thread waits in the mix; the system source plays its four blocks and stops.
    alcSuspendContext(context);
    usleep(200000);
    alcProcessContext(context);
    WaitStopped(source, 3);
    usleep(150000);
    const WaveFile wave = Finish();
    // The break may add silence, which is not counted, but the full second of tone must still
    // arrive.
    EXPECT_NEAR(NonSilentFrames(wave), kRate, 1600);
}

TEST_F(OutputTest, OutputClockFollowsThePlayedFrames) {
    usleep(200000);
    int64_t handed1 = 0, played1 = 0, handed2 = 0, played2 = 0;
    ASSERT_TRUE(Mixer_GetOutputClock(&handed1, &played1));
    const int64_t t1 = Timing_Time();
    usleep(300000);
    ASSERT_TRUE(Mixer_GetOutputClock(&handed2, &played2));
    const int64_t t2 = Timing_Time();
    EXPECT_LE(played1, handed1);
    EXPECT_LE(played2, handed2);
    EXPECT_LE(handed2 - played2, 6 * 800);
    // Times are in microseconds, and 48000 frames a second are 0.048 a microsecond: 300000 us give
    // 14400 frames. The tolerance of 2400 frames is 50 ms.
    EXPECT_NEAR(static_cast<double>(played2 - played1), (t2 - t1) * 0.048, 2400);
}

// Without a library, a device or a context the mixer falls back to the null device.
class FallbackTest : public OutputTest {
protected:
    // Left empty so that a test can change the binding first; it must then call Open itself,
    // before it uses the device or the log.
    void SetUp() override {}
    void Open() { OutputTest::SetUp(); }
};

TEST_F(FallbackTest, NoLibraryFallsBackToRealTimeSilence) {
    OpenAL_Binding().libraryNames[0] = "libtessel-no-such-openal.so";
    OpenAL_Binding().libraryNames[1] = "libtessel-no-such-openal.so.1";
    Open();
    EXPECT_EQ(dynamic_cast<ALCdevice_openal*>(device), nullptr);
    EXPECT_EQ(log->Text(),
              "dlopen failed to open libopenal.so, there will be no sound!\n"
              "Could not initialize audio output device.  Falling back to use dummy output.\n");
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "HbOpenAL Device");
    const uint32_t source = Source(Buffer(std::vector<int16_t>(kRate, 1000), kRate), true);
    usleep(50000);
    g_AudioTickTime = Timing_Time();
    alSourcePlay(source);
    const int64_t played = Timing_Time();
    ASSERT_TRUE(WaitStopped(source, 3));
    const double seconds = (Timing_Time() - played) / 1e6;
    // One second of samples must take about one second to play: a device that mixed as fast as it
    // could would stop the source far too early.
    EXPECT_GE(seconds, 0.995);
    EXPECT_LT(seconds, 1.3);
    // The null device's clock: the frames mixed, carried on by the time since.
    int64_t handed = 0, clock = 0;
    ASSERT_TRUE(Mixer_GetOutputClock(&handed, &clock));
    // Mixing goes in steps of 1600 frames, so the handed count is a multiple of that. The clock
    // may run ahead of it here, unlike with the system library, but by less than three steps, 4800
    // frames or 0.1 s.
    EXPECT_EQ(handed % 1600, 0);
    EXPECT_GE(clock, handed);
    EXPECT_LT(clock, handed + 3 * 1600);
}

TEST_F(FallbackTest, NoSystemDeviceFallsBack) {
    UseWaveOutput();
    // Here the library itself loads and only its device fails to open, so the log shows the
    // library opened, a null device and no attempt at a context.
    OpenAL_Binding().deviceName = "Tessel No Such Device";
    Open();
    EXPECT_EQ(dynamic_cast<ALCdevice_openal*>(device), nullptr);
    const std::string text = log->Text();
    EXPECT_EQ(text.find("dlopen failed"), std::string::npos);
    EXPECT_NE(text.find("Opened libopenal.so...\n"), std::string::npos);
    EXPECT_NE(text.find("g_device is (nil)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not initialize audio output device.  Falling back to use dummy output.\n"),
              std::string::npos);
    EXPECT_EQ(text.find("g_context"), std::string::npos);
}

}  // namespace
}  // namespace mixer_test
