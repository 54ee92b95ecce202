/*
 * Captures mono 16-bit audio and hands it on in pieces as asynchronous events. Enumeration fills
 * the name table that device indexes refer to, so it has to run before a recording can start.
 * Starting opens the named device and puts a recorder into a slot of the second table, and that
 * slot's index identifies it from then on. The per-tick update moves waiting samples into fresh
 * buffers until stopping closes the device and empties the slot.
 */
#include "audio/audio_recorder.h"

#include <algorithm>

#include "audio/hooks.h"
#include "audio/mixer.h"
#include "core/buffer.h"
#include "core/console.h"

std::vector<std::unique_ptr<CAudioRecorder>> g_AudioRecorders;
std::vector<std::string> g_AudioRecorderNames;

namespace {

constexpr double kPostAfterSeconds = 0.1;

// Callers test this before they index the name table directly; a negative index, one past the end
// and an empty name all fail.
bool HasName(int device) {
    return device >= 0 && device < static_cast<int>(g_AudioRecorderNames.size()) &&
           !g_AudioRecorderNames[static_cast<size_t>(device)].empty();
}

void CheckMixer(const char* context) {
    if (const int code = alGetError()) Console_Printf("OpenAL error: %d (%s)\n", code, context);
}

// Capture is stopped before the device is closed. Clearing the pointer makes a second call do
// nothing; the record itself stays with its slot.
void CloseRecorder(CAudioRecorder* recorder) {
    if (!recorder->device) return;
    if (recorder->recording) alcCaptureStop(recorder->device);
    alcCaptureCloseDevice(recorder->device);
    recorder->device = nullptr;
    recorder->recording = false;
}

// One recorder's waiting samples as a new buffer posted with its map.
void Collect(CAudioRecorder* recorder, int index) {
    int waiting = 0;
    alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &waiting);
    // At 16000 samples a second the limit is 1600 samples: 1600 waiting stay in the ring for a
    // later tick, 1601 go out as 3202 bytes.
    if (static_cast<double>(waiting) / recorder->sampleRate <= kPostAfterSeconds) return;
    const int samples = std::min(waiting, kRecorderRingSamples);
    const int bytes = samples * 2;
    const int bufferId = Audio_BufferCreate(bytes, kBufferKindFast, 1);
    IBuffer* buffer = Audio_BufferGet(bufferId);
    // Returning here takes nothing from the ring, so the samples are still waiting at the next
    // tick.
    if (!buffer) return;
    // Never more than the new buffer holds, whatever it was given.
    const int taken = std::min(samples, buffer->size / 2);
    // The count is in samples while the buffer sizes are in bytes, hence the factor of 2 around
    // this call.
    alcCaptureSamples(recorder->device, buffer->data, taken);
    buffer->used_size = std::min(buffer->size, taken * 2);
    // The leading 3 must match the number of key, number, string triples that follow.
    const int map = Audio_CreateMapWithPairs(3, "buffer_id", static_cast<double>(bufferId), nullptr,
                                             "channel_index", static_cast<double>(index), nullptr, "data_len",
                                             static_cast<double>(taken * 2), nullptr);
    Audio_PostMapBufferEvent(map, bufferId, kAsyncAudioRecordingEvent);
}

}  // namespace

int Audio_EnumerateRecorders() {
    g_AudioRecorderNames.clear();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The list is a run of null-terminated names closed by an empty one, so each step skips a name
    // and its terminator. A null list gives a count of 0.
    for (const char* name = list; name && *name; name += std::char_traits<char>::length(name) + 1)
        g_AudioRecorderNames.emplace_back(name);
    return static_cast<int>(g_AudioRecorderNames.size());
}

int Audio_GetRecorderInfo(int device) {
    const int count = static_cast<int>(g_AudioRecorderNames.size());
    if (device < 0 || device > count) {
        Console_Printf("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (!HasName(device)) {
        Console_Printf("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    return Audio_CreateMapWithPairs(5, "name", 0.0, g_AudioRecorderNames[static_cast<size_t>(device)].c_str(),
                                    "index", static_cast<double>(device), nullptr, "data_format", 4.0,
                                    nullptr, "sample_rate", static_cast<double>(kRecorderSampleRate), nullptr,
                                    "channels", 0.0, nullptr);
}

CAudioRecorder* Audio_GetRecorder(int recorder) {
    if (recorder < 0 || recorder >= static_cast<int>(g_AudioRecorders.size())) return nullptr;
    return g_AudioRecorders[static_cast<size_t>(recorder)].get();
}

// Matches on the stored name instead of an index, because a new enumeration may give the same
// device another index.
CAudioRecorder* Audio_FindRecorderForDevice(int device) {
    if (!HasName(device)) return nullptr;
    const std::string& name = g_AudioRecorderNames[static_cast<size_t>(device)];
    for (std::unique_ptr<CAudioRecorder>& recorder : g_AudioRecorders)
        if (recorder && recorder->deviceName == name) return recorder.get();
    return nullptr;
}

int Audio_StartRecording(int device) {
    const int count = static_cast<int>(g_AudioRecorderNames.size());
    if (device < 0 || device > count) {
        Console_Printf("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (!HasName(device)) {
        Console_Printf("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    CAudioRecorder* recorder = Audio_FindRecorderForDevice(device);
    if (recorder && recorder->recording) {
        Console_Printf("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (!recorder) {
        const std::string& name = g_AudioRecorderNames[static_cast<size_t>(device)];
        // Takes the first empty slot before growing the table, so the indexes of running recorders
        // never move.
        size_t slot = 0;
        while (slot < g_AudioRecorders.size() && g_AudioRecorders[slot]) ++slot;
        if (slot == g_AudioRecorders.size()) g_AudioRecorders.emplace_back();
        ALCdevice_struct* capture =
            alcCaptureOpenDevice(name.c_str(), kRecorderSampleRate, AL_FORMAT_MONO16, kRecorderRingSamples);
        CheckMixer("alcCaptureOpenDevice");
        // The record is created only after the device has opened. On failure the slot stays empty
        // and the next start can take it.
        if (!capture) {
            Console_Printf("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        g_AudioRecorders[slot] = std::make_unique<CAudioRecorder>();
        recorder = g_AudioRecorders[slot].get();
        recorder->device = capture;
        recorder->deviceName = name;
    }
    alcCaptureStart(recorder->device);
    CheckMixer("alcCaptureStart");
    recorder->recording = true;
    // The recorder may have been found by name, without its slot being known, so the index is
    // looked up by pointer.
    for (size_t i = 0; i < g_AudioRecorders.size(); ++i)
        if (g_AudioRecorders[i].get() == recorder) return static_cast<int>(i);
    Console_Printf("audio_start_recording: error finding recording device\n");
    return -1;
}

int Audio_StopRecording(int index) {
    CAudioRecorder* recorder = Audio_GetRecorder(index);
    if (!recorder || !recorder->recording) {
        Console_Printf("audio_stop_recording : recorder %d is not currently recording\n", index);
        return -1;
    }
    CloseRecorder(recorder);
    // Only the slot is emptied; erasing it would shift the indexes of the recorders behind it.
    g_AudioRecorders[static_cast<size_t>(index)].reset();
    return 0;
}

void Audio_UpdateRecorders() {
    for (size_t i = 0; i < g_AudioRecorders.size(); ++i) {
        CAudioRecorder* recorder = g_AudioRecorders[i].get();
        if (recorder && recorder->recording && recorder->device) Collect(recorder, static_cast<int>(i));
    }
}

void Audio_FreeRecorders() {
    // The record has no destructor that closes its device, so each one is closed before the table
    // is cleared.
    for (std::unique_ptr<CAudioRecorder>& recorder : g_AudioRecorders)
        if (recorder) CloseRecorder(recorder.get());
    g_AudioRecorders.clear();
    g_AudioRecorderNames.clear();
}
