// The mixing core: output layout, source gains, the mix of one block and the advance.
#include <cmath>
#include <limits>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "mixer_fixture.h"

namespace mixer_test {
namespace {

// The cosine of 45 degrees. Its square is 0.5, so a centred sound puts half its power into each
// channel.
constexpr float kHalf = 0.70710677f;
constexpr int kLeft = 0;
constexpr int kRight = 1;

// Helpers that build buffers, start sources and run blocks. Mixing and advancing are separate
// steps: Mix leaves play positions where they are, and Mixer_Advance then moves them, so a test of
// positions or states needs both with the same frame count.
class MixTest : public MixerTest {
protected:
    // A buffer of the given 16-bit mono samples.
    uint32_t Mono16(std::vector<int16_t> values, int frequency = 48000) {
        uint32_t id = 0;
        alGenBuffers(1, &id);
        samples.push_back(std::move(values));
        // The size is in bytes, two per sample. `samples` keeps the data alive until the fixture
        // is destroyed, which is after TearDown has destroyed the context.
        alBufferData(id, AL_FORMAT_MONO16, samples.back().data(), static_cast<int>(samples.back().size() * 2),
                     frequency);
        return id;
    }
    // A buffer of `frames` mono float frames of one value.
    uint32_t MonoFloat(int frames, float value, int frequency = 48000) {
        floats.emplace_back(static_cast<size_t>(frames), value);
        uint32_t id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, AL_FORMAT_MONO_FLOAT32, floats.back().data(), frames * 4, frequency);
        return id;
    }
    // A 2D source (both channels at the source gain) playing the buffer.
    uint32_t Play2D(uint32_t buffer, bool looping = false) {
        const uint32_t source = NewSource();
        alSourcei(source, AL_SOURCE_2D_MIXER, 1);
        alSourcei(source, AL_BUFFER, static_cast<int>(buffer));
        alSourcei(source, AL_LOOPING, looping ? 1 : 0);
        alSourcePlay(source);
        return source;
    }
    std::vector<int16_t> Mix(int frames) {
        // Two interleaved samples per frame, so left is at i * 2 and right at i * 2 + 1. The fill
        // of 12345 exposes any frame the mixer fails to write, silent ones included.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
        Mixer_Mix(&device, out.data(), frames, true);
        return out;
    }
    std::vector<int16_t> MixAndAdvance(int frames) {
        std::vector<int16_t> out = Mix(frames);
        Mixer_Advance(&device, frames);
        return out;
    }
    std::vector<float> Gains(uint32_t id, float* pitchFactor = nullptr, bool pan = true) {
        // The fill of -1 exposes channels left unwritten. The source gain is passed as 1, so the
        // result holds only pan, attenuation, cone and limits.
        std::vector<float> gains(kMixerOutputChannels, -1.0f);
        const float factor = Mixer_CalcSourceGains(Source(id), context, &device, gains.data(), pan, 1.0f);
        if (pitchFactor) *pitchFactor = factor;
        return gains;
    }

    // Sample data behind the float buffers. When the outer vector grows, the inner vectors are
    // moved and keep their storage, so the pointers given to alBufferData stay valid.
    std::vector<std::vector<float>> floats;
};

TEST_F(MixTest, StereoOutputLayoutAndPanningTable) {
    EXPECT_EQ(device.channelCount, 2);
    EXPECT_EQ(device.speakerMap[0], 0);
    EXPECT_EQ(device.speakerMap[1], 1);
    struct Row {
        int row;
        float left, right;
    };
    // The rows run clockwise round the listener, 128 to a quarter turn: 0 ahead, 128 right, 256
    // behind, 384 left. Ahead and behind are equal because two speakers cannot tell them apart.
    const Row rows[] = {{0, kHalf, kHalf}, {256, kHalf, kHalf}, {128, 0.0f, 1.0f}, {384, 1.0f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_NEAR(device.panningTable[row.row][kLeft], row.left, 1e-5f);
        EXPECT_NEAR(device.panningTable[row.row][kRight], row.right, 1e-5f);
        for (int c = 2; c < kMixerOutputChannels; ++c) EXPECT_EQ(device.panningTable[row.row][c], 0.0f);
    }
    // Every row keeps the power of the sound: cos^2 + sin^2.
    for (int p = 0; p < kMixerPanningRows; ++p) {
        // Constant power keeps a sound equally loud as it moves round: 0 and 1 at the side, 0.7071
        // twice in the middle, with squares adding up to 1 in both cases.
        const float* r = device.panningTable[p];
        EXPECT_NEAR(r[0] * r[0] + r[1] * r[1], 1.0f, 1e-5f) << p;
    }
    // Each lookup returns the fallback passed in, so the layout above is the one used when nothing
    // is configured.
    EXPECT_STREQ(Mixer_GetConfigValue("layout", "x"), "x");
    EXPECT_TRUE(Mixer_GetConfigBool("stereodup", true));
    EXPECT_FALSE(Mixer_GetConfigBool("scalemix", false));
}

TEST_F(MixTest, GainsFollowTheDirectionOfTheSource) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y, z;
        bool relative;
        bool twoD;
        float left, right;
    };
    // A source at the listener has no direction and is heard as if ahead. NaN and infinite
    // positions must end up there too: dividing infinity by an infinite length gives NaN, and
    // converting NaN to an integer table row is undefined in C++. A 2D source skips the pan and
    // gets the full gain twice.
    const Case cases[] = {
        {"right", 5, 0, 0, false, false, 0, 1},
        {"left", -5, 0, 0, false, false, 1, 0},
        {"ahead", 0, 0, -5, false, false, kHalf, kHalf},
        {"behind", 0, 0, 5, false, false, kHalf, kHalf},
        {"relative at the listener", 0, 0, 0, true, false, kHalf, kHalf},
        {"2D", 5, 0, 0, false, true, 1, 1},
        {"NaN", nan, 0, nan, false, false, kHalf, kHalf},
        {"infinite", -inf, 0, 3, false, false, kHalf, kHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = NewSource();
        alSourcei(id, AL_DISTANCE_MODEL_MIXER, 0);  // no attenuation: the gains are the pan alone
        alSource3f(id, AL_POSITION, c.x, c.y, c.z);
        alSourcei(id, AL_SOURCE_RELATIVE, c.relative ? 1 : 0);
        alSourcei(id, AL_SOURCE_2D_MIXER, c.twoD ? 1 : 0);
        float pitchFactor = 0;
        const std::vector<float> gains = Gains(id, &pitchFactor);
        EXPECT_NEAR(gains[kLeft], c.left, 1e-5f);
        EXPECT_NEAR(gains[kRight], c.right, 1e-5f);
        for (int i = 2; i < kMixerOutputChannels; ++i) EXPECT_EQ(gains[i], 0.0f);
        EXPECT_FLOAT_EQ(pitchFactor, 1.0f);
    }
}

TEST_F(MixTest, NoPanningGivesTheGainOnBothChannels) {
    const uint32_t id = NewSource();
    // Far to the right, yet both channels get the same value because panning is off. With
    // reference 1 and rolloff 1 the gain is 1 / (1 + (5 - 1)) = 0.2.
    alSource3f(id, AL_POSITION, 5, 0, 0);
    const std::vector<float> gains = Gains(id, nullptr, false);
    EXPECT_FLOAT_EQ(gains[kLeft], 0.2f);  // inverse clamped at distance 5
    EXPECT_FLOAT_EQ(gains[kRight], 0.2f);
}

TEST_F(MixTest, AttenuationPerDistanceModel) {
    struct Case {
        int model;
        float reference, maximum, rolloff, distance, expected;
    };
    // Inverse is ref / (ref + rolloff * (d - ref)): at distance 4 that is 1 / (1 + 3) = 0.25, and
    // at 0.5 the unclamped model rises to 1 / 0.5 = 2. Linear falls from the reference to the
    // maximum, so 20 counts as 10 and gives 0. Exponent is (d / ref) to the power of -rolloff: (8
    // / 2) to the power of -1.5 is 0.125. A reference of 0, an empty range and an unknown model
    // all give 1 and must not divide by zero.
    const Case cases[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 0.5f, 1.0f},
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 4, 0.25f},
        {AL_INVERSE_DISTANCE_CLAMPED, 1, 10, 1, 20, 0.1f},
        {AL_INVERSE_DISTANCE, 1, 10, 1, 0.5f, 2.0f},
        {AL_INVERSE_DISTANCE, 1, 10, 1, 20, 1.0f / 20},
        {AL_INVERSE_DISTANCE, 0, 10, 1, 4, 1.0f},
        {0xD003, 1, 10, 2, 8, 1 - 2 * 7.0f / 9},  // negative, not limited
        {0xD003, 1, 10, 1, 20, 0.0f},
        {0xD003, 4, 4, 1, 20, 1.0f},
        {0xD004, 1, 10, 1, 0.5f, 1.0f},
        {0xD005, 2, 100, 1.5f, 8, 0.125f},
        {0xD005, 2, 100, 1, 0, 1.0f},
        {AL_EXPONENT_DISTANCE_CLAMPED, 2, 4, 1, 8, 0.5f},
        {AL_INVERSE_DISTANCE_CLAMPED, 5, 2, 1, 8, 1.0f},  // reference beyond the maximum
        {AL_EXPONENT_DISTANCE_CLAMPED, 5, 2, 1, 8, 1.0f},
        {0, 1, 10, 1, 8, 1.0f},
        {0x1234, 1, 10, 1, 8, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.model << std::dec << " at " << c.distance);
        const uint32_t id = NewSource();
        MixerSource* source = Source(id);
        // Fields are written directly because the table holds values such as the unknown model
        // 0x1234, and the calculation has to cope with them on its own.
        source->distanceModel = c.model;
        source->referenceDistance = c.reference;
        source->maxDistance = c.maximum;
        source->rolloffFactor = c.rolloff;
        source->minGain = -10.0f;  // so that the model's own value shows
        source->maxGain = 10.0f;
        // The listener is at the origin, so the distance is exactly the value in the table.
        source->position[2] = -c.distance;
        const std::vector<float> gains = Gains(id, nullptr, false);
        EXPECT_NEAR(gains[kLeft], c.expected, 1e-6f);
    }
}

TEST_F(MixTest, ConeAndGainLimits) {
    struct Case {
        const char* name;
        float directionZ;  // the source at (0, 0, -5) points along z
        float inner, outer, outerGain;
        float gain, minGain, maxGain, listenerGain;
        float expected;
    };
    // The angle is measured between the source's direction and the line to the listener. At 180
    // degrees, with cones of 90 and 270, it is (180 - 90) / (270 - 90) = half way from gain 1 to
    // the outer gain 0, so 0.5. A zero direction does not switch the cone off: with 30 and 60 it
    // counts as outside. Cones of 360 take the cone out of the last three cases.
    const Case cases[] = {
        {"facing the listener", 1, 30, 90, 0.25f, 1, 0, 1, 1, 1.0f},
        {"away, beyond the outer cone", -1, 30, 90, 0.25f, 1, 0, 1, 1, 0.25f},
        {"away, between the cones", -1, 90, 270, 0, 1, 0, 1, 1, 0.5f},
        {"no direction", 0, 30, 60, 0, 1, 0, 1, 1, 0.0f},
        {"minimum gain", 1, 360, 360, 0, 0.1f, 0.5f, 1, 1, 0.5f},
        {"maximum gain", 1, 360, 360, 0, 1, 0, 0.3f, 1, 0.3f},
        {"listener gain", 1, 360, 360, 0, 1, 0, 1, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = NewSource();
        MixerSource* source = Source(id);
        source->distanceModel = 0;
        source->position[2] = -5;
        source->direction[2] = c.directionZ;
        source->coneInnerAngle = c.inner;
        source->coneOuterAngle = c.outer;
        source->coneOuterGain = c.outerGain;
        source->minGain = c.minGain;
        source->maxGain = c.maxGain;
        // The context is shared by all cases, so each one sets the listener gain afresh.
        context->listenerGain = c.listenerGain;
        std::vector<float> gains(kMixerOutputChannels);
        // Called directly and not through Gains(), which fixes the source gain at 1; the minimum
        // gain case needs 0.1.
        Mixer_CalcSourceGains(source, context, &device, gains.data(), false, c.gain);
        EXPECT_NEAR(gains[kLeft], c.expected, 1e-5f);
    }
}

TEST_F(MixTest, DopplerPitchFactor) {
    // Must match the context's default speed of sound, since the test does not set it.
    const float c = 343.3f;
    struct Case {
        const char* name;
        float sourceVelocity, listenerVelocity, scale, contextFactor;
        float expected;
    };
    // The source sits ahead at (0, 0, -5); velocities are along z, towards the listener positive.
    const Case cases[] = {
        {"still", 0, 0, 1, 1, 1.0f},
        {"source approaching", 10, 0, 1, 1, c / (c - 10)},
        {"source receding", -10, 0, 1, 1, c / (c + 10)},
        {"listener approaching", 0, -10, 1, 1, (c + 10) / c},
        {"source at the limit", 1000, 0, 1, 1, c / 1.0f},
        {"listener beyond the limit", 0, 1000, 1, 1, 1.0f / c},
        {"half scale", 10, 0, 0.5f, 1, c / (c - 5)},
        {"scale 0", 10, 0, 0, 1, 1.0f},
        {"context factor 2", 10, 0, 1, 2, c / (c - 20)},
    };
    // The factor is (c - listener speed) / (c - source speed), both along the line from source to
    // listener. A source approaching at 10 gives 343.3 / 333.3 = 1.03. The source scale and the
    // context factor multiply the speeds, so 10 becomes 5 at half scale and 20 at factor 2. Speeds
    // near or above that of sound are held so that neither difference drops below 1, which
    // prevents division by zero and negative pitch.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t id = NewSource();
        alSource3f(id, AL_POSITION, 0, 0, -5);
        alSource3f(id, AL_VELOCITY, 0, 0, k.sourceVelocity);
        alSourcef(id, AL_DOPPLER_SCALE_MIXER, k.scale);
        context->dopplerFactor = k.contextFactor;
        alListener3f(AL_VELOCITY, 0, 0, k.listenerVelocity);
        float factor = 0;
        Gains(id, &factor);
        // The tolerance is relative because the expected factors run from about 0.003 to 343.
        EXPECT_NEAR(factor, k.expected, k.expected * 1e-5f);
        // A 2D source has no Doppler.
        alSourcei(id, AL_SOURCE_2D_MIXER, 1);
        Gains(id, &factor);
        EXPECT_FLOAT_EQ(factor, 1.0f);
    }
}

TEST_F(MixTest, FullScaleConvertsToTheSixteenBitLimits) {
    // Three stereo frames. Samples are scaled by 32768, so 0.5 becomes 16384, while 1.0 would
    // become 32768, one more than 16 bits can hold, and is limited to 32767. Without the limit,
    // 2.0 and -3.0 would wrap round.
    floats.push_back({1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -3.0f});
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, floats.back().data(), 6 * 4, 48000);
    Play2D(buffer);
    const std::vector<int16_t> out = Mix(3);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 16384, -8192, 32767, -32768}));
}

TEST_F(MixTest, OnlyPlayingSourcesOfTheDeviceMaskAreMixed) {
    // The amplitudes differ so that a source mixed by mistake shows in the sum: alone this one
    // gives 0.25 * 32768 = 8192, while the paused one would add 4096 and the masked one 2048.
    const uint32_t playing = Play2D(MonoFloat(16, 0.25f));
    const uint32_t paused = Play2D(MonoFloat(16, 0.125f));
    alSourcePause(paused);
    const uint32_t otherMask = Play2D(MonoFloat(16, 0.0625f));
    // Has to follow the play, because alSourcePlay overwrites the source's mask with the
    // context's.
    Mixer_SetSourceListenerMask(otherMask, 2);
    const uint32_t noBuffer = NewSource();
    alSourcePlay(noBuffer);
    const std::vector<int16_t> out = MixAndAdvance(4);
    for (int16_t sample : out) EXPECT_EQ(sample, 8192);
    EXPECT_EQ(Source(playing)->playPosition, 4u);
    EXPECT_EQ(Source(paused)->playPosition, 0u);
    // Advance moves a playing source whatever its mask, once a mix has set its pitch factor.
    Mixer_SetSourceListenerMask(otherMask, 3);
    // Mask 3 shares a bit with the device, so the source is mixed for the first time and moves to
    // frame 4.
    MixAndAdvance(4);
    Mixer_SetSourceListenerMask(otherMask, 2);
    MixAndAdvance(4);
    // Mixed in the second block only, but advanced in the second and the third: 4 + 4 = 8. It did
    // not move in the first block, when no mix had reached it yet.
    EXPECT_EQ(Source(otherMask)->playPosition, 8u);
}

TEST_F(MixTest, GainChangeRampsOverTheNextBlock) {
    // Looping, because the three blocks of 64 frames run past the 100 frames of the buffer.
    const uint32_t id = Play2D(MonoFloat(100, 0.5f), true);
    alSourcef(id, AL_GAIN, 0.5f);  // before the first mix: taken over without a ramp
    const int n = 64;
    std::vector<int16_t> out = MixAndAdvance(n);
    for (int16_t sample : out) EXPECT_EQ(sample, 8192);
    alSourcef(id, AL_GAIN, 1.0f);
    EXPECT_FLOAT_EQ(SourceFloat(id, AL_GAIN), 0.5f);  // the gain in use until the next mix
    out = MixAndAdvance(n);
    EXPECT_FLOAT_EQ(SourceFloat(id, AL_GAIN), 1.0f);
    for (int i = 0; i < n; ++i) {
        // The ramp starts at the old gain and stops one step short of the new one: frame 0 has
        // 0.5, frame 32 has 0.75 and frame 63 about 0.992. The full gain is reached at the start
        // of the next block.
        const float gain = 0.5f + 0.5f * static_cast<float>(i) / n;
        EXPECT_NEAR(out[i * 2], 0.5f * gain * 32768.0f, 1.0f) << i;
        EXPECT_EQ(out[i * 2], out[i * 2 + 1]);
    }
    out = MixAndAdvance(n);
    for (int16_t sample : out) EXPECT_EQ(sample, 16384);
}

TEST_F(MixTest, TinyGainChangeIsNotRampedAndSilentChannelsAreSkipped) {
    const uint32_t id = Play2D(MonoFloat(100, 1.0f), true);
    // If mixed, this gain would still give 0.0005 * 32768, about 16, in every sample. The zeros
    // show that the channel was skipped and not merely rounded away.
    alSourcef(id, AL_GAIN, 0.0005f);
    std::vector<int16_t> out = MixAndAdvance(32);
    for (int16_t sample : out) EXPECT_EQ(sample, 0);  // 0.0005 is below the silence limit
    alSourcef(id, AL_GAIN, 0.25f);
    // The output is dropped: this block only carries the ramp up to 0.25, so that the next one
    // starts from a settled gain.
    MixAndAdvance(32);
    alSourcef(id, AL_GAIN, 0.25f + 1e-7f * 32);  // below 1.1920929e-7 per frame
    out = MixAndAdvance(32);
    for (int16_t sample : out) EXPECT_EQ(sample, 8192);
}

TEST_F(MixTest, DoubleFormatsHaveNoMixingFunction) {
    // Static so that the lambda can reach it without a capture; only a captureless lambda converts
    // to a plain function pointer. It is cleared because the test may run more than once in a
    // process.
    static std::string log;
    log.clear();
    g_DebuggerConsoleOutput = [](const char* text) { log += text; };
    const bool wasOn = Console_LogFile(1).enabled;
    Console_LogFile(1).enabled = true;
    std::vector<double> data(32, 0.5);
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO_DOUBLE, data.data(), 32 * 8, 48000);
    const uint32_t id = Play2D(buffer);
    const std::vector<int16_t> out = MixAndAdvance(8);
    // Restored before the checks, so that later output no longer lands in the log.
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    Console_LogFile(1).enabled = wasOn;
    EXPECT_EQ(log, "no mixing function for 2 source channels 8 source bytes\n");
    for (int16_t sample : out) EXPECT_EQ(sample, 0);
    // With nothing mixed, the source never gets a pitch factor, so the advance leaves it at frame
    // 0 and it goes on playing. The block itself is still written as silence.
    EXPECT_EQ(Source(id)->playPosition, 0u);
    EXPECT_EQ(SourceInt(id, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(MixTest, PlayInsideTheBlockStartsAtTheDeviceFrame) {
    struct Case {
        int frequency;
        uint32_t position;  // after the advance by the rest of the block
    };
    // 480 output frames in at 48000 Hz whatever the buffer's rate; 1120 frames to advance.
    const Case cases[] = {{48000, 1120}, {44100, 1120 * 15052 >> 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        // The play comes 10000 microseconds after the last mix, which at 48000 Hz is 480 output
        // frames, so the source starts that far into the block. Of the 1600 frames, 1120 remain.
        // At 44100 Hz the step is 44100 / 48000 * 16384, cut to 15052, and 1120 * 15052 >> 14
        // gives frame 1028.
        g_MixerLastMixTime = 5000000;
        g_AudioTickTime = 5010000;
        const uint32_t id = Play2D(MonoFloat(48000, 0.5f, c.frequency));
        g_MixerLastMixTime = 5000000;  // the mix stamps the time it ran
        const std::vector<int16_t> out = MixAndAdvance(1600);
        for (int i = 0; i < 1600; ++i) ASSERT_EQ(out[i * 2], i < 480 ? 0 : 16384) << i;
        EXPECT_EQ(Source(id)->playPosition, c.position);
        // Otherwise this source would still be playing in the next case and add to its output.
        alSourceStop(id);
    }
}

TEST_F(MixTest, HalfRateIsInterpolatedAtStep8192) {
    // 24000 Hz is half the output rate, so the step is 8192, half of 16384, and each input frame
    // yields two output frames: the sample itself, then the mean with the next one. 4000 and 100
    // give 2050. The last sample has no successor and is held, so 100 comes twice.
    const uint32_t id = Play2D(Mono16({0, 1000, -2000, 4000, 4000, 100}, 24000));
    const std::vector<int16_t> out = MixAndAdvance(12);
    const std::vector<int16_t> left = {0, 500, 1000, -500, -2000, 1000, 4000, 4000, 4000, 2050, 100, 100};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(out[i * 2], left[i]) << i;
        EXPECT_EQ(out[i * 2 + 1], left[i]) << i;
    }
    EXPECT_EQ(SourceInt(id, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(MixTest, InterpolationCrossesIntoTheNextQueuedBuffer) {
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_2D_MIXER, 1);
    const uint32_t queue[2] = {Mono16({0, 1000}, 24000), Mono16({3000, 5000}, 24000)};
    alSourceQueueBuffers(source, 2, queue);
    alSourcePlay(source);
    const std::vector<int16_t> out = MixAndAdvance(8);
    // The fourth value is the join: the mean of 1000, which ends the first buffer, and 3000, which
    // starts the second, is 2000. Holding the last sample of each buffer would give 1000 there.
    const std::vector<int16_t> left = {0, 500, 1000, 2000, 3000, 4000, 5000, 5000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 2], left[i]) << i;
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 2);
}

TEST_F(MixTest, LoopingSourceNeverStops) {
    const uint32_t id = Play2D(Mono16({100, 200, 300}), true);
    std::vector<int16_t> out;
    for (int block = 0; block < 50; ++block) out = MixAndAdvance(7);
    EXPECT_EQ(SourceInt(id, AL_SOURCE_STATE), AL_PLAYING);
    // 50 blocks of 7 frames make 350. The position is kept within the buffer's 3 frames, so it
    // ends at 2 and does not count up.
    EXPECT_EQ(Source(id)->playPosition, 350u % 3);
    // The last block starts at frame 343 % 3 = 1 and wraps.
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[2], 300);
    EXPECT_EQ(out[4], 100);
}

TEST_F(MixTest, QueueIsProcessedBufferByBuffer) {
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_2D_MIXER, 1);
    const uint32_t queue[3] = {MonoFloat(1000, 0.5f), MonoFloat(1000, 0.5f), MonoFloat(1000, 0.5f)};
    alSourceQueueBuffers(source, 3, queue);
    alSourcePlay(source);
    // After each block 800, 1600, 2400 and 3200 frames have passed, against joins at 1000, 2000
    // and 3000. The last block has only 600 frames left to play and ends in 200 frames of silence.
    const int processed[] = {0, 1, 2, 3};
    const int states[] = {AL_PLAYING, AL_PLAYING, AL_PLAYING, AL_STOPPED};
    for (int block = 0; block < 4; ++block) {
        const std::vector<int16_t> out = MixAndAdvance(800);
        EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), processed[block]) << block;
        EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), states[block]) << block;
        // The queue's joins are seamless; its end leaves silence.
        for (int i = 0; i < 800; ++i)
            ASSERT_EQ(out[i * 2], block * 800 + i < 3000 ? 16384 : 0) << block << " " << i;
    }
    // Processed buffers stay in the queue after the end; only the position and the current buffer
    // are reset.
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(Source(source)->playPosition, 0u);
    EXPECT_EQ(Source(source)->currentBuffer, nullptr);
}

TEST_F(MixTest, SourceThatWasNeverMixedDoesNotMove) {
    const uint32_t id = Play2D(MonoFloat(100, 0.5f));
    // An advance without a mix before it: no pitch factor has been worked out yet, so there is no
    // step to move by.
    Mixer_Advance(&device, 50);
    EXPECT_EQ(Source(id)->playPosition, 0u);
    EXPECT_EQ(SourceInt(id, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(MixTest, HighPitchPositionsDoNotWrap) {
    // Pitch 256: 1600 frames step 256 x 16384 each, past 2^32 in 32-bit arithmetic.
    const uint32_t looping = Play2D(MonoFloat(1000, 0.5f), true);
    alSourcef(looping, AL_PITCH, 256.0f);
    const uint32_t queued = NewSource();
    alSourcei(queued, AL_SOURCE_2D_MIXER, 1);
    alSourcef(queued, AL_PITCH, 256.0f);
    const uint32_t queue[3] = {MonoFloat(1000, 0.5f), MonoFloat(7, 0.5f), MonoFloat(1000, 0.5f)};
    alSourceQueueBuffers(queued, 3, queue);
    alSourcePlay(queued);
    MixAndAdvance(1600);
    // 1600 * 256 = 409600 frames, which leaves 600 in a buffer of 1000. Had the product with 16384
    // wrapped at 32 bits, it would come to 147456 frames and position 456.
    EXPECT_EQ(Source(looping)->playPosition, (1600u * 256) % 1000);
    EXPECT_EQ(SourceInt(looping, AL_SOURCE_STATE), AL_PLAYING);
    // The queue holds 2007 frames in all, so a single advance has to walk through every buffer,
    // the one of 7 frames included, and stop at the end.
    EXPECT_EQ(SourceInt(queued, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(queued, AL_BUFFERS_PROCESSED), 3);
}

TEST_F(MixTest, EmptyBuffersEndAtOnce) {
    // A loop over zero frames has nowhere to wrap to: a remainder by the length would divide by
    // zero, and stepping back to the start would never end. The source has to stop in spite of
    // AL_LOOPING.
    const uint32_t looping = Play2D(NewBuffer(0), true);
    const uint32_t source = NewSource();
    alSourcei(source, AL_SOURCE_2D_MIXER, 1);
    const uint32_t queue[3] = {NewBuffer(0), MonoFloat(4, 0.5f), NewBuffer(0)};
    alSourceQueueBuffers(source, 3, queue);
    alSourcePlay(source);
    const std::vector<int16_t> out = MixAndAdvance(8);
    EXPECT_EQ(SourceInt(looping, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 3);
    // The empty buffer at the head takes up no output time: the sound starts at frame 0 and lasts
    // for the 4 frames of the middle buffer.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 2], i < 4 ? 16384 : 0) << i;
}

}  // namespace
}  // namespace mixer_test
