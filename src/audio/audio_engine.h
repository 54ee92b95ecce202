// The audio engine's entry points for start-up, the run loop and the run's end.
#pragma once

// The voice sources and the listener; once, unless audio is off.
void Audio_Init();
// Once per frame, under "g_pBufferMutex", before the step: fades, stop countdowns, voice gains,
// emitters and the listener.
void Audio_Tick();
// Serves the Ogg groups whose worker could not start; after every step stage.
void Audio_PollOgg();
