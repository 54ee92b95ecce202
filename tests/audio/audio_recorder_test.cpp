// Recorders over the capture back end, recording the monitor of a private sound server's null sink
// into which the server plays a 1 kHz tone; and the order of the per-frame update's steps, read
// from the events the recorder and a play queue post while it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "audio/audio_engine.h"
#include "buffer_sound_fixture.h"
#include "core/timing.h"
#include "openal_wave.h"
#include "sound_server.h"

namespace {

using sound_test::PostedEvents;
using ::testing::HasSubstr;

class AudioRecorderTest : public sound_test::BufferSoundTest {
protected:
    void SetUp() override {
        mixer_test::UseWaveOutput();
        ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
        // The system library, and with it the capture devices, comes with an output device.
        output = alcOpenDevice(nullptr);
        BufferSoundTest::SetUp();
        MakeSources(4);
    }
    void TearDown() override {
        BufferSoundTest::TearDown();
        alcCloseDevice(output);
    }
    // The index of the first listed capture device whose name holds `part`, after enumerating.
    int Device(const char* part) {
        Audio_EnumerateRecorders();
        for (size_t i = 0; i < g_AudioRecorderNames.size(); ++i)
            if (g_AudioRecorderNames[i].find(part) != std::string::npos) return static_cast<int>(i);
        ADD_FAILURE() << "no capture device with \"" << part << "\"";
        return -1;
    }
    // Waits until the recorder's ring holds more than `samples`.
    bool WaitForSamples(int recorder, int samples) {
        const int64_t end = Timing_Time() + 3000000;
        while (Timing_Time() < end) {
            int waiting = 0;
            alcGetIntegerv(Audio_GetRecorder(recorder)->device, ALC_CAPTURE_SAMPLES, 1, &waiting);
            if (waiting > samples) return true;
            usleep(10000);
        }
        return false;
    }

    mixer_test::SoundServer server;
    ALCdevice_struct* output = nullptr;
};

TEST_F(AudioRecorderTest, TheDeviceListAndItsInfo) {
    mixer_test::LogCapture log;
    // Nothing is listed before the first count.
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1);
    const int count = Audio_EnumerateRecorders();
    ASSERT_GT(count, 0);
    std::vector<std::string> names;
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    for (const char* name = list; name && *name; name += std::strlen(name) + 1) names.push_back(name);
    EXPECT_EQ(g_AudioRecorderNames, names);

    const int info = Audio_GetRecorderInfo(count - 1);
    ASSERT_GE(info, 0);
    EXPECT_EQ(sound_test::MapPairs(info),
              (std::map<std::string, std::string>{{"name", names.back()},
                                                  {"index", std::to_string(count - 1)},
                                                  {"data_format", "4"},
                                                  {"sample_rate", "16000"},
                                                  {"channels", "0"}}));
    DsMap_Destroy(info);
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(count), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(count + 1), -1);
    EXPECT_EQ(log.Text(),
              "audio_get_recorder_info: device 0 no longer attached\n"
              "audio_get_recorder_info: device -1 not available\n"
              "audio_get_recorder_info: device " +
                  std::to_string(count) +
                  " no longer attached\n"
                  "audio_get_recorder_info: device " +
                  std::to_string(count + 1) + " not available\n");
}

TEST_F(AudioRecorderTest, StartingRefusesWhatCannotRecord) {
    const int count = Audio_EnumerateRecorders();
    g_AudioRecorderNames.push_back("Tessel No Such Capture Device");
    struct Case {
        int device;
        std::string log;
    };
    const Case cases[] = {
        {-1, "audio_start_recording: device -1 out of range\n"},
        {count + 2, "audio_start_recording: device " + std::to_string(count + 2) + " out of range\n"},
        {count + 1, "audio_start_recording: device " + std::to_string(count + 1) + " not available\n"},
        {count, "audio_start_recording : Unable to open recording device 'Tessel No Such Capture Device'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        mixer_test::LogCapture log;
        EXPECT_EQ(Audio_StartRecording(c.device), -1);
        EXPECT_THAT(log.Text(), HasSubstr(c.log));
    }
    EXPECT_TRUE(g_AudioRecorders.empty() || !g_AudioRecorders[0]);
}

TEST_F(AudioRecorderTest, ARecorderPostsWhatItHeardOnceATenthOfASecondWaits) {
    const int device = Device("Monitor");
    ASSERT_GE(device, 0);
    const int recorder = Audio_StartRecording(device);
    ASSERT_EQ(recorder, 0);
    {
        mixer_test::LogCapture log;
        EXPECT_EQ(Audio_StartRecording(device), -1);
        EXPECT_EQ(log.Text(),
                  "audio_start_recording: device " + std::to_string(device) + " already recording\n");
    }
    Audio_Tick();  // nothing has been heard yet
    EXPECT_TRUE(PostedEvents().empty());
    ASSERT_TRUE(WaitForSamples(recorder, 1600));
    Audio_Tick();
    ASSERT_EQ(PostedEvents().size(), 1u);
    const sound_test::PostedEvent event = PostedEvents()[0];
    EXPECT_EQ(event.kind, 73);
    const int length = std::stoi(event.pairs.at("data_len"));
    EXPECT_GT(length, 3200);
    EXPECT_EQ(length % 2, 0);
    EXPECT_EQ(event.pairs.at("channel_index"), "0");
    EXPECT_EQ(event.pairs.at("buffer_id"), std::to_string(event.buffer));
    IBuffer* buffer = Buffer_Get(event.buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->kind, kBufferKindFast);
    EXPECT_EQ(buffer->size, length);
    EXPECT_EQ(buffer->used_size, length);
    // What it heard is the server's tone.
    mixer_test::WaveFile wave;
    wave.channels = 1;
    wave.rate = kRecorderSampleRate;
    wave.samples.resize(static_cast<size_t>(length / 2));
    std::memcpy(wave.samples.data(), buffer->data, static_cast<size_t>(length));
    EXPECT_EQ(mixer_test::LoudestFrequency(wave, 0, 0, wave.Frames()), 1000);

    EXPECT_EQ(Audio_StopRecording(recorder), 0);
    mixer_test::LogCapture log;
    EXPECT_EQ(Audio_StopRecording(recorder), -1);
    EXPECT_EQ(Audio_StopRecording(-3), -1);
    EXPECT_EQ(log.Text(),
              "audio_stop_recording : recorder 0 is not currently recording\n"
              "audio_stop_recording : recorder -3 is not currently recording\n");
    // The device can be recorded again, in the freed slot.
    EXPECT_EQ(Audio_StartRecording(device), 0);
}

// What the steps before the recorder and the queue steps had done when their events were posted.
struct Snapshot {
    int kind = 0;
    int64_t tickTime = 0;
    float listenerX = 0;      // the mixer's listener (step 4)
    float soundGain = 0;      // a fade that has ended (step 7)
    float sourceGain = 0;     // its voice's source (step 8)
    float sourceX = 0;        // the emitter's voice (step 9)
    size_t eventsBefore = 0;  // events already posted (steps 10, 11)
    bool endChecked = false;  // the closing mixer check (step 12)
};
std::vector<Snapshot> g_snapshots;
uint32_t g_watchedSource = 0;
int g_watchedSound = 0;
mixer_test::LogCapture* g_capture = nullptr;

void Snap(int kind) {
    Snapshot s;
    s.kind = kind;
    s.tickTime = g_AudioTickTime.load();
    s.listenerX = alcGetCurrentContext()->listenerPosition[0];
    s.soundGain = Audio_GetSound(g_watchedSound)->gain;
    // The gain set, not the one the mix is ramping through.
    MixerSource* source = Mixer_FindSource(alcGetCurrentContext(), g_watchedSource);
    s.sourceGain = source ? source->targetGain : -1.0f;
    s.sourceX = source ? source->position[0] : -1.0f;
    s.eventsBefore = PostedEvents().size();
    s.endChecked = g_capture->Text().find("Audio_Tick End") != std::string::npos;
    g_snapshots.push_back(s);
    // A mixer error left by the last steps is reported by the closing check.
    if (kind == 74) alSourcef(g_watchedSource, 0x7777, 1.0f);
}

void SnapMapEvent(int map, int kind) {
    Snap(kind);
    sound_test::RecordMapEvent(map, kind);
}

void SnapMapBufferEvent(int map, int buffer, int kind) {
    Snap(kind);
    sound_test::RecordMapBufferEvent(map, buffer, kind);
}

TEST_F(AudioRecorderTest, TheTickRunsItsStepsInOrder) {
    const int recorder = Audio_StartRecording(Device("Monitor"));
    ASSERT_EQ(recorder, 0);
    // A looping sound on an emitter, with a fade that has ended and an emitter move not yet sent.
    const int buffer = SampleBuffer(std::vector<int16_t>(4800, 1000));
    g_watchedSound = Audio_CreateBufferSound(buffer, kBufferS16, 48000, 0, 0, kAudioMono);
    const int emitter = Audio_CreateEmitter();
    const int voice = Audio_PlaySound(emitter, g_watchedSound, 1, 1);
    ASSERT_GE(voice, kVoiceIdBase);
    g_watchedSource = g_AudioSources[static_cast<size_t>(Audio_FindVoice(voice)->sourceIndex)];
    CSound* sound = Audio_GetSound(g_watchedSound);
    sound->fadeStartGain = 1.0f;
    sound->fadeTargetGain = 0.25f;
    sound->fadeStartTime = 1;
    sound->fadeEndTime = 2;
    g_AudioEmitters[static_cast<size_t>(emitter)]->x = 7.0f;
    g_AudioListener.position[0] = 5.0f;
    // A queue whose one region has played out.
    const int queue = Audio_CreatePlayQueue(kBufferS16, 48000, kAudioMono);
    Audio_QueueSound(queue, SampleBuffer(std::vector<int16_t>(480, 1000)), 0, 0);
    Audio_PlaySimpleSound(queue, 0, 1);
    Mix(600);
    ASSERT_TRUE(WaitForSamples(recorder, 1600));

    Audio_PostMapEvent = SnapMapEvent;
    Audio_PostMapBufferEvent = SnapMapBufferEvent;
    g_snapshots.clear();
    mixer_test::LogCapture log;
    g_capture = &log;
    const int64_t before = Timing_Time();
    Audio_Tick();
    g_capture = nullptr;

    ASSERT_EQ(g_snapshots.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Snapshot& s = g_snapshots[i];
        SCOPED_TRACE(s.kind);
        EXPECT_EQ(s.kind, i == 0 ? 73 : 74);
        EXPECT_GE(s.tickTime, before);
        EXPECT_EQ(s.listenerX, 5.0f);
        EXPECT_EQ(s.soundGain, 0.25f);
        EXPECT_FLOAT_EQ(s.sourceGain, 0.25f);
        EXPECT_EQ(s.sourceX, 7.0f);
        EXPECT_EQ(s.eventsBefore, i);
        EXPECT_FALSE(s.endChecked);
    }
    EXPECT_THAT(log.Text(), HasSubstr("OpenAL error: 40962 (Audio_Tick End)\n"));

    // Suspended, the tick does nothing at all.
    {
        mixer_test::LogCapture suspending;
        Audio_Suspend();
        EXPECT_EQ(suspending.Text(), "Suspending Audio...\nAudio Suspended\n");
    }
    g_snapshots.clear();
    ASSERT_TRUE(WaitForSamples(recorder, 1600));
    Audio_Tick();
    EXPECT_TRUE(g_snapshots.empty());
    Audio_Resume();
    Audio_Tick();
    EXPECT_EQ(g_snapshots.size(), 1u);
}

}  // namespace
