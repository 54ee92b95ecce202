// The software mixer's blocks at 48 kHz stereo, counted in voices (48 output frames of one source)
// per millisecond of CPU, beside a plain scalar loop doing the same work per frame and beside the
// system OpenAL library mixing the same voices through its loopback device.
//
// Args: sources, buffer rate (48000: no resampling, 44100: resampling), panned (1) or 2D (0).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "bench_allocations.h"

namespace {

// Times three ways to mix the same one-second looping tone into 800-frame stereo blocks: through
// MixerScene, through one hand-written loop, and through the system library's function pointers in
// SystemLibrary. Each benchmark builds its voices before the timed loop, flips the gains between
// 0.8 and 0.9 on each iteration and ends in Report, so the rates share one unit. MixerScene and
// SystemOpenAL take sources, rate and panning; ScalarLoop takes no panning argument and uses fixed
// left and right gains.
constexpr int kBlock = 800;
constexpr int kOutputRate = 48000;
// One voice is 48 frames, so a block carries 800 / 48 = 16.67 voices per source; with 128 sources
// that is about 2133 voices per block.
constexpr double kVoicesPerBlock = kBlock / 48.0;

std::vector<int16_t> Tone(int rate) {
    std::vector<int16_t> tone(static_cast<size_t>(rate));
    for (int i = 0; i < rate; ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return tone;
}

void Report(benchmark::State& state, int sources) {
    const double voices = static_cast<double>(state.iterations()) * sources * kVoicesPerBlock;
    state.SetItemsProcessed(static_cast<int64_t>(voices));
    // kIsRate divides by the elapsed CPU seconds, and the 1000 turns that into milliseconds: 60
    // blocks of 128 sources are 128000 voices, and over 0.1 s of CPU they give 128 / 0.1 = 1280.
    state.counters["voices_per_ms"] = benchmark::Counter(voices / 1000.0, benchmark::Counter::kIsRate);
}

// The mixer over a device that is never opened: the passes alone.
class MixerScene {
public:
    MixerScene(int sources, int rate, bool panned) : m_tone(Tone(rate)), m_ids(static_cast<size_t>(sources)) {
        m_device.SetupOutput();
        m_context = alcCreateContext(&m_device, nullptr);
        alcMakeContextCurrent(m_context);
        alGenBuffers(1, &m_buffer);
        alBufferData(m_buffer, AL_FORMAT_MONO16, m_tone.data(), rate * 2, rate);
        alGenSources(sources, m_ids.data());
        for (int i = 0; i < sources; ++i) {
            const uint32_t id = m_ids[i];
            alSourcei(id, AL_BUFFER, static_cast<int>(m_buffer));
            alSourcei(id, AL_LOOPING, 1);
            alSourcei(id, AL_SOURCE_2D_MIXER, panned ? 0 : 1);
            const float angle = static_cast<float>(i) * 0.7f;
            alSource3f(id, AL_POSITION, 3 * std::cos(angle), 0, 3 * std::sin(angle));
            // Staggered starts keep the voices from reading the same frames together; at 48000
            // source 50 starts at 49850 % 48000 = 1850.
            alSourcef(id, AL_SAMPLE_OFFSET, static_cast<float>((i * 997) % rate));
        }
        alSourcePlayv(sources, m_ids.data());
        Block();  // the first block grows the scratch buffers
    }
    ~MixerScene() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    // One block, with a gain change on every source so that every block ramps.
    void Block() {
        m_flip = !m_flip;
        for (uint32_t id : m_ids) alSourcef(id, AL_GAIN, m_flip ? 0.8f : 0.9f);
        Mixer_Mix(&m_device, m_out, kBlock, true);
        Mixer_Advance(&m_device, kBlock);
        benchmark::DoNotOptimize(m_out[0]);
    }

private:
    ALCdevice_struct m_device;
    MixerContext* m_context = nullptr;
    std::vector<int16_t> m_tone;
    std::vector<uint32_t> m_ids;
    uint32_t m_buffer = 0;
    bool m_flip = false;
    int16_t m_out[kBlock * 2] = {};
};

void Mixer(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    MixerScene scene(sources, static_cast<int>(state.range(1)), state.range(2) != 0);
    {
        // The inner scope ends right after the loop, so the counter leaves out the scene's
        // construction, its warm-up block and its teardown.
        Allocations allocations(state);
        for (auto _ : state) scene.Block();
    }
    Report(state, sources);
}

// The same work written as one plain loop: fixed-point walk, interpolation, both gains ramped,
// the sum and the clamp to 16 bits.
void ScalarLoop(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const std::vector<int16_t> tone = Tone(rate);
    const uint32_t frames = static_cast<uint32_t>(tone.size());
    // Playback step in 14-bit fixed point, where 16384 is one whole frame: 48000 gives 16384, and
    // 44100 gives 0.91875 * 16384 = 15052 after truncation.
    const uint32_t step = static_cast<uint32_t>(static_cast<float>(rate) / kOutputRate * 16384.0f);
    std::vector<uint32_t> position(static_cast<size_t>(sources));
    std::vector<uint32_t> fraction(static_cast<size_t>(sources), 0);
    std::vector<float> gains(static_cast<size_t>(sources) * 2);
    for (int i = 0; i < sources; ++i) {
        position[i] = static_cast<uint32_t>((i * 997) % rate);
        gains[i * 2] = 0.3f + 0.001f * i;
        gains[i * 2 + 1] = 0.6f - 0.001f * i;
    }
    std::vector<float> mix(kBlock * 2);
    std::vector<int16_t> out(kBlock * 2);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (int s = 0; s < sources; ++s) {
            const float scale = flip ? 0.8f : 0.9f;
            // Each block starts at the gain the last one ended on: with flip true, source 0 ramps
            // left from 0.3 * 0.9 = 0.27 to 0.24, a change of -0.0000375 per frame.
            float left = gains[s * 2] * (flip ? 0.9f : 0.8f);
            float right = gains[s * 2 + 1] * (flip ? 0.9f : 0.8f);
            const float leftDelta = (gains[s * 2] * scale - left) / kBlock;
            const float rightDelta = (gains[s * 2 + 1] * scale - right) / kBlock;
            uint32_t pos = position[s];
            uint32_t f = fraction[s];
            for (int i = 0; i < kBlock; ++i) {
                // At the last frame the neighbour is frame 0, which keeps interpolation inside the
                // tone and joins the loop's ends.
                const uint32_t next = pos + 1 < frames ? pos + 1 : 0;
                const float w = static_cast<float>(f) / 16384.0f;
                const float value = tone[next] / 32768.0f * w + tone[pos] / 32768.0f * (1.0f - w);
                mix[i * 2] += value * left;
                mix[i * 2 + 1] += value * right;
                left += leftDelta;
                right += rightDelta;
                // The top bits are whole frames and the low 14 the new fraction: step 15052 on
                // fraction 8192 makes 23244, so pos moves by 1 and 6860 remains.
                const uint32_t t = step + f;
                pos += t >> 14;
                f = t & 16383;
                // One subtraction is enough, because a step of at most 16384 plus a fraction below
                // 16384 advances pos by no more than 1.
                if (pos >= frames) pos -= frames;
            }
            position[s] = pos;
            fraction[s] = f;
        }
        for (int i = 0; i < kBlock * 2; ++i) {
            // Clamped while still a float, since converting an out-of-range value to int16_t is
            // undefined; a mix of 1.5 becomes 49152 and is held at 32767.
            out[i] = static_cast<int16_t>(std::min(std::max(mix[i] * 32768.0f, -32768.0f), 32767.0f));
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, sources);
}

// The system library's loopback device, bound by name like the output back end.
struct SystemLibrary {
    void* handle = nullptr;
    void* (*loopbackOpen)(const char*) = nullptr;
    void* (*createContext)(void*, const int*) = nullptr;
    unsigned char (*makeCurrent)(void*) = nullptr;
    void (*destroyContext)(void*) = nullptr;
    unsigned char (*closeDevice)(void*) = nullptr;
    void (*render)(void*, void*, int) = nullptr;
    void (*genSources)(int, uint32_t*) = nullptr;
    void (*deleteSources)(int, const uint32_t*) = nullptr;
    void (*genBuffers)(int, uint32_t*) = nullptr;
    void (*deleteBuffers)(int, const uint32_t*) = nullptr;
    void (*bufferData)(uint32_t, int, const void*, int, int) = nullptr;
    void (*sourcei)(uint32_t, int, int) = nullptr;
    void (*sourcef)(uint32_t, int, float) = nullptr;
    void (*source3f)(uint32_t, int, float, float, float) = nullptr;
    void (*sourcePlay)(uint32_t) = nullptr;

    template <typename F>
    bool Bind(F& entry, const char* name) {
        // The lookup goes through this handle, so it finds the library's entry and not the
        // program's own function of the same name.
        entry = reinterpret_cast<F>(dlsym(handle, name));
        return entry != nullptr;
    }
    bool Load() {
        // Linear resampling, no HRTF: the same work as ours.
        const std::string conf = "/tmp/tessel-bench-openal-" + std::to_string(getpid()) + ".conf";
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the library is loaded and can read them.
        std::ofstream(conf)
            << "[general]\nresampler = linear\nhrtf = false\ndither = false\noutput-limiter = false\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        handle = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
        // On failure every pointer stays null, and SystemOpenAL sees that in render and skips its
        // cases.
        if (!handle) return false;
        return Bind(loopbackOpen, "alcLoopbackOpenDeviceSOFT") && Bind(createContext, "alcCreateContext") &&
               Bind(makeCurrent, "alcMakeContextCurrent") && Bind(destroyContext, "alcDestroyContext") &&
               Bind(closeDevice, "alcCloseDevice") && Bind(render, "alcRenderSamplesSOFT") &&
               Bind(genSources, "alGenSources") && Bind(deleteSources, "alDeleteSources") &&
               Bind(genBuffers, "alGenBuffers") && Bind(deleteBuffers, "alDeleteBuffers") &&
               Bind(bufferData, "alBufferData") && Bind(sourcei, "alSourcei") && Bind(sourcef, "alSourcef") &&
               Bind(source3f, "alSource3f") && Bind(sourcePlay, "alSourcePlay");
    }
};

SystemLibrary& System() {
    // Function-local statics: the library is loaded once, on the first call, and stays loaded for
    // all later cases.
    static SystemLibrary library;
    static const bool loaded = library.Load();
    (void)loaded;
    return library;
}

void SystemOpenAL(benchmark::State& state) {
    SystemLibrary& al = System();
    if (!al.render) {
        state.SkipWithError("the system OpenAL library or its loopback device is missing");
        return;
    }
    const int sources = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const bool panned = state.range(2) != 0;
    // Frequency, stereo channels, 16-bit samples, no HRTF.
    const int attributes[] = {0x1007, kOutputRate, 0x1990, 0x1501, 0x1991, 0x1402, 0x1992, 0, 0};
    void* device = al.loopbackOpen(nullptr);
    void* context = device ? al.createContext(device, attributes) : nullptr;
    if (!context) {
        if (device) al.closeDevice(device);
        state.SkipWithError("no loopback context");
        return;
    }
    al.makeCurrent(context);
    const std::vector<int16_t> tone = Tone(rate);
    uint32_t buffer = 0;
    al.genBuffers(1, &buffer);
    al.bufferData(buffer, AL_FORMAT_MONO16, tone.data(), rate * 2, rate);
    std::vector<uint32_t> ids(static_cast<size_t>(sources));
    al.genSources(sources, ids.data());
    for (int i = 0; i < sources; ++i) {
        al.sourcei(ids[i], AL_BUFFER, static_cast<int>(buffer));
        al.sourcei(ids[i], AL_LOOPING, 1);
        // Unpanned sources are relative to the listener and keep the default position of zero, so
        // they sit on the listener and have no direction.
        al.sourcei(ids[i], AL_SOURCE_RELATIVE, panned ? 0 : 1);
        const float angle = static_cast<float>(i) * 0.7f;
        if (panned) al.source3f(ids[i], AL_POSITION, 3 * std::cos(angle), 0, 3 * std::sin(angle));
        al.sourcePlay(ids[i]);
    }
    int16_t out[kBlock * 2];
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        for (uint32_t id : ids) al.sourcef(id, AL_GAIN, flip ? 0.8f : 0.9f);
        al.render(device, out, kBlock);
        benchmark::DoNotOptimize(out[0]);
    }
    // Sources go before the buffer, because OpenAL refuses to delete a buffer still attached to a
    // source; likewise the context goes before its device.
    al.deleteSources(sources, ids.data());
    al.deleteBuffers(1, &buffer);
    al.makeCurrent(nullptr);
    al.destroyContext(context);
    al.closeDevice(device);
    Report(state, sources);
}

void Cases(benchmark::internal::Benchmark* b) {
    // 16 cases. CPU time of the whole process is measured, so work a library does on its own
    // threads is counted too.
    b->ArgsProduct({{1, 16, 64, 128}, {48000, 44100}, {1, 0}})->MeasureProcessCPUTime();
}

void ScalarCases(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{1, 16, 64, 128}, {48000, 44100}})->MeasureProcessCPUTime();
}

}  // namespace

BENCHMARK(Mixer)->Apply(Cases);
BENCHMARK(ScalarLoop)->Apply(ScalarCases);
BENCHMARK(SystemOpenAL)->Apply(Cases);
// The real-time budget: one 800-frame block of 128 resampled, panned voices in under 1.67 ms.
BENCHMARK(Mixer)
    ->Name("MixerBudget")
    ->Args({128, 44100, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
