// The output and capture devices over the system's OpenAL library.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/mixer.h"
#include "core/mutex.h"
#include "core/ring_buffer.h"

// Hands every mixed block to one system source with four queued system buffers.
struct ALCdevice_openal : ALCdevice_struct {
    static constexpr int kBlockFrames = 800;
    static constexpr int kBlockBytes = kBlockFrames * 4;
    static constexpr int kSystemBuffers = 4;

    ALCdevice_openal();
    ~ALCdevice_openal() override;
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;

    bool hasLibrary = false;
    bool started = false;  // the playback thread was started and not yet joined
    uint32_t systemSource = 0;
    uint32_t systemBuffers[kSystemBuffers] = {};
    int16_t areas[kSystemBuffers][kBlockFrames * 2] = {};
    int64_t framesHanded = 0;    // frames queued to the system source
    int64_t framesFinished = 0;  // frames of the system buffers it has processed
    int64_t lastReading = -1;    // the system's last played count, -1 before the first
    int clockSteps = 0;          // steps of that count seen since the clock last took a reading as it is

private:
    static void PlaybackThread(Thread* thread);
    void PlaybackRound();
    // Refills the block the system has finished with; false on a system error.
    bool FeedProcessed();
    // Mixes the next block into the system buffer and queues it; false on a system error.
    bool FeedBlock(uint32_t buffer);
    // Moves the sources on by the block just fed and counts it as handed to the output.
    void AdvanceBlock();
    // Takes a reading of the frames the system has played into the output clock.
    void UpdateClock(int64_t reading);
};

// Reads the system capture device into a ring buffer.
struct ALCdevice_capture_openal : ALCdevice_struct {
    ALCdevice_capture_openal() = default;
    ~ALCdevice_capture_openal() override;
    bool OpenRecording(int rate, int samples) override;
    void CloseRecording() override;
    void StartCapture() override;
    void StopCapture() override;
    void CaptureSamples(void* buffer, int samples) override;
    int AvailableSamples() override;

    bool recordingOpen = false;
    std::atomic<bool> capturing{false};
    RingBuffer ring;
    // Held by the capture thread while it moves a chunk, so that no chunk lands after a stop.
    Mutex captureLock{"CaptureMutex"};

private:
    static void CaptureThread(Thread* thread);
};

// A new thread record with its "TermMutex"; freed by Mixer_FreeThread after any join.
Thread* Mixer_NewThread();
void Mixer_FreeThread(Thread*& thread);
