// HbOpenAL, the runtime's own software mixer: one context holding the listener, the sources and the
// buffers, behind the exported OpenAL-style functions. The program exports exactly these functions
// (mixer_exports.list), so native extensions reach the same mixer as the engine. Every function
// but alGetError works on the current context under its recursive "ALC" lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class Mutex;
struct Thread;

// Enumeration values of the interface, declared here so that no system header is needed.
constexpr int AL_NONE = 0;
constexpr int AL_NO_ERROR = 0;
constexpr int AL_INVALID_NAME = 0xA001;
constexpr int AL_INVALID_ENUM = 0xA002;
constexpr int AL_INVALID_VALUE = 0xA003;

constexpr int AL_SOURCE_RELATIVE = 0x202;
constexpr int AL_CONE_INNER_ANGLE = 0x1001;
constexpr int AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_DIRECTION = 0x1005;
constexpr int AL_VELOCITY = 0x1006;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_MIN_GAIN = 0x100D;
constexpr int AL_MAX_GAIN = 0x100E;
constexpr int AL_ORIENTATION = 0x100F;
constexpr int AL_SOURCE_STATE = 0x1010;
constexpr int AL_INITIAL = 0x1011;
constexpr int AL_PLAYING = 0x1012;
constexpr int AL_PAUSED = 0x1013;
constexpr int AL_STOPPED = 0x1014;
constexpr int AL_BUFFERS_QUEUED = 0x1015;
constexpr int AL_BUFFERS_PROCESSED = 0x1016;
constexpr int AL_REFERENCE_DISTANCE = 0x1020;
constexpr int AL_ROLLOFF_FACTOR = 0x1021;
constexpr int AL_CONE_OUTER_GAIN = 0x1022;
constexpr int AL_MAX_DISTANCE = 0x1023;
constexpr int AL_SEC_OFFSET = 0x1024;
constexpr int AL_SAMPLE_OFFSET = 0x1025;
constexpr int AL_BYTE_OFFSET = 0x1026;
constexpr int AL_SOURCE_TYPE = 0x1027;
constexpr int AL_UNDETERMINED = 0x1030;

constexpr int AL_FORMAT_MONO8 = 0x1100;
constexpr int AL_FORMAT_MONO16 = 0x1101;
constexpr int AL_FORMAT_STEREO8 = 0x1102;
constexpr int AL_FORMAT_STEREO16 = 0x1103;
constexpr int AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int AL_FORMAT_MONO_DOUBLE = 0x10012;
constexpr int AL_FORMAT_STEREO_DOUBLE = 0x10013;

constexpr int AL_FREQUENCY = 0x2001;
constexpr int AL_BITS = 0x2002;
constexpr int AL_CHANNELS = 0x2003;
constexpr int AL_SIZE = 0x2004;

constexpr int AL_INVERSE_DISTANCE = 0xD001;
constexpr int AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int AL_LINEAR_DISTANCE = 0xD003;
constexpr int AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int AL_EXPONENT_DISTANCE = 0xD005;
constexpr int AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// The mixer's own source parameters.
constexpr int AL_DOPPLER_SCALE_MIXER = 0xC000;   // multiplies the context's Doppler factor
constexpr int AL_DISTANCE_MODEL_MIXER = 0xD000;  // the source's own distance model
constexpr int AL_SOURCE_2D_MIXER = 0xE000;       // no panning, no Doppler

constexpr int ALC_DEVICE_SPECIFIER = 0x1005;
constexpr int ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int ALC_CAPTURE_SAMPLES = 0x312;

constexpr int kMixerOutputChannels = 9;
constexpr int kMixerPanningRows = 512;

// The output device. The output and capture back ends derive from it; the base does nothing, its
// steps succeed and it has no samples.
struct ALCdevice_struct {
    ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;
    virtual ~ALCdevice_struct() = default;
    virtual bool Open() { return true; }
    virtual void Close() {}
    virtual bool Prepare() { return true; }
    virtual bool Start() { return true; }
    virtual void Stop() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual bool OpenRecording(int /*rate*/, int /*samples*/) { return true; }
    virtual void CloseRecording() {}
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual void CaptureSamples(void* /*buffer*/, int /*samples*/) {}
    virtual int AvailableSamples() { return 0; }

    // Channel count, speaker map and panning table of the stereo output.
    void SetupOutput();

    int error = 0;
    int format = AL_FORMAT_STEREO16;
    int frequency = 48000;
    int updateSize = 1600;  // frames per block of the null device
    uint32_t listenerMask = 1;
    int channelCount = 0;
    int speakerMap[kMixerOutputChannels] = {};
    float panningTable[kMixerPanningRows][kMixerOutputChannels] = {};

    Thread* thread = nullptr;      // the output or capture thread, none until created
    void* outputBuffer = nullptr;  // the null device's block buffer
    // The output clock, written under "ALC" by the device's thread: frames handed to the system,
    // frames played by it, and the Timing_Time of that reading. clockKind 0: no clock yet.
    int clockKind = 0;
    int64_t clockHanded = 0;
    int64_t clockPlayed = 0;
    int64_t clockTime = 0;
};

struct MixerSource;

struct MixerBuffer {
    MixerBuffer* next = nullptr;
    MixerBuffer* previous = nullptr;
    // Links of the one source queue the buffer is in; queueSource names that source.
    MixerBuffer* queueNext = nullptr;
    MixerBuffer* queuePrevious = nullptr;
    MixerSource* queueSource = nullptr;
    const void* data = nullptr;
    int size = 0;
    int format = 0;
    int frequency = 0;
    int frameSize = 0;
    int frameCount = 0;
    // Holds by live sources: one for each source that has it as its current buffer, one while queued.
    int inUse = 0;
    uint32_t flags = 0;
    uint32_t id = 0;
    const char* name = nullptr;
};

constexpr uint32_t kMixerBufferOwnsData = 1;

struct MixerSource {
    MixerSource* next = nullptr;
    MixerSource* previous = nullptr;
    MixerBuffer* queueHead = nullptr;
    MixerBuffer* queueTail = nullptr;
    int queuedCount = 0;
    int processedCount = 0;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    int state = AL_INITIAL;
    uint8_t justStarted = 0;
    uint8_t is2D = 0;
    float currentGains[kMixerOutputChannels] = {};
    int64_t playStamp = 0;
    int framesToAdvance = 0;
    float pitch = 1.0f;
    float gain = 1.0f;        // what the last mix used; AL_GAIN reads this
    float targetGain = 1.0f;  // what AL_GAIN set; the next mix takes it over
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    int distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;  // frames from the start of the current buffer
    uint32_t fraction = 0;      // 14-bit fixed-point part of the position
    float dopplerScale = 1.0f;
    MixerBuffer* currentBuffer = nullptr;
    int sourceType = AL_UNDETERMINED;
    float pitchFactor = 0.0f;  // Doppler pitch factor of the last mix; 0 until mixed
};

struct MixerContext {
    int lastError = 0;
    int distanceModel = 0;
    float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    float listenerVelocity[3] = {0.0f, 0.0f, 0.0f};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playListenerMask = 1;
    Mutex* mutex = nullptr;
    MixerSource* sourceHead = nullptr;
    MixerSource* sourceTail = nullptr;
    uint32_t nextSourceId = 1;
    MixerSource* freeSources = nullptr;
    // Live sources by id, for the lookup every source call makes; ids are reused through
    // freeSources, so this stays as long as the most sources ever alive at once.
    std::vector<MixerSource*> sourceById;
    MixerBuffer* bufferHead = nullptr;
    MixerBuffer* bufferTail = nullptr;
    uint32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;
    // The thread inside alcSuspendContext and how often it entered, so that alcProcessContext
    // releases only what that thread took.
    std::atomic<uintptr_t> suspendOwner{0};
    int suspendDepth = 0;
};

// The audio tick time: microseconds of Timing_Time taken by the per-frame audio update; every
// alSourcePlay stamps the source with it.
extern std::atomic<int64_t> g_AudioTickTime;

extern "C" {
// Device and capture.
ALCdevice_struct* alcOpenDevice(const char* name);
unsigned char alcCloseDevice(ALCdevice_struct* device);
int alcGetError(ALCdevice_struct* device);
const char* alcGetString(ALCdevice_struct* device, int param);
void alcGetIntegerv(ALCdevice_struct* device, int param, int size, int* values);
ALCdevice_struct* alcCaptureOpenDevice(const char* name, unsigned int frequency, int format, int bufferSize);
unsigned char alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int samples);

// Context.
MixerContext* alcCreateContext(ALCdevice_struct* device, const int* attributes);
void alcDestroyContext(MixerContext* context);
unsigned char alcMakeContextCurrent(MixerContext* context);
MixerContext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(MixerContext* context);
void alcSuspendContext(MixerContext* context);
void alcProcessContext(MixerContext* context);

// Errors and the distance model.
int alGetError();
void alDistanceModel(int model);

// Listener.
void alListenerf(int param, float value);
void alListener3f(int param, float x, float y, float z);
void alListenerfv(int param, const float* values);

// Sources.
void alGenSources(int count, uint32_t* ids);
void alDeleteSources(int count, const uint32_t* ids);
void alSourcef(uint32_t id, int param, float value);
void alSourcei(uint32_t id, int param, int value);
void alSource3f(uint32_t id, int param, float x, float y, float z);
void alGetSourcef(uint32_t id, int param, float* value);
void alGetSourcei(uint32_t id, int param, int* value);
void alSourcePlay(uint32_t id);
void alSourcePlayv(int count, const uint32_t* ids);
void alSourcePause(uint32_t id);
void alSourceStop(uint32_t id);
void alSourceQueueBuffers(uint32_t id, int count, const uint32_t* buffers);
void alSourceUnqueueBuffers(uint32_t id, int count, uint32_t* buffers);

// Buffers.
void alGenBuffers(int count, uint32_t* ids);
void alDeleteBuffers(int count, const uint32_t* ids);
unsigned char alIsBuffer(uint32_t id);
void alBufferData(uint32_t id, int format, const void* data, int size, int frequency);
void alGetBufferi(uint32_t id, int param, int* value);
}

// Engine-only operations, each under the current context's lock.
// The listener mask that every later alSourcePlay copies into its source.
void Mixer_SetPlayListenerMask(uint32_t mask);
void Mixer_SetSourceListenerMask(uint32_t source, uint32_t mask);
// The buffer keeps a copy of the text; id 0, an unknown id or no text does nothing.
void Mixer_SetBufferName(uint32_t buffer, const char* name);
// From now on the buffer frees its data (MemoryManager::Free) when it is deleted.
void Mixer_SetBufferOwnsData(uint32_t buffer);

// Channels and bytes per sample of a buffer format; 0 for a format the mixer does not know.
int Mixer_FormatChannels(int format);
int Mixer_FormatBytes(int format);

// What the interface and the mixing core share. The callers hold the context's lock.
// Sets the context's last error and the mixer-wide error word.
void Mixer_SetError(MixerContext* context, int code);
// The record an id names in the context's lists; none for 0 and for unknown ids.
MixerSource* Mixer_FindSource(MixerContext* context, uint32_t id);
MixerBuffer* Mixer_FindBuffer(MixerContext* context, uint32_t id);
// Makes buffer (or none) the source's current buffer, moving the in-use hold with it.
void Mixer_SetCurrentBuffer(MixerSource* source, MixerBuffer* buffer);
// Moves a playing source whose position has reached the end of its current buffer onward: a looping
// source wraps within the buffer, else the next queued buffer becomes current (processed count + 1),
// else the source stops at position 0. A buffer without frames counts as ended at once, even on a
// looping source, so that this never loops on it.
void Mixer_PassBufferEnds(MixerSource* source);
// The same from a position that may lie many buffers past the current one.
void Mixer_PassBufferEnds(MixerSource* source, uint64_t position);

// The context's source and buffer lists: doubly linked through next and previous, in creation order.
template <typename T>
void Mixer_ListAppend(T*& head, T*& tail, T* item) {
    item->next = nullptr;
    item->previous = tail;
    if (tail) {
        tail->next = item;
    } else {
        head = item;
    }
    tail = item;
}

template <typename T>
void Mixer_ListUnlink(T*& head, T*& tail, T* item) {
    if (item->previous) {
        item->previous->next = item->next;
    } else {
        head = item->next;
    }
    if (item->next) {
        item->next->previous = item->previous;
    } else {
        tail = item->previous;
    }
    item->next = nullptr;
    item->previous = nullptr;
}

// Holds the current context's lock for a scope; Context() is none when no context is current.
class MixerLock {
public:
    MixerLock();
    ~MixerLock();
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
    MixerContext* Context() const { return m_context; }

private:
    MixerContext* m_context;
};

// The context of a call that reads or writes `count` ids in the caller's array: none without a
// context or with a count below 1, and none with AL_INVALID_VALUE when the array is missing.
MixerContext* Mixer_ArrayCallContext(const MixerLock& lock, int count, const void* ids);

// Frees a buffer record that is already out of every list, with its owned data and name.
void Mixer_FreeBuffer(MixerBuffer* buffer);

// The mixing core. Both passes run on the output device's thread under the context's lock.
// Mixes one block of `frames` frames of the playing sources into `output` (frames x channel count
// samples of the device format); pan selects panning and gain ramping.
void Mixer_Mix(ALCdevice_struct* device, void* output, int frames, bool pan);
// Moves every playing source forward by the block just mixed.
void Mixer_Advance(ALCdevice_struct* device, int frames);
// The 9 output gains of a source at the given source gain; returns the Doppler pitch factor.
float Mixer_CalcSourceGains(const MixerSource* source, const MixerContext* context,
                            const ALCdevice_struct* device, float* gains, bool pan, float gain);
// There is no configuration store: both give the default.
const char* Mixer_GetConfigValue(const char* name, const char* fallback);
bool Mixer_GetConfigBool(const char* name, bool fallback);
// Timing_Time at the end of the last mix; the audio update sets it once while it is still 0.
extern int64_t g_MixerLastMixTime;

// The output clock of the current context's device: frames handed to the system output and frames
// it has played, the latter carried forward from the last reading at the device rate. False (and
// both 0) without a device that has a clock yet.
bool Mixer_GetOutputClock(int64_t* framesHanded, int64_t* framesPlayed);
