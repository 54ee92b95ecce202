// The thread group: its channels, the requests posted to them, the service passes of its worker
// and its message text.
#include "audio/ogg_thread.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/timing.h"

// Streams Ogg sounds to mixer sources, with two buffers queued per channel. Callers post commands
// into a channel under the group's mutex; Service copies and clears them once per pass, then
// ServiceChannel opens, primes, refills or closes the stream. The pass runs on the group's own
// thread, or from Poll when that thread could not be created. The two flags here are shared by the
// groups: one asks them to suspend, the other records that some group is polled. Start must come
// before posting, since slots are checked against `channelCount`, which Shutdown sets back to 0.
std::atomic<bool> g_OggSuspended{false};
std::atomic<bool> g_OggPolling{false};

SOggMessages::SOggMessages() : mutex(new Mutex("OggMutex")) {}

SOggMessages::~SOggMessages() {
    delete mutex;
}

// Appends to the pending text instead of printing, so worker threads leave console output to
// whoever collects it. A message is cut at 255 characters and again at the room left; once the
// buffer is full, further text is dropped.
void SOggMessages::Log(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MutexGuard guard(mutex);
    const size_t used = std::strlen(messages);
    const size_t room = kMessageBytes - 1 - used;
    const size_t length = std::min(std::strlen(text), room);
    std::memcpy(messages + used, text, length);
    messages[used + length] = 0;
    messagePending = true;
}

std::string SOggMessages::TakeMessages() {
    MutexGuard guard(mutex);
    std::string text = messages;
    messages[0] = 0;
    messagePending = false;
    return text;
}

int OggSource_Int(uint32_t source, int param) {
    // Starts at 0, so a query that writes nothing reads as an empty count.
    int value = 0;
    alGetSourcei(source, param, &value);
    return value;
}

// Works in batches of up to 8 ids: 10 queued buffers go as 8, then 2. OpenAL releases only
// processed buffers, so the source must be stopped first; an error ends the loop, which could
// otherwise repeat without progress.
void OggSource_UnqueueAll(uint32_t source) {
    uint32_t ids[8];
    for (int queued = OggSource_Int(source, AL_BUFFERS_QUEUED); queued > 0;) {
        const int count = std::min(queued, 8);
        alSourceUnqueueBuffers(source, count, ids);
        if (alGetError() != AL_NO_ERROR) return;
        queued -= count;
    }
}

SOggThread::SOggThread() {
    thread.stopLock = new Mutex("TermMutex");
}

SOggThread::~SOggThread() {
    Shutdown();
    delete thread.stopLock;
}

bool SOggThread::Start(int index, int groupCount, int channelsPerGroup) {
    if (started) return true;
    const int sources = static_cast<int>(g_AudioSources.size());
    // Tests the highest source this group would use: index 3 of 4 groups with 8 channels needs
    // source 3 + 4 * 7 = 31, so at least 32 sources must exist.
    if (channelsPerGroup < 1 || index + groupCount * (channelsPerGroup - 1) >= sources) return false;
    channels = new SOggChannel[channelsPerGroup];
    channelCount = channelsPerGroup;
    for (int k = 0; k < channelsPerGroup; ++k) {
        const int channelIndex = index + groupCount * k;
        channels[k].Init(g_AudioSources[static_cast<size_t>(channelIndex)]);
        channels[k].channelIndex = channelIndex;
    }
    snapshot = new uint8_t[static_cast<size_t>(channelsPerGroup) * 16]();
    groupIndex = index;
    stopRequest = false;
    stopServed = false;
    polling = false;
    // Both flags are set before the thread exists, because Service clears `running` when it serves
    // a stop.
    running = true;
    started = true;
    thread.error = 0;
    thread.function = nullptr;
    if (!Thread::Start(&thread, ThreadMain, this, "OggThread", 0)) {
        Console_Printf("Error %d creating ogg thread, swapping to main thread polling\n", thread.error);
        // A missing thread is not a failed start: the group still returns true and Poll does the
        // work. The poll clock starts now, so the first pass comes an interval later.
        polling = true;
        g_OggPolling = true;
        lastPollTime = Timing_Time();
    }
    return true;
}

void SOggThread::Shutdown() {
    if (!started) return;
    {
        MutexGuard guard(mutex);
        stopRequest = true;
    }
    if (polling) {
        // With no thread to join, the stop is served by one pass on the calling thread. Either way
        // the streams are closed before the channels are released below.
        if (!stopServed) Service();
    } else {
        Thread::Join(&thread);
    }
    thread.function = nullptr;
    for (int k = 0; k < channelCount; ++k) channels[k].Release();
    delete[] channels;
    channels = nullptr;
    delete[] snapshot;
    snapshot = nullptr;
    channelCount = 0;
    groupIndex = -1;
    polling = false;
    started = false;
}

// `sound` must not be null, but `voice` may be; the channel then keeps its last listener mask and
// does not loop.
void SOggThread::Play(int slot, CSound* sound, CAudioVoice* voice) {
    if (slot < 0 || slot >= channelCount) return;
    SOggChannel& channel = channels[slot];
    MutexGuard guard(mutex);
    // Assigned, not or-ed, so a stop or seek still waiting is replaced. A looping voice with a
    // start position ends up with 1 | 0x10 | 2 = 0x13.
    channel.command = kOggCommandPlay;
    if (voice) channel.listenerMask = voice->listenerMask;
    channel.seekSeconds = sound->startPosition;
    if (sound->startPosition > 0.0f) channel.command |= kOggCommandSeek;
    if (voice && voice->looping) channel.command |= kOggCommandLoop;
    channel.pendingSound = sound;
    channel.pendingVoice = voice;
    // Marked active at once, before the stream is open, so the slot does not look free in between.
    channel.active = true;
    channel.buffersCompleted = 0;
    Mixer_SetBufferName(channel.buffers[0], sound->fileName.c_str());
    Mixer_SetBufferName(channel.buffers[1], sound->fileName.c_str());
}

void SOggThread::Stop(int slot) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    // Replaces the whole command, which cancels a play the thread has not taken yet.
    channels[slot].command = kOggCommandStop;
}

// The lock is held across the checks, so Service cannot take the command between them. A play
// still waiting is simply edited: 1 becomes 5 when paused, and 1 again when not.
void SOggThread::SetStartPaused(int slot, bool on) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    SOggChannel& channel = channels[slot];
    uint8_t& command = channel.command;
    if (command & kOggCommandPlay) {
        command = static_cast<uint8_t>(on ? (command | kOggCommandStartPaused)
                                          : (command & ~kOggCommandStartPaused));
        return;
    }
    // The thread took the play before this: the start pauses the source, or, when the source has
    // started since its state was asked, it is paused now.
    if (channel.starting)
        channel.pauseAfterStart = on;
    else if (on && channel.streamState != 0 && OggSource_Int(channel.source, AL_SOURCE_STATE) == AL_PLAYING)
        alSourcePause(channel.source);
}

void SOggThread::Seek(int slot, float seconds) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    // Or-ed in, so a play still waiting survives and starts at the new time.
    channels[slot].command |= kOggCommandSeek;
    channels[slot].seekSeconds = seconds;
}

int SOggThread::BuffersPlayed(int slot) {
    if (slot < 0 || slot >= channelCount) return 0;
    MutexGuard guard(mutex);
    // Service unqueues a buffer and raises `buffersCompleted` under this same lock, so a buffer is
    // counted once: 5 completed + 1 processed is 6, and 6 + 0 afterwards.
    return channels[slot].buffersCompleted + OggSource_Int(channels[slot].source, AL_BUFFERS_PROCESSED);
}

void SOggThread::ThreadMain(Thread* record) {
    auto* group = static_cast<SOggThread*>(record->argument);
    while (!group->stopServed) {
        const int64_t t0 = Timing_Time();
        group->Service();
        if (group->stopServed) break;
        const int64_t elapsed = static_cast<int64_t>(static_cast<double>(Timing_Time() - t0) * 0.001);
        if (elapsed < kOggThreadPeriodMs) Thread_Sleep(kOggThreadPeriodMs - elapsed);
    }
}

void SOggThread::CloseStream(SOggChannel& channel) {
    // Stopping marks the queued buffers as processed, which lets the unqueue below take them.
    // `active` is left to the callers, because a replayed channel has to stay active.
    alSourceStop(channel.source);
    MutexGuard guard(mutex);
    OggSource_UnqueueAll(channel.source);
    channel.CloseDecoder();
    channel.streamState = 0;
    channel.buffersCompleted = 0;
}

void SOggThread::Deactivate(SOggChannel& channel) {
    MutexGuard guard(mutex);
    channel.active = false;
}

// Expects an empty queue. On false the stream is already closed and the channel inactive, so
// callers just return.
bool SOggThread::Prime(SOggChannel& channel) {
    channel.half = 0;
    const bool looping = channel.streamState == 2;
    if (channel.FillBuffer(this, channel.buffers[0], looping) == 0) {
        CloseStream(channel);
        Deactivate(channel);
        return false;
    }
    // A sound that fits in one buffer is queued alone; an empty second buffer must not join the
    // queue.
    const int count = channel.FillBuffer(this, channel.buffers[1], looping) == 0 ? 1 : 2;
    alSourceQueueBuffers(channel.source, count, channel.buffers);
    return true;
}

void SOggThread::Service() {
    suspended = g_OggSuspended.load();
    bool stopping = false;
    {
        MutexGuard guard(mutex);
        stopping = stopRequest;
    }
    // A stop is served even while suspended, so that shutting down never waits on a resume.
    if (suspended && !stopping) return;
    {
        MutexGuard guard(mutex);
        for (int k = 0; k < channelCount; ++k) {
            SOggChannel& channel = channels[k];
            snapshot[k * 16] = channel.command;
            if ((channel.command & kOggCommandPlay) && !(channel.command & kOggCommandStop)) {
                channel.starting = true;
                channel.pauseAfterStart = false;
            }
            channel.sound = channel.pendingSound;
            channel.voice = channel.pendingVoice;
            channel.seekMilliseconds = static_cast<int>(channel.seekSeconds * 1000.0f);
            // Cleared in the same lock that copied it, so a command posted after this is kept for
            // the next pass.
            channel.command = 0;
        }
    }
    if (stopping) {
        MutexGuard guard(mutex);
        for (int k = 0; k < channelCount; ++k) {
            // CloseStream locks the mutex again inside this scope, as it does when Poll already
            // holds it, so relocking by the owner must work.
            if (channels[k].streamState != 0 || channels[k].decoderOpen) CloseStream(channels[k]);
            channels[k].active = false;
        }
        running = false;
        stopServed = true;
        return;
    }
    for (int k = 0; k < channelCount; ++k) {
        const uint8_t command = snapshot[k * 16];
        if (command != 0 || channels[k].streamState != 0) ServiceChannel(channels[k], command);
    }
}

void SOggThread::ServiceChannel(SOggChannel& channel, uint8_t command) {
    const uint32_t source = channel.source;
    const bool stop = (command & kOggCommandStop) != 0;
    const bool play = !stop && (command & kOggCommandPlay) != 0;
    // A play on a busy channel closes the old stream first, since the decoder and both buffers are
    // reused.
    if ((stop || play) && channel.streamState != 0) CloseStream(channel);
    if (stop) {
        Deactivate(channel);
        return;
    }
    if (play) {
        const auto started = [&] {
            MutexGuard guard(mutex);
            channel.starting = channel.pauseAfterStart = false;
        };
        const int seek = (command & kOggCommandSeek) ? channel.seekMilliseconds : 0;
        if (!channel.sound || channel.OpenSound(channel.sound, this) != 0) {
            started();
            Deactivate(channel);
            return;
        }
        channel.streamState = 1 + ((command & kOggCommandLoop) ? 1 : 0);
        {
            MutexGuard guard(mutex);
            channel.buffersCompleted = 0;
        }
        // A source with a buffer attached directly does not accept queued ones, so it is detached
        // first.
        alSourcei(source, AL_BUFFER, 0);
        if (const int error = alGetError(); error != AL_NO_ERROR) Log("AL Error %x detaching buffer", error);
        // On a looping source OpenAL does not report queued buffers as processed, and the refill
        // loop would stall. Loops are made by the decoder instead.
        alSourcei(source, AL_LOOPING, 0);
        if (const int error = alGetError(); error != AL_NO_ERROR)
            Log("AL Error %x set looping to false", error);
        if (seek > 0) ov_time_seek(&channel.decoder, seek / 1000.0);
        if (!Prime(channel)) {
            started();
            return;
        }
        Mixer_SetPlayListenerMask(channel.listenerMask);
        alSourcePlay(source);
        {
            MutexGuard guard(mutex);
            // Pausing works only on a playing source, so it follows the play call. Under the lock
            // a pause request lands either in `pauseAfterStart` before this, or finds `starting`
            // cleared and pauses the source itself.
            if ((command & kOggCommandStartPaused) || channel.pauseAfterStart) alSourcePause(source);
            channel.starting = channel.pauseAfterStart = false;
        }
    } else if ((command & kOggCommandSeek) && channel.streamState != 0) {
        // Read before the stop below, so that a seek on a paused stream can pause it again at the
        // new place.
        const int state = OggSource_Int(source, AL_SOURCE_STATE);
        alSourceStop(source);
        {
            MutexGuard guard(mutex);
            OggSource_UnqueueAll(source);
            channel.buffersCompleted = 0;
        }
        // A stream that was playing out its last buffers has sound again after the seek.
        if (channel.streamState == 3) channel.streamState = 1;
        ov_time_seek(&channel.decoder, channel.seekMilliseconds / 1000.0);
        if (!Prime(channel)) return;
        Mixer_SetPlayListenerMask(channel.listenerMask);
        alSourcePlay(source);
        alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
        if (state == AL_PAUSED) alSourcePause(source);
    }
    if (channel.streamState == 0) return;
    for (int processed = OggSource_Int(source, AL_BUFFERS_PROCESSED); processed > 0; --processed) {
        uint32_t buffer = 0;
        {
            MutexGuard guard(mutex);
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR) break;
            ++channel.buffersCompleted;
        }
        // State 3 is tested first, so the decoder is not asked again after its end. The buffer is
        // then left out of the queue, which runs empty.
        if (channel.streamState == 3 || channel.FillBuffer(this, buffer, channel.streamState == 2) == 0) {
            channel.streamState = 3;
        } else {
            alSourceQueueBuffers(source, 1, &buffer);
        }
    }
    // A stopped source in state 3 has played its last buffer, so the stream closes and the voice
    // is released. In the other states the queue ran dry before this pass, and playing resumes
    // with the refilled buffers.
    if (OggSource_Int(source, AL_SOURCE_STATE) != AL_STOPPED) return;
    if (channel.streamState == 3) {
        CloseStream(channel);
        MutexGuard guard(mutex);
        channel.active = false;
        if (channel.voice) channel.voice->active = false;
    } else {
        Mixer_SetPlayListenerMask(channel.listenerMask);
        alSourcePlay(source);
    }
}

void SOggThread::Poll() {
    {
        MutexGuard guard(mutex);
        if (messagePending) {
            Console_Printf("ThreadIndex:(%d): %s", groupIndex, messages);
            messages[0] = 0;
            messagePending = false;
        }
    }
    if (!polling || stopServed) return;
    const int64_t now = Timing_Time();
    if (now - lastPollTime <= kOggPollIntervalUs) return;
    lastPollTime = now;
    // Held through the whole pass, so posts from other threads wait until it is done.
    MutexGuard guard(mutex);
    Service();
}

// `g_OggSuspended` must be set first, or the loop spins until the thread ends. Service publishes
// the flag at the start of a pass and then returns, so once it reads true the earlier pass has
// finished.
void SOggThread::WaitSuspended() {
    if (!started || polling) return;
    while (!suspended.load() && running.load() && thread.running.load()) Thread_Sleep(1);
    Console_Printf("Ogg thread %d suspended\n", groupIndex);
}
