// A sync group: Ogg sounds decoded in lockstep by the group's own "Ogg Sync Thread", summed into
// one 16-bit stream and fed to one mixer source of the group's own.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/ogg_thread.h"

struct SOggChannel;
struct CSound;

struct SOggSyncGroup : SOggMessages {
    static constexpr int kMixAreaBytes = 32895;

    explicit SOggSyncGroup(bool looping);
    ~SOggSyncGroup();

    // Makes the members (no source of their own), the mix area, the group's source and buffers
    // and starts the thread; false (everything released) when the thread cannot be created.
    bool Init(int index, int groupCount, int capacity);
    // The member index the sound plays as, -1 when the group is full.
    int AddSound(CSound* sound);
    // Ends the thread, prints what it left and releases everything.
    void Shutdown();
    void Release();
    // Main thread: prints the pending text; the failed flag.
    bool FlushLog();
    // playing = some added member is active; when none is, the group stops itself once its queued
    // buffers have played.
    void UpdatePlaying();

    // Requests for the thread, under the mutex.
    void RequestPlay();
    void RequestStop();
    void RequestPause();
    void RequestResume();

    // The half the next mix writes.
    int16_t* CurrentHalf() { return halves[currentHalf]; }
    // One round of the thread; false once the thread is to end. `again`: start the next round at
    // once.
    bool Round(bool* again);

    bool failed = false;
    bool quitRequest = false;
    bool started = false;
    SOggChannel* members = nullptr;
    int capacity = 0;
    int added = 0;
    int groupIndex = -1;
    int64_t position = 0;
    int restarts = 0;
    int rate = 44100;
    int format = 0;
    uint8_t* snapshot = nullptr;
    Thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> suspended{false};
    bool stopRequest = false;
    bool playRequest = false;
    bool pauseRequest = false;
    bool resumeRequest = false;
    bool looping = false;
    std::atomic<bool> playing{false};
    uint8_t* mixArea = nullptr;
    int16_t* halves[2] = {nullptr, nullptr};
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int currentHalf = 0;
    // Members taking part in the mix: one past the last member with a sound at the last play.
    int mixCount = 0;

    // Mixes the next block of the first n members into the current half.
    void MixChannels(int n);

private:
    static void ThreadMain(Thread* thread);
    void Play();
    void CloseMember(SOggChannel& member);
    void SkipBlock(SOggChannel& member);
    void UpdatePosition();
    bool sourceMade = false;
    bool draining = false;  // every member has ended; the queue plays out
};
