// Sounds made at run time: buffer sounds playing a script buffer in place, play queues that chain
// buffer regions on one voice and report each finished one (event 74), and streams of Ogg files.
#pragma once

#include <cstdint>

struct CAudioVoice;

// The channel settings scripts pass: mono, stereo, or 3D (mono data).
constexpr int kAudioMono = 0;
constexpr int kAudioStereo = 1;
constexpr int kAudio3D = 2;

// The asynchronous event a finished play-queue region posts.
constexpr int kAsyncAudioPlaybackEvent = 74;

// The region [offset, offset + length) of the buffer's used bytes (length 0: to the end) as a new
// sound; its id from 100000, or -1. The buffer is held until the sound is freed.
int Audio_CreateBufferSound(int bufferId, int dataType, int sampleRate, int offset, int length, int channels);
// Hard-stops the sound's voices and lets its buffer go; 1 when a buffer sound was freed, else 0.
int Audio_FreeBufferSound(int soundId);

// A queue of buffer regions, all of one data type, rate and channel setting; id from 200000 or -1.
int Audio_CreatePlayQueue(int dataType, int sampleRate, int channels);
// Appends a region to the queue's voice (taken, not started, by the first call); the voice id or -1.
int Audio_QueueSound(int queueId, int bufferId, int offset, int length);
// Every queued region is released (one event 74 each, "queue_shutdown" 1); 1 when freed, else 0.
int Audio_FreePlayQueue(int queueId);
// Releases the regions the voice's source has finished, posting event 74 for a play-queue voice.
void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int queueId, bool shutdown);
// The tick's queue step: finished regions of every queue's playing voice, shutdown clear.
void Audio_UpdatePlayQueues();

// A stream of the file (save area first, then bundle); id from 300000 or -1.
int Audio_CreateStream(const char* name);
// Hard-stops its voices and marks it freed (the Ogg layer frees it later); 1, else -1.
int Audio_DestroyStream(int soundId);
