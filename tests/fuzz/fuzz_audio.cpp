// Sound bytes from game data and audio group files: the first byte picks the reader, the rest is
// the image. Pick 0 reads it as a WAV image into a mixer buffer, pick 1 as Ogg Vorbis in memory
// (the header read, a few looping buffer fills and, for small sounds, the whole decode).
#include <cstdlib>
#include <vector>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/wav_reader.h"
#include "fuzz_support.h"

namespace {

ALCdevice_struct g_device;

void ReadWav(const std::vector<uint8_t>& image) {
    const uint32_t id = Wav_CreateMixerBuffer(image.data(), image.size());
    if (id == 0) return;
    const MixerBuffer* buffer = Mixer_FindBuffer(alcGetCurrentContext(), id);
    if (!buffer) std::abort();
    // The buffer plays in place: its samples must lie inside the image.
    const auto* data = static_cast<const uint8_t*>(buffer->data);
    if (data < image.data() || data + buffer->size > image.data() + image.size()) std::abort();
    alDeleteBuffers(1, &id);
}

void ReadOgg(const std::vector<uint8_t>& image) {
    CSound sound;
    sound.fileName = "fuzz.ogg";
    sound.compressed = true;
    sound.oggData = image.data();
    sound.oggLength = static_cast<int>(image.size());
    Ogg_ReadInfo(&sound);

    SOggThread group;
    SOggChannel channel;
    channel.Init(0);
    if (channel.OpenMemory(&sound) == 0) {
        for (int i = 0; i < 4; ++i) {
            if (channel.FillBuffer(&group, channel.buffers[i % 2], true) == 0) break;
        }
    }
    channel.Release();

    // A header may claim any length; the whole decode is tried only for what a test sound holds.
    if (sound.sampleFrames > 0 && sound.sampleFrames * sound.channels * 2 <= (1 << 22)) {
        if (const uint32_t id = DecompressOgg(&sound)) {
            Mixer_SetBufferOwnsData(id);
            alDeleteBuffers(1, &id);
        }
    }
    alGetError();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    g_device.SetupOutput();
    alcMakeContextCurrent(alcCreateContext(&g_device, nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // An exact copy, so a read past the end is caught.
    const std::vector<uint8_t> image(data + 1, data + size);
    if (data[0] % 2 == 0) {
        ReadWav(image);
    } else {
        ReadOgg(image);
    }
    return 0;
}
