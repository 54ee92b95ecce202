// The capture back end and the device queries, recording the monitor of a null sink of a private
// sound server into which the server itself plays a 1 kHz tone.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "audio/openal_library.h"
#include "core/timing.h"
#include "openal_wave.h"
#include "sound_server.h"

namespace mixer_test {
namespace {

constexpr int kCaptureRate = 16000;

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseWaveOutput();
        ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
        output = alcOpenDevice(nullptr);
    }
    void TearDown() override {
        if (capture) alcCaptureCloseDevice(capture);
        alcCloseDevice(output);
    }
    // The first capture device whose name holds `part`, from the list the system library gives.
    std::string FindCaptureDevice(const char* part) {
        const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
        std::string all;
        for (const char* name = list; name && *name; name += std::strlen(name) + 1) {
            all += std::string(name) + "; ";
            if (std::strstr(name, part)) return name;
        }
        ADD_FAILURE() << "no capture device with \"" << part << "\" in: " << all;
        return "";
    }
    int Available() {
        int samples = -1;
        alcGetIntegerv(capture, ALC_CAPTURE_SAMPLES, 1, &samples);
        return samples;
    }

    SoundServer server;
    ALCdevice_struct* output = nullptr;
    ALCdevice_struct* capture = nullptr;
};

TEST_F(CaptureTest, RecordsTheMonitorIntoTheRing) {
    const std::string name = FindCaptureDevice("Monitor");
    ASSERT_FALSE(name.empty());
    // Frequency, format and size are the device's own whatever is asked.
    capture = alcCaptureOpenDevice(name.c_str(), 44100, AL_FORMAT_STEREO16, 10);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(alcCaptureOpenDevice(name.c_str(), 16000, AL_FORMAT_MONO16, 1024), nullptr);  // one at a time
    EXPECT_EQ(Available(), 0);
    alcCaptureStart(capture);
    const int64_t end = Timing_Time() + 3000000;
    while (Available() < 6000 && Timing_Time() < end) usleep(10000);
    alcCaptureStop(capture);
    const int available = Available();
    ASSERT_GE(available, 6000);
    EXPECT_EQ(available % 1024, 0);  // moved in steps of 1024 samples

    // Asking for more gets what the ring holds; the rest of the buffer is left alone.
    std::vector<int16_t> samples(static_cast<size_t>(available) + 5000, 12345);
    alcCaptureSamples(capture, samples.data(), available + 5000);
    EXPECT_EQ(Available(), 0);
    EXPECT_EQ(samples[available], 12345);
    EXPECT_EQ(samples.back(), 12345);

    WaveFile wave;
    wave.channels = 1;
    wave.rate = kCaptureRate;
    wave.samples.assign(samples.begin() + 2048, samples.begin() + available);
    EXPECT_EQ(LoudestFrequency(wave, 0, 0, wave.Frames()), 1000);
    EXPECT_GT(Rms(wave, 0, 0, wave.Frames()), 100);
    EXPECT_TRUE(alcCaptureCloseDevice(capture));
    capture = nullptr;
}

TEST_F(CaptureTest, UnknownCaptureDeviceGivesNone) {
    EXPECT_EQ(alcCaptureOpenDevice("Tessel No Such Capture Device", 16000, AL_FORMAT_MONO16, 1024), nullptr);
}

TEST_F(CaptureTest, DeviceQueries) {
    LogCapture log;
    EXPECT_EQ(alcGetString(output, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(output, 0x1234), nullptr);
    int value = 77;
    alcGetIntegerv(output, ALC_CAPTURE_SAMPLES, 0, &value);
    EXPECT_EQ(value, 77);
    alcGetIntegerv(output, ALC_CAPTURE_SAMPLES, 1, nullptr);
    alcGetIntegerv(output, ALC_CAPTURE_SAMPLES, 1, &value);
    EXPECT_EQ(value, 0);  // an output device has no samples
    alcGetIntegerv(output, 0x1000, 1, &value);
    EXPECT_EQ(log.Text(),
              "HbOpenAl alcGetString currently does not support getting the name of a device\n"
              "HbOpenAl alcGetIntegerv currently does not support parameter 4096\n");
}

TEST(CaptureWithoutLibrary, GivesNoneAndNoList) {
    OpenAL_Binding().libraryNames[0] = "libtessel-no-such-openal.so";
    OpenAL_Binding().libraryNames[1] = "libtessel-no-such-openal.so.1";
    ALCdevice_struct* output = alcOpenDevice(nullptr);
    EXPECT_EQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcCaptureOpenDevice("anything", 16000, AL_FORMAT_MONO16, 1024), nullptr);
    alcCloseDevice(output);
    OpenAL_Binding() = OpenALBinding{};
}

}  // namespace
}  // namespace mixer_test
