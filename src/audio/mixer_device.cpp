// The exported device and capture functions, the null output device that keeps real time when no
// system output opens, and the output clock.
#include <algorithm>

#include "audio/mixer.h"
#include "audio/openal_device.h"
#include "audio/openal_library.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "core/timing.h"

namespace {

constexpr char kDeviceName[] = "HbOpenAL Device";
constexpr int kCaptureFrequency = 16000;
constexpr int kCaptureSystemBuffer = 65536;
constexpr int kCaptureRingSamples = 32000;

// Mixes at real-time pace and throws the result away.
struct ALCdevice_null : ALCdevice_struct {
    ALCdevice_null() { thread = Mixer_NewThread(); }
    ~ALCdevice_null() override {
        if (started) Thread::Join(thread);
        Mixer_FreeThread(thread);
        MemoryManager::Free(outputBuffer);
    }
    bool Start() override {
        started = Thread::Start(thread, MixThread, this, "ALCdevice_null thread", 0);
        return started;
    }
    void Stop() override { Thread::RequestStop(thread); }

    static void MixThread(Thread* thread) {
        auto* device = static_cast<ALCdevice_null*>(thread->argument);
        const int block = device->updateSize;
        device->outputBuffer = MemoryManager::Alloc(
            static_cast<size_t>(Mixer_FormatBytes(device->format)) * device->channelCount * block,
            "Files/Sound/HbOpenAL/ALCdevice_null.cpp", 68, false);
        const int64_t blockTime = static_cast<int64_t>(block) * 1000000 / device->frequency;
        int64_t t0 = Timing_Time();
        int64_t mixed = 0;
        while (!thread->stop) {
            int64_t due = (Timing_Time() - t0) * device->frequency / 1000000;
            if (due < block) {
                Thread_Sleep(1);
                continue;
            }
            while (due >= block) {
                Mixer_Mix(device, device->outputBuffer, block, true);
                Mixer_Advance(device, block);
                due -= block;
                t0 += blockTime;
                mixed += block;
                MixerLock lock;
                device->clockHanded = mixed;
                device->clockPlayed = mixed;
                device->clockTime = Timing_Time();
                device->clockKind = 1;
            }
        }
    }

    bool started = false;
};

// Open, SetupOutput, Prepare and Start; the first step that fails ends it.
bool BringUp(ALCdevice_struct* device) {
    if (!device->Open()) return false;
    device->SetupOutput();
    return device->Prepare() && device->Start();
}

}  // namespace

bool Mixer_GetOutputClock(int64_t* framesHanded, int64_t* framesPlayed) {
    int64_t handed = 0;
    int64_t played = 0;
    bool known = false;
    {
        MixerLock lock;
        const MixerContext* context = lock.Context();
        const ALCdevice_struct* device = context ? context->device : nullptr;
        if (device && device->clockKind != 0) {
            known = true;
            handed = device->clockHanded;
            const int64_t since = std::max<int64_t>(Timing_Time() - device->clockTime, 0);
            played = device->clockPlayed + since * device->frequency / 1000000;
            // The system output never plays what it was not handed.
            if (device->clockKind == 2) played = std::min(played, handed);
        }
    }
    if (framesHanded) *framesHanded = handed;
    if (framesPlayed) *framesPlayed = played;
    return known;
}

extern "C" {

ALCdevice_struct* alcOpenDevice(const char* /*name*/) {
    ALCdevice_struct* device = new ALCdevice_openal;
    if (BringUp(device)) return device;
    // A system device opened before a later step failed is closed, not left behind.
    device->Close();
    delete device;
    DebugConsole().Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    device = new ALCdevice_null;
    BringUp(device);
    return device;
}

unsigned char alcCloseDevice(ALCdevice_struct* device) {
    if (!device) return 0;
    device->Stop();
    device->Close();
    delete device;
    return 1;
}

int alcGetError(ALCdevice_struct* device) {
    return device ? device->error : 0;
}

const char* alcGetString(ALCdevice_struct* device, int param) {
    if (param == ALC_DEVICE_SPECIFIER) return device ? kDeviceName : nullptr;
    if (param != ALC_CAPTURE_DEVICE_SPECIFIER) return nullptr;
    if (!device) return OpenAL_alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    DebugConsole().Output("HbOpenAl alcGetString currently does not support getting the name of a device\n");
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, int param, int size, int* values) {
    if (param != ALC_CAPTURE_SAMPLES) {
        DebugConsole().Output("HbOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    if (device && size > 0 && values) *values = device->AvailableSamples();
}

ALCdevice_struct* alcCaptureOpenDevice(const char* name, unsigned int /*frequency*/, int /*format*/,
                                       int /*bufferSize*/) {
    OpenALHandles& handles = OpenAL_Handles();
    // One capture device at a time: its system handle is process-wide.
    if (handles.captureDevice) return nullptr;
    handles.captureDevice =
        OpenAL_alcCaptureOpenDevice(name, kCaptureFrequency, AL_FORMAT_MONO16, kCaptureSystemBuffer);
    if (!handles.captureDevice) return nullptr;
    auto* device = new ALCdevice_capture_openal;
    if (!device->OpenRecording(kCaptureFrequency, kCaptureRingSamples)) {
        OpenAL_alcCaptureCloseDevice(handles.captureDevice);
        handles.captureDevice = nullptr;
        delete device;
        return nullptr;
    }
    return device;
}

unsigned char alcCaptureCloseDevice(ALCdevice_struct* device) {
    if (!device) return 0;
    device->StopCapture();
    device->CloseRecording();
    delete device;
    return 1;
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device) device->StartCapture();
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (device) device->StopCapture();
}

void alcCaptureSamples(ALCdevice_struct* device, void* buffer, int samples) {
    if (device) device->CaptureSamples(buffer, samples);
}

}  // extern "C"
