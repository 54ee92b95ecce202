/*
 * Points the system OpenAL library at a WAV file in a folder of this process, then reads that file
 * back and measures it. UseWaveOutput writes the configuration and exports its path through the
 * environment, so it has to run before the library looks there. ReadWave fills a WaveFile, which
 * the span, level and frequency functions take as input. Tone builds the 16-bit samples of a sine.
 * LogCapture is separate from the sound path: it diverts the debug console into one string that
 * all threads append to under a lock.
 */
#include "openal_wave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/console.h"
#include "core/hooks.h"

namespace mixer_test {

namespace {

std::mutex g_LogLock;
std::string g_Log;

uint32_t Le32(const unsigned char* p) {
    // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more moved up
    // by 24 does not fit the int it would promote to.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

const std::string& WaveFolder() {
    // Made on first use and removed with everything in it when the process ends.
    struct Folder {
        // The process id in the name keeps test processes that run side by side out of each
        // other's files.
        Folder() : path("/tmp/tessel-openal-" + std::to_string(getpid())) { mkdir(path.c_str(), 0700); }
        ~Folder() {
            // The overload that takes an error code reports a failed removal there instead of
            // throwing, and an exception leaving a destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static const Folder folder;
    return folder.path;
}

std::string SoundServerSocket() {
    return WaveFolder() + "/pulse/native";
}

std::string WavePath() {
    return WaveFolder() + "/out.wav";
}

void UseWaveOutput() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string conf = WaveFolder() + "/alsoft.conf";
    std::ofstream out(conf);
    // At 48000 Hz a period of 480 frames lasts 10 ms. The WAV writer has no capture side, so
    // recording falls to the second driver in the list.
    out << "[general]\n"
           "drivers = wave,pulse\n"
           "frequency = 48000\n"
           "channels = stereo\n"
           "sample-type = int16\n"
           "period_size = 480\n"
           "periods = 3\n"
           "dither = false\n"
           "hrtf = false\n"
           "resampler = linear\n"
           "output-limiter = false\n"
           "[wave]\n"
           "file = "
        << WavePath() << "\n";
    // Closing flushes the text, so the file is complete on disk before the environment names it.
    out.close();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    // Capture goes to this process's own sound server, when a test starts one; never the machine's.
    const std::string client = WaveFolder() + "/client.conf";
    std::ofstream(client) << "autospawn = no\n";
    setenv("PULSE_CLIENTCONFIG", client.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + SoundServerSocket()).c_str(), 1);
}

bool ReadWave(const std::string& path, WaveFile* wave) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // The length test comes first so that neither comparison reads past a short file. A file that
    // could not be opened gives no bytes and is refused here too.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        ADD_FAILURE() << path << " is no WAV file (" << bytes.size() << " bytes)";
        return false;
    }
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Le32(&bytes[at + 4]);
        const unsigned char* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            wave->channels = Le16(body + 2);
            wave->rate = static_cast<int>(Le32(body + 4));
            wave->bits = Le16(body + 14);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // A file whose sizes were never written back still holds its samples up to the end.
            const size_t available = bytes.size() - (at + 8);
            // With 1000 bytes left, a stored size of 0 or 4000 takes all 1000, while 600 takes
            // 600.
            const size_t length = size == 0 || size > available ? available : size;
            wave->samples.resize(length / 2);
            std::memcpy(wave->samples.data(), body, wave->samples.size() * 2);
            break;
        }
        // Chunks start on even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // In a fresh WaveFile both fields are 0 until a "fmt " chunk sets them, so a file without one
    // also ends here.
    if (wave->bits != 16 || wave->channels < 1) {
        ADD_FAILURE() << path << ": " << wave->bits << "-bit, " << wave->channels << " channels";
        return false;
    }
    return true;
}

Span SoundSpan(const WaveFile& wave) {
    Span span;
    for (int frame = 0; frame < wave.Frames(); ++frame) {
        for (int c = 0; c < wave.channels; ++c) {
            if (wave.At(frame, c) != 0) {
                // The first frame is set once, while the last moves on with each sounding frame.
                // Silence leaves both at -1.
                if (span.first < 0) span.first = frame;
                span.last = frame;
            }
        }
    }
    return span;
}

int NonSilentFrames(const WaveFile& wave) {
    int count = 0;
    for (int frame = 0; frame < wave.Frames(); ++frame) {
        bool sound = false;
        for (int c = 0; c < wave.channels; ++c) sound = sound || wave.At(frame, c) != 0;
        count += sound ? 1 : 0;
    }
    return count;
}

double Rms(const WaveFile& wave, int channel, int first, int count) {
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const double v = wave.At(first + i, channel);
        sum += v * v;
    }
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

double Power(const WaveFile& wave, int channel, int first, int count, double frequency) {
    const double w = 2.0 * M_PI * frequency / wave.rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (int i = 0; i < count; ++i) {
        const double s = wave.At(first + i, channel) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude from the last two filter states. It is not divided by the frame count,
    // so compare powers only between windows of equal length.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

double LoudestFrequency(const WaveFile& wave, int channel, int first, int count) {
    double best = 0;
    // Starting below zero lets a silent window, whose powers are all 0, settle on 500. The strict
    // comparison keeps the lower frequency on a tie.
    double bestPower = -1;
    for (double f = 500; f <= 3000; f += 50) {
        const double power = Power(wave, channel, first, count, f);
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

double Decibels(double ratio) {
    // The factor 20 is for amplitude ratios: 2.0 gives about 6.02 dB and 0.5 about -6.02.
    return 20.0 * std::log10(ratio);
}

std::vector<int16_t> Tone(int frames, int rate, double frequency, double amplitude, double phase) {
    std::vector<int16_t> tone(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        tone[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / rate + phase)));
    }
    return tone;
}

LogCapture::LogCapture() : m_wasOn(Console_LogFile(1).enabled) {
    {
        std::lock_guard<std::mutex> guard(g_LogLock);
        g_Log.clear();
    }
    // A lambda without captures converts to a plain function pointer, which is why the text and
    // its lock are globals.
    g_DebuggerConsoleOutput = [](const char* text) {
        std::lock_guard<std::mutex> guard(g_LogLock);
        g_Log += text;
    };
    Console_LogFile(1).enabled = true;
}

LogCapture::~LogCapture() {
    // This installs Debug_NoConsoleOutput, not the handler that was there before, so two captures
    // must not overlap.
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    Console_LogFile(1).enabled = m_wasOn;
}

std::string LogCapture::Text() {
    std::lock_guard<std::mutex> guard(g_LogLock);
    return g_Log;
}

}  // namespace mixer_test
