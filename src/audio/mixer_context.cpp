// The mixer context: creation and the current context, the "ALC" lock, the error words, the
// distance model and the listener.
#include "audio/mixer.h"

#include "core/mutex.h"

std::atomic<int64_t> g_AudioTickTime{0};

namespace {

std::atomic<MixerContext*> g_CurrentContext{nullptr};
// Written under a context's lock but read and cleared by alGetError without it, from any thread.
std::atomic<int> g_MixerError{AL_NO_ERROR};

uintptr_t ThisThread() {
    thread_local char marker;
    return reinterpret_cast<uintptr_t>(&marker);
}

bool IsKnownDistanceModel(int model) {
    return model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED);
}

void SetVector(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

void SetListenerGain(MixerContext* context, float gain) {
    // Written so that NaN is refused too.
    if (gain >= 0.0f) {
        context->listenerGain = gain;
    } else {
        Mixer_SetError(context, AL_INVALID_VALUE);
    }
}

}  // namespace

MixerLock::MixerLock() : m_context(g_CurrentContext.load(std::memory_order_acquire)) {
    if (m_context) m_context->mutex->Lock();
}

MixerLock::~MixerLock() {
    if (m_context) m_context->mutex->Unlock();
}

void Mixer_SetError(MixerContext* context, int code) {
    if (context) context->lastError = code;
    g_MixerError.store(code, std::memory_order_release);
}

MixerContext* Mixer_ArrayCallContext(const MixerLock& lock, int count, const void* ids) {
    MixerContext* context = lock.Context();
    if (!context || count < 1) return nullptr;
    if (ids) return context;
    Mixer_SetError(context, AL_INVALID_VALUE);
    return nullptr;
}

extern "C" {

MixerContext* alcCreateContext(ALCdevice_struct* device, const int* /*attributes*/) {
    auto* context = new MixerContext;
    context->mutex = new Mutex("ALC");
    context->device = device;
    return context;
}

void alcDestroyContext(MixerContext* context) {
    if (!context) return;
    MixerContext* expected = context;
    g_CurrentContext.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    context->mutex->Lock();
    for (MixerSource* source = context->sourceHead; source;) {
        MixerSource* next = source->next;
        delete source;
        source = next;
    }
    for (MixerSource* source = context->freeSources; source;) {
        MixerSource* next = source->next;
        delete source;
        source = next;
    }
    for (MixerBuffer* buffer = context->bufferHead; buffer;) {
        MixerBuffer* next = buffer->next;
        Mixer_FreeBuffer(buffer);
        buffer = next;
    }
    context->mutex->Unlock();
    delete context->mutex;
    delete context;
}

unsigned char alcMakeContextCurrent(MixerContext* context) {
    g_CurrentContext.store(context, std::memory_order_release);
    return 1;
}

MixerContext* alcGetCurrentContext() {
    return g_CurrentContext.load(std::memory_order_acquire);
}

ALCdevice_struct* alcGetContextsDevice(MixerContext* context) {
    return context ? context->device : nullptr;
}

void alcSuspendContext(MixerContext* context) {
    if (!context) return;
    context->mutex->Lock();
    context->suspendOwner.store(ThisThread(), std::memory_order_relaxed);
    ++context->suspendDepth;
}

void alcProcessContext(MixerContext* context) {
    // A process without a matching suspend on this thread must not release another thread's hold.
    if (!context || context->suspendOwner.load(std::memory_order_relaxed) != ThisThread()) return;
    if (--context->suspendDepth == 0) context->suspendOwner.store(0, std::memory_order_relaxed);
    context->mutex->Unlock();
}

int alGetError() {
    return g_MixerError.exchange(AL_NO_ERROR, std::memory_order_acq_rel);
}

void alDistanceModel(int model) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    if (IsKnownDistanceModel(model)) {
        context->distanceModel = model;
    } else {
        Mixer_SetError(context, AL_INVALID_VALUE);
    }
}

void alListenerf(int param, float value) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    if (param == AL_GAIN) {
        SetListenerGain(context, value);
    } else {
        Mixer_SetError(context, AL_INVALID_ENUM);
    }
}

void alListener3f(int param, float x, float y, float z) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    const float values[3] = {x, y, z};
    if (param == AL_POSITION) {
        SetVector(context->listenerPosition, values);
    } else if (param == AL_VELOCITY) {
        SetVector(context->listenerVelocity, values);
    } else {
        Mixer_SetError(context, AL_INVALID_ENUM);
    }
}

void alListenerfv(int param, const float* values) {
    MixerLock lock;
    MixerContext* context = lock.Context();
    if (!context) return;
    if (param != AL_GAIN && param != AL_POSITION && param != AL_VELOCITY && param != AL_ORIENTATION) {
        Mixer_SetError(context, AL_INVALID_ENUM);
        return;
    }
    if (!values) {
        Mixer_SetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (param) {
        case AL_GAIN:
            SetListenerGain(context, values[0]);
            break;
        case AL_POSITION:
            SetVector(context->listenerPosition, values);
            break;
        case AL_VELOCITY:
            SetVector(context->listenerVelocity, values);
            break;
        default:
            SetVector(context->listenerAt, values);
            SetVector(context->listenerUp, values + 3);
            break;
    }
}

}  // extern "C"

void Mixer_SetPlayListenerMask(uint32_t mask) {
    MixerLock lock;
    if (lock.Context()) lock.Context()->playListenerMask = mask;
}
