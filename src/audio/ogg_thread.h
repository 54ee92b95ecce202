// A thread group of Ogg channels: the requests the engine posts to its channels, the worker thread
// "OggThread" (or main-thread polling when it cannot be created) that carries them out, and the
// message text its passes fill and the main thread prints.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/thread.h"

class Mutex;
struct SOggChannel;
struct CSound;
struct CAudioVoice;

// Workers never print: their messages collect here under the group's "OggMutex".
struct SOggMessages {
    SOggMessages();
    ~SOggMessages();
    SOggMessages(const SOggMessages&) = delete;
    SOggMessages& operator=(const SOggMessages&) = delete;

    // Formats at most 255 characters and appends them to the message text, never beyond its
    // 2048 bytes; what does not fit is dropped.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The pending text, emptied.
    std::string TakeMessages();

    static constexpr int kMessageBytes = 2048;
    char messages[kMessageBytes] = {};
    bool messagePending = false;
    Mutex* mutex = nullptr;  // "OggMutex"
};

// The global suspend flag every worker reads once per round, and whether any group fell back to
// main-thread polling.
extern std::atomic<bool> g_OggSuspended;
extern std::atomic<bool> g_OggPolling;

// Milliseconds per round of the Ogg workers, and the least time between two polled passes.
constexpr int kOggThreadPeriodMs = 16;
constexpr int64_t kOggPollIntervalUs = 15000;

// The mixer's two-buffer queue steps, shared by the thread groups and the sync groups.
void OggSource_UnqueueAll(uint32_t source);
int OggSource_Int(uint32_t source, int param);

struct SOggThread : SOggMessages {
    SOggThread();
    ~SOggThread();

    // Creates the group's channels (channel k plays on the voice source of index
    // groupIndex + groupCount x k) and starts the worker. False when the last of them has no
    // source. A worker that cannot be created leaves the group to main-thread polling.
    bool Start(int groupIndex, int groupCount, int channelsPerGroup);
    // Ends the worker (or serves the stop request here when polling), then releases the channels;
    // the group can start again.
    void Shutdown();

    // Requests, under the mutex, for the group's next pass to carry out.
    void Play(int slot, CSound* sound, CAudioVoice* voice);
    void Stop(int slot);
    void SetStartPaused(int slot, bool on);
    void Seek(int slot, float seconds);

    // One pass over the group's channels.
    void Service();
    // Main thread: prints the pending messages; when polling, runs a pass at most every 15 ms.
    void Poll();
    // Waits until the worker has seen the suspend flag, unless the worker has ended.
    void WaitSuspended();
    // Buffers the slot's source has finished since its stream started or sought: the channel's
    // count and the source's processed buffers, read together under the mutex so that a buffer
    // being unqueued is never missed or counted twice.
    int BuffersPlayed(int slot);

    int64_t lastPollTime = 0;
    bool stopRequest = false;
    bool started = false;
    bool polling = false;  // this group has no worker
    SOggChannel* channels = nullptr;
    int channelCount = 0;
    int groupIndex = -1;
    uint8_t* snapshot = nullptr;  // the command bytes taken by the current pass
    Thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> suspended{false};

private:
    static void ThreadMain(Thread* thread);
    void ServiceChannel(SOggChannel& channel, uint8_t command);
    // Decodes and queues the first one or two buffers; false (stream closed, inactive) when the
    // stream gives nothing.
    bool Prime(SOggChannel& channel);
    void CloseStream(SOggChannel& channel);
    void Deactivate(SOggChannel& channel);
    bool stopServed = false;
};
