// The audio services the start-up, the run loop each frame and the run's end call.
// Interim: they do nothing until the audio subsystem lands them under these names.
#pragma once

// Once per frame, under "g_pBufferMutex", before the step.
void Audio_Tick();
// The streamed-voice service, after the deferred instance operations.
void Audio_ServiceStreams();
void Audio_StopAll();
// Start-up's prepare chain: the device first, the loaded sounds last.
void Audio_Init();
void Audio_Prepare();
