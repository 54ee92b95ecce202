// The audio services the run loop calls each frame and at the run's end.
// Interim: they do nothing until the audio issue lands them under these names.
#pragma once

// Once per frame, under "g_pBufferMutex", before the step.
void Audio_Tick();
// The streamed-voice service, after the deferred instance operations.
void Audio_ServiceStreams();
void Audio_StopAll();
