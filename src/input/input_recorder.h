// The input recorder: records chosen blocks of the per-step set into a growing buffer, saves them
// compressed as an InputPlayback file in the save area, and plays such a file back frame by frame
// after restoring the random generator, so the game draws the same numbers. The built-ins drive
// it; IO_Update records or plays one frame per step. Every refusal and failure is one console
// line; the game goes on. Main thread only.
//
// A file, decompressed: little-endian words 20817, seed, index, 16 generator words, 0, frame
// count, flags, then the name text (a null name is the byte 4 and a zero), then per frame 10 device
// blocks (flags bit 1) or one (bit 0), then the keyboard block (bit 2); see io_state.h.
#pragma once

#include <cstdint>

class InputRecorder {
public:
    static constexpr int32_t kVersion = 20817;
    static constexpr int32_t kFlagDevice0 = 1, kFlagAllDevices = 2, kFlagKeyboard = 4;

    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    void Record(int32_t record_flags);
    // Stops recording and writes the file; on failure the record buffer is kept for a retry.
    void Save(const char* file_name);
    // Reads the file from the bundle, else the save area. A refused file leaves a play buffer of no
    // data, so the Play that follows ends at its first frame.
    void Load(const char* file_name);
    void Play();
    void RecordFrame();
    void PlayFrame();
    // Clears playing and posts the stopped event.
    void Stop();
    // Frees both buffers and the name and returns to the state of a new recorder.
    void Reset();

    // Bytes of one frame record for the flags.
    static int32_t FrameBytes(int32_t flags);

    char* name = nullptr;
    int32_t reserved = 0;
    int32_t recordBuffer = -1;
    int32_t playBuffer = -1;
    int32_t frameCount = 0;
    int32_t frameCountOffset = 0;
    int32_t playDataLength = 0;
    int32_t flags = 0;
    int32_t framesProcessed = 0;
    bool playing = false;
    bool recording = false;

private:
    void FreePlayBuffer();
};

// The process's recorder.
extern InputRecorder g_InputRecorder;
