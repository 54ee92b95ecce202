// Renders sound recipes and song scores to Ogg Vorbis files, so the game's audio is text in the
// repository.
//
//     tessel-synth SOUNDS.txt SCORE.txt OUT_DIR
//
// SOUNDS.txt: effects, each "sound NAME SECONDS" and then its layers, mixed ('#' starts a comment):
//     tone WAVE FROM_HZ TO_HZ ATTACK DECAY GAIN [START]   sine, square, saw or triangle; the pitch
//                                                          glides from FROM to TO over the layer
//     noise ATTACK DECAY GAIN [START]                      white noise
//     kick|snare|hat GAIN [START]                          a drum of the kit
// SCORE.txt: songs on a grid of sixteenth notes.
//     voice NAME WAVE GAIN ATTACK DECAY     a pitched voice
//     pattern NAME                          then one line per part: PART STEP STEP ...; a part is
//                                           kick, snare, hat or a voice; a step is '.', 'x' (a
//                                           drum hit) or a note such as A3 or C#4
//     song NAME BPM BEATS [loop]            then "play PATTERN..." lines in order, whose steps
//                                           must fill the beats exactly; a looped song's tails
//                                           wrap to its start, so its end leads into its beginning
// Every file is mono 16-bit at 44.1 kHz, encoded at one quality and stream serial: the same bytes
// on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pack/vorbis_encoder.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr float kQuality = 0.4f;

// The non-blank lines of a file, split into words. Both vectors grow together: words[i] came from
// line numbers[i], counted from 1 with blank and comment lines included. No entry is empty, so
// callers may read w[0] unchecked.
struct Lines {
    std::vector<std::vector<std::string>> words;
    std::vector<int> numbers;
};

Lines ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read");
    Lines lines;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        // A '#' opens a comment at the start of a word and before a space; in "C#4" it is a sharp.
        for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            if ((at == 0 || line[at - 1] == ' ') && (at + 1 == line.size() || line[at + 1] == ' ')) {
                line.resize(at);
                break;
            }
        std::istringstream words_in(line);
        std::vector<std::string> words;
        for (std::string w; words_in >> w;) words.push_back(w);
        if (words.empty()) continue;
        lines.words.push_back(std::move(words));
        lines.numbers.push_back(n);
    }
    return lines;
}

// The whole word must be a finite number: "0.5x" stops short of the end, and "inf" and "nan",
// which std::stod accepts, fail the isfinite test. When std::stod throws, used becomes 0, which
// matches no word from ReadLines because none is empty.
double Num(const std::string& word) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size() || !std::isfinite(v)) throw std::runtime_error("'" + word + "' is not a number");
    return v;
}

enum class Wave { Sine, Square, Saw, Triangle };

Wave ParseWave(const std::string& word) {
    static const std::map<std::string, Wave> waves = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw}, {"triangle", Wave::Triangle}};
    auto it = waves.find(word);
    if (it == waves.end())
        throw std::runtime_error("'" + word + "' is no wave (sine, square, saw, triangle)");
    return it->second;
}

// The phase counts cycles, not radians, and its whole part is dropped: 2.25 reads the wave a
// quarter in, where sine gives 1, square 0.8, saw -0.5 and triangle 0.
double Oscillator(Wave wave, double phase) {
    const double t = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return std::sin(2 * kPi * t);
        case Wave::Square:
            return t < 0.5 ? 0.8 : -0.8;
        case Wave::Saw:
            return 2 * t - 1;
        case Wave::Triangle:
            return 4 * std::fabs(t - 0.5) - 1;
    }
    return 0;
}

// A linear attack, then a decay that reaches silence at attack + decay.
double Envelope(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // The fall is squared, quick at first and gentle at the end: with attack 0.1 and decay 0.4, t
    // = 0.3 gives d = 0.5 and a level of 0.25.
    const double d = (t - attack) / decay;
    if (d >= 1) return 0;
    return (1 - d) * (1 - d);
}

// The same noise on every run.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
    // Steps a 32-bit linear congruential generator that relies on unsigned overflow wrapping. The
    // low 8 bits, the least random ones, are dropped; the other 24 divided by 2^23 give 0 to just
    // under 2, so the result runs from -1 to just under 1.
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 23) - 1.0;
    }
};

// A mono buffer that layers add into; a looped one wraps what runs past its end to its start.
struct Mix {
    std::vector<double> samples;
    bool wrap = false;

    // Drops what falls before the start, and what falls past the end unless wrap is set. In a
    // looped buffer of 176400 samples, index 176500 lands on 100; the remainder also copes with a
    // tail longer than the buffer. Samples must be sized beforehand, because adding doesn't grow
    // them.
    void Add(int64_t at, double value) {
        const int64_t n = static_cast<int64_t>(samples.size());
        if (at < 0) return;
        if (at >= n) {
            if (!wrap) return;
            at %= n;
        }
        samples[static_cast<size_t>(at)] += value;
    }

    // Adds a note of attack + decay seconds. The pitch moves by equal ratios in equal times, so a
    // glide from 150 to 42 Hz passes about 79 Hz halfway, and equal ends hold the pitch. The start
    // frequency is a divisor, so it must not be 0.
    void Tone(double start, Wave wave, double from, double to, double attack, double decay, double gain) {
        const int64_t first = std::llround(start * kRate);
        const int64_t count = std::llround((attack + decay) * kRate);
        double phase = 0;
        for (int64_t i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            const double f = from * std::pow(to / from, t / (attack + decay));
            Add(first + i, gain * Envelope(t, attack, decay) * Oscillator(wave, phase));
            // The phase is summed sample by sample; taking it as f * t would give the wrong pitch
            // while f changes.
            phase += f / kRate;
        }
    }

    // The same seed and arguments repeat the same burst. The low-pass state moves a quarter of the
    // way to each new value; bright keeps what is left over, and otherwise the white noise goes in
    // unfiltered.
    void NoiseBurst(double start, double attack, double decay, double gain, uint32_t seed, bool bright) {
        const int64_t first = std::llround(start * kRate);
        const int64_t count = std::llround((attack + decay) * kRate);
        Noise noise(seed);
        double low = 0;
        for (int64_t i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            double v = noise.Next();
            low += 0.25 * (v - low);
            if (bright) v -= low;  // what a one-pole low-pass leaves out: the hiss
            Add(first + i, gain * Envelope(t, attack, decay) * v);
        }
    }

    // Kick and snare mix a pitched body with a noise burst; the hat is noise alone. The gain
    // scales both parts, so their balance holds at any level. The names must match IsDrum, which
    // the readers ask before they call this.
    void Drum(const std::string& kind, double start, double gain, uint32_t seed) {
        if (kind == "kick") {
            Tone(start, Wave::Sine, 150, 42, 0.002, 0.26, gain);
            NoiseBurst(start, 0.0005, 0.01, gain * 0.3, seed, true);
        } else if (kind == "snare") {
            Tone(start, Wave::Triangle, 200, 160, 0.001, 0.09, gain * 0.5);
            NoiseBurst(start, 0.001, 0.16, gain * 0.7, seed, false);
        } else if (kind == "hat") {
            NoiseBurst(start, 0.0005, 0.045, gain * 0.5, seed, true);
        } else {
            throw std::runtime_error("'" + kind + "' is no drum (kick, snare, hat)");
        }
    }

    // Layers may add up past full scale, so the clamp comes before the conversion to 16 bits.
    // Scaling by 32767 keeps both ends symmetric: 0.5 becomes 16384 and -1 becomes -32767.
    std::vector<int16_t> Pcm() const {
        std::vector<int16_t> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767));
        return pcm;
    }
};

bool IsDrum(const std::string& part) {
    return part == "kick" || part == "snare" || part == "hat";
}

// "A3", "C#4", "Bb2" as a frequency (A4 = 440 Hz).
double NoteFrequency(const std::string& note) {
    static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                              {'G', -2}, {'A', 0},  {'B', 2}};
    if (note.size() < 2 || !steps.count(note[0])) throw std::runtime_error("'" + note + "' is not a note");
    int semitone = steps.at(note[0]);
    size_t at = 1;
    if (note[at] == '#')
        ++semitone, ++at;
    else if (note[at] == 'b')
        --semitone, ++at;
    if (at + 1 != note.size() || note[at] < '0' || note[at] > '8')
        throw std::runtime_error("'" + note + "' is not a note");
    const int octave = note[at] - '0';
    // "C#4" is -9 + 1 = -8 semitones from A4, about 277.18 Hz; "Bb2" is 2 - 1 - 24 = -23, about
    // 116.54 Hz.
    return 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
}

// An empty result is how EncodeVorbis reports failure. The directory must exist already, since
// opening a stream doesn't create one; a failed open is caught by the test after the write.
void WriteOgg(const std::string& path, const Mix& mix) {
    const std::vector<int16_t> pcm = mix.Pcm();
    const std::vector<uint8_t> ogg =
        pack::EncodeVorbis(pcm.data(), static_cast<int64_t>(pcm.size()), 1, kRate, kQuality);
    if (ogg.empty()) throw std::runtime_error("the encoder failed on " + path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs body on the index of each line and puts the file and line in front of what it throws, as in
// "SCORE.txt:12: 'H4' is not a note". Checks made outside body must name their place themselves.
template <typename Body>
void ForEachLine(const std::string& path, const Lines& lines, Body body) {
    for (size_t i = 0; i < lines.words.size(); ++i) {
        try {
            body(i);
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(lines.numbers[i]) + ": " + e.what());
        }
    }
}

// Renders one sound at a time into a single Mix. A sound has no end mark, so the next 'sound' line
// writes the one before it, and a call after the loop writes the last. An error partway leaves the
// earlier files in place.
void RenderSounds(const std::string& path, const std::string& out_dir, std::vector<std::string>* written) {
    const Lines lines = ReadLines(path);
    std::string name;
    Mix mix;
    // Counts layers through the whole file and isn't reset per sound, so a layer inserted early
    // changes the noise of those after it.
    uint32_t seed = 0;
    auto finish = [&] {
        if (name.empty()) return;
        WriteOgg(out_dir + "/" + name + ".ogg", mix);
        written->push_back(name + ".ogg");
        name.clear();
    };
    ForEachLine(path, lines, [&](size_t i) {
        const std::vector<std::string>& w = lines.words[i];
        const auto start_at = [&](size_t index) { return w.size() > index ? Num(w[index]) : 0.0; };
        if (w[0] == "sound") {
            if (w.size() != 3) throw std::runtime_error("'sound' takes NAME SECONDS");
            // Must come before name and mix are replaced, since it writes them out.
            finish();
            name = w[1];
            const double seconds = Num(w[2]);
            if (!(seconds > 0 && seconds <= 30)) throw std::runtime_error("a sound lasts 0 to 30 seconds");
            mix = Mix{};
            mix.samples.assign(static_cast<size_t>(std::llround(seconds * kRate)), 0.0);
            return;
        }
        if (name.empty()) throw std::runtime_error("'" + w[0] + "' before the first 'sound'");
        ++seed;
        if (w[0] == "tone") {
            if (w.size() < 7 || w.size() > 8)
                throw std::runtime_error("'tone' takes WAVE FROM TO ATTACK DECAY GAIN [START]");
            mix.Tone(start_at(7), ParseWave(w[1]), Num(w[2]), Num(w[3]), Num(w[4]), Num(w[5]), Num(w[6]));
        } else if (w[0] == "noise") {
            if (w.size() < 4 || w.size() > 5)
                throw std::runtime_error("'noise' takes ATTACK DECAY GAIN [START]");
            mix.NoiseBurst(start_at(4), Num(w[1]), Num(w[2]), Num(w[3]), seed, false);
        } else if (IsDrum(w[0])) {
            if (w.size() < 2 || w.size() > 3) throw std::runtime_error("'" + w[0] + "' takes GAIN [START]");
            mix.Drum(w[0], start_at(2), Num(w[1]), seed);
        } else {
            throw std::runtime_error("unknown layer '" + w[0] + "'");
        }
    });
    finish();
}

// A note sounds for attack + decay seconds whatever the step length, so it can overlap the notes
// that follow.
struct Voice {
    Wave wave;
    double gain, attack, decay;
};

using Pattern = std::vector<std::pair<std::string, std::vector<std::string>>>;  // part -> steps

// Reads and checks the lines of the whole score before rendering, so a bad line stops the run
// before a song is written. Names are looked up at render time: a voice defined twice takes its
// last definition in all songs.
void RenderScore(const std::string& path, const std::string& out_dir, std::vector<std::string>* written) {
    const Lines lines = ReadLines(path);
    std::map<std::string, Voice> voices;
    std::map<std::string, Pattern> patterns;
    std::map<std::string, size_t> pattern_steps;
    std::string pattern;  // the pattern being read
    struct Song {
        std::string name;
        double bpm = 0;
        int beats = 0;
        bool loop = false;
        std::vector<std::string> play;
    };
    std::vector<Song> songs;
    ForEachLine(path, lines, [&](size_t i) {
        const std::vector<std::string>& w = lines.words[i];
        if (w[0] == "voice") {
            if (w.size() != 6) throw std::runtime_error("'voice' takes NAME WAVE GAIN ATTACK DECAY");
            // A part is tested as a drum first, so a voice of that name could never be played.
            if (IsDrum(w[1])) throw std::runtime_error("'" + w[1] + "' is a drum's name");
            voices[w[1]] = {ParseWave(w[2]), Num(w[3]), Num(w[4]), Num(w[5])};
            // Closes the open pattern, so that the lines that follow aren't taken as its parts.
            pattern.clear();
        } else if (w[0] == "pattern") {
            if (w.size() != 2) throw std::runtime_error("'pattern' takes NAME");
            if (patterns.count(w[1])) throw std::runtime_error("pattern " + w[1] + " is written twice");
            pattern = w[1];
            // Creates the entry at once, so a pattern without parts still counts as written and
            // plays as 0 steps.
            patterns[pattern];
        } else if (w[0] == "song") {
            if (w.size() < 4 || w.size() > 5 || (w.size() == 5 && w[4] != "loop"))
                throw std::runtime_error("'song' takes NAME BPM BEATS [loop]");
            Song song{w[1], Num(w[2]), static_cast<int>(Num(w[3])), w.size() == 5, {}};
            if (!(song.bpm >= 20 && song.bpm <= 400) || song.beats <= 0)
                throw std::runtime_error("a song has 20 to 400 bpm and one beat or more");
            songs.push_back(song);
            pattern.clear();
        } else if (w[0] == "play") {
            if (songs.empty()) throw std::runtime_error("'play' before the first 'song'");
            for (size_t k = 1; k < w.size(); ++k) {
                if (!patterns.count(w[k]))
                    throw std::runtime_error("no pattern " + w[k] + " above this line");
                songs.back().play.push_back(w[k]);
            }
        } else if (!pattern.empty()) {
            if (!IsDrum(w[0]) && !voices.count(w[0]))
                throw std::runtime_error("'" + w[0] + "' is neither a drum nor a voice above this line");
            std::vector<std::string> steps(w.begin() + 1, w.end());
            for (const std::string& s : steps) {
                if (s == ".") continue;
                // Notes are tried here, though the frequency isn't used, because an error at this
                // point still gets a line number.
                if (!IsDrum(w[0]))
                    NoteFrequency(s);  // throws on a bad note
                else if (s != "x")
                    throw std::runtime_error("a drum step is 'x' or '.'");
            }
            // The first part sets the pattern's length; emplace leaves an existing entry alone and
            // hands it back for comparison.
            auto [it, first] = pattern_steps.emplace(pattern, steps.size());
            if (!first && it->second != steps.size())
                throw std::runtime_error("pattern " + pattern + " has parts of different lengths");
            patterns[pattern].emplace_back(w[0], std::move(steps));
        } else {
            throw std::runtime_error("unknown line '" + w[0] + "'");
        }
    });
    for (const Song& song : songs) {
        size_t steps = 0;
        for (const std::string& p : song.play) steps += pattern_steps[p];
        // Four sixteenths make a beat, so a song of 8 beats needs 32 steps. The check runs when a
        // song's turn comes, after the songs ahead of it have been written.
        if (steps != static_cast<size_t>(song.beats) * 4)
            throw std::runtime_error(path + ": song " + song.name + " plays " + std::to_string(steps) +
                                     " sixteenths, not the " + std::to_string(song.beats * 4) +
                                     " of its beats");
        // At 120 bpm a step lasts 0.125 seconds, and 8 beats make 4 seconds or 176400 samples.
        const double step_seconds = 60.0 / song.bpm / 4;
        Mix mix;
        mix.wrap = song.loop;
        mix.samples.assign(static_cast<size_t>(std::llround(song.beats * 60.0 / song.bpm * kRate)), 0.0);
        size_t at = 0;
        // Starts anew per song, so that editing one song leaves the drum noise of the others as it
        // was.
        uint32_t seed = 0;
        for (const std::string& p : song.play) {
            for (const auto& [part, part_steps] : patterns[p])
                for (size_t s = 0; s < part_steps.size(); ++s) {
                    if (part_steps[s] == ".") continue;
                    // Taken from the step count rather than summed up, so rounding errors don't
                    // build up over a long song.
                    const double start = (at + s) * step_seconds;
                    if (IsDrum(part)) {
                        mix.Drum(part, start, 0.55, ++seed);
                    } else {
                        const Voice& v = voices[part];
                        const double f = NoteFrequency(part_steps[s]);
                        mix.Tone(start, v.wave, f, f, v.attack, v.decay, v.gain);
                    }
                }
            // The parts of a pattern sound together, so the position moves on after all of them.
            at += pattern_steps[p];
        }
        WriteOgg(out_dir + "/" + song.name + ".ogg", mix);
        written->push_back(song.name + ".ogg");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tessel-synth SOUNDS.txt SCORE.txt OUT_DIR\n");
        return 2;
    }
    try {
        std::vector<std::string> written;
        RenderSounds(argv[1], argv[3], &written);
        RenderScore(argv[2], argv[3], &written);
        // Written last, once both inputs have rendered, so a run that fails earlier doesn't touch
        // it. It names the files in the order they were made.
        std::ofstream stamp(std::string(argv[3]) + "/synth.stamp");
        for (const std::string& name : written) stamp << name << "\n";
        if (!stamp) throw std::runtime_error("cannot write the stamp file");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessel-synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
