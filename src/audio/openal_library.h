// The system's OpenAL library, loaded at run time by name and never linked: its exported names are
// the mixer's own, so every entry point is taken with dlsym on the library's handle, which keeps
// both the program's calls and the library's internal ones apart. Every call goes through a wrapper
// that does nothing and gives 0 while no library is loaded or the entry point is missing.
#pragma once

#include <cstdint>

// The system library's device and context handles; only passed back to it.
using OpenALDeviceHandle = void*;
using OpenALContextHandle = void*;

// Where the binding looks: the library names tried in turn, and the name given to the system's
// device open (none for its default device). Tests point these elsewhere to force the fallback.
struct OpenALBinding {
    static constexpr int kMaxNames = 4;
    const char* libraryNames[kMaxNames] = {"libopenal.so", "libopenal.so.1", nullptr, nullptr};
    int libraryCount = 2;
    const char* deviceName = nullptr;
};
OpenALBinding& OpenAL_Binding();

// Opens the library (one hold per call) and binds the entry points, logging each. False, with the
// "dlopen failed" line, when no name loads.
bool OpenAL_Load();
// Gives back one hold; the last closes the library and forgets every entry point.
void OpenAL_Unload();
bool OpenAL_IsLoaded();

// The process-wide handles of the one system playback device, its context and the capture device.
struct OpenALHandles {
    OpenALDeviceHandle device = nullptr;
    OpenALContextHandle context = nullptr;
    OpenALDeviceHandle captureDevice = nullptr;
};
OpenALHandles& OpenAL_Handles();

// The wrappers, one per bound entry point, in binding order.
OpenALContextHandle OpenAL_alcCreateContext(OpenALDeviceHandle device, const int* attributes);
OpenALDeviceHandle OpenAL_alcOpenDevice(const char* name);
bool OpenAL_alcMakeContextCurrent(OpenALContextHandle context);
void OpenAL_alGenBuffers(int count, uint32_t* buffers);
void OpenAL_alGenSources(int count, uint32_t* sources);
int OpenAL_alGetError();
void OpenAL_alBufferData(uint32_t buffer, int format, const void* data, int size, int frequency);
void OpenAL_alSourceQueueBuffers(uint32_t source, int count, const uint32_t* buffers);
void OpenAL_alSourcePlay(uint32_t source);
void OpenAL_alSourceStop(uint32_t source);
void OpenAL_alGetSourcei(uint32_t source, int param, int* value);
void OpenAL_alSourceUnqueueBuffers(uint32_t source, int count, uint32_t* buffers);
void OpenAL_alDeleteSources(int count, const uint32_t* sources);
void OpenAL_alDeleteBuffers(int count, const uint32_t* buffers);
void OpenAL_alcDestroyContext(OpenALContextHandle context);
bool OpenAL_alcCloseDevice(OpenALDeviceHandle device);
const char* OpenAL_alcGetString(OpenALDeviceHandle device, int param);
void OpenAL_alcGetIntegerv(OpenALDeviceHandle device, int param, int size, int* values);
OpenALDeviceHandle OpenAL_alcCaptureOpenDevice(const char* name, uint32_t frequency, int format,
                                               int bufferSize);
bool OpenAL_alcCaptureCloseDevice(OpenALDeviceHandle device);
void OpenAL_alcCaptureStart(OpenALDeviceHandle device);
void OpenAL_alcCaptureStop(OpenALDeviceHandle device);
void OpenAL_alcCaptureSamples(OpenALDeviceHandle device, void* buffer, int samples);
