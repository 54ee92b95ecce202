// Sound hardware start-up opens one device and context, and not at all while audio is off.
#include "audio/sound_hardware.h"

#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "audio/openal_library.h"
#include "core/runner_options.h"
#include "openal_wave.h"

namespace {

class SoundHardwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The null device: no system output from a start-up test.
        OpenAL_Binding().libraryNames[0] = "libtessel-no-such-openal.so";
        // With neither name to be found, the binding cannot reach a system library through them.
        OpenAL_Binding().libraryNames[1] = "libtessel-no-such-openal.so.1";
        RunnerOptions.noAudio = false;
        // The current context outlives a test, so it is cleared here; otherwise the check for a
        // null current context could see one left by an earlier test.
        alcMakeContextCurrent(nullptr);
    }
};

TEST_F(SoundHardwareTest, AudioOffOpensNothing) {
    RunnerOptions.noAudio = true;
    SoundHardware::Init();
    EXPECT_FALSE(SoundHardware_DeviceOpen());
    EXPECT_EQ(SoundHardware_Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(SoundHardwareTest, OpensOnceAndKeepsTheContextCurrent) {
    SoundHardware::Init();
    ASSERT_TRUE(SoundHardware_DeviceOpen());
    MixerContext* context = SoundHardware_Context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(alcGetCurrentContext(), context);
    ALCdevice_struct* device = alcGetContextsDevice(context);
    ASSERT_NE(device, nullptr);
    // A second start-up must keep both the context and its device, so both pointers are compared
    // with those of the first.
    SoundHardware::Init();
    EXPECT_EQ(SoundHardware_Context(), context);
    EXPECT_EQ(alcGetContextsDevice(SoundHardware_Context()), device);
}

TEST_F(SoundHardwareTest, APendingMixerErrorIsLogged) {
    SoundHardware::Init();
    ASSERT_TRUE(SoundHardware_DeviceOpen());
    // The capture begins after the first start-up, so that the exact comparison below sees only
    // what the second one prints.
    mixer_test::LogCapture log;
    uint32_t source = 0;
    alGenSources(1, &source);
    alSourcef(source, 0x7777, 1.0f);  // no such parameter
    SoundHardware::Init();
    // The code appears in hexadecimal and decimal: 0xa002 is 40962. Reporting it also takes it
    // from the mixer, as the next check shows.
    EXPECT_EQ(log.Text(), "AL Error : 0000a002(40962)\n");
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
