// Loading and binding the system's OpenAL library.
#include "audio/openal_library.h"

#include <dlfcn.h>

#include <mutex>

#include "core/console.h"

namespace {

using AlcCreateContext = void* (*)(void*, const int*);
using AlcOpenDevice = void* (*)(const char*);
using AlcMakeContextCurrent = unsigned char (*)(void*);
using AlGenObjects = void (*)(int, uint32_t*);
using AlGetError = int (*)();
using AlBufferData = void (*)(uint32_t, int, const void*, int, int);
using AlSourceBuffers = void (*)(uint32_t, int, const uint32_t*);
using AlSourceUnqueue = void (*)(uint32_t, int, uint32_t*);
using AlSourceCall = void (*)(uint32_t);
using AlGetSourcei = void (*)(uint32_t, int, int*);
using AlDeleteObjects = void (*)(int, const uint32_t*);
using AlcDeviceCall = void (*)(void*);
using AlcDeviceBool = unsigned char (*)(void*);
using AlcGetString = const char* (*)(void*, int);
using AlcGetIntegerv = void (*)(void*, int, int, int*);
using AlcCaptureOpenDevice = void* (*)(const char*, uint32_t, int, int);
using AlcCaptureSamples = void (*)(void*, void*, int);

// Every field is a function pointer and nothing else, because OpenAL_Load fills the struct as a
// plain array of pointers. A new entry point needs its field here and its name at the same
// position in kEntryNames.
struct EntryPoints {
    AlcCreateContext alcCreateContext;
    AlcOpenDevice alcOpenDevice;
    AlcMakeContextCurrent alcMakeContextCurrent;
    AlGenObjects alGenBuffers;
    AlGenObjects alGenSources;
    AlGetError alGetError;
    AlBufferData alBufferData;
    AlSourceBuffers alSourceQueueBuffers;
    AlSourceCall alSourcePlay;
    AlSourceCall alSourceStop;
    AlGetSourcei alGetSourcei;
    AlSourceUnqueue alSourceUnqueueBuffers;
    AlDeleteObjects alDeleteSources;
    AlDeleteObjects alDeleteBuffers;
    AlcDeviceCall alcDestroyContext;
    AlcDeviceBool alcCloseDevice;
    AlcGetString alcGetString;
    AlcGetIntegerv alcGetIntegerv;
    AlcCaptureOpenDevice alcCaptureOpenDevice;
    AlcDeviceBool alcCaptureCloseDevice;
    AlcDeviceCall alcCaptureStart;
    AlcDeviceCall alcCaptureStop;
    AlcCaptureSamples alcCaptureSamples;
};

// The names in binding order, matching the fields of EntryPoints.
constexpr const char* kEntryNames[] = {
    "alcCreateContext", "alcOpenDevice",   "alcMakeContextCurrent", "alGenBuffers",
    "alGenSources",     "alGetError",      "alBufferData",          "alSourceQueueBuffers",
    "alSourcePlay",     "alSourceStop",    "alGetSourcei",          "alSourceUnqueueBuffers",
    "alDeleteSources",  "alDeleteBuffers", "alcDestroyContext",     "alcCloseDevice",
    "alcGetString",     "alcGetIntegerv",  "alcCaptureOpenDevice",  "alcCaptureCloseDevice",
    "alcCaptureStart",  "alcCaptureStop",  "alcCaptureSamples",
};
// Compares the counts only: 23 names of 8 bytes each must give a 184-byte struct on a 64-bit
// target. Two names in swapped order would still compile, and each call would then reach the
// other's function with the wrong arguments.
static_assert(sizeof(EntryPoints) == sizeof(kEntryNames) / sizeof(kEntryNames[0]) * sizeof(void*));

// Guards the hold count and the binding while OpenAL_Load and OpenAL_Unload change them. The
// wrappers do not take it.
std::mutex g_LoadLock;
void* g_Handle = nullptr;
// Successful loads not yet given back. A failed load adds none, so its caller must not unload;
// ALCdevice_openal keeps hasLibrary for this.
int g_Holds = 0;
EntryPoints g_Entry{};

}  // namespace

// Built with its defaults on the first call. Changed library names take effect at the next
// OpenAL_Load, a changed device name at the next device open.
OpenALBinding& OpenAL_Binding() {
    static OpenALBinding binding;
    return binding;
}

OpenALHandles& OpenAL_Handles() {
    static OpenALHandles handles;
    return handles;
}

bool OpenAL_Load() {
    std::lock_guard<std::mutex> guard(g_LoadLock);
    const OpenALBinding& binding = OpenAL_Binding();
    void* handle = nullptr;
    // The first name that opens ends the search. With the defaults, libopenal.so.1 is tried only
    // after libopenal.so has failed, and a count of 0 goes straight to the failure below.
    for (int i = 0; i < binding.libraryCount && i < OpenALBinding::kMaxNames && !handle; ++i) {
        // Local scope: the library's names must not take the place of the program's, nor the other
        // way round. It stays mapped after the last close: the sound libraries it loads keep
        // configuration that is only released by their own exit handlers.
        if (binding.libraryNames[i])
            handle = dlopen(binding.libraryNames[i], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    if (!handle) {
        DebugConsole().Output("dlopen failed to open libopenal.so, there will be no sound!\n");
        return false;
    }
    DebugConsole().Output("Opened libopenal.so...\n");
    // A further hold on a library already bound only counts.
    if (g_Holds++ > 0) {
        // dlopen counts its opens, so this gives back only the extra one just made; the first
        // handle and the bound entry points stay in use.
        dlclose(handle);
        return true;
    }
    g_Handle = handle;
    // Slot i is the i-th field of EntryPoints, which belongs to the i-th name.
    void** slots = reinterpret_cast<void**>(&g_Entry);
    for (size_t i = 0; i < sizeof(kEntryNames) / sizeof(kEntryNames[0]); ++i) {
        // A name the library lacks leaves null in its slot. The load still succeeds, and the
        // wrappers test the slot on each call.
        slots[i] = dlsym(handle, kEntryNames[i]);
        DebugConsole().Output("%s : %p\n", kEntryNames[i], slots[i]);
    }
    return true;
}

void OpenAL_Unload() {
    std::lock_guard<std::mutex> guard(g_LoadLock);
    // With two holds, the first call leaves one and returns, and the second goes on to close. A
    // call without any hold returns before the decrement, so the count cannot go below zero.
    if (g_Holds < 1 || --g_Holds > 0) return;
    // No pointer into the library is kept past its close; a later load binds all of them again.
    g_Entry = EntryPoints{};
    dlclose(g_Handle);
    g_Handle = nullptr;
}

bool OpenAL_IsLoaded() {
    return g_Handle != nullptr;
}

// A missing entry point counts as no library for its call.
#define OPENAL_CALL(name, fallback, ...) (g_Handle && g_Entry.name ? g_Entry.name(__VA_ARGS__) : fallback)
// For entry points without a result. A skipped call leaves output arguments as they were, so
// callers set them beforehand, as PlaybackRound does with its zeroed processed count.
#define OPENAL_DO(name, ...)                                     \
    do {                                                         \
        if (g_Handle && g_Entry.name) g_Entry.name(__VA_ARGS__); \
    } while (false)

OpenALContextHandle OpenAL_alcCreateContext(OpenALDeviceHandle device, const int* attributes) {
    return OPENAL_CALL(alcCreateContext, nullptr, device, attributes);
}
OpenALDeviceHandle OpenAL_alcOpenDevice(const char* name) {
    return OPENAL_CALL(alcOpenDevice, nullptr, name);
}
bool OpenAL_alcMakeContextCurrent(OpenALContextHandle context) {
    return OPENAL_CALL(alcMakeContextCurrent, 0, context) != 0;
}
void OpenAL_alGenBuffers(int count, uint32_t* buffers) {
    OPENAL_DO(alGenBuffers, count, buffers);
}
void OpenAL_alGenSources(int count, uint32_t* sources) {
    OPENAL_DO(alGenSources, count, sources);
}
// The fallback 0 is also OpenAL's "no error" value, so a skipped call looks like success to
// SystemError. Reading the error clears it, which is why Start reads once before its first checked
// step.
int OpenAL_alGetError() {
    return OPENAL_CALL(alGetError, 0);
}
// The size is in bytes: a block of 800 stereo 16-bit frames is 3200. OpenAL copies the data, so
// the caller may refill its area afterwards.
void OpenAL_alBufferData(uint32_t buffer, int format, const void* data, int size, int frequency) {
    OPENAL_DO(alBufferData, buffer, format, data, size, frequency);
}
void OpenAL_alSourceQueueBuffers(uint32_t source, int count, const uint32_t* buffers) {
    OPENAL_DO(alSourceQueueBuffers, source, count, buffers);
}
void OpenAL_alSourcePlay(uint32_t source) {
    OPENAL_DO(alSourcePlay, source);
}
void OpenAL_alSourceStop(uint32_t source) {
    OPENAL_DO(alSourceStop, source);
}
void OpenAL_alGetSourcei(uint32_t source, int param, int* value) {
    OPENAL_DO(alGetSourcei, source, param, value);
}
void OpenAL_alSourceUnqueueBuffers(uint32_t source, int count, uint32_t* buffers) {
    OPENAL_DO(alSourceUnqueueBuffers, source, count, buffers);
}
void OpenAL_alDeleteSources(int count, const uint32_t* sources) {
    OPENAL_DO(alDeleteSources, count, sources);
}
// OpenAL refuses to delete a buffer still attached to a source, so the source goes first, as in
// ALCdevice_openal::Stop.
void OpenAL_alDeleteBuffers(int count, const uint32_t* buffers) {
    OPENAL_DO(alDeleteBuffers, count, buffers);
}
void OpenAL_alcDestroyContext(OpenALContextHandle context) {
    OPENAL_DO(alcDestroyContext, context);
}
bool OpenAL_alcCloseDevice(OpenALDeviceHandle device) {
    return OPENAL_CALL(alcCloseDevice, 0, device) != 0;
}
// Gives null when the call cannot be made, so the result needs a check before it is used as text.
const char* OpenAL_alcGetString(OpenALDeviceHandle device, int param) {
    return OPENAL_CALL(alcGetString, nullptr, device, param);
}
void OpenAL_alcGetIntegerv(OpenALDeviceHandle device, int param, int size, int* values) {
    OPENAL_DO(alcGetIntegerv, device, param, size, values);
}
OpenALDeviceHandle OpenAL_alcCaptureOpenDevice(const char* name, uint32_t frequency, int format,
                                               int bufferSize) {
    return OPENAL_CALL(alcCaptureOpenDevice, nullptr, name, frequency, format, bufferSize);
}
bool OpenAL_alcCaptureCloseDevice(OpenALDeviceHandle device) {
    return OPENAL_CALL(alcCaptureCloseDevice, 0, device) != 0;
}
void OpenAL_alcCaptureStart(OpenALDeviceHandle device) {
    OPENAL_DO(alcCaptureStart, device);
}
void OpenAL_alcCaptureStop(OpenALDeviceHandle device) {
    OPENAL_DO(alcCaptureStop, device);
}
// The count is in sample frames and must not exceed what the device has ready; CaptureThread asks
// for 1024 only once at least 1024 are waiting.
void OpenAL_alcCaptureSamples(OpenALDeviceHandle device, void* buffer, int samples) {
    OPENAL_DO(alcCaptureSamples, device, buffer, samples);
}
