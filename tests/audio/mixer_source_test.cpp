// Mixer sources: ids and their reuse, parameters in and out, playback states and buffer queues.
#include <climits>
#include <cmath>

#include "mixer_fixture.h"

namespace mixer_test {
namespace {

using SourceTest = MixerTest;

void ExpectDefaults(const MixerSource* source) {
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->queueHead, nullptr);
    EXPECT_EQ(source->queueTail, nullptr);
    EXPECT_EQ(source->queuedCount, 0);
    EXPECT_EQ(source->processedCount, 0);
    EXPECT_EQ(source->listenerMask, 1u);
    EXPECT_EQ(source->state, AL_INITIAL);
    EXPECT_EQ(source->justStarted, 0);
    EXPECT_EQ(source->is2D, 0);
    for (float gain : source->currentGains) EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(source->playStamp, 0);
    EXPECT_EQ(source->framesToAdvance, 0);
    EXPECT_FLOAT_EQ(source->pitch, 1.0f);
    EXPECT_FLOAT_EQ(source->gain, 1.0f);
    EXPECT_FLOAT_EQ(source->targetGain, 1.0f);
    EXPECT_FLOAT_EQ(source->coneOuterGain, 0.0f);
    EXPECT_FLOAT_EQ(source->minGain, 0.0f);
    EXPECT_FLOAT_EQ(source->maxGain, 1.0f);
    EXPECT_FLOAT_EQ(source->coneInnerAngle, 360.0f);
    EXPECT_FLOAT_EQ(source->coneOuterAngle, 360.0f);
    EXPECT_FLOAT_EQ(source->referenceDistance, 1.0f);
    EXPECT_EQ(source->maxDistance, 3.4028235e38f);
    EXPECT_FLOAT_EQ(source->rolloffFactor, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source->position[i], 0.0f);
        EXPECT_EQ(source->velocity[i], 0.0f);
        EXPECT_EQ(source->direction[i], 0.0f);
    }
    EXPECT_EQ(source->relative, 0);
    EXPECT_EQ(source->looping, 0);
    EXPECT_EQ(source->distanceModel, 0xD002);
    EXPECT_EQ(source->playPosition, 0u);
    EXPECT_EQ(source->fraction, 0u);
    EXPECT_FLOAT_EQ(source->dopplerScale, 1.0f);
    EXPECT_EQ(source->currentBuffer, nullptr);
    EXPECT_EQ(source->sourceType, 0x1030);
    EXPECT_EQ(source->pitchFactor, 0.0f);
}

TEST_F(SourceTest, IdsStartAtOneAndDeletedIdsComeBackNewestFirstWithTheirDefaults) {
    uint32_t ids[6];
    alGenSources(6, ids);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ids[i], i + 1);
    for (uint32_t id : {3u, 5u}) {
        alSourcef(id, AL_PITCH, 2.0f);
        alSourcei(id, AL_LOOPING, 1);
        alSource3f(id, AL_POSITION, 1, 2, 3);
        alSourcei(id, AL_BUFFER, static_cast<int>(NewBuffer()));
        alSourcePlay(id);
    }
    alDeleteSources(1, &ids[2]);
    alDeleteSources(1, &ids[4]);
    EXPECT_EQ(Source(3), nullptr);

    uint32_t again[2] = {0, 0};
    alGenSources(2, again);
    EXPECT_EQ(again[0], 5u);
    EXPECT_EQ(again[1], 3u);
    ExpectDefaults(Source(5));
    ExpectDefaults(Source(3));
    // Reused records join the end of the list.
    EXPECT_EQ(context->sourceTail, Source(3));
    EXPECT_EQ(NewSource(), 7u);

    // A count below 1 does nothing; deleting an id twice frees it once.
    uint32_t untouched = 99;
    alGenSources(0, &untouched);
    alGenSources(-2, &untouched);
    EXPECT_EQ(untouched, 99u);
    alDeleteSources(0, ids);
    EXPECT_NE(Source(1), nullptr);
    alDeleteSources(1, &ids[1]);
    alDeleteSources(1, &ids[1]);
    alGenSources(2, again);
    EXPECT_EQ(again[0], 2u);
    EXPECT_EQ(again[1], 8u);

    alGenSources(1, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(NewSource(), 9u);
}

TEST_F(SourceTest, FloatParametersKeepTheirRanges) {
    const float kOld = -7.0f;  // written into the field first, so a refused set shows
    const struct {
        int param;
        float value;
        int error;
        float MixerSource::*field;
        float stored;
    } cases[] = {
        {AL_PITCH, 2.5f, AL_NO_ERROR, &MixerSource::pitch, 2.5f},
        {AL_PITCH, 0.0f, AL_NO_ERROR, &MixerSource::pitch, 0.001f},
        {AL_PITCH, 0.0005f, AL_NO_ERROR, &MixerSource::pitch, 0.001f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, &MixerSource::pitch, kOld},
        {AL_PITCH, NAN, AL_INVALID_VALUE, &MixerSource::pitch, kOld},
        {AL_GAIN, 2.0f, AL_NO_ERROR, &MixerSource::targetGain, 2.0f},
        {AL_GAIN, -0.5f, AL_INVALID_VALUE, &MixerSource::targetGain, kOld},
        {AL_GAIN, NAN, AL_INVALID_VALUE, &MixerSource::targetGain, kOld},
        {AL_MIN_GAIN, 0.5f, AL_NO_ERROR, &MixerSource::minGain, 0.5f},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, &MixerSource::minGain, kOld},
        {AL_MAX_GAIN, 1.0f, AL_NO_ERROR, &MixerSource::maxGain, 1.0f},
        {AL_MAX_GAIN, -0.1f, AL_INVALID_VALUE, &MixerSource::maxGain, kOld},
        {AL_CONE_INNER_ANGLE, 90.0f, AL_NO_ERROR, &MixerSource::coneInnerAngle, 90.0f},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, &MixerSource::coneInnerAngle, kOld},
        {AL_CONE_OUTER_ANGLE, 0.0f, AL_NO_ERROR, &MixerSource::coneOuterAngle, 0.0f},
        {AL_CONE_OUTER_ANGLE, -1.0f, AL_INVALID_VALUE, &MixerSource::coneOuterAngle, kOld},
        {AL_REFERENCE_DISTANCE, 3.0f, AL_NO_ERROR, &MixerSource::referenceDistance, 3.0f},
        {AL_REFERENCE_DISTANCE, NAN, AL_INVALID_VALUE, &MixerSource::referenceDistance, kOld},
        {AL_ROLLOFF_FACTOR, 0.0f, AL_NO_ERROR, &MixerSource::rolloffFactor, 0.0f},
        {AL_ROLLOFF_FACTOR, -2.0f, AL_INVALID_VALUE, &MixerSource::rolloffFactor, kOld},
        {AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR, &MixerSource::coneOuterGain, 0.25f},
        {AL_CONE_OUTER_GAIN, 1.5f, AL_INVALID_VALUE, &MixerSource::coneOuterGain, kOld},
        {AL_MAX_DISTANCE, 100.0f, AL_NO_ERROR, &MixerSource::maxDistance, 100.0f},
        {AL_MAX_DISTANCE, NAN, AL_INVALID_VALUE, &MixerSource::maxDistance, kOld},
        {AL_DOPPLER_SCALE_MIXER, 0.5f, AL_NO_ERROR, &MixerSource::dopplerScale, 0.5f},
        {AL_DOPPLER_SCALE_MIXER, 1.5f, AL_INVALID_VALUE, &MixerSource::dopplerScale, kOld},
        {AL_SOURCE_RELATIVE, 1.0f, AL_INVALID_ENUM, nullptr, 0.0f},
        {AL_POSITION, 1.0f, AL_INVALID_ENUM, nullptr, 0.0f},
        {AL_LOOPING, 1.0f, AL_INVALID_ENUM, nullptr, 0.0f},
    };
    const uint32_t id = NewSource();
    for (const auto& c : cases) {
        if (c.field) Source(id)->*(c.field) = kOld;
        alSourcef(id, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param << " " << c.value;
        if (c.field) {
            EXPECT_FLOAT_EQ(Source(id)->*(c.field), c.stored) << std::hex << c.param << " " << c.value;
        }
    }
    EXPECT_EQ(Source(id)->looping, 0);

    // An unknown source takes nothing and reports nothing.
    alSourcef(id + 1, AL_PITCH, -1.0f);
    alSourcef(0, AL_GAIN, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, GainReadsTheGainInUseUntilTheNextMix) {
    const uint32_t id = NewSource();
    alSourcef(id, AL_GAIN, 2.0f);
    EXPECT_FLOAT_EQ(Source(id)->targetGain, 2.0f);
    EXPECT_FLOAT_EQ(SourceFloat(id, AL_GAIN), 1.0f);
    Source(id)->gain = Source(id)->targetGain;  // what the next mix does
    EXPECT_FLOAT_EQ(SourceFloat(id, AL_GAIN), 2.0f);
}

TEST_F(SourceTest, OffsetsMoveThePositionOnly) {
    const uint32_t id = NewSource();
    const uint32_t buffer = NewBuffer(100, 1000);
    alSourcei(id, AL_BUFFER, static_cast<int>(buffer));
    MixerSource* source = Source(id);
    source->fraction = 77;

    const struct {
        int param;
        float value;
        int error;
        uint32_t position;
    } cases[] = {
        {AL_SEC_OFFSET, 0.05f, AL_NO_ERROR, 50},
        {AL_SEC_OFFSET, 0.0999f, AL_NO_ERROR, 99},
        {AL_SAMPLE_OFFSET, 12.9f, AL_NO_ERROR, 12},
        {AL_SAMPLE_OFFSET, 0.0f, AL_NO_ERROR, 0},
        {AL_BYTE_OFFSET, 8.0f, AL_NO_ERROR, 33},
        {AL_SEC_OFFSET, -1.0f, AL_INVALID_VALUE, 33},
        {AL_SAMPLE_OFFSET, NAN, AL_INVALID_VALUE, 33},
        {AL_SAMPLE_OFFSET, 5e9f, AL_INVALID_VALUE, 33},
        {AL_SEC_OFFSET, INFINITY, AL_INVALID_VALUE, 33},
        {AL_BYTE_OFFSET, -1.0f, AL_INVALID_VALUE, 33},
        // Beyond the buffer's end is a position like any other; the advance moves past it.
        {AL_SAMPLE_OFFSET, 250.0f, AL_NO_ERROR, 250},
    };
    for (const auto& c : cases) {
        source->playPosition = 33;
        alSourcef(id, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(source->playPosition, c.position) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(source->fraction, 77u);
        EXPECT_EQ(source->currentBuffer, Buffer(buffer));
    }

    // Seconds need a current buffer to have a frequency.
    alSourcei(id, AL_BUFFER, 0);
    source->playPosition = 33;
    alSourcef(id, AL_SEC_OFFSET, 0.01f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(source->playPosition, 33u);
    source->state = AL_PLAYING;
    EXPECT_EQ(SourceFloat(id, AL_SEC_OFFSET), 0.0f);
    EXPECT_EQ(SourceInt(id, AL_SEC_OFFSET), 0);
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), 33);
}

TEST_F(SourceTest, OffsetsReadOnlyWhilePlayingOrPaused) {
    const uint32_t id = NewSource();
    alSourcei(id, AL_BUFFER, static_cast<int>(NewBuffer(100, 48000)));
    MixerSource* source = Source(id);
    source->playPosition = 24000;
    const struct {
        int state;
        float seconds;
        int frames;
    } cases[] = {
        {AL_INITIAL, 0.0f, 0}, {AL_PLAYING, 0.5f, 24000}, {AL_PAUSED, 0.5f, 24000}, {AL_STOPPED, 0.0f, 0}};
    for (const auto& c : cases) {
        source->state = c.state;
        EXPECT_FLOAT_EQ(SourceFloat(id, AL_SEC_OFFSET), c.seconds) << std::hex << c.state;
        EXPECT_EQ(SourceInt(id, AL_SEC_OFFSET), static_cast<int>(c.seconds)) << std::hex << c.state;
        EXPECT_FLOAT_EQ(SourceFloat(id, AL_SAMPLE_OFFSET), static_cast<float>(c.frames))
            << std::hex << c.state;
        EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), c.frames) << std::hex << c.state;
        EXPECT_EQ(SourceInt(id, AL_BYTE_OFFSET), 0);
        EXPECT_EQ(SourceFloat(id, AL_BYTE_OFFSET), 0.0f);
    }
    // One frame short of 70000 s: the seconds are rounded to float before they are truncated.
    source->state = AL_PLAYING;
    source->playPosition = 70000u * 48000u - 1u;
    EXPECT_EQ(SourceFloat(id, AL_SEC_OFFSET), 70000.0f);
    EXPECT_EQ(SourceInt(id, AL_SEC_OFFSET), 70000);
    // Positions beyond what an int holds read as the largest int.
    source->playPosition = 4000000000u;
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), INT_MAX);
    EXPECT_EQ(SourceFloat(id, AL_SAMPLE_OFFSET), 4e9f);
}

TEST_F(SourceTest, IntParameters) {
    const struct {
        int param;
        int value;
        int error;
        int relative, looping, model, is2D;
    } cases[] = {
        {AL_SOURCE_RELATIVE, 1, AL_NO_ERROR, 1, 0, 0xD002, 0},
        {AL_SOURCE_RELATIVE, 2, AL_INVALID_VALUE, 0, 0, 0xD002, 0},
        {AL_SOURCE_RELATIVE, -1, AL_INVALID_VALUE, 0, 0, 0xD002, 0},
        {AL_LOOPING, 1, AL_NO_ERROR, 0, 1, 0xD002, 0},
        {AL_LOOPING, 3, AL_INVALID_VALUE, 0, 0, 0xD002, 0},
        {AL_DISTANCE_MODEL_MIXER, 0x1234, AL_NO_ERROR, 0, 0, 0x1234, 0},
        {AL_DISTANCE_MODEL_MIXER, 0, AL_NO_ERROR, 0, 0, 0, 0},
        {AL_SOURCE_2D_MIXER, 5, AL_NO_ERROR, 0, 0, 0xD002, 1},
        {AL_PITCH, 1, AL_INVALID_ENUM, 0, 0, 0xD002, 0},
        {AL_GAIN, 1, AL_INVALID_ENUM, 0, 0, 0xD002, 0},
    };
    for (const auto& c : cases) {
        const uint32_t id = NewSource();
        alSourcei(id, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param << " " << c.value;
        const MixerSource* source = Source(id);
        EXPECT_EQ(source->relative, c.relative) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(source->looping, c.looping) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(source->distanceModel, c.model) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(source->is2D, c.is2D) << std::hex << c.param << " " << c.value;
        EXPECT_EQ(SourceInt(id, AL_SOURCE_RELATIVE), c.relative);
        EXPECT_EQ(SourceInt(id, AL_LOOPING), c.looping);
        EXPECT_EQ(SourceInt(id, AL_DISTANCE_MODEL_MIXER), c.model);
    }
    const uint32_t id = NewSource();
    alSourcei(id, AL_SOURCE_2D_MIXER, 1);
    alSourcei(id, AL_SOURCE_2D_MIXER, 0);
    EXPECT_EQ(Source(id)->is2D, 0);
    alSourcei(id + 1, AL_LOOPING, 7);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, VectorParameters) {
    const uint32_t id = NewSource();
    alSource3f(id, AL_POSITION, 1, 2, 3);
    alSource3f(id, AL_DIRECTION, 4, 5, 6);
    alSource3f(id, AL_VELOCITY, 7, 8, 9);
    alSource3f(id, AL_ORIENTATION, 10, 11, 12);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    const MixerSource* source = Source(id);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source->position[i], 1.0f + i);
        EXPECT_EQ(source->direction[i], 4.0f + i);
        EXPECT_EQ(source->velocity[i], 7.0f + i);
    }
    alSource3f(id + 1, AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, BufferParameterOnlyWhileStoppedOrInitial) {
    const uint32_t id = NewSource();
    const uint32_t first = NewBuffer();
    const uint32_t second = NewBuffer();
    const uint32_t queued = NewBuffer();
    alSourceQueueBuffers(id, 1, &queued);
    MixerSource* source = Source(id);
    ASSERT_EQ(source->currentBuffer, Buffer(queued));

    alSourcei(id, AL_BUFFER, static_cast<int>(first));
    EXPECT_EQ(source->currentBuffer, Buffer(first));
    EXPECT_EQ(Buffer(first)->inUse, 1);
    EXPECT_EQ(Buffer(queued)->inUse, 1);  // still queued

    for (int state : {AL_PLAYING, AL_PAUSED}) {
        source->state = state;
        alSourcei(id, AL_BUFFER, static_cast<int>(second));
        EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
        EXPECT_EQ(source->currentBuffer, Buffer(first));
    }

    // A buffer id keeps the processed count; 0 or an unknown id clears it.
    const struct {
        uint32_t buffer;
        MixerBuffer* current;
        int processed;
    } cases[] = {{second, Buffer(second), 1}, {0, nullptr, 0}, {first, Buffer(first), 1}, {999, nullptr, 0}};
    for (const auto& c : cases) {
        source->state = AL_STOPPED;
        source->playPosition = 7;
        source->processedCount = 1;
        alSourcei(id, AL_BUFFER, static_cast<int>(c.buffer));
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(source->currentBuffer, c.current) << c.buffer;
        EXPECT_EQ(source->playPosition, 0u) << c.buffer;
        EXPECT_EQ(source->processedCount, c.processed) << c.buffer;
        EXPECT_EQ(SourceInt(id, AL_BUFFER), c.current ? 1 : 0);
        // The queue is untouched.
        EXPECT_EQ(source->queueHead, Buffer(queued));
        EXPECT_EQ(source->queuedCount, 1);
    }
    EXPECT_EQ(Buffer(first)->inUse, 0);
    EXPECT_EQ(Buffer(second)->inUse, 0);
    EXPECT_EQ(Buffer(queued)->inUse, 1);
}

TEST_F(SourceTest, GettersReportTheirErrors) {
    const uint32_t id = NewSource();
    int value = 5;
    float number = 5.0f;
    const struct {
        uint32_t id;
        bool out;
        int error;
    } cases[] = {{id, false, AL_INVALID_VALUE},
                 {id + 1, false, AL_INVALID_VALUE},
                 {id + 1, true, AL_INVALID_NAME},
                 {0, true, AL_INVALID_NAME}};
    for (const auto& c : cases) {
        alGetSourcei(c.id, AL_PITCH, c.out ? &value : nullptr);
        EXPECT_EQ(alGetError(), c.error);
        alGetSourcef(c.id, AL_LOOPING, c.out ? &number : nullptr);
        EXPECT_EQ(alGetError(), c.error);
    }
    EXPECT_EQ(value, 5);
    EXPECT_EQ(number, 5.0f);

    for (int param : {AL_PITCH, AL_GAIN, AL_MIN_GAIN, AL_MAX_GAIN, AL_CONE_OUTER_GAIN, AL_POSITION, 0}) {
        alGetSourcei(id, param, &value);
        EXPECT_EQ(alGetError(), AL_INVALID_ENUM) << std::hex << param;
    }
    for (int param : {AL_SOURCE_RELATIVE, AL_LOOPING, AL_BUFFER, AL_SOURCE_STATE, AL_BUFFERS_QUEUED,
                      AL_BUFFERS_PROCESSED, AL_SOURCE_TYPE, AL_DISTANCE_MODEL_MIXER, AL_VELOCITY}) {
        alGetSourcef(id, param, &number);
        EXPECT_EQ(alGetError(), AL_INVALID_ENUM) << std::hex << param;
    }
    EXPECT_EQ(value, 5);
    EXPECT_EQ(number, 5.0f);
}

TEST_F(SourceTest, GettersReadEveryParameter) {
    const uint32_t id = NewSource();
    const struct {
        int param;
        int asInt;
    } ints[] = {{AL_SOURCE_RELATIVE, 0},
                {AL_CONE_INNER_ANGLE, 360},
                {AL_CONE_OUTER_ANGLE, 360},
                {AL_LOOPING, 0},
                {AL_BUFFER, 0},
                {AL_SOURCE_STATE, AL_INITIAL},
                {AL_BUFFERS_QUEUED, 0},
                {AL_BUFFERS_PROCESSED, 0},
                {AL_REFERENCE_DISTANCE, 1},
                {AL_ROLLOFF_FACTOR, 1},
                {AL_MAX_DISTANCE, INT_MAX},
                {AL_SEC_OFFSET, 0},
                {AL_SAMPLE_OFFSET, 0},
                {AL_BYTE_OFFSET, 0},
                {AL_SOURCE_TYPE, 0x1030},
                {AL_DOPPLER_SCALE_MIXER, 1},
                {AL_DISTANCE_MODEL_MIXER, 0xD002}};
    for (const auto& c : ints) {
        EXPECT_EQ(SourceInt(id, c.param), c.asInt) << std::hex << c.param;
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    const struct {
        int param;
        float asFloat;
    } floats[] = {{AL_CONE_INNER_ANGLE, 360},
                  {AL_CONE_OUTER_ANGLE, 360},
                  {AL_PITCH, 1},
                  {AL_GAIN, 1},
                  {AL_MIN_GAIN, 0},
                  {AL_MAX_GAIN, 1},
                  {AL_REFERENCE_DISTANCE, 1},
                  {AL_ROLLOFF_FACTOR, 1},
                  {AL_CONE_OUTER_GAIN, 0},
                  {AL_MAX_DISTANCE, 3.4028235e38f},
                  {AL_SEC_OFFSET, 0},
                  {AL_SAMPLE_OFFSET, 0},
                  {AL_BYTE_OFFSET, 0},
                  {AL_DOPPLER_SCALE_MIXER, 1}};
    for (const auto& c : floats) {
        EXPECT_EQ(SourceFloat(id, c.param), c.asFloat) << std::hex << c.param;
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }

    // Float fields read as ints are truncated; the buffer reads as 1, never as its id.
    alSourcef(id, AL_REFERENCE_DISTANCE, 2.9f);
    alSourcef(id, AL_CONE_INNER_ANGLE, 45.7f);
    alSourcef(id, AL_DOPPLER_SCALE_MIXER, 0.99f);
    NewBuffer();
    alSourcei(id, AL_BUFFER, static_cast<int>(NewBuffer()));
    alSourcei(id, AL_LOOPING, 1);
    alSourcePlay(id);
    EXPECT_EQ(SourceInt(id, AL_REFERENCE_DISTANCE), 2);
    EXPECT_EQ(SourceInt(id, AL_CONE_INNER_ANGLE), 45);
    EXPECT_EQ(SourceInt(id, AL_DOPPLER_SCALE_MIXER), 0);
    EXPECT_EQ(SourceInt(id, AL_BUFFER), 1);
    EXPECT_EQ(SourceInt(id, AL_LOOPING), 1);
    EXPECT_EQ(SourceInt(id, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SourceTest, PlayPauseAndStop) {
    const uint32_t id = NewSource();
    uint32_t buffers[3] = {NewBuffer(), NewBuffer(), NewBuffer()};
    alSourceQueueBuffers(id, 3, buffers);
    MixerSource* source = Source(id);
    source->playPosition = 9;
    source->fraction = 5;
    source->processedCount = 1;
    source->framesToAdvance = 12;
    g_AudioTickTime = 123456;
    Mixer_SetPlayListenerMask(4);

    alSourcePlay(id);
    EXPECT_EQ(source->state, AL_PLAYING);
    EXPECT_EQ(source->listenerMask, 4u);
    EXPECT_EQ(source->playStamp, 123456);
    EXPECT_EQ(source->justStarted, 1);
    EXPECT_EQ(source->framesToAdvance, 0);
    EXPECT_EQ(source->playPosition, 9u);
    EXPECT_EQ(source->fraction, 5u);
    EXPECT_EQ(source->processedCount, 1);

    alSourcePause(id);
    EXPECT_EQ(source->state, AL_PAUSED);
    alSourcePlay(id);
    EXPECT_EQ(source->state, AL_PLAYING);
    EXPECT_EQ(source->playPosition, 9u);

    alSourceStop(id);
    EXPECT_EQ(source->state, AL_STOPPED);
    EXPECT_EQ(source->processedCount, 3);
    EXPECT_EQ(source->playPosition, 9u);
    EXPECT_EQ(source->currentBuffer, Buffer(buffers[0]));
    alSourcePlay(id);
    EXPECT_EQ(source->playPosition, 9u);

    // Unknown ids do nothing.
    for (uint32_t other : {0u, id + 1}) {
        alSourcePlay(other);
        alSourcePause(other);
        alSourceStop(other);
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(source->state, AL_PLAYING);
}

TEST_F(SourceTest, PlayManyRewindsAllButThePaused) {
    uint32_t ids[3];
    alGenSources(3, ids);
    const int states[3] = {AL_PAUSED, AL_STOPPED, AL_INITIAL};
    for (int i = 0; i < 3; ++i) {
        Source(ids[i])->state = states[i];
        Source(ids[i])->playPosition = 9;
        Source(ids[i])->fraction = 5;
    }
    g_AudioTickTime = 77;
    const uint32_t listed[4] = {ids[0], ids[1], 999, ids[2]};
    alSourcePlayv(4, listed);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    const uint32_t positions[3] = {9, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const MixerSource* source = Source(ids[i]);
        EXPECT_EQ(source->state, AL_PLAYING);
        EXPECT_EQ(source->playPosition, positions[i]);
        EXPECT_EQ(source->fraction, positions[i] ? 5u : 0u);
        EXPECT_EQ(source->justStarted, 1);
        EXPECT_EQ(source->playStamp, 77);
    }
    alSourcePlayv(2, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourcePlayv(0, nullptr);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SourceTest, QueueAndUnqueue) {
    const uint32_t id = NewSource();
    const uint32_t a = NewBuffer();
    const uint32_t b = NewBuffer();
    const uint32_t listed[4] = {0, a, 999, b};
    alSourceQueueBuffers(id, 4, listed);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    MixerSource* source = Source(id);
    EXPECT_EQ(source->queuedCount, 2);
    EXPECT_EQ(source->queueHead, Buffer(a));
    EXPECT_EQ(source->queueTail, Buffer(b));
    EXPECT_EQ(source->currentBuffer, Buffer(a));
    EXPECT_EQ(Buffer(a)->inUse, 2);
    EXPECT_EQ(Buffer(b)->inUse, 1);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 2);

    uint32_t out[2] = {0, 0};
    alSourceUnqueueBuffers(id, 1, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(source->queuedCount, 2);
    EXPECT_EQ(out[0], 0u);

    alSourceStop(id);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_PROCESSED), 2);
    alSourceUnqueueBuffers(id, 3, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourceUnqueueBuffers(id, 1, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(source->queuedCount, 2);

    alSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(source->queuedCount, 0);
    EXPECT_EQ(source->processedCount, 0);
    EXPECT_EQ(source->queueHead, nullptr);
    EXPECT_EQ(source->queueTail, nullptr);
    EXPECT_EQ(source->currentBuffer, nullptr);
    EXPECT_EQ(Buffer(a)->inUse, 0);
    EXPECT_EQ(Buffer(b)->inUse, 0);

    // With a current buffer already set, queuing leaves it current.
    const uint32_t current = NewBuffer();
    alSourcei(id, AL_BUFFER, static_cast<int>(current));
    alSourceQueueBuffers(id, 1, &a);
    EXPECT_EQ(source->currentBuffer, Buffer(current));
    alSourceStop(id);
    alSourceUnqueueBuffers(id, 1, out);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(source->currentBuffer, Buffer(current));
    alSourceQueueBuffers(id, 1, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
}

TEST_F(SourceTest, ABufferIsInOneQueueAtATime) {
    uint32_t ids[2];
    alGenSources(2, ids);
    const uint32_t a = NewBuffer();
    const uint32_t b = NewBuffer();
    alSourceQueueBuffers(ids[0], 1, &a);
    const uint32_t again[2] = {a, b};
    alSourceQueueBuffers(ids[1], 2, again);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourceQueueBuffers(ids[0], 1, &a);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Source(ids[0])->queuedCount, 1);
    EXPECT_EQ(Source(ids[0])->queueTail, Buffer(a));
    EXPECT_EQ(Source(ids[1])->queuedCount, 1);
    EXPECT_EQ(Source(ids[1])->queueHead, Buffer(b));
    EXPECT_EQ(Buffer(a)->queueNext, nullptr);
    EXPECT_EQ(Buffer(b)->queuePrevious, nullptr);

    // Once unqueued it may join another queue.
    alSourceStop(ids[0]);
    uint32_t out = 0;
    alSourceUnqueueBuffers(ids[0], 1, &out);
    alSourceQueueBuffers(ids[1], 1, &a);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Source(ids[1])->queuedCount, 2);
    EXPECT_EQ(Buffer(b)->queueNext, Buffer(a));
}

TEST_F(SourceTest, DeletingASourceReleasesItsBuffers) {
    const uint32_t id = NewSource();
    const uint32_t current = NewBuffer();
    const uint32_t queued[2] = {NewBuffer(), NewBuffer()};
    alSourceQueueBuffers(id, 2, queued);
    alSourcei(id, AL_BUFFER, static_cast<int>(current));
    alDeleteBuffers(1, &current);
    alDeleteBuffers(2, queued);
    EXPECT_TRUE(alIsBuffer(current));
    EXPECT_TRUE(alIsBuffer(queued[0]));

    alDeleteSources(1, &id);
    EXPECT_EQ(Buffer(queued[0])->queueSource, nullptr);
    const uint32_t other = NewSource();
    EXPECT_EQ(other, id);
    ExpectDefaults(Source(other));
    alSourceQueueBuffers(other, 1, &queued[1]);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Source(other)->queueHead, Buffer(queued[1]));

    alDeleteSources(1, &other);
    alDeleteBuffers(1, &current);
    alDeleteBuffers(2, queued);
    EXPECT_FALSE(alIsBuffer(current));
    EXPECT_FALSE(alIsBuffer(queued[0]));
    EXPECT_FALSE(alIsBuffer(queued[1]));
}

TEST_F(SourceTest, BufferEndsMoveTheSourceOn) {
    const uint32_t id = NewSource();
    MixerSource* source = Source(id);
    const uint32_t four = NewBuffer(4);

    // Looping wraps within the buffer.
    alSourcei(id, AL_BUFFER, static_cast<int>(four));
    alSourcei(id, AL_LOOPING, 1);
    alSourcePlay(id);
    source->playPosition = 9;
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->state, AL_PLAYING);
    EXPECT_EQ(source->playPosition, 1u);
    EXPECT_EQ(source->currentBuffer, Buffer(four));

    // Without looping and without a queue the source stops and keeps its buffer.
    alSourcei(id, AL_LOOPING, 0);
    source->playPosition = 4;
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->state, AL_STOPPED);
    EXPECT_EQ(source->playPosition, 0u);
    EXPECT_EQ(source->currentBuffer, Buffer(four));

    // A buffer without frames ends at once, looping or not.
    const uint32_t empty = NewBuffer(0);
    alSourcei(id, AL_BUFFER, static_cast<int>(empty));
    alSourcei(id, AL_LOOPING, 1);
    alSourcePlay(id);
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->state, AL_STOPPED);
    EXPECT_EQ(source->playPosition, 0u);

    // Queued: empty buffers are passed over, every end is counted as processed.
    alSourcei(id, AL_BUFFER, 0);
    const uint32_t queue[3] = {NewBuffer(0), NewBuffer(2), NewBuffer(0)};
    alSourceQueueBuffers(id, 3, queue);
    ASSERT_EQ(source->currentBuffer, Buffer(queue[0]));
    alSourcePlay(id);
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->state, AL_PLAYING);
    EXPECT_EQ(source->currentBuffer, Buffer(queue[1]));
    EXPECT_EQ(source->processedCount, 1);
    source->playPosition = 1;
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->processedCount, 1);
    alSourcei(id, AL_LOOPING, 0);
    source->playPosition = 2;
    Mixer_PassBufferEnds(source);
    EXPECT_EQ(source->state, AL_STOPPED);
    EXPECT_EQ(source->currentBuffer, nullptr);
    EXPECT_EQ(source->processedCount, 3);
    EXPECT_EQ(source->playPosition, 0u);
    EXPECT_EQ(Buffer(queue[1])->inUse, 1);  // queued only
}

}  // namespace
}  // namespace mixer_test
