// The audio engine's entry points for start-up, the run loop and the run's end.
#pragma once

// Source count the engine starts with; also its limit on voices.
constexpr int kAudioStartSources = 128;
// The most sources a script may ask for.
constexpr int kAudioMaxSources = 1024;

extern int g_AudioSourceCount;
extern bool g_AudioSuspended;

// The sound hardware, the listener and the voice sources; the new-engine flag is cleared when
// audio is off.
void Audio_Init();
// n mixer sources and the Ogg layer's channels for them.
void Audio_CreateSources(int count);
// Back end of audio_channel_num: rounds the count up and rebuilds every source and voice.
void Audio_SetChannelCount(int count);
// Once per frame, under "g_pBufferMutex", before the step: groups, the listener, the Ogg layer,
// fades, voices, emitters, recorders and play queues.
void Audio_Tick();
// Serves the Ogg groups whose worker could not start; after every step stage.
void Audio_PollOgg();
void Audio_Suspend();
void Audio_Resume();
// The new-audio-engine flag (cleared when audio is off).
bool Audio_IsNewEngine();
// The current mixer context's device name; "" without one.
const char* Audio_GetDeviceName();
// Event 75 {"event_type": "audio_system_status", "status": "available"}, whatever the flags.
void Audio_PostSystemStatus();
// Stops every voice at once and ends every Ogg stream and sync group, waiting for their threads:
// before the game data that compressed sounds decode from is freed.
void Audio_StopStreams();
// Once, when the process is about to exit: the Ogg and sync threads, then the output thread, so
// none of them runs on during static destruction; then the output device is closed.
void Audio_Shutdown();
