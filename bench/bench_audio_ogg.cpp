// The Ogg layer's decoding work beside the plain decoder doing the same: one service pass that
// refills one 16384-byte buffer for each of 32 looping streams, and one sync-group block of 8
// members beside decoding the same bytes and applying the same gain ramp, sum and clamp.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync_group.h"
#include "audio/ogg_thread.h"
#include "core/thread.h"
#include "pack/vorbis_encoder.h"

namespace {

// Pairs each Ogg path with a plain equivalent that handles the same number of bytes per iteration:
// ServicePass with PlainRead, SyncBlock with PlainMix. All four decode the one stream that Song
// encodes and MemorySound points to. The plain pair pulls its data through ReadHalf, while the
// other two drive g_OggAudio's groups and a SOggSyncGroup directly on the benchmark thread, with a
// Context current. Setup stays outside the timed loops.
constexpr int kStreams = 32;
constexpr int kMembers = 8;

const std::vector<uint8_t>& Song() {
    // Encoded once and kept until the program ends, since MemorySound stores a raw pointer into
    // these bytes.
    static const std::vector<uint8_t> ogg = [] {
        const int frames = 44100 * 4;
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            samples[i * 2] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
            samples[i * 2 + 1] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 660.0 * i / 44100));
        }
        return pack::EncodeVorbis(samples.data(), frames, 2, 44100);
    }();
    return ogg;
}

CSound MemorySound() {
    CSound sound;
    sound.fileName = "song.ogg";
    sound.compressed = true;
    sound.oggData = Song().data();
    sound.oggLength = static_cast<int>(Song().size());
    sound.gain = 0.5f;
    return sound;
}

// Stands in for pthread_create and reports failure with its error code, so no service thread
// starts and the benchmark calls Service itself.
int NoThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

// A mixer context without a device: nothing plays, so the bench marks a buffer processed itself.
struct Context {
    Context() {
        device.SetupOutput();
        context = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(context);
    }
    ~Context() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    ALCdevice_struct device;
    MixerContext* context = nullptr;
};

// Reads one half's worth, rewinding at the end as a looping channel does.
long ReadHalf(OggVorbis_File* decoder, char* into) {
    long filled = 0;
    int bitstream = 0;
    while (filled < kOggHalfBytes) {
        // ov_read may return less than asked, hence the loop, and the shrinking limit keeps it
        // inside the half: with 12288 of 16384 bytes filled it asks for 4096. The 0, 2, 1 select
        // little-endian, 16-bit, signed samples.
        const long got = ov_read(decoder, into + filled, kOggHalfBytes - filled, 0, 2, 1, &bitstream);
        if (got < 0) return filled;
        // Zero means the end of the stream, so decoding goes on from its first byte; errors are
        // negative and end the read with a short count.
        if (got == 0) {
            ov_raw_seek(decoder, 0);
            continue;
        }
        filled += got;
    }
    return filled;
}

void ServicePass(benchmark::State& state) {
    Context scene;
    CSound sound = MemorySound();
    g_AudioSources.resize(kStreams);
    alGenSources(kStreams, g_AudioSources.data());
    std::vector<CAudioVoice> voices(kStreams);
    Thread_CreateHook = NoThread;  // the passes run here, one at a time
    g_OggAudio.Init(4, kStreams);
    for (int i = 0; i < kStreams; ++i) {
        voices[i].sourceIndex = i;
        voices[i].looping = true;
        g_OggAudio.PlaySound(&sound, &voices[i], -1);
    }
    for (int g = 0; g < 4; ++g) g_OggAudio.groups[g].Service();
    for (auto _ : state) {
        state.PauseTiming();
        // Renewed before each pass, with the clock stopped, so that every timed pass again finds
        // one buffer to refill per stream.
        for (uint32_t id : g_AudioSources) Mixer_FindSource(scene.context, id)->processedCount = 1;
        state.ResumeTiming();
        for (int g = 0; g < 4; ++g) g_OggAudio.groups[g].Service();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreams * kOggHalfBytes);
    // Shut down while the sound, the voices and the sources still exist; the hook and sources
    // follow, and the context goes last as scene leaves scope.
    g_OggAudio.Shutdown();
    Thread_CreateHook = pthread_create;
    alDeleteSources(kStreams, g_AudioSources.data());
    g_AudioSources.clear();
}

void PlainRead(benchmark::State& state) {
    CSound sound = MemorySound();
    std::vector<std::unique_ptr<SOggChannel>> channels;
    for (int i = 0; i < kStreams; ++i) {
        // Held by pointer, so a growing vector does not move an opened decoder.
        channels.push_back(std::make_unique<SOggChannel>());
        channels.back()->OpenMemory(&sound);
    }
    std::vector<char> area(kOggHalfBytes);
    for (auto _ : state) {
        for (auto& channel : channels) benchmark::DoNotOptimize(ReadHalf(&channel->decoder, area.data()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreams * kOggHalfBytes);
}

void SyncBlock(benchmark::State& state) {
    Context scene;
    CSound sound = MemorySound();
    SOggSyncGroup group(true);
    group.members = new SOggChannel[kMembers];
    group.capacity = group.added = kMembers;
    group.started = true;  // so that the group releases its members
    std::vector<int16_t> halves(kOggHalfBytes);
    // Both halves share one area, so the memset in the loop clears it whichever half the group
    // mixes into.
    group.halves[0] = group.halves[1] = halves.data();
    for (int k = 0; k < kMembers; ++k) {
        SOggChannel& member = group.members[k];
        member.Init(0);
        member.OpenMemory(&sound);
        member.length = ov_pcm_total(&member.decoder, -1);
        member.previousGain = 0.5f;
        member.active = true;
        member.streamState = 2;
    }
    for (auto _ : state) {
        std::memset(halves.data(), 0, kOggHalfBytes);
        group.MixChannels(kMembers);
        benchmark::DoNotOptimize(halves[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMembers * kOggHalfBytes);
}

void PlainMix(benchmark::State& state) {
    CSound sound = MemorySound();
    std::vector<std::unique_ptr<SOggChannel>> members;
    for (int k = 0; k < kMembers; ++k) {
        members.push_back(std::make_unique<SOggChannel>());
        members.back()->OpenMemory(&sound);
    }
    std::vector<int16_t> decoded(kOggHalfBytes / 2);
    std::vector<int16_t> half(kOggHalfBytes / 2);
    // A flat ramp: step comes to 0 and each sample is scaled by 0.5, as the sync group's members
    // start from a previousGain equal to the sound's gain.
    const float g0 = 0.5f;
    const float g1 = 0.5f;
    for (auto _ : state) {
        std::memset(half.data(), 0, kOggHalfBytes);
        for (auto& member : members) {
            const long bytes = ReadHalf(&member->decoder, reinterpret_cast<char*>(decoded.data()));
            const int samples = static_cast<int>(bytes / 2);
            const float step = (g1 - g0) / static_cast<float>(samples);
            for (int i = 0; i < samples; ++i) {
                const int v = static_cast<int>(
                    static_cast<float>(decoded[i]) * (g0 + step * static_cast<float>(i)) + half[i]);
                // Clamped after each member, so order matters at the limits: 30000 + 8000 is held
                // at 32767, and a following -8000 gives 24767 where the plain sum is 30000.
                half[i] = static_cast<int16_t>(std::clamp(v, -32767, 32767));
            }
        }
        benchmark::DoNotOptimize(half[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMembers * kOggHalfBytes);
}

}  // namespace

BENCHMARK(ServicePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainMix)->Unit(benchmark::kMicrosecond);
