#include "audio/sound_seam.h"

std::vector<uint32_t> g_AudioSources;
std::vector<CAudioVoice*> g_AudioVoices;
