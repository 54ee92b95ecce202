// Recorders: capture devices that hand what they heard to scripts as buffers (event 73).
#pragma once

#include <memory>
#include <string>
#include <vector>

struct ALCdevice_struct;

constexpr int kRecorderSampleRate = 16000;
// Samples the capture ring holds, and so the most one tick takes out.
constexpr int kRecorderRingSamples = 32000;
constexpr int kAsyncAudioRecordingEvent = 73;

struct CAudioRecorder {
    int sampleRate = kRecorderSampleRate;
    int format = 0x1101;  // mono 16-bit
    std::string deviceName;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// Indexed by the recorder index scripts get; a slot may be empty.
extern std::vector<std::unique_ptr<CAudioRecorder>> g_AudioRecorders;
// The capture device names of the last enumeration.
extern std::vector<std::string> g_AudioRecorderNames;

// Refills the name list from the mixer's capture devices; the count.
int Audio_EnumerateRecorders();
// A map {"name", "index", "data_format", "sample_rate", "channels"} for the device, or -1.
int Audio_GetRecorderInfo(int device);
// The recorder index now capturing from the device, or -1.
int Audio_StartRecording(int device);
// Stops and closes the recorder; 0, or -1 when it was not recording.
int Audio_StopRecording(int recorder);
CAudioRecorder* Audio_GetRecorder(int recorder);
CAudioRecorder* Audio_FindRecorderForDevice(int device);
// The tick's recorder step: more than a tenth of a second waiting goes out as event 73.
void Audio_UpdateRecorders();
// Closes every capture device and empties both tables.
void Audio_FreeRecorders();
