// Mixer buffers: sample data the sources play, with their formats, in-use holds and names.
#include <cstring>

#include "audio/mixer.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

namespace {

const char kDefaultBufferName[] = "test";

struct FormatInfo {
    int format;
    int channels;
    int bytes;
};

constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1},       {AL_FORMAT_MONO16, 1, 2},        {AL_FORMAT_STEREO8, 2, 1},
    {AL_FORMAT_STEREO16, 2, 2},    {AL_FORMAT_MONO_FLOAT32, 1, 4},  {AL_FORMAT_STEREO_FLOAT32, 2, 4},
    {AL_FORMAT_MONO_DOUBLE, 1, 8}, {AL_FORMAT_STEREO_DOUBLE, 2, 8},
};

const FormatInfo* FindFormat(int format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

void FreeOwnedData(MixerBuffer* buffer) {
    if (buffer->flags & kMixerBufferOwnsData) MemoryManager::Free(const_cast<void*>(buffer->data));
}

void FreeName(MixerBuffer* buffer) {
    if (buffer->name != kDefaultBufferName) MemoryManager::Free(const_cast<char*>(buffer->name));
}

}  // namespace

int Mixer_FormatChannels(int format) {
    const FormatInfo* info = FindFormat(format);
    return info ? info->channels : 0;
}

int Mixer_FormatBytes(int format) {
    const FormatInfo* info = FindFormat(format);
    return info ? info->bytes : 0;
}

MixerBuffer* Mixer_FindBuffer(MixerContext* context, uint32_t id) {
    if (!context || id == 0) return nullptr;
    for (MixerBuffer* buffer = context->bufferHead; buffer; buffer = buffer->next) {
        if (buffer->id == id) return buffer;
    }
    return nullptr;
}

void Mixer_FreeBuffer(MixerBuffer* buffer) {
    FreeOwnedData(buffer);
    FreeName(buffer);
    delete buffer;
}

extern "C" {

void alGenBuffers(int count, uint32_t* ids) {
    MixerLock lock;
    MixerContext* context = Mixer_ArrayCallContext(lock, count, ids);
    if (!context) return;
    for (int i = 0; i < count; ++i) {
        auto* buffer = new MixerBuffer;
        buffer->id = context->nextBufferId++;
        buffer->name = kDefaultBufferName;
        Mixer_ListAppend(context->bufferHead, context->bufferTail, buffer);
        ids[i] = buffer->id;
    }
}

void alDeleteBuffers(int count, const uint32_t* ids) {
    MixerLock lock;
    MixerContext* context = Mixer_ArrayCallContext(lock, count, ids);
    if (!context) return;
    for (int i = 0; i < count; ++i) {
        MixerBuffer* buffer = Mixer_FindBuffer(context, ids[i]);
        if (!buffer || buffer->inUse != 0) continue;
        Mixer_ListUnlink(context->bufferHead, context->bufferTail, buffer);
        Mixer_FreeBuffer(buffer);
    }
}

unsigned char alIsBuffer(uint32_t id) {
    MixerLock lock;
    return Mixer_FindBuffer(lock.Context(), id) != nullptr;
}

void alBufferData(uint32_t id, int format, const void* data, int size, int frequency) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    MixerBuffer* buffer = Mixer_FindBuffer(context, id);
    if (!buffer) {
        Mixer_SetError(context, AL_INVALID_NAME);
        return;
    }
    if (size < 1 || buffer->inUse != 0) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    const FormatInfo* info = FindFormat(format);
    if (!info) {
        Mixer_SetError(context, AL_INVALID_ENUM);
        return;
    }
    const int frameSize = info->channels * info->bytes;
    // No frequency means no position in seconds and no resampling step; no data means nothing to read.
    if (size % frameSize != 0 || frequency < 1 || !data) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    // Data the buffer owns and is now replaced would be lost to everyone.
    if (buffer->data != data) FreeOwnedData(buffer);
    buffer->data = data;
    buffer->format = format;
    buffer->size = size;
    buffer->frequency = frequency;
    buffer->frameSize = frameSize;
    buffer->frameCount = size / frameSize;
}

void alGetBufferi(uint32_t id, int param, int* value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    if (!value) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    const MixerBuffer* buffer = Mixer_FindBuffer(context, id);
    if (!buffer) {
        Mixer_SetError(context, AL_INVALID_NAME);
        return;
    }
    switch (param) {
        case AL_FREQUENCY:
            *value = buffer->frequency;
            break;
        case AL_BITS:
            *value = Mixer_FormatBytes(buffer->format) * 8;
            break;
        case AL_CHANNELS:
            *value = Mixer_FormatChannels(buffer->format);
            break;
        case AL_SIZE:
            *value = buffer->size;
            break;
        default:
            Mixer_SetError(context, AL_INVALID_ENUM);
            break;
    }
}

}  // extern "C"

void Mixer_SetBufferName(uint32_t id, const char* name) {
    MixerLock lock;
    MixerBuffer* buffer = Mixer_FindBuffer(lock.Context(), id);
    if (!buffer || !name) return;
    char* copy = String_Duplicate(name);
    if (!copy) return;
    FreeName(buffer);
    buffer->name = copy;
}

void Mixer_SetBufferOwnsData(uint32_t id) {
    MixerLock lock;
    MixerBuffer* buffer = Mixer_FindBuffer(lock.Context(), id);
    if (buffer) buffer->flags |= kMixerBufferOwnsData;
}
