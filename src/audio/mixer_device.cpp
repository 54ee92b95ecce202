// The exported device and capture functions. Until the output and capture back ends exist there is
// no device to open: every call answers none or 0.
#include "audio/mixer.h"

extern "C" {

ALCdevice_struct* alcOpenDevice(const char* /*name*/) {
    return nullptr;
}

unsigned char alcCloseDevice(ALCdevice_struct* /*device*/) {
    return 0;
}

int alcGetError(ALCdevice_struct* /*device*/) {
    return 0;
}

const char* alcGetString(ALCdevice_struct* /*device*/, int /*param*/) {
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* /*device*/, int /*param*/, int /*size*/, int* /*values*/) {}

ALCdevice_struct* alcCaptureOpenDevice(const char* /*name*/, unsigned int /*frequency*/, int /*format*/,
                                       int /*bufferSize*/) {
    return nullptr;
}

unsigned char alcCaptureCloseDevice(ALCdevice_struct* /*device*/) {
    return 0;
}

void alcCaptureStart(ALCdevice_struct* /*device*/) {}

void alcCaptureStop(ALCdevice_struct* /*device*/) {}

void alcCaptureSamples(ALCdevice_struct* /*device*/, void* /*buffer*/, int /*samples*/) {}

}  // extern "C"
