// The beat: a looping click track played for 30 s through the system library's file back end,
// with the track position read every 2 ms and two seeks to the start. Each click's moment in the
// written file is compared with the moment the reported position passed it; after removing one
// constant offset the goal is a peak residual below 2 ms and an RMS below 0.5 ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/sound_chunks.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/runner_options.h"
#include "core/timing.h"
#include "pack/audio_chunk_writer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kLoopFrames = 91200;  // 1.9 s: wraps fall anywhere in a mixer block
constexpr int kClicks[] = {0, 22800, 45600, 68400};
constexpr double kRunSeconds = 30.0;
constexpr double kSeekAt[] = {10.3, 20.7};

std::string Folder() {
    static const std::string path = [] {
        std::string p = "/tmp/tessel-beat-" + std::to_string(getpid());
        mkdir(p.c_str(), 0700);
        return p;
    }();
    return path;
}

void UseWaveFile() {
    const std::string conf = Folder() + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\n"
                           "sample-type = int16\nperiod_size = 480\nperiods = 3\ndither = false\n"
                           "output-limiter = false\n[wave]\nfile = "
                        << Folder() << "/out.wav\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

// The first frame of each click in the written file (left channel).
std::vector<int64_t> ClickFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int64_t> clicks;
    size_t at = 12;
    while (at + 8 <= bytes.size() && std::string(bytes.begin() + at, bytes.begin() + at + 4) != "data")
        at += 8 + LE_ReadU32(&bytes[at + 4]);
    at += 8;
    int64_t lastLoud = -kRate;
    for (int64_t frame = 0; at + 4 * (frame + 1) <= bytes.size(); ++frame) {
        const int16_t left = static_cast<int16_t>(LE_ReadU32(&bytes[at + 4 * frame]) & 0xffff);
        if (std::abs(left) > 4000) {
            if (frame - lastLoud > kRate / 10) clicks.push_back(frame);
            lastLoud = frame;
        }
    }
    return clicks;
}

struct Reading {
    int64_t time;
    float position;
    bool afterSeek;
};

// Wall times at which the readings passed each click, in order. A click at the start of the
// track after the play or a seek is passed when the position starts to move: its time is taken
// back from the first reading past it.
std::vector<double> Crossings(const std::vector<Reading>& readings) {
    const double loop = static_cast<double>(kLoopFrames) / kRate;
    std::vector<double> out;
    bool startPending = true;
    for (size_t i = 1; i < readings.size(); ++i) {
        const Reading& a = readings[i - 1];
        const Reading& b = readings[i];
        const size_t first = out.size();
        auto cross = [&](double from, double p, double span) {
            const double share = span > 0 ? (p - from) / span : 1.0;
            out.push_back(static_cast<double>(a.time) + share * static_cast<double>(b.time - a.time));
        };
        if (b.afterSeek) startPending = true;
        if (startPending && b.position > 0.0f) {
            out.push_back(static_cast<double>(b.time) - b.position * 1e6);
            startPending = false;
        }
        const bool wrap = !b.afterSeek && a.position - b.position > loop / 2;
        const double from = b.afterSeek ? 0.0 : a.position;
        for (int c : kClicks) {
            const double p = static_cast<double>(c) / kRate;
            if (!wrap) {
                if (p > from && p <= b.position) cross(from, p, b.position - from);
            } else {
                const double span = loop - a.position + b.position;
                if (p > a.position) cross(a.position, p, span);
                if (p <= b.position) cross(a.position - loop, p, span);
            }
        }
        std::sort(out.begin() + static_cast<long>(first), out.end());
    }
    return out;
}

void BM_BeatFollowsTheClicks(benchmark::State& state) {
    UseWaveFile();
    RunnerOptions.noAudio = false;
    g_GameOptions.flags[kOptionFlagAudioGroups] = true;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    MixerContext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    for (int i = 0; i < 4; ++i) {
        uint32_t source = 0;
        alGenSources(1, &source);
        g_AudioSources.push_back(source);
    }
    std::vector<int16_t> track(kLoopFrames, 0);
    for (int c : kClicks)
        for (int k = 0; k < 96; ++k) track[static_cast<size_t>(c + k)] = (k & 1) ? -20000 : 20000;
    pack::GameDataWriter writer;
    pack::WriteSoundChunk(writer, {{false, "clicks", 0, "c.wav", 1, 0, 0}});
    pack::WriteAudioChunk(writer, {{false, pack::BuildWav(track, 1, kRate)}});
    const std::vector<uint8_t> file = writer.Build();
    sound_test::LoadSoundChunks(file);
    Audio_PrepareAll();

    std::vector<Reading> readings;
    for (auto _ : state) {
        const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
        const int64_t start = Timing_Time();
        int64_t lastTick = 0;
        size_t seek = 0;
        bool seeked = false;
        for (int64_t now = start; now - start < static_cast<int64_t>(kRunSeconds * 1e6);
             now = Timing_Time()) {
            if (now - lastTick >= 16667) {
                Audio_Tick();
                lastTick = now;
            }
            if (seek < std::size(kSeekAt) && now - start >= static_cast<int64_t>(kSeekAt[seek] * 1e6)) {
                Audio_SetTrackPos(id, 0.0f);
                ++seek;
                seeked = true;
            }
            readings.push_back({Timing_Time(), Audio_GetTrackPos(id), seeked});
            seeked = false;
            usleep(2000);
        }
        Audio_StopAll(true);
    }
    alcCloseDevice(device);
    alcDestroyContext(context);
    Audio_FreeVoices();
    Audio_FreeSounds();
    g_AudioSources.clear();

    // Output frame f is heard at f / rate after the first one: one constant offset from wall time.
    const std::vector<int64_t> clicks = ClickFrames(Folder() + "/out.wav");
    const std::vector<double> crossed = Crossings(readings);
    const size_t n = std::min(clicks.size(), crossed.size());
    std::vector<double> residual(n);
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        residual[i] = crossed[i] / 1000.0 - static_cast<double>(clicks[i]) * 1000.0 / kRate;
        mean += residual[i] / static_cast<double>(n);
    }
    double peak = 0.0, sum = 0.0;
    for (double r : residual) {
        peak = std::max(peak, std::fabs(r - mean));
        sum += (r - mean) * (r - mean);
    }
    state.counters["clicks_heard"] = static_cast<double>(clicks.size());
    state.counters["clicks_read"] = static_cast<double>(crossed.size());
    state.counters["peak_ms"] = peak;
    state.counters["rms_ms"] = n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    std::remove((Folder() + "/out.wav").c_str());
    std::remove((Folder() + "/alsoft.conf").c_str());
    rmdir(Folder().c_str());
}
BENCHMARK(BM_BeatFollowsTheClicks)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
