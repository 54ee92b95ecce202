// A fresh mixer context, current for the length of one test, and the checks most tests share.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/mixer.h"

namespace mixer_test {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        alGetError();
        g_MixerLastMixTime = 0;
        g_AudioTickTime = 0;
        device.SetupOutput();
        context = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(context);
    }
    void TearDown() override {
        alcDestroyContext(context);
        alGetError();
    }

    uint32_t NewSource() {
        uint32_t id = 0;
        alGenSources(1, &id);
        return id;
    }
    MixerSource* Source(uint32_t id) { return Mixer_FindSource(context, id); }
    // A buffer holding `frames` frames of silent mono 16-bit samples at `frequency`.
    uint32_t NewBuffer(int frames = 4, int frequency = 48000) {
        uint32_t id = 0;
        alGenBuffers(1, &id);
        if (frames > 0) {
            samples.emplace_back(static_cast<size_t>(frames));
            alBufferData(id, AL_FORMAT_MONO16, samples.back().data(), frames * 2, frequency);
        }
        return id;
    }
    MixerBuffer* Buffer(uint32_t id) { return Mixer_FindBuffer(context, id); }
    int SourceInt(uint32_t id, int param) {
        int value = -12345;
        alGetSourcei(id, param, &value);
        return value;
    }
    float SourceFloat(uint32_t id, int param) {
        float value = -12345.0f;
        alGetSourcef(id, param, &value);
        return value;
    }

    ALCdevice_struct device;
    MixerContext* context = nullptr;
    std::vector<std::vector<int16_t>> samples;
};

}  // namespace mixer_test
