#include "audio/audio_seam.h"

#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_seam.h"

void Audio_Tick() {}
// Streams whose worker could not start are served from here, after every step stage.
void Audio_ServiceStreams() {
    if (g_OggPolling) g_OggAudio.Update(g_AudioVoices);
}
void Audio_StopAll() {}

void Audio_Init() {}

void Audio_Prepare() {}
