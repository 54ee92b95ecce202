// Mixer sources: their records and ids, parameters, playback states and buffer queues.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/mixer.h"

namespace {

// Offsets are frame positions, which are unsigned 32-bit.
constexpr double kPositionLimit = 4294967296.0;
// Infinity itself passes InRange with this bound; for the sample and seconds offsets OffsetFrames
// turns it away later.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Assigning a fresh record also wipes the id and the list links. The id is therefore passed by
// value, and the caller must have read `next` beforehand.
void ResetSource(MixerSource* source, uint32_t id) {
    *source = MixerSource{};
    source->id = id;
}

// The buffer must not be in a queue yet, as its links are overwritten. Being queued counts as one
// use, apart from the use that being the current buffer adds.
void QueueAppend(MixerSource* source, MixerBuffer* buffer) {
    buffer->queueSource = source;
    buffer->queueNext = nullptr;
    buffer->queuePrevious = source->queueTail;
    if (source->queueTail) {
        source->queueTail->queueNext = buffer;
    } else {
        source->queueHead = buffer;
    }
    source->queueTail = buffer;
    ++buffer->inUse;
    ++source->queuedCount;
}

// Returns the oldest buffer, or null for an empty queue. Clearing queueSource is what allows the
// buffer to be queued again. The source's queuedCount is left to the caller.
MixerBuffer* QueueTakeHead(MixerSource* source) {
    MixerBuffer* buffer = source->queueHead;
    if (!buffer) return nullptr;
    source->queueHead = buffer->queueNext;
    if (source->queueHead) {
        source->queueHead->queuePrevious = nullptr;
    } else {
        source->queueTail = nullptr;
    }
    buffer->queueNext = nullptr;
    buffer->queuePrevious = nullptr;
    buffer->queueSource = nullptr;
    --buffer->inUse;
    return buffer;
}

// Range tests are written as "inside" so that NaN is outside every range.
bool InRange(float value, float low, float high) {
    return value >= low && value <= high;
}

// Float fields read as ints: truncated, saturating instead of overflowing (the largest maximum
// distance is the default), NaN as 0.
int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2147483648 is the first float past the int range; converting it would be undefined.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// In the other states offsets read as 0, even though alSourceStop leaves playPosition where it
// was.
bool HasOffset(const MixerSource* source) {
    return source->state == AL_PLAYING || source->state == AL_PAUSED;
}

float SecondsOffset(const MixerSource* source) {
    const MixerBuffer* buffer = source->currentBuffer;
    // The frequency test keeps the division below from a zero divisor; 22050 frames at 44100 Hz
    // read as 0.5 seconds.
    if (!HasOffset(source) || !buffer || buffer->frequency < 1) return 0.0f;
    return static_cast<float>(static_cast<double>(source->playPosition) / buffer->frequency);
}

// Range and destination of one float parameter, with both bounds included.
struct FloatParam {
    int param;
    float low;
    float high;
    float MixerSource::*field;  // none for the offsets
};

// Drives the checks and writes of alSourcef and the plain reads of ReadFloat. Code that uses
// `field` must first deal with the three offsets, whose pointer is null.
constexpr FloatParam kFloatParams[] = {
    {AL_CONE_INNER_ANGLE, 0.0f, 360.0f, &MixerSource::coneInnerAngle},
    {AL_CONE_OUTER_ANGLE, 0.0f, 360.0f, &MixerSource::coneOuterAngle},
    {AL_PITCH, 0.0f, kUnbounded, &MixerSource::pitch},
    {AL_GAIN, 0.0f, kUnbounded, &MixerSource::targetGain},
    {AL_MIN_GAIN, 0.0f, 1.0f, &MixerSource::minGain},
    {AL_MAX_GAIN, 0.0f, 1.0f, &MixerSource::maxGain},
    {AL_REFERENCE_DISTANCE, 0.0f, kUnbounded, &MixerSource::referenceDistance},
    {AL_ROLLOFF_FACTOR, 0.0f, kUnbounded, &MixerSource::rolloffFactor},
    {AL_CONE_OUTER_GAIN, 0.0f, 1.0f, &MixerSource::coneOuterGain},
    {AL_MAX_DISTANCE, 0.0f, kUnbounded, &MixerSource::maxDistance},
    {AL_SEC_OFFSET, 0.0f, kUnbounded, nullptr},
    {AL_SAMPLE_OFFSET, 0.0f, kUnbounded, nullptr},
    {AL_BYTE_OFFSET, 0.0f, kUnbounded, nullptr},
    {AL_DOPPLER_SCALE_MIXER, 0.0f, 1.0f, &MixerSource::dopplerScale},
};

const FloatParam* FindFloatParam(int param) {
    for (const FloatParam& entry : kFloatParams) {
        if (entry.param == param) return &entry;
    }
    return nullptr;
}

// The frame an offset names, or false when it lies beyond any position.
bool OffsetFrames(double frames, uint32_t* position) {
    // The negated test also rejects NaN. Callers pass values of 0 or more, and a partial frame is
    // cut off.
    if (!(frames < kPositionLimit)) return false;
    *position = static_cast<uint32_t>(frames);
    return true;
}

// Byte offsets are accepted without effect. At 44100 Hz, 0.5 seconds becomes frame 22050; the
// product is taken in double, so long offsets keep their precision.
void SetOffset(MixerContext* context, MixerSource* source, int param, float value) {
    uint32_t position = 0;
    if (param == AL_BYTE_OFFSET) return;
    if (param == AL_SAMPLE_OFFSET) {
        if (!OffsetFrames(value, &position)) {
            Mixer_SetError(context, AL_INVALID_VALUE);
            return;
        }
    } else {
        // Seconds need the current buffer's frequency.
        const MixerBuffer* buffer = source->currentBuffer;
        if (!buffer || buffer->frequency < 1 ||
            !OffsetFrames(static_cast<double>(buffer->frequency) * value, &position)) {
            Mixer_SetError(context, AL_INVALID_VALUE);
            return;
        }
    }
    // The position may lie beyond the current buffer. The cursor and Mixer_PassBufferEnds carry
    // the excess into the queue, or wrap it when the source loops.
    source->playPosition = position;
}

// The float value of a source parameter that alGetSourcef reads; false for a param it does not know.
bool ReadFloat(const MixerSource* source, int param, float* value) {
    switch (param) {
        // Reads the gain last mixed, not the one last set: alSourcef writes targetGain, and
        // Mixer_Mix copies it over.
        case AL_GAIN:
            *value = source->gain;
            return true;
        case AL_SEC_OFFSET:
            *value = SecondsOffset(source);
            return true;
        case AL_SAMPLE_OFFSET:
            *value = HasOffset(source) ? static_cast<float>(source->playPosition) : 0.0f;
            return true;
        case AL_BYTE_OFFSET:
            *value = 0.0f;
            return true;
        default: {
            const FloatParam* entry = FindFloatParam(param);
            // The offsets were handled above, so a found entry has a field to read.
            if (!entry) return false;
            *value = source->*(entry->field);
            return true;
        }
    }
}

// The int value of a source parameter that alGetSourcei reads; false for a param it does not know.
bool ReadInt(const MixerSource* source, int param, int* value) {
    switch (param) {
        case AL_SOURCE_RELATIVE:
            *value = source->relative;
            return true;
        case AL_LOOPING:
            *value = source->looping;
            return true;
        // Tells only whether there is a current buffer, not its id.
        case AL_BUFFER:
            *value = source->currentBuffer ? 1 : 0;
            return true;
        case AL_SOURCE_STATE:
            *value = source->state;
            return true;
        case AL_BUFFERS_QUEUED:
            *value = source->queuedCount;
            return true;
        case AL_BUFFERS_PROCESSED:
            *value = source->processedCount;
            return true;
        // The position is unsigned 32-bit, so values above the int range are held at its maximum
        // instead of turning negative.
        case AL_SAMPLE_OFFSET:
            *value = HasOffset(source)
                         ? static_cast<int>(std::min<uint32_t>(source->playPosition, 2147483647u))
                         : 0;
            return true;
        case AL_SOURCE_TYPE:
            *value = source->sourceType;
            return true;
        case AL_DISTANCE_MODEL_MIXER:
            *value = source->distanceModel;
            return true;
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        case AL_SEC_OFFSET:
        case AL_BYTE_OFFSET:
        case AL_DOPPLER_SCALE_MIXER: {
            float read = 0.0f;
            // ReadFloat knows each parameter listed here, so its result needs no test.
            ReadFloat(source, param, &read);
            *value = TruncateToInt(read);
            return true;
        }
        default:
            return false;
    }
}

// Finds the source of a getter, reporting a null out pointer or an unknown id.
MixerSource* GetterSource(MixerContext* context, uint32_t id, const void* out) {
    // Getters report an unknown id, whereas the setters below ignore it without an error.
    if (!out) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return nullptr;
    }
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source) Mixer_SetError(context, AL_INVALID_NAME);
    return source;
}

// Starts from whatever position the source has, so callers that want the beginning must reset it
// first. The lock must be held.
void Play(MixerContext* context, MixerSource* source) {
    source->state = AL_PLAYING;
    source->listenerMask = context->playListenerMask;
    // Mixer_Mix compares this stamp with its last mix time to place the start inside a block.
    source->playStamp = g_AudioTickTime.load(std::memory_order_relaxed);
    // Makes the next mix begin at the target gains without a ramp.
    source->justStarted = 1;
    source->framesToAdvance = 0;
}

}  // namespace

// The id is an index into sourceById; a deleted source leaves null there. A null context gives
// null too, so a caller that gets a source knows the context exists.
MixerSource* Mixer_FindSource(MixerContext* context, uint32_t id) {
    if (!context || id >= context->sourceById.size()) return nullptr;
    return context->sourceById[id];
}

// Keeps the use counts of both buffers in step; every change of currentBuffer should go through
// here. Either side may be null. A buffer that is both queued and current counts two uses.
void Mixer_SetCurrentBuffer(MixerSource* source, MixerBuffer* buffer) {
    if (source->currentBuffer == buffer) return;
    if (source->currentBuffer) --source->currentBuffer->inUse;
    if (buffer) ++buffer->inUse;
    source->currentBuffer = buffer;
}

void Mixer_PassBufferEnds(MixerSource* source) {
    Mixer_PassBufferEnds(source, source->playPosition);
}

// Moves the source past each buffer the position has run beyond. With queued buffers of 500 and
// 1000 frames, position 1300 ends as frame 800 of the second, with one more buffer processed.
void Mixer_PassBufferEnds(MixerSource* source, uint64_t position) {
    while (MixerBuffer* buffer = source->currentBuffer) {
        const uint64_t frames = static_cast<uint64_t>(std::max(buffer->frameCount, 0));
        if (position < frames) break;
        // A looping source repeats its current buffer and does not move along the queue. One
        // without frames is passed instead, as the modulo would divide by zero.
        if (source->looping && frames > 0) {
            position %= frames;
            break;
        }
        position -= frames;
        // Only queued playback counts processed buffers and lets go of the current one. A source
        // without a queue keeps its buffer, so it can be played again.
        if (source->queueHead) {
            MixerBuffer* next = buffer->queueSource == source ? buffer->queueNext : nullptr;
            ++source->processedCount;
            Mixer_SetCurrentBuffer(source, next);
            if (next) continue;
        }
        // Reached when nothing follows; leftover frames are dropped and the position returns to
        // the start.
        source->state = AL_STOPPED;
        position = 0;
        break;
    }
    source->playPosition = static_cast<uint32_t>(position);
}

extern "C" {

void alGenSources(int count, uint32_t* ids) {
    MixerLock lock;
    MixerContext* context = Mixer_ArrayCallContext(lock, count, ids);
    if (!context) return;
    for (int i = 0; i < count; ++i) {
        MixerSource* source = context->freeSources;
        // Deleted records are reused first, together with their ids, so an old id held by a caller
        // may come to name a new source.
        if (source) {
            // Has to come before the reset, which clears the link to the rest of the free list.
            context->freeSources = source->next;
            ResetSource(source, source->id);
        } else {
            source = new MixerSource;
            source->id = context->nextSourceId++;
        }
        Mixer_ListAppend(context->sourceHead, context->sourceTail, source);
        if (source->id >= context->sourceById.size()) context->sourceById.resize(source->id + 1, nullptr);
        context->sourceById[source->id] = source;
        ids[i] = source->id;
    }
}

void alDeleteSources(int count, const uint32_t* ids) {
    MixerLock lock;
    MixerContext* context = Mixer_ArrayCallContext(lock, count, ids);
    if (!context) return;
    for (int i = 0; i < count; ++i) {
        MixerSource* source = Mixer_FindSource(context, ids[i]);
        if (!source) continue;
        // Its buffers are free to be deleted once it is gone.
        while (QueueTakeHead(source)) {
        }
        Mixer_SetCurrentBuffer(source, nullptr);
        // Unlinking comes before `next` is reused for the free list below, as the mixer still
        // walks the active list through that field.
        Mixer_ListUnlink(context->sourceHead, context->sourceTail, source);
        context->sourceById[source->id] = nullptr;
        // The record is kept for alGenSources and not released.
        source->next = context->freeSources;
        context->freeSources = source;
    }
}

void alSourcef(uint32_t id, int param, float value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source) return;
    const FloatParam* entry = FindFloatParam(param);
    // An unknown parameter and a value outside its range set different errors; in both cases the
    // source stays as it was.
    if (!entry) {
        Mixer_SetError(context, AL_INVALID_ENUM);
        return;
    }
    if (!InRange(value, entry->low, entry->high)) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    if (!entry->field) {
        SetOffset(context, source, param, value);
    } else if (param == AL_PITCH) {
        // Pitch 0 is accepted but held at 0.001. With equal rates and no Doppler shift that is a
        // step of 16, so playback still creeps forward.
        source->pitch = std::max(value, 0.001f);
    } else {
        source->*(entry->field) = value;
    }
}

void alSourcei(uint32_t id, int param, int value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            if (value != 0 && value != 1) {
                Mixer_SetError(context, AL_INVALID_VALUE);
            } else {
                (param == AL_LOOPING ? source->looping : source->relative) = static_cast<uint8_t>(value);
            }
            break;
        case AL_BUFFER: {
            // The buffer can change only while the source is not in use; a playing or paused one
            // must be stopped first.
            if (source->state != AL_STOPPED && source->state != AL_INITIAL) {
                Mixer_SetError(context, AL_INVALID_VALUE);
                break;
            }
            MixerBuffer* buffer = Mixer_FindBuffer(context, static_cast<uint32_t>(value));
            Mixer_SetCurrentBuffer(source, buffer);
            // The old position means nothing in another buffer.
            source->playPosition = 0;
            if (!buffer) source->processedCount = 0;
            break;
        }
        case AL_DISTANCE_MODEL_MIXER:
            // Any number is stored; Attenuation gives a model it does not know a gain of 1.
            source->distanceModel = value;
            break;
        case AL_SOURCE_2D_MIXER:
            source->is2D = value != 0;
            break;
        default:
            Mixer_SetError(context, AL_INVALID_ENUM);
            break;
    }
}

void alSource3f(uint32_t id, int param, float x, float y, float z) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source) return;
    // The components are stored without a range check. A position that is not finite is treated as
    // the listener's own when gains are computed.
    float* vector = param == AL_POSITION    ? source->position
                    : param == AL_DIRECTION ? source->direction
                    : param == AL_VELOCITY  ? source->velocity
                                            : nullptr;
    if (!vector) {
        Mixer_SetError(context, AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alGetSourcef(uint32_t id, int param, float* value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    // Without a context the caller's value is not written.
    if (!context) return;
    const MixerSource* source = GetterSource(context, id, value);
    if (source && !ReadFloat(source, param, value)) Mixer_SetError(context, AL_INVALID_ENUM);
}

void alGetSourcei(uint32_t id, int param, int* value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    const MixerSource* source = GetterSource(context, id, value);
    if (source && !ReadInt(source, param, value)) Mixer_SetError(context, AL_INVALID_ENUM);
}

void alSourcePlay(uint32_t id) {
    MixerLock lock;
    MixerSource* source = Mixer_FindSource(lock.Context(), id);
    // Unlike alSourcePlayv this does not rewind, so a paused source and one with an offset set
    // beforehand both go on from their position.
    if (source) Play(lock.Context(), source);
}

void alSourcePlayv(int count, const uint32_t* ids) {
    MixerLock lock;
    MixerContext* context = Mixer_ArrayCallContext(lock, count, ids);
    if (!context) return;
    for (int i = 0; i < count; ++i) {
        MixerSource* source = Mixer_FindSource(context, ids[i]);
        if (!source) continue;
        // A paused source resumes where it stood; one in any other state, also one already
        // playing, starts over.
        if (source->state != AL_PAUSED) {
            source->playPosition = 0;
            source->fraction = 0;
        }
        Play(context, source);
    }
}

void alSourcePause(uint32_t id) {
    MixerLock lock;
    MixerSource* source = Mixer_FindSource(lock.Context(), id);
    // Position and fraction stay, so a later play continues from the same point.
    if (source) source->state = AL_PAUSED;
}

void alSourceStop(uint32_t id) {
    MixerLock lock;
    MixerSource* source = Mixer_FindSource(lock.Context(), id);
    if (!source) return;
    source->state = AL_STOPPED;
    // All queued buffers count as processed, so the whole queue can be taken back: with 4 queued
    // and 1 processed, the count becomes 4.
    source->processedCount = source->queuedCount;
}

void alSourceQueueBuffers(uint32_t id, int count, const uint32_t* buffers) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source || !Mixer_ArrayCallContext(lock, count, buffers)) return;
    for (int i = 0; i < count; ++i) {
        MixerBuffer* buffer = Mixer_FindBuffer(context, buffers[i]);
        if (!buffer) continue;
        // The queue links live in the buffer, so it can be in one queue only.
        if (buffer->queueSource) {
            Mixer_SetError(context, AL_INVALID_VALUE);
            continue;
        }
        QueueAppend(source, buffer);
    }
    // A source that had no buffer is ready to play from the head of its queue; one that has a
    // buffer carries on undisturbed.
    if (!source->currentBuffer) Mixer_SetCurrentBuffer(source, source->queueHead);
}

void alSourceUnqueueBuffers(uint32_t id, int count, uint32_t* buffers) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    MixerSource* source = Mixer_FindSource(context, id);
    if (!source || count < 1) return;
    // Checked for the whole request before anything is taken, so it succeeds completely or changes
    // nothing. It also guarantees that QueueTakeHead finds a buffer on every pass of the loop.
    if (count > source->processedCount || count > source->queuedCount || !buffers) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    for (int i = 0; i < count; ++i) {
        MixerBuffer* buffer = QueueTakeHead(source);
        buffers[i] = buffer->id;
        --source->queuedCount;
        --source->processedCount;
        // After a stop the current buffer can be among those taken; letting go of it here drops
        // its second use.
        if (source->currentBuffer == buffer) Mixer_SetCurrentBuffer(source, nullptr);
    }
}

}  // extern "C"

// Holds until the source is next played, when Play copies the context's mask over it.
void Mixer_SetSourceListenerMask(uint32_t id, uint32_t mask) {
    MixerLock lock;
    MixerSource* source = Mixer_FindSource(lock.Context(), id);
    if (source) source->listenerMask = mask;
}
