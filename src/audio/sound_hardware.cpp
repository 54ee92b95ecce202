// Sound hardware start-up: one output device and one context for the run.
#include "audio/sound_hardware.h"

#include "audio/mixer.h"
#include "core/console.h"
#include "core/runner_options.h"

namespace {

bool g_deviceOpen = false;
// Assigned only once the context is current, so it stays null while g_deviceOpen is false.
MixerContext* g_context = nullptr;

}  // namespace

void SoundHardware_OpenDevice() {
    // A failed attempt leaves the flag false, so a later call tries again from the start.
    if (g_deviceOpen) return;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    if (!device) return;
    MixerContext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // The context goes first, because alcCloseDevice refuses a device that still has contexts.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    g_context = context;
    g_deviceOpen = true;
}

bool SoundHardware_DeviceOpen() {
    return g_deviceOpen;
}

MixerContext* SoundHardware_Context() {
    return g_context;
}

namespace SoundHardware {

void Init() {
    if (RunnerOptions.noAudio) return;
    SoundHardware_OpenDevice();
    const int code = alGetError();
    if (code != AL_NO_ERROR) Console_Printf("AL Error : %08x(%d)\n", code, code);
}

}  // namespace SoundHardware
