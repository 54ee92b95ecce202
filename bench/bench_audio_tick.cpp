// The whole audio tick with 128 playing voices (half of them on 16 emitters), 4 play queues and one
// recorder (goal: within 167 us, 1 % of a 60 Hz frame), beside a peer that makes only the mixer
// calls one such tick makes: the listener, a gain per voice, a state read and a position and
// velocity per emitter voice, a processed-buffer read per queue and the recorder's sample count
// (goal: the tick at most 1.5 times the peer).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_emitter.h"
#include "audio/audio_engine.h"
#include "audio/audio_recorder.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_chunks.h"
#include "core/buffer.h"
#include "core/game_header.h"
#include "core/runner_options.h"
#include "data/buffer_table.h"
#include "pack/audio_chunk_writer.h"

namespace {

constexpr int kVoices = 128;
constexpr int kEmitters = 16;
constexpr int kQueues = 4;
constexpr int kSources = kVoices + kQueues;

// The engine on a device without output: one long looping sound on 128 voices, four queues each
// playing a long region, and a recorder reading the device's (empty) capture count.
struct Engine {
    Engine() {
        RunnerOptions.noAudio = false;
        g_GameOptions.flags[kOptionFlagAudioGroups] = true;
        g_OggSuspended = true;
        Audio_BufferGet = Buffer_Get;
        Audio_BufferHold = Buffer_Hold;
        Audio_BufferRelease = Buffer_Release;
        device.SetupOutput();
        context = alcCreateContext(&device, nullptr);
        alcMakeContextCurrent(context);
        for (int i = 0; i < kSources; ++i) {
            uint32_t source = 0;
            alGenSources(1, &source);
            g_AudioSources.push_back(source);
        }
        g_OggAudio.Init(4, kSources);
        pack::GameDataWriter writer;
        pack::WriteSoundChunk(writer, {{false, "plain", 0, "p.wav", 1, 0, 0}});
        pack::WriteAudioChunk(writer, {{false, pack::BuildWav(std::vector<int16_t>(88200, 1000), 2, 44100)}});
        file = writer.Build();
        sound_test::LoadSoundChunks(file);
        Audio_PrepareAll();
        for (int i = 0; i < kEmitters; ++i) emitters.push_back(Audio_CreateEmitter());
        for (int i = 0; i < kVoices; ++i) {
            if (i % 2)
                Audio_PlaySound(emitters[static_cast<size_t>(i % kEmitters)], 0, 1, 1.0f);
            else
                Audio_PlaySimpleSound(0, 1, 1.0f);
        }
        buffer = Buffer_Create(96000, kBufferKindFixed, 1);
        Buffer_Get(buffer)->used_size = 96000;
        for (int i = 0; i < kQueues; ++i) {
            queues.push_back(Audio_CreatePlayQueue(kBufferS16, 48000, kAudioMono));
            Audio_QueueSound(queues.back(), buffer, 0, 0);
            Audio_PlaySimpleSound(queues.back(), 0, 1.0f);
        }
        auto recorder = std::make_unique<CAudioRecorder>();
        recorder->device = &device;
        recorder->recording = true;
        g_AudioRecorders.push_back(std::move(recorder));
    }
    ~Engine() {
        // The recorder's device is the output device: it is not the recorder's to close.
        g_AudioRecorders.clear();
        for (int queue : queues) Audio_FreePlayQueue(queue);
        Audio_FreeEmitters();
        Audio_FreeVoices();
        g_OggAudio.Shutdown();
        Audio_FreeSounds();
        g_AudioSources.clear();
        Buffer_FreeAll();
        alcDestroyContext(context);
    }
    ALCdevice_struct device;
    MixerContext* context = nullptr;
    std::vector<uint8_t> file;
    std::vector<int> emitters;
    std::vector<int> queues;
    int buffer = -1;
};

void BM_AudioTick(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) Audio_Tick();
    state.counters["voices"] = static_cast<double>(g_AudioVoices.size());
}
BENCHMARK(BM_AudioTick)->Unit(benchmark::kMicrosecond);

// The tick's mixer calls alone, in the tick's order, on the same sources.
void BM_AudioTickMixerCalls(benchmark::State& state) {
    Engine engine;
    struct Call {
        uint32_t source;
        bool onEmitter;
        float x, y, z;
    };
    std::vector<Call> voices;
    for (CAudioVoice* voice : g_AudioVoices) {
        if (!voice->active || voice->soundId != 0) continue;
        const CAudioEmitter* emitter = voice->emitter;
        voices.push_back({g_AudioSources[static_cast<size_t>(voice->sourceIndex)], emitter != nullptr,
                          emitter ? emitter->x : 0, emitter ? emitter->y : 0, emitter ? emitter->z : 0});
    }
    std::vector<uint32_t> queueSources;
    for (int queue : engine.queues)
        queueSources.push_back(
            g_AudioSources[static_cast<size_t>(Audio_GetSound(queue)->queueVoice->sourceIndex)]);
    const CAudioListener& l = g_AudioListener;
    for (auto _ : state) {
        alListener3f(AL_POSITION, l.position[0], l.position[1], l.position[2]);
        alGetError();
        alListener3f(AL_VELOCITY, l.velocity[0], l.velocity[1], l.velocity[2]);
        alGetError();
        alListenerfv(AL_ORIENTATION, l.orientation);
        alGetError();
        alGetError();
        for (const Call& call : voices) alSourcef(call.source, AL_GAIN, 1.0f);
        for (uint32_t source : queueSources) alSourcef(source, AL_GAIN, 1.0f);
        for (const Call& call : voices) {
            if (!call.onEmitter) continue;
            int playing = 0;
            alGetSourcei(call.source, AL_SOURCE_STATE, &playing);
            alSource3f(call.source, AL_POSITION, call.x, call.y, call.z);
            alSource3f(call.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alGetError();
        }
        int samples = 0;
        alcGetIntegerv(&engine.device, ALC_CAPTURE_SAMPLES, 1, &samples);
        for (uint32_t source : queueSources) {
            int processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            benchmark::DoNotOptimize(processed);
        }
        alGetError();
    }
}
BENCHMARK(BM_AudioTickMixerCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
