// The real system OpenAL library writing its output to a WAV file, and the measurements the output
// tests make on what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "audio/mixer.h"

namespace mixer_test {

// The folder of this process's files: the library's configuration and the WAV file it writes.
const std::string& WaveFolder();
// Points the library at its file-writing back end (48000 Hz stereo 16-bit, no dithering). Must run
// before the library is first loaded; later calls do nothing.
void UseWaveOutput();
std::string WavePath();
// Where the private sound server of the capture tests listens.
std::string SoundServerSocket();

struct WaveFile {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<int16_t> samples;  // interleaved
    int Frames() const { return channels ? static_cast<int>(samples.size()) / channels : 0; }
    int16_t At(int frame, int channel) const {
        return samples[static_cast<size_t>(frame) * channels + channel];
    }
};
// False (with a test failure) when the file is missing or not a 16-bit PCM WAV file.
bool ReadWave(const std::string& path, WaveFile* wave);

// Frames of the file from the first to the last frame with a sample other than 0.
struct Span {
    int first = -1;
    int last = -1;
};
Span SoundSpan(const WaveFile& wave);
int NonSilentFrames(const WaveFile& wave);
// RMS of one channel over frames [first, first + count).
double Rms(const WaveFile& wave, int channel, int first, int count);
// The power of one channel's frames at a frequency (Goertzel).
double Power(const WaveFile& wave, int channel, int first, int count, double frequency);
// The frequency of 500..3000 Hz, in 50 Hz steps, with the most power.
double LoudestFrequency(const WaveFile& wave, int channel, int first, int count);
double Decibels(double ratio);

// A tone of `frames` 16-bit mono samples: amplitude x sin(2 pi f t + phase).
std::vector<int16_t> Tone(int frames, int rate, double frequency, double amplitude, double phase = 0.3);

// Collects what the debug console prints, from every thread, while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string Text();

private:
    bool m_wasOn;
};

}  // namespace mixer_test
