// The voice work the game does every step: the track position of an Ogg voice and of a plain voice
// beside a peer that does the same mixer work (the Ogg group's mutex, the mixer lock, one sample
// offset, one output clock reading and the same arithmetic), and the voice and emitter part of the
// audio tick with 128 voices on 16 emitters (goal: within 83 us, 0.5 % of a 60 Hz frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/audio_emitter.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_chunks.h"
#include "core/game_header.h"
#include "core/mutex.h"
#include "core/runner_options.h"
#include "core/timing.h"
#include "pack/audio_chunk_writer.h"
#include "pack/vorbis_encoder.h"

namespace {

constexpr int kSources = 128;
constexpr int kEmitters = 16;

// The engine on a device without output: sound 0 plain, sound 1 compressed, 128 voice sources.
struct Engine {
    Engine() {
        RunnerOptions.noAudio = false;
        g_GameOptions.flags[kOptionFlagAudioGroups] = true;
        g_OggSuspended = true;
        device.SetupOutput();
        context = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(context);
        device.clockKind = 1;
        device.clockHanded = 3200;
        device.clockPlayed = 2400;
        device.clockTime = Timing_Time();
        for (int i = 0; i < kSources; ++i) {
            uint32_t source = 0;
            alGenSources(1, &source);
            g_AudioSources.push_back(source);
        }
        g_OggAudio.Init(4, kSources);
        std::vector<int16_t> samples(44100 * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
        pack::GameDataWriter writer;
        pack::WriteSoundChunk(
            writer, {{false, "plain", 0, "p.wav", 1, 0, 0}, {false, "song", 102, "s.ogg", 1, 0, 1}});
        pack::WriteAudioChunk(writer, {{false, pack::BuildWav(samples, 2, 44100)},
                                       {false, pack::EncodeVorbis(samples.data(), 44100, 2, 44100)}});
        file = writer.Build();
        sound_test::LoadSoundChunks(file);
        Audio_PrepareAll();
        Audio_GetSoundLength(1);
    }
    ~Engine() {
        Audio_FreeEmitters();
        Audio_FreeVoices();
        g_OggAudio.Shutdown();
        Audio_FreeSounds();
        g_AudioSources.clear();
        alcDestroyContext(context);
    }
    ALCdevice_struct device;
    MixerContext* context = nullptr;
    std::vector<uint8_t> file;
};

void BM_TrackPosPlainVoice(benchmark::State& state) {
    Engine engine;
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    for (auto _ : state) benchmark::DoNotOptimize(Audio_GetTrackPos(id));
}
BENCHMARK(BM_TrackPosPlainVoice);

void BM_TrackPosOggVoice(benchmark::State& state) {
    Engine engine;
    const int id = Audio_PlaySimpleSound(1, 1, 1.0f);
    for (auto _ : state) benchmark::DoNotOptimize(Audio_GetTrackPos(id));
}
BENCHMARK(BM_TrackPosOggVoice);

// The peer: the same locks, reads and arithmetic without the engine's lookups.
void BM_TrackPosPeer(benchmark::State& state) {
    Engine engine;
    Audio_PlaySimpleSound(1, 1, 1.0f);
    const uint32_t source = g_AudioSources[0];
    SOggThread& group = g_OggAudio.groups[0];
    for (auto _ : state) {
        MutexGuard guard(group.mutex);
        int offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        int64_t handed = 0, played = 0;
        Mixer_GetOutputClock(&handed, &played);
        const double raw = (2.0 * (kOggHalfBytes / 4) + offset) / 44100.0;
        benchmark::DoNotOptimize(static_cast<float>(raw - static_cast<double>(handed - played) / 48000.0));
    }
}
BENCHMARK(BM_TrackPosPeer);

void BM_TickVoicesOnEmitters(benchmark::State& state) {
    Engine engine;
    std::vector<int> emitters;
    for (int i = 0; i < kEmitters; ++i) emitters.push_back(Audio_CreateEmitter());
    for (int i = 0; i < kSources; ++i)
        Audio_PlaySound(emitters[static_cast<size_t>(i % kEmitters)], 0, 1, 1.0f);
    for (auto _ : state) {
        Audio_UpdateVoices();
        Audio_UpdateEmitters();
    }
    state.counters["voices"] = static_cast<double>(g_AudioVoices.size());
}
BENCHMARK(BM_TickVoicesOnEmitters)->Unit(benchmark::kMicrosecond);

}  // namespace
