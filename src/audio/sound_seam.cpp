/*
 * Defines the shared source, voice and stream tables, plus resets that forget state without
 * freeing memory.
 */
#include "audio/sound_seam.h"

std::vector<uint32_t> g_AudioSources;
std::vector<CAudioVoice*> g_AudioVoices;
std::vector<std::unique_ptr<CSound>> g_AudioStreams;

void CSound::FreeData() {
    oggData = nullptr;
    oggLength = 0;
    resolvedPath.clear();
}

void Audio_ResetVoice(CAudioVoice* voice) {
    voice->active = false;
}
