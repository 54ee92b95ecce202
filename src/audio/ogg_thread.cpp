// The thread group: its channels, the requests posted to them and its message text.
#include "audio/ogg_thread.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/sound_seam.h"
#include "core/mutex.h"

SOggThread::SOggThread() : mutex(new Mutex("OggMutex")) {}

SOggThread::~SOggThread() {
    Shutdown();
    delete mutex;
}

bool SOggThread::Start(int index, int groupCount, int channelsPerGroup) {
    if (started) return true;
    const int sources = static_cast<int>(g_AudioSources.size());
    if (channelsPerGroup < 1 || index + groupCount * (channelsPerGroup - 1) >= sources) return false;
    channels = new SOggChannel[channelsPerGroup];
    channelCount = channelsPerGroup;
    for (int k = 0; k < channelsPerGroup; ++k) {
        const int channelIndex = index + groupCount * k;
        channels[k].Init(g_AudioSources[static_cast<size_t>(channelIndex)]);
        channels[k].channelIndex = channelIndex;
    }
    groupIndex = index;
    started = true;
    return true;
}

void SOggThread::Shutdown() {
    if (!started) return;
    for (int k = 0; k < channelCount; ++k) channels[k].Release();
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    groupIndex = -1;
    started = false;
}

void SOggThread::Play(int slot, CSound* sound, CAudioVoice* voice) {
    if (slot < 0 || slot >= channelCount) return;
    SOggChannel& channel = channels[slot];
    {
        MutexGuard guard(mutex);
        channel.command = kOggCommandPlay;
        if (voice) channel.listenerMask = voice->listenerMask;
        channel.seekSeconds = sound->startPosition;
        if (sound->startPosition > 0.0f) channel.command |= kOggCommandSeek;
        if (voice && voice->looping) channel.command |= kOggCommandLoop;
        channel.pendingSound = sound;
        channel.pendingVoice = voice;
        channel.active = true;
        channel.buffersCompleted = 0;
    }
    Mixer_SetBufferName(channel.buffers[0], sound->fileName.c_str());
    Mixer_SetBufferName(channel.buffers[1], sound->fileName.c_str());
}

void SOggThread::Stop(int slot) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    channels[slot].command = kOggCommandStop;
}

void SOggThread::SetStartPaused(int slot, bool on) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    uint8_t& command = channels[slot].command;
    if (!(command & kOggCommandPlay)) return;
    command =
        static_cast<uint8_t>(on ? (command | kOggCommandStartPaused) : (command & ~kOggCommandStartPaused));
}

void SOggThread::Seek(int slot, float seconds) {
    if (slot < 0 || slot >= channelCount) return;
    MutexGuard guard(mutex);
    channels[slot].command |= kOggCommandSeek;
    channels[slot].seekSeconds = seconds;
}

void SOggThread::Log(const char* format, ...) {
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

std::string SOggThread::TakeMessages() {
    MutexGuard guard(mutex);
    std::string text = messages;
    messages[0] = 0;
    messagePending = false;
    return text;
}
