// A thread group of Ogg channels as the decoding half sees it: the message text its workers fill
// and the main thread prints. The streaming threads build on this record.
#pragma once

#include <string>

class Mutex;
struct SOggChannel;
struct CSound;
struct CAudioVoice;

struct SOggThread {
    SOggThread();
    ~SOggThread();
    SOggThread(const SOggThread&) = delete;
    SOggThread& operator=(const SOggThread&) = delete;

    // Creates the group's channels: channel k plays on the voice source of index
    // groupIndex + groupCount x k. False when the last of them has no source. The worker thread
    // joins with the streaming threads; until then the group only holds the requests.
    bool Start(int groupIndex, int groupCount, int channelsPerGroup);
    // Releases the channels; the group can start again.
    void Shutdown();

    // Requests, under the mutex, for the group's thread to carry out.
    void Play(int slot, CSound* sound, CAudioVoice* voice);
    void Stop(int slot);
    void SetStartPaused(int slot, bool on);
    void Seek(int slot, float seconds);

    // Formats at most 255 characters and appends them to the message text, never beyond its
    // 2048 bytes; what does not fit is dropped.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The pending text, emptied.
    std::string TakeMessages();

    static constexpr int kMessageBytes = 2048;
    char messages[kMessageBytes] = {};
    bool messagePending = false;
    Mutex* mutex = nullptr;
    bool started = false;
    SOggChannel* channels = nullptr;
    int channelCount = 0;
    int groupIndex = -1;
};
