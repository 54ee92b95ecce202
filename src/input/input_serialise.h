// The input section of a saved game: a version word and the device states. No device keeps state
// that a saved game restores yet, so the section is written with no devices (interim).
#pragma once

class IBuffer;

// s32 852, then s32 device count (0).
bool Input_Serialise(IBuffer* buffer);
// False when the version is not 852, the section is cut short or it holds device states, which
// this runtime cannot read; nothing of the input state changes.
bool Input_Deserialise(IBuffer* buffer);
