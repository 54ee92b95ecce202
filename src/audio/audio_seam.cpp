#include "audio/audio_seam.h"

void Audio_Tick() {}
void Audio_ServiceStreams() {}
void Audio_StopAll() {}

void Audio_Init() {}

void Audio_Prepare() {}
