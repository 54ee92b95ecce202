// The output device over the system's OpenAL library and its playback thread, and the capture
// device with its ring buffer.
#include "audio/openal_device.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/openal_library.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/thread.h"
#include "core/timing.h"

namespace {

constexpr int kSystemFrequency = 48000;
constexpr int kCaptureChunk = 1024;

bool SystemError() {
    return OpenAL_alGetError() != 0;
}

}  // namespace

Thread* Mixer_NewThread() {
    auto* thread = new Thread;
    thread->stopLock = new Mutex("TermMutex");
    return thread;
}

void Mixer_FreeThread(Thread*& thread) {
    if (!thread) return;
    delete thread->stopLock;
    delete thread;
    thread = nullptr;
}

ALCdevice_openal::ALCdevice_openal() {
    hasLibrary = OpenAL_Load();
    if (hasLibrary) thread = Mixer_NewThread();
}

ALCdevice_openal::~ALCdevice_openal() {
    if (started && thread) {
        Thread::RequestStop(thread);
        Thread::Join(thread);
    }
    Mixer_FreeThread(thread);
    if (hasLibrary) OpenAL_Unload();
}

bool ALCdevice_openal::Open() {
    if (!hasLibrary) return false;
    OpenALHandles& handles = OpenAL_Handles();
    handles.device = OpenAL_alcOpenDevice(OpenAL_Binding().deviceName);
    DebugConsole().Output("g_device is %p\n", handles.device);
    if (!handles.device) return false;
    handles.context = OpenAL_alcCreateContext(handles.device, nullptr);
    DebugConsole().Output("g_context is %p\n", handles.context);
    if (!handles.context) {
        // Nothing else would close the device the context could not be made for.
        OpenAL_alcCloseDevice(handles.device);
        handles.device = nullptr;
        return false;
    }
    if (OpenAL_alcMakeContextCurrent(handles.context)) {
        DebugConsole().Output("g_context is set as current\n");
        return true;
    }
    OpenAL_alcDestroyContext(handles.context);
    OpenAL_alcCloseDevice(handles.device);
    handles.context = nullptr;
    handles.device = nullptr;
    return false;
}

void ALCdevice_openal::Close() {
    OpenALHandles& handles = OpenAL_Handles();
    OpenAL_alcMakeContextCurrent(nullptr);
    if (handles.context) OpenAL_alcDestroyContext(handles.context);
    if (handles.device) OpenAL_alcCloseDevice(handles.device);
    handles.context = nullptr;
    handles.device = nullptr;
}

bool ALCdevice_openal::Start() {
    if (!hasLibrary || !thread) return false;
    OpenAL_alGetError();
    OpenAL_alGenBuffers(kSystemBuffers, systemBuffers);
    OpenAL_alGenSources(1, &systemSource);
    if (SystemError()) {
        DebugConsole().Output("Error generating sources + buffers\n");
        return false;
    }
    for (int i = 0; i < kSystemBuffers; ++i) {
        std::memset(areas[i], 0, sizeof areas[i]);
        OpenAL_alBufferData(systemBuffers[i], AL_FORMAT_STEREO16, areas[i], kBlockBytes, kSystemFrequency);
        if (SystemError()) {
            DebugConsole().Output("Error buffering data\n");
            return false;
        }
    }
    OpenAL_alSourceQueueBuffers(systemSource, kSystemBuffers, systemBuffers);
    if (SystemError()) {
        DebugConsole().Output("Error queueing data\n");
        return false;
    }
    OpenAL_alSourcePlay(systemSource);
    if (SystemError()) {
        DebugConsole().Output("Error playing data\n");
        return false;
    }
    framesHanded = kSystemBuffers * kBlockFrames;
    framesFinished = 0;
    thread->stop = false;
    started = Thread::Start(thread, PlaybackThread, this, "ALCdevice_openal Playback Thread", 0);
    return started;
}

void ALCdevice_openal::Stop() {
    if (!started) return;
    OpenAL_alSourceStop(systemSource);
    Thread::RequestStop(thread);
    // At most 3 seconds for the thread's last round.
    for (int i = 0; i < 300 && thread->running; ++i) Thread_Sleep(10);
    OpenAL_alGetError();
    OpenAL_alDeleteSources(1, &systemSource);
    OpenAL_alDeleteBuffers(kSystemBuffers, systemBuffers);
    if (SystemError()) DebugConsole().Output("Error deleting sources + buffers\n");
}

void ALCdevice_openal::PlaybackThread(Thread* thread) {
    auto* device = static_cast<ALCdevice_openal*>(thread->argument);
    while (!thread->stop) {
        usleep(1000);
        device->PlaybackRound();
    }
}

bool ALCdevice_openal::FeedBlock(uint32_t buffer) {
    int16_t* area = buffer == systemBuffers[1] ? areas[1] : areas[0];
    // Without a current context the mix writes nothing: silence, not the last block again.
    std::memset(area, 0, kBlockBytes);
    Mixer_Mix(this, area, kBlockFrames, true);
    OpenAL_alBufferData(buffer, AL_FORMAT_STEREO16, area, kBlockBytes, kSystemFrequency);
    OpenAL_alSourceQueueBuffers(systemSource, 1, &buffer);
    if (SystemError()) {
        DebugConsole().Output("Error buffering data in mixing loop\n");
        return false;
    }
    return true;
}

// The sources move on and the output clock counts the block in one hold of the lock, so that a
// track position never sees a source ahead of the frames handed to the output.
void ALCdevice_openal::AdvanceBlock() {
    MixerLock lock;
    Mixer_Advance(this, kBlockFrames);
    framesHanded += kBlockFrames;
    if (clockKind != 0) clockHanded = framesHanded;
}

void ALCdevice_openal::PlaybackRound() {
    int processed = 0;
    OpenAL_alGetSourcei(systemSource, AL_BUFFERS_PROCESSED, &processed);
    if (processed >= 1 && !FeedProcessed()) return;
    // Read every round, not only when a block finishes, so each step of the system's count is seen
    // within a round of when it happened.
    int offset = 0;
    OpenAL_alGetSourcei(systemSource, AL_SAMPLE_OFFSET, &offset);
    UpdateClock(framesFinished + offset);
}

bool ALCdevice_openal::FeedProcessed() {
    uint32_t buffer = 0;
    OpenAL_alSourceUnqueueBuffers(systemSource, 1, &buffer);
    framesFinished += kBlockFrames;
    if (format != AL_FORMAT_STEREO16) format = AL_FORMAT_STEREO16;
    if (frequency != kSystemFrequency) frequency = kSystemFrequency;
    if (listenerMask != 1) listenerMask = 1;
    if (!FeedBlock(buffer)) return false;
    AdvanceBlock();
    int state = 0;
    OpenAL_alGetSourcei(systemSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        // The source ran dry. A restart plays its queue from the head, where the blocks it has
        // already played still wait: they get the blocks that follow instead of sounding twice.
        int queued = 0;
        OpenAL_alGetSourcei(systemSource, AL_BUFFERS_QUEUED, &queued);
        for (int i = 1; i < queued; ++i) {
            OpenAL_alSourceUnqueueBuffers(systemSource, 1, &buffer);
            framesFinished += kBlockFrames;
            if (!FeedBlock(buffer)) break;
            AdvanceBlock();
        }
        OpenAL_alSourcePlay(systemSource);
    }
    return true;
}

// The system's count moves a whole output period at a time. Between its steps the clock runs on
// with wall time; each new step pulls it a sixteenth of the way to the count, so the clock moves
// smoothly at the output's rate instead of in period-sized jumps, and drift is still followed. A
// reading more than a block away (the start, or a restart after running dry) is taken as it is;
// it may fall anywhere within a period, so the steps right after it pull harder (the first one
// all the way, then a half, a third, ...), a running mean of the steps that settles within a
// few periods instead of carrying the first reading's error through the song's first beats.
void ALCdevice_openal::UpdateClock(int64_t reading) {
    const int64_t now = Timing_Time();
    MixerLock lock;
    clockHanded = framesHanded;
    if (reading == lastReading && clockKind == 2) return;
    lastReading = reading;
    const int64_t since = std::max<int64_t>(now - clockTime, 0);
    const int64_t predicted = clockPlayed + since * frequency / 1000000;
    const int64_t error = reading - predicted;
    if (clockKind == 2 && std::abs(error) <= kBlockFrames) {
        clockSteps = std::min(clockSteps + 1, 16);
        clockPlayed = predicted + error / clockSteps;
    } else {
        clockPlayed = reading;
        clockSteps = 0;
    }
    clockTime = now;
    clockKind = 2;
}

ALCdevice_capture_openal::~ALCdevice_capture_openal() {
    if (recordingOpen) CloseRecording();
    Mixer_FreeThread(thread);
}

bool ALCdevice_capture_openal::OpenRecording(int /*rate*/, int samples) {
    if (!ring.Init(static_cast<int64_t>(samples) * 2)) return false;
    if (!thread) thread = Mixer_NewThread();
    thread->stop = false;
    recordingOpen = true;
    if (!Thread::Start(thread, CaptureThread, this, "ALCdevice_capture_openal openRecording", 0)) {
        recordingOpen = false;
        ring.Free();
        return false;
    }
    return true;
}

void ALCdevice_capture_openal::CloseRecording() {
    StopCapture();
    if (thread) {
        Thread::RequestStop(thread);
        Thread::Join(thread);
    }
    ring.Free();
    recordingOpen = false;
    OpenALHandles& handles = OpenAL_Handles();
    if (handles.captureDevice) OpenAL_alcCaptureCloseDevice(handles.captureDevice);
    handles.captureDevice = nullptr;
}

void ALCdevice_capture_openal::StartCapture() {
    OpenAL_alcCaptureStart(OpenAL_Handles().captureDevice);
    capturing = true;
}

void ALCdevice_capture_openal::StopCapture() {
    {
        // A chunk the thread is moving lands before this returns; none comes after.
        MutexGuard hold(&captureLock);
        capturing = false;
    }
    OpenAL_alcCaptureStop(OpenAL_Handles().captureDevice);
}

void ALCdevice_capture_openal::CaptureSamples(void* buffer, int samples) {
    if (!buffer || samples < 1 || !recordingOpen) return;
    ring.Read(buffer, static_cast<int64_t>(samples) * 2);
}

int ALCdevice_capture_openal::AvailableSamples() {
    return recordingOpen ? static_cast<int>(ring.GetReadAvailable() / 2) : 0;
}

void ALCdevice_capture_openal::CaptureThread(Thread* thread) {
    auto* device = static_cast<ALCdevice_capture_openal*>(thread->argument);
    int16_t chunk[kCaptureChunk];
    while (!thread->stop) {
        Thread_Sleep(10);
        MutexGuard hold(&device->captureLock);
        if (!device->capturing || !OpenAL_IsLoaded()) continue;
        OpenALDeviceHandle capture = OpenAL_Handles().captureDevice;
        int ready = 0;
        OpenAL_alcGetIntegerv(capture, ALC_CAPTURE_SAMPLES, 4, &ready);
        if (ready > kCaptureChunk - 1) {
            OpenAL_alcCaptureSamples(capture, chunk, kCaptureChunk);
            device->ring.Write(chunk, sizeof chunk);
        }
    }
}
