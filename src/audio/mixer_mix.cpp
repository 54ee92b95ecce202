// The mixing core: the output layout and panning table, the gains of a source, the fixed-point
// resamplers, the ramped mix into the accumulation buffer and the advance of the sources.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/timing.h"

// Turns the playing sources into a block of device output, then moves them on by the same stretch
// of time. Mixer_Mix works out the gains and pitch factor of a source, reads its buffers through a
// Cursor, adds the result to a float accumulation buffer and converts that to the device format.
// The cursor walks on its own copy of the position, so Mixer_Advance has to follow, repeating the
// step calculation with the pitch factor the mix stored. SetupOutput must have filled the panning
// table before panned gains are read from it. Both passes hold the mixer lock.
int64_t g_MixerLastMixTime = 0;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// One frame is 16384 fraction units, so position 2.5 is kept as frame 2 with fraction 8192.
constexpr int kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;
// A gain change per frame at or below this is not ramped; the gain then holds its current value.
constexpr float kRampEpsilon = 1.1920929e-7f;
// This is -60 dB; a steady gain at or below it is left out of the mix.
constexpr float kSilentGain = 0.001f;
constexpr int kLowFrequencyChannel = 3;

// Scratch buffers of the mix, used only under the context's lock; grown, never shrunk.
float* g_AccumulationBuffer = nullptr;
// Counted in floats, not in bytes.
size_t g_AccumulationSize = 0;
float* g_ResampleBuffer = nullptr;
size_t g_ResampleSize = 0;

// Frees before it allocates, so the old contents are lost and two blocks never exist at once. If
// the allocation fails the buffer is null and the size 0, which makes the next call try again;
// callers must test the pointer.
void Grow(float*& buffer, size_t& size, size_t needed, int line) {
    if (needed <= size) return;
    MemoryManager::Free(buffer);
    buffer = static_cast<float*>(
        MemoryManager::Alloc(needed * sizeof(float), "Files/Sound/HbOpenAL/ALu.cpp", line, false));
    size = buffer ? needed : 0;
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(float* v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector stays zero instead of becoming NaN.
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// The result must not share storage with an input, because out[0] is written before a[0] and b[0]
// are read for the other two components.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Rotates v into listener space: (V.v, U.v, -N.v).
void ToListener(const float* v, const float* n, const float* u, const float* side, float* out) {
    // All three products are taken before the first write, so out may be the same array as v.
    // Ahead of the listener comes out as negative z.
    const float x = Dot(side, v);
    const float y = Dot(u, v);
    const float z = -Dot(n, v);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

bool IsClamped(int model) {
    return model == 0xD002 || model == 0xD004 || model == 0xD006;
}

// Gain for a distance under the source's own model. The result may leave 0..1 (a linear model with
// a large rolloff goes negative); the caller's limits on minimum and maximum gain deal with that.
float Attenuation(const MixerSource* source, float distance) {
    const int model = source->distanceModel;
    const float r = source->referenceDistance;
    const float maxDistance = source->maxDistance;
    const float f = source->rolloffFactor;
    float d = distance;
    if (IsClamped(model)) {
        // With the reference beyond the maximum there is no range to clamp into, so the source
        // keeps full gain.
        if (r > maxDistance) return 1.0f;
        d = std::min(std::max(d, r), maxDistance);
    }
    switch (model) {
        case 0xD001:
        case 0xD002: {
            // With r = 1, f = 1 and d = 4 this is 1 / (1 + 3) = 0.25. The test below keeps a zero
            // or negative denominator out of the division.
            const float denominator = r + f * (d - r);
            return r > 0.0f && denominator > 0.0f ? r / denominator : 1.0f;
        }
        case 0xD003:
        case 0xD004:
            // With r = 1, maximum 5, f = 1 and d = 3 this is 1 - 2 / 4 = 0.5. Beyond the maximum
            // distance the gain stops changing, even in the unclamped model.
            return maxDistance != r ? 1.0f - f * (std::min(d, maxDistance) - r) / (maxDistance - r) : 1.0f;
        case 0xD005:
        case 0xD006:
            // With r = 1, f = 2 and d = 4 this is 4 to the power -2, or 0.0625.
            return r > 0.0f && d > 0.0f
                       ? static_cast<float>(std::pow(static_cast<double>(d) / r, -static_cast<double>(f)))
                       : 1.0f;
        default:
            return 1.0f;
    }
}

float ConeGain(const MixerSource* source, const float* direction, const float* toListener) {
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    const float cosine = std::min(std::max(Dot(direction, toListener), -1.0f), 1.0f);
    const float angle = std::acos(cosine) * 180.0f / kPi;
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    if (angle >= inner && angle <= outer) {
        // Falls in a straight line from 1 at the inner angle to the outer gain at the outer angle:
        // with 60, 120 and an outer gain of 0.5, an angle of 90 gives 0.75. Equal angles skip the
        // division by zero.
        return outer > inner ? (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner) + 1.0f
                             : 1.0f;
    }
    if (angle > outer) return source->coneOuterGain;
    return 1.0f;
}

// Keeps a speed one unit inside the limit, so the Doppler quotient does not reach a zero divisor:
// with a limit of 343, a speed of 400 becomes 342.
float ClampVelocity(float v, float limit) {
    if (v >= limit) return limit - 1.0f;
    if (v <= -limit) return 1.0f - limit;
    return v;
}

// The panning row for a listener-space direction; always 0..511.
int PanningRow(float x, float z) {
    const float ax = std::fabs(x);
    const float az = std::fabs(z);
    int k = 0;
    // The share of x in |x| + |z| picks one of 128 steps within a quarter turn, without any
    // trigonometry. Ahead gives row 0, right 128, behind 256 and left 384.
    if (ax + az > 0.0f) k = static_cast<int>(ax * 128.0f / (ax + az) + 0.5f);
    int p = z <= 0.0f ? k : 256 - k;
    // A direction just left of straight ahead can have k = 0 and so p = 512, which the modulo
    // below brings back to row 0.
    if (x < 0.0f) p = 512 - p;
    return ((p % kMixerPanningRows) + kMixerPanningRows) % kMixerPanningRows;
}

// Reading one sample of each format as a float.
struct Mono8 {
    static constexpr int kChannels = 1;
    using Sample = uint8_t;
    // Unsigned samples are centred on 128: 0 reads as -1, 128 as 0 and 255 as about 0.992.
    static float Value(Sample s) { return (static_cast<int>(s) - 128) / 128.0f; }
};
struct Mono16 {
    static constexpr int kChannels = 1;
    using Sample = int16_t;
    static float Value(Sample s) { return s / 32768.0f; }
};
struct MonoFloat {
    static constexpr int kChannels = 1;
    using Sample = float;
    static float Value(Sample s) { return s; }
};
// Takes the sample type and conversion from the mono format and hides only its channel count; the
// samples of a frame lie side by side.
template <typename Mono>
struct Stereo : Mono {
    static constexpr int kChannels = 2;
};

uint32_t Step(const MixerSource* source, const MixerBuffer* buffer, const ALCdevice_struct* device) {
    // Source frames per output frame in 14-bit fixed point: a 22050 Hz buffer on a 44100 Hz device
    // at pitch 1 gives 8192, half a frame.
    const float step = source->pitchFactor * source->pitch * static_cast<float>(buffer->frequency) /
                       static_cast<float>(device->frequency) * static_cast<float>(kFractionOne);
    // A pitch or rate that no position could follow is held at the largest step.
    if (!(step > 0.0f)) return 0;
    // The constant is the largest float below 2 to the 32nd; converting anything larger to
    // uint32_t would be undefined.
    if (step >= 4294967040.0f) return 4294967040u;
    return static_cast<uint32_t>(step);
}

// The queued buffer after this one that the same resampler can read: a buffer of another format
// ends the walk for this block, so no frame is read with the wrong width.
const MixerBuffer* NextInQueue(const MixerSource* source, const MixerBuffer* buffer) {
    // The links belong to whichever source queued the buffer. One that was set directly on this
    // source may sit in another source's queue, and its next link must not be followed then.
    const MixerBuffer* next = buffer->queueSource == source ? buffer->queueNext : nullptr;
    return next && next->format == buffer->format ? next : nullptr;
}

// The resampler's walk: linear interpolation between the frame at the position and the one after
// it, following the queue with a local cursor; the source itself is left for the advance.
template <typename Format>
class Cursor {
public:
    static constexpr int kChannels = Format::kChannels;
    using Sample = typename Format::Sample;

    // The start buffer must not be null. Its rate fixes the step for the whole walk, also in later
    // buffers of the queue, which matches the single step that Mixer_Advance uses.
    Cursor(const MixerBuffer* start, const MixerSource* source, const ALCdevice_struct* device)
        : m_source(source),
          m_buffer(start),
          m_step(Step(source, start, device)),
          m_position(source->playPosition),
          m_fraction(source->fraction & kFractionMask),
          m_looping(source->looping != 0) {
        // Runs last because it needs all the other members; the play position can already lie past
        // the end of the buffer, for example after an offset was set.
        m_live = Settle();
    }

    // Hands up to `frames` frames, numbered from `first`, to sink(index, values); returns how many
    // there were before the queue ran out.
    template <typename Sink>
    int Run(int first, int frames, Sink&& sink) {
        constexpr float kToWeight = 1.0f / static_cast<float>(kFractionOne);
        const int end = first + frames;
        int i = first;
        float values[kChannels];
        while (m_live && i < end) {
            const uint64_t count = static_cast<uint64_t>(m_buffer->frameCount);
            // Frames whose following frame lies in the same buffer need none of the checks below.
            if (m_step > 0 && m_position + 1 < count) {
                // Distance from the current point to the last frame, in fraction units. It is at
                // least 1 here, so the fast loop makes at least one frame and the outer loop
                // always gets further.
                const uint64_t room = ((count - 1 - m_position) << kFractionBits) - m_fraction;
                // Rounded up, because a step may start anywhere before the last frame. With 4
                // frames, position 0 and a half-frame step, room is 49152 and the result 6: the
                // points 0, 0.5, 1, 1.5, 2 and 2.5.
                const uint64_t safe =
                    std::min<uint64_t>((room + m_step - 1) / m_step, static_cast<uint64_t>(end - i));
                const Sample* data = static_cast<const Sample*>(m_buffer->data) + m_position * kChannels;
                // Counts from m_position, which stays fixed during the loop and takes up the whole
                // frames afterwards.
                uint64_t walk = m_fraction;
                for (uint64_t k = 0; k < safe; ++k, ++i) {
                    const Sample* cur = data + (walk >> kFractionBits) * kChannels;
                    const float weight = static_cast<float>(walk & kFractionMask) * kToWeight;
                    for (int c = 0; c < kChannels; ++c) {
                        values[c] = Format::Value(cur[kChannels + c]) * weight +
                                    Format::Value(cur[c]) * (1.0f - weight);
                    }
                    sink(i, values);
                    walk += m_step;
                }
                m_position += walk >> kFractionBits;
                m_fraction = static_cast<uint32_t>(walk & kFractionMask);
                m_live = Settle();
                continue;
            }
            const Sample* cur = FrameAt(m_buffer, m_position);
            // At the very end of the sound there is nothing to blend towards, so the last frame is
            // blended with itself.
            const Sample* next = cur;
            if (m_position + 1 < count) {
                next = cur + kChannels;
            } else if (m_looping) {
                // Blends the last frame into the first, so the loop point has no jump.
                next = FrameAt(m_buffer, (m_position + 1) % count);
            } else if (const MixerBuffer* following = NextInQueue(m_source, m_buffer)) {
                // Settle keeps the position inside the buffer, so this is 0, the first frame of
                // the following buffer. If that buffer is empty, the current frame is held.
                const uint64_t overflow = m_position + 1 - count;
                if (overflow < static_cast<uint64_t>(std::max(following->frameCount, 0))) {
                    next = FrameAt(following, overflow);
                }
            }
            const float weight = static_cast<float>(m_fraction) * kToWeight;
            for (int c = 0; c < kChannels; ++c) {
                values[c] = Format::Value(next[c]) * weight + Format::Value(cur[c]) * (1.0f - weight);
            }
            sink(i, values);
            ++i;
            // Widened to 64 bits, since the largest step plus a fraction would wrap in 32.
            const uint64_t t = static_cast<uint64_t>(m_step) + m_fraction;
            m_position += t >> kFractionBits;
            m_fraction = static_cast<uint32_t>(t & kFractionMask);
            m_live = Settle();
        }
        // A later call carries on from the point reached here; `first` only numbers the output
        // frames.
        return i - first;
    }

private:
    static const Sample* FrameAt(const MixerBuffer* buffer, uint64_t index) {
        return static_cast<const Sample*>(buffer->data) + index * kChannels;
    }
    // Leaves the buffer the cursor has run off: false when the queue is done.
    bool Settle() {
        while (m_position >= static_cast<uint64_t>(m_buffer->frameCount)) {
            const uint64_t count = static_cast<uint64_t>(std::max(m_buffer->frameCount, 0));
            // A looping buffer without frames is passed like any other, as the modulo would divide
            // by zero.
            if (m_looping && count > 0) {
                m_position %= count;
                return true;
            }
            // Frames left over count into the next buffer: position 150 in a buffer of 100 becomes
            // 50 in the one after.
            m_position -= count;
            m_buffer = NextInQueue(m_source, m_buffer);
            // The buffer pointer is null from here on; Run does not touch it because m_live turns
            // false.
            if (!m_buffer) return false;
        }
        return true;
    }

    const MixerSource* m_source;
    const MixerBuffer* m_buffer;
    uint32_t m_step;
    // Relative to the start of m_buffer. 64 bits leave room for a 32-bit play position plus the
    // largest steps.
    uint64_t m_position;
    uint32_t m_fraction;
    bool m_looping;
    bool m_live = false;
};

template <typename Format>
int Resample(float* out, int frames, const MixerBuffer* start, const MixerSource* source,
             const ALCdevice_struct* device) {
    Cursor<Format> cursor(start, source, device);
    return cursor.Run(0, frames, [out](int i, const float* values) {
        for (int c = 0; c < Format::kChannels; ++c) out[i * Format::kChannels + c] = values[c];
    });
}

// Resampling and the ramp mix of a mono source into stereo output in one pass, with the same result
// as the two passes. False, having mixed nothing, when only one of the two channels ramps.
template <typename Format>
bool MixMonoIntoStereo(float* output, int frames, const MixerBuffer* start, const MixerSource* source,
                       const ALCdevice_struct* device, float* currentGains, const float* targetGains,
                       int rampLength) {
    // A ramp length below 1 makes both deltas 0, so the current gains apply unchanged.
    const float step = rampLength < 1 ? 0.0f : 1.0f / static_cast<float>(rampLength);
    float left = currentGains[0];
    float right = currentGains[1];
    const float leftDelta = (targetGains[0] - left) * step;
    const float rightDelta = (targetGains[1] - right) * step;
    const bool rampLeft = std::fabs(leftDelta) > kRampEpsilon;
    const bool rampRight = std::fabs(rightDelta) > kRampEpsilon;
    // Tested before the cursor reads or writes anything, so the caller can mix the whole block
    // with Resample and RampMix, which treats each output channel on its own.
    if (rampLeft != rampRight) return false;
    Cursor<Format> cursor(start, source, device);
    int done = 0;
    if (rampLeft) {
        const int ramped = std::min(rampLength, frames);
        done = cursor.Run(0, ramped, [&](int i, const float* v) {
            output[i * 2] += left * v[0];
            output[i * 2 + 1] += right * v[0];
            left += leftDelta;
            right += rightDelta;
        });
        // Lands exactly on the target, dropping the rounding error that the additions have built
        // up.
        if (done >= rampLength) {
            left = targetGains[0];
            right = targetGains[1];
        }
        // The queue ran out during the ramp, so there is nothing left for the steady part.
        if (done < ramped) frames = done;
    }
    currentGains[0] = left;
    currentGains[1] = right;
    const bool leftOn = std::fabs(left) > kSilentGain;
    const bool rightOn = std::fabs(right) > kSilentGain;
    if (done >= frames) return true;
    // Picks the loop once for the rest of the block instead of testing gains per frame. When both
    // channels are silent nothing need be read, since the source is moved elsewhere.
    if (leftOn && rightOn) {
        cursor.Run(done, frames - done, [&](int i, const float* v) {
            output[i * 2] += v[0] * left;
            output[i * 2 + 1] += v[0] * right;
        });
    } else if (leftOn || rightOn) {
        const int channel = leftOn ? 0 : 1;
        const float gain = leftOn ? left : right;
        cursor.Run(done, frames - done,
                   [&](int i, const float* v) { output[i * 2 + channel] += v[0] * gain; });
    }
    return true;
}

using MonoStereoMixer = bool (*)(float*, int, const MixerBuffer*, const MixerSource*, const ALCdevice_struct*,
                                 float*, const float*, int);

// Null means that the pair has no one-pass mixer, and the caller takes the two-pass way.
MonoStereoMixer ChooseMonoStereoMixer(int channels, int bytes) {
    if (channels != 1) return nullptr;
    if (bytes == 1) return MixMonoIntoStereo<Mono8>;
    if (bytes == 2) return MixMonoIntoStereo<Mono16>;
    if (bytes == 4) return MixMonoIntoStereo<MonoFloat>;
    return nullptr;
}

using Resampler = int (*)(float*, int, const MixerBuffer*, const MixerSource*, const ALCdevice_struct*);

// Null makes the caller leave the source out of the block.
Resampler ChooseResampler(int channels, int bytes) {
    if (channels == 1) {
        if (bytes == 1) return Resample<Mono8>;
        if (bytes == 2) return Resample<Mono16>;
        if (bytes == 4) return Resample<MonoFloat>;
    } else if (channels == 2) {
        if (bytes == 1) return Resample<Stereo<Mono8>>;
        if (bytes == 2) return Resample<Stereo<Mono16>>;
        if (bytes == 4) return Resample<Stereo<MonoFloat>>;
    }
    return nullptr;
}

void RampMix(int sourceChannels, const float* input, int outputChannels, float* output, float* currentGains,
             const float* targetGains, int rampLength, int frameCount) {
    const float step = rampLength < 1 ? 0.0f : 1.0f / static_cast<float>(rampLength);
    for (int i = 0; i < sourceChannels; ++i) {
        for (int j = 0; j < outputChannels; ++j) {
            // A mono source feeds every output channel, any other feeds only the channel of the
            // same index. Each current gain is therefore ramped at most once per call.
            const float coefficient = sourceChannels == 1 || i == j ? 1.0f : 0.0f;
            if (coefficient == 0.0f) continue;
            float cur = currentGains[j];
            const float target = targetGains[j];
            // From 0 to 1 over 4 frames the delta is 0.25 and the frames get 0, 0.25, 0.5 and
            // 0.75; the target itself is first used after the ramp.
            const float delta = (target - cur) * step;
            int frame = 0;
            if (std::fabs(delta) > kRampEpsilon) {
                const int ramped = std::min(rampLength, frameCount);
                for (; frame < ramped; ++frame) {
                    output[frame * outputChannels + j] += cur * input[frame * sourceChannels + i];
                    cur += delta;
                }
                // A block shorter than the ramp leaves the gain part of the way there.
                if (ramped >= rampLength) cur = target;
            }
            currentGains[j] = cur;
            if (std::fabs(cur) > kSilentGain) {
                for (; frame < frameCount; ++frame)
                    output[frame * outputChannels + j] += input[frame * sourceChannels + i] * cur;
            }
        }
    }
}

// The source and the device must share at least one mask bit.
bool IsMixed(const MixerSource* source, const ALCdevice_struct* device) {
    return source->state == AL_PLAYING && source->currentBuffer &&
           (source->listenerMask & device->listenerMask) != 0;
}

void Convert(const float* accumulation, void* output, int samples, int bytes) {
    if (bytes == 4) {
        // Float output is copied without clamping, so it may go beyond -1..1.
        std::memcpy(output, accumulation, static_cast<size_t>(samples) * sizeof(float));
    } else if (bytes == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (int i = 0; i < samples; ++i) {
            // Clamped because an out-of-range conversion would be undefined: 1.0 scales to 32768
            // and is held at 32767, while 0.5 gives 16384.
            const float value = std::min(std::max(accumulation[i] * 32768.0f, -32768.0f), 32767.0f);
            out[i] = static_cast<int16_t>(value);
        }
    }
}

}  // namespace

// Fills the table that PanningRow indexes, one row of channel gains for each direction, with two
// speakers at 90 degrees left and right.
void ALCdevice_struct::SetupOutput() {
    channelCount = 2;
    std::fill(std::begin(speakerMap), std::end(speakerMap), 0);
    speakerMap[0] = 0;
    speakerMap[1] = 1;
    float angles[2] = {-kHalfPi, kHalfPi};
    Mixer_GetConfigValue("layout", "");
    Mixer_GetConfigBool("stereodup", true);
    Mixer_GetConfigBool("scalemix", false);
    const int count = channelCount;
    for (int p = 0; p < kMixerPanningRows; ++p) {
        float* row = panningTable[p];
        std::fill(row, row + kMixerOutputChannels, 0.0f);
        float angle;
        // Undoes the mapping of PanningRow, a quarter turn per branch: row 64 gives atan(64 / 64),
        // 45 degrees to the right. Rows from 256 on get negative angles, so the left side lies in
        // -pi..0.
        if (p < 128) {
            angle = static_cast<float>(std::atan(static_cast<double>(static_cast<float>(p) / (128 - p))));
        } else if (p < 256) {
            angle = kHalfPi + static_cast<float>(
                                  std::atan(static_cast<double>(static_cast<float>(p - 128) / (256 - p))));
        } else if (p < 384) {
            angle =
                static_cast<float>(std::atan(static_cast<double>(static_cast<float>(p - 256) / (384 - p)))) -
                kPi;
        } else {
            angle =
                static_cast<float>(std::atan(static_cast<double>(static_cast<float>(p - 384) / (512 - p)))) -
                kHalfPi;
        }
        bool placed = false;
        for (int s = 0; s + 1 < count; ++s) {
            if (angles[s] <= angle && angle < angles[s + 1]) {
                // Stretches the arc between two speakers over a quarter turn, so the squares of
                // the two gains add up to 1. Straight ahead alpha is pi / 4 and both get about
                // 0.707.
                const float alpha = (angle - angles[s]) * kHalfPi / (angles[s + 1] - angles[s]);
                row[speakerMap[s]] = std::cos(alpha);
                row[speakerMap[s + 1]] = std::sin(alpha);
                placed = true;
                break;
            }
        }
        if (!placed) {
            // The arc behind the listener runs from the last speaker round to the first and
            // crosses the jump from pi to -pi; a full turn added to the negative angles makes it
            // continuous.
            if (angle < angles[0]) angle += 2.0f * kPi;
            const float alpha =
                (angle - angles[count - 1]) * kHalfPi / (2.0f * kPi + angles[0] - angles[count - 1]);
            row[speakerMap[count - 1]] = std::cos(alpha);
            row[speakerMap[0]] = std::sin(alpha);
        }
    }
}

// Hands back the caller's own pointer, which lives only as long as the argument did.
const char* Mixer_GetConfigValue(const char* /*name*/, const char* fallback) {
    return fallback;
}

bool Mixer_GetConfigBool(const char* /*name*/, bool fallback) {
    return fallback;
}

// Fills gains with the level of each output channel and returns the Doppler pitch factor. The
// source is only read, so the caller decides which gains to store.
float Mixer_CalcSourceGains(const MixerSource* source, const MixerContext* context,
                            const ALCdevice_struct* device, float* gains, bool pan, float gain) {
    float position[3], direction[3], velocity[3], listenerVelocity[3] = {0.0f, 0.0f, 0.0f};
    if (!source->relative) {
        float n[3] = {context->listenerAt[0], context->listenerAt[1], context->listenerAt[2]};
        float u[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Normalise(n);
        Normalise(u);
        float side[3];
        // Looking along (0, 0, -1) with up (0, 1, 0), this gives (1, 0, 0), the listener's right.
        Cross(n, u, side);
        Normalise(side);
        const float relative[3] = {source->position[0] - context->listenerPosition[0],
                                   source->position[1] - context->listenerPosition[1],
                                   source->position[2] - context->listenerPosition[2]};
        ToListener(relative, n, u, side, position);
        ToListener(source->direction, n, u, side, direction);
        ToListener(source->velocity, n, u, side, velocity);
        ToListener(context->listenerVelocity, n, u, side, listenerVelocity);
    } else {
        // Relative sources are already in listener space, and the listener's own velocity stays
        // zero for them.
        std::copy(source->position, source->position + 3, position);
        std::copy(source->direction, source->direction + 3, direction);
        std::copy(source->velocity, source->velocity + 3, velocity);
    }
    // A position no script could mean (NaN, infinite) counts as at the listener.
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2])) {
        position[0] = position[1] = position[2] = 0.0f;
    }
    const float distance = std::sqrt(Dot(position, position));
    float toListener[3] = {-position[0], -position[1], -position[2]};
    // A source at the listener keeps a zero vector here instead of dividing by zero.
    if (distance != 0.0f) {
        for (float& v : toListener) v /= distance;
    }
    Normalise(direction);

    float x = Attenuation(source, distance) * gain * ConeGain(source, direction, toListener);
    // The minimum is applied last and wins if the two limits cross. The listener gain comes after
    // both, so it can take the result below the source's minimum.
    if (x > source->maxGain) x = source->maxGain;
    if (x < source->minGain) x = source->minGain;
    const float m = context->listenerGain * x;

    std::fill(gains, gains + kMixerOutputChannels, 0.0f);
    // These sources still get distance and cone gain, but neither panning nor a Doppler shift.
    if (source->is2D) {
        for (int i = 0; i < device->channelCount; ++i) gains[i] = m;
        return 1.0f;
    }

    float pitchFactor = 1.0f;
    const float doppler = context->dopplerFactor * source->dopplerScale;
    if (doppler != 0.0f) {
        const float c = context->dopplerVelocity * context->speedOfSound;
        const float limit = c / doppler;
        // Both speeds are measured towards the listener, so an approaching source shrinks the
        // divisor and raises the pitch: at c = 340 and a source speed of 34 the factor is 340 /
        // 306, about 1.11.
        const float vs = ClampVelocity(Dot(velocity, toListener), limit);
        const float vl = ClampVelocity(Dot(listenerVelocity, toListener), limit);
        pitchFactor = (c - vl * doppler) / (c - vs * doppler);
    }

    if (!pan) {
        for (int i = 0; i < device->channelCount; ++i) gains[i] = m;
        return pitchFactor;
    }
    // Within the reference distance the direction vector becomes shorter than 1, which blends the
    // panned gain into an even one as the source comes near.
    const float scale = std::max(distance, source->referenceDistance);
    float px = position[0];
    float pz = position[2];
    if (scale > 0.0f) {
        px /= scale;
        pz /= scale;
    }
    const float* row = device->panningTable[PanningRow(px, pz)];
    const float h = std::sqrt(px * px + pz * pz);
    const float ambient =
        device->channelCount > 0 ? 1.0f / std::sqrt(static_cast<float>(device->channelCount)) : 0.0f;
    for (int i = 0; i < device->channelCount; ++i) {
        const int channel = device->speakerMap[i];
        // With reference distance 10 and a source 5 to the right, h is 0.5: the right channel gets
        // 0.5 + 0.707 * 0.5, about 0.85, and the left about 0.35. A source straight overhead has h
        // = 0 and sounds the same in all panned channels.
        gains[i] = channel == kLowFrequencyChannel ? m : (row[channel] * h + ambient * (1.0f - h)) * m;
    }
    return pitchFactor;
}

// The caller must follow with Mixer_Advance for the same number of frames, or the next block
// starts from the same positions again.
void Mixer_Mix(ALCdevice_struct* device, void* output, int frames, bool pan) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context || !device || frames < 1) return;
    const int outputChannels = device->channelCount;
    // The widest source of this block sets the size of the resample buffer, so this pass has to
    // finish before any source is mixed.
    int sourceChannels = 1;
    for (MixerSource* source = context->sourceHead; source; source = source->next) {
        // A buffer without frames is over before it starts.
        if (source->state == AL_PLAYING && source->currentBuffer && source->currentBuffer->frameCount < 1) {
            Mixer_PassBufferEnds(source);
        }
        if (IsMixed(source, device))
            sourceChannels = std::max(sourceChannels, Mixer_FormatChannels(source->currentBuffer->format));
    }
    Grow(g_AccumulationBuffer, g_AccumulationSize, static_cast<size_t>(outputChannels) * frames, 464);
    Grow(g_ResampleBuffer, g_ResampleSize, static_cast<size_t>(sourceChannels) * frames, 470);
    if (!g_AccumulationBuffer || !g_ResampleBuffer) return;
    std::fill(g_AccumulationBuffer, g_AccumulationBuffer + static_cast<size_t>(outputChannels) * frames,
              0.0f);

    float targetGains[kMixerOutputChannels];
    for (MixerSource* source = context->sourceHead; source; source = source->next) {
        if (!IsMixed(source, device)) continue;
        const MixerBuffer* buffer = source->currentBuffer;
        int offset = 0;
        source->framesToAdvance = 0;
        // A source at its very start may have been played partway through the last interval. The
        // same delay is kept inside this block, so sounds are not all pulled to block boundaries.
        if (source->playPosition == 0 && g_MixerLastMixTime > 0) {
            // Output frames, so the device rate places it whatever the buffer's rate.
            const int64_t e =
                static_cast<int64_t>(device->frequency) * (source->playStamp - g_MixerLastMixTime);
            // Times are in microseconds, so one output frame is worth 1000000 here. At 48000 Hz a
            // delay of 5000 gives 240 frames; in a block of 512 the source then plays and advances
            // 272.
            if (e > 999999) {
                const int64_t o = e / 1000000;
                if (o < frames) {
                    offset = static_cast<int>(o);
                    source->framesToAdvance = frames - offset;
                }
            }
        }
        const bool justStarted = source->justStarted != 0;
        // A fresh source has no earlier gains to ramp from, so it starts at its target; fading
        // from stale values would blur the attack.
        if (justStarted) {
            source->gain = source->targetGain;
            Mixer_CalcSourceGains(source, context, device, source->currentGains, pan, source->gain);
            source->justStarted = 0;
        }
        const float pitchFactor =
            Mixer_CalcSourceGains(source, context, device, targetGains, pan, source->targetGain);
        const int channels = Mixer_FormatChannels(buffer->format);
        const int bytes = Mixer_FormatBytes(buffer->format);
        Resampler resample = ChooseResampler(channels, bytes);
        if (!resample) {
            DebugConsole().Output("no mixing function for %d source channels %d source bytes\n", channels,
                                  bytes);
            continue;
        }
        // Must be stored before mixing: Step reads it in the cursor, and again in Mixer_Advance.
        source->pitchFactor = pitchFactor;
        const int wanted = frames - offset;
        // Without panning the current gains are set to the target, which leaves no ramp.
        if (!pan) std::copy(targetGains, targetGains + kMixerOutputChannels, source->currentGains);
        float* into = g_AccumulationBuffer + static_cast<size_t>(offset) * outputChannels;
        const int rampLength = justStarted ? 0 : wanted;
        MonoStereoMixer direct = outputChannels == 2 ? ChooseMonoStereoMixer(channels, bytes) : nullptr;
        if (!direct ||
            !direct(into, wanted, buffer, source, device, source->currentGains, targetGains, rampLength)) {
            const int produced = resample(g_ResampleBuffer, wanted, buffer, source, device);
            RampMix(channels, g_ResampleBuffer, outputChannels, into, source->currentGains, targetGains,
                    rampLength, std::min(produced, wanted));
        }
        // Also covers a ramp cut short by the end of the queue; the next block ramps from these
        // values.
        std::copy(targetGains, targetGains + kMixerOutputChannels, source->currentGains);
        source->gain = source->targetGain;
    }
    const int bytes = Mixer_FormatBytes(device->format);
    Convert(g_AccumulationBuffer, output, outputChannels * frames, bytes);
    // The next block measures start delays from this time.
    g_MixerLastMixTime = Timing_Time();
}

// Moves each playing source by what the last mix consumed. The listener mask is not tested, so a
// source the device does not hear still keeps time.
void Mixer_Advance(ALCdevice_struct* device, int frames) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context || !device) return;
    for (MixerSource* source = context->sourceHead; source; source = source->next) {
        if (source->state != AL_PLAYING || !source->currentBuffer) continue;
        // A source that began inside the block moves only by the frames it was given.
        const int k = source->framesToAdvance >= 1 ? source->framesToAdvance : frames;
        if (k < 1) continue;
        const uint64_t step = Step(source, source->currentBuffer, device);
        // For 512 frames at a step of 8192 this is 256 whole frames. The product needs 64 bits;
        // the new fraction carries over, so no drift builds up between blocks.
        const uint64_t t = static_cast<uint64_t>(k) * step + (source->fraction & kFractionMask);
        source->fraction = static_cast<uint32_t>(t & kFractionMask);
        Mixer_PassBufferEnds(source, static_cast<uint64_t>(source->playPosition) + (t >> kFractionBits));
    }
}
