// Input services of later modules that the key and mouse state and the built-ins already call:
// the virtual keys, input recording and playback and the run loop's
// per-frame and per-room bookkeeping.
// Interim: each does the least until its module lands under these names.
#pragma once

struct VirtualKeyRecord;

void IO_UpdateVirtualKeys();
// The pointer devices' bookkeeping after each step.
void Input_EndFrame();
// The per-device transient state, cleared at room end.
void Input_ResetTransient();

// The first free record of IO_VirtualKeys(), its index filled in; null when all are in use.
VirtualKeyRecord* TouchVirtualKey_Alloc();
// Frees the record (any record of the table; others are ignored).
void TouchVirtualKey_Free(VirtualKeyRecord* record);

// Input recording and playback; nothing is recorded or played yet.
namespace InputPlayback {
void StartRecording(int flags);
void SaveRecording(const char* file_name);
void LoadRecording(const char* file_name);
void StartPlayback();
}  // namespace InputPlayback
