// The mixer's output device and context, opened once at audio start-up and kept for the whole run.
#pragma once

struct MixerContext;

namespace SoundHardware {
// Opens the device unless audio is off ("-noaudio"); a pending mixer error is logged.
void Init();
}  // namespace SoundHardware

// Opens the device and its context when not open yet; a context that cannot be created or made
// current closes the device again.
void SoundHardware_OpenDevice();

bool SoundHardware_DeviceOpen();
MixerContext* SoundHardware_Context();
