/*
 * Turns per-step input into a compressed file and back. Record writes a header to a growing
 * buffer, RecordFrame appends one record per call, and Save fills in the frame count, compresses
 * and writes. Load inflates a file, checks its header and restores the random state; Play then
 * sets a flag and PlayFrame hands one record per call to the input state. Both directions share
 * flags, which fixes the size and layout of a record and so must not change midway.
 */
#include "input/input_recorder.h"

#include <cstring>

#include "core/buffer.h"
#include "core/console.h"
#include "core/load_save_file.h"
#include "core/memory_manager.h"
#include "core/random.h"
#include "core/save_area.h"
#include "input/hooks.h"
#include "input/io_state.h"

InputRecorder g_InputRecorder;

namespace {

constexpr int kSystemEventKind = 75;
constexpr int32_t kRecordBufferSize = 1024;
// Version, seed, index, 16 words, reserved, frame count, flags: the words before the name.
constexpr int32_t kHeaderWords = 22;
// The words of the largest frame record: every device block and the keyboard.
constexpr int32_t kMaxFrameWords = kMouseDeviceCount * kRecordDeviceWords + kRecordKeyboardWords;

// The all-devices flag wins over the single one, so flags 3 give every device and flags 4 none.
int32_t DeviceBlocks(int32_t flags) {
    if (flags & InputRecorder::kFlagAllDevices) return kMouseDeviceCount;
    return (flags & InputRecorder::kFlagDevice0) ? 1 : 0;
}

void WriteS32(IBuffer* buffer, int32_t value) {
    RValue v;
    v.v64 = 0;
    v.v32 = value;
    v.flags = 0;
    v.kind = kValueInt32;
    buffer->Write(kBufferS32, v);
}

void WriteU32(IBuffer* buffer, uint32_t value) {
    // A double holds every 32-bit integer exactly, so generator words pass through the real value
    // unchanged.
    buffer->Write(kBufferU32, RValue_Real(value));
}

// The next word, or false when the data has run out.
bool ReadWord(IBuffer* buffer, int32_t type, int64_t* out) {
    RValue v = RValue_Real(0);
    // On failure out is left untouched.
    if (buffer->Read(type, &v) != 0) return false;
    *out = v.kind == kValueInt32 ? v.v32 : static_cast<int64_t>(RValue_ToInt64(&v));
    return true;
}

}  // namespace

// Only the name is released here; the buffers are given back by Save, Reset, a new Load or the end
// of playback.
InputRecorder::~InputRecorder() {
    MemoryManager::Free(name);
}

int32_t InputRecorder::FrameBytes(int32_t record_flags) {
    const int32_t keyboard = (record_flags & kFlagKeyboard) ? kRecordKeyboardWords : 0;
    return 4 * (DeviceBlocks(record_flags) * kRecordDeviceWords + keyboard);
}

void InputRecorder::FreePlayBuffer() {
    if (playBuffer >= 0) Input_BufferFree(playBuffer);
    // Clearing the id makes a second call harmless, with no double free.
    playBuffer = -1;
}

// Drops an unsaved recording, and ends a playback without posting the stopped event.
void InputRecorder::Reset() {
    if (recordBuffer >= 0) Input_BufferFree(recordBuffer);
    FreePlayBuffer();
    MemoryManager::Free(name);
    name = nullptr;
    recordBuffer = -1;
    reserved = frameCount = frameCountOffset = playDataLength = flags = framesProcessed = 0;
    playing = recording = false;
}

void InputRecorder::Record(int32_t record_flags) {
    tagIConsole& console = DebugConsole();
    if (playing) return console.Output("Input already playing back, can't record\n");
    if (recording) return console.Output("Input already recording, can't record\n");
    // Reached after a Save that failed: its buffer is still held, so a new recording needs a
    // successful Save or a Reset first.
    if (recordBuffer >= 0) return console.Output("Record buffer already set, can't record\n");
    const int32_t id = Input_BufferCreate(kRecordBufferSize, kBufferKindGrow, 1);
    IBuffer* buffer = Input_BufferGet(id);
    if (!buffer) return console.Output("Unable to find RecordBuffer, can't record\n");
    recordBuffer = id;
    recording = true;
    flags = record_flags;
    frameCount = 0;
    framesProcessed = 0;
    // The generator is captured before the first frame, so playback draws from the same point.
    const Well512 random = Random_GetState();
    WriteS32(buffer, kVersion);
    WriteU32(buffer, random.seed);
    WriteU32(buffer, random.index);
    for (uint32_t word : random.state) WriteU32(buffer, word);
    WriteS32(buffer, reserved);
    // The count is unknown until Save, so its place is kept and a 0 written. Twenty words precede
    // it, which puts it at byte 80 of a new buffer.
    frameCountOffset = buffer->position;
    WriteS32(buffer, 0);
    WriteS32(buffer, flags);
    buffer->WriteString(name);
}

void InputRecorder::RecordFrame() {
    IBuffer* buffer = Input_BufferGet(recordBuffer);
    if (!buffer) return DebugConsole().Output("Unable to find RecordBuffer, can't record frame\n");
    if (!recording) return DebugConsole().Output("Not recording, can't record frame\n");
    ++frameCount;
    ++framesProcessed;
    int32_t words[kMaxFrameWords];
    int32_t* w = words;
    // Devices first, then the keyboard; PlayFrame must walk the words in the same order.
    for (int d = 0; d < DeviceBlocks(flags); ++d, w += kRecordDeviceWords) IO_GetStepDeviceWords(d, w);
    if (flags & kFlagKeyboard) {
        IO_GetStepKeyboardWords(w);
        w += kRecordKeyboardWords;
    }
    // The buffer is byte-aligned, so one block holds byte for byte what a typed s32 write per word
    // would store, without the per-word call; it grows by doubling as the typed writes do.
    buffer->WriteBlock(kBufferU8, words, static_cast<int32_t>(sizeof(int32_t) * (w - words)));
}

void InputRecorder::Save(const char* file_name) {
    // Cleared even if the save fails, so a retry writes the same frames.
    recording = false;
    IBuffer* buffer = Input_BufferGet(recordBuffer);
    if (!buffer) return DebugConsole().Output("Unable to find RecordBuffer, can't save recording\n");
    RValue count;
    count.v64 = 0;
    count.v32 = frameCount;
    count.flags = 0;
    count.kind = kValueInt32;
    buffer->Poke(frameCountOffset, kBufferS32, count);
    int32_t length = 0;
    uint8_t* compressed = buffer->Compress(0, -1, &length);
    if (!compressed) return DebugConsole().Output("Unable to Compress buffer\n");
    const bool written = LoadSave_WriteFile(file_name, compressed, static_cast<size_t>(length));
    MemoryManager::Free(compressed);
    // A recording that could not be written is kept, so a later Save can try again.
    if (!written)
        return DebugConsole().Output("Unable to save input playback %s\n", file_name ? file_name : "");
    Input_BufferFree(recordBuffer);
    recordBuffer = -1;
}

void InputRecorder::Load(const char* file_name) {
    tagIConsole& console = DebugConsole();
    // Printing a null pointer with %s is undefined, so a null name is shown as empty text.
    const char* shown = file_name ? file_name : "";
    size_t file_size = 0;
    char* file = LoadSave_ReadBundleFile(file_name, &file_size);
    if (!file) file = LoadSave_ReadSaveFile(file_name, &file_size);
    if (!file) return console.Output("Unable to load file unable to playback input %s\n", shown);

    // Whatever the file turns out to be, the earlier playback data is gone; a refused file leaves
    // no data to play (the first PlayFrame then ends the playback).
    FreePlayBuffer();
    playDataLength = 0;
    IBuffer packed;
    // A size beyond int32_t becomes 0 instead of a negative number.
    packed.InitFromMemory(file, file_size > 0x7fffffff ? 0 : static_cast<int32_t>(file_size),
                          kBufferKindFixed, 1, false);
    packed.used_size = packed.size;
    int32_t length = 0;
    uint8_t* inflated = packed.Decompress(&length);
    MemoryManager::Free(file);
    // At least one byte, so a buffer is created even when nothing was inflated.
    playBuffer = Input_BufferCreate(length > 0 ? length : 1, kBufferKindGrow, 1);
    IBuffer* buffer = Input_BufferGet(playBuffer);
    if (!buffer || !inflated) {
        MemoryManager::Free(inflated);
        return console.Output("Unable to decompress input playback %s\n", shown);
    }
    std::memcpy(buffer->data, inflated, static_cast<size_t>(length));
    MemoryManager::Free(inflated);
    // memcpy goes round the buffer's own writes, so the fill mark and read position are set by
    // hand.
    buffer->used_size = length;
    buffer->Seek(0, 0);

    int64_t version = 0;
    if (!ReadWord(buffer, kBufferS32, &version))
        return console.Output("Input playback %s is too short for its header\n", shown);
    if (version != kVersion)
        return console.Output("Version mismatch in input playback %d to %d \n", static_cast<int>(version),
                              kVersion);
    // 22 words and at least the name's closing zero make 89 bytes. From here the header reads
    // cannot run out, which is why their results are ignored.
    if (length < 4 * kHeaderWords + 1)
        return console.Output("Input playback %s is too short for its header\n", shown);
    int64_t seed = 0, index = 0, word = 0, header_flags = 0, count = 0;
    Well512 random{};
    ReadWord(buffer, kBufferU32, &seed);
    ReadWord(buffer, kBufferU32, &index);
    for (uint32_t& state : random.state) {
        ReadWord(buffer, kBufferU32, &word);
        state = static_cast<uint32_t>(word);
    }
    ReadWord(buffer, kBufferS32, &word);  // reserved
    ReadWord(buffer, kBufferS32, &count);
    ReadWord(buffer, kBufferS32, &header_flags);
    // The index selects one of the 16 state words.
    if (index < 0 || index > 15)
        return console.Output("Input playback %s has a random state index out of range\n", shown);
    // Only bits 1, 2 and 4 are known, so 8 is refused, and so is a negative word, whose high bits
    // are set.
    if (header_flags & ~int64_t{7}) return console.Output("Input playback %s has unknown flags\n", shown);
    const int32_t text_at = buffer->position;
    // ReadString below needs a closing zero inside the data.
    if (!std::memchr(buffer->data + text_at, 0, static_cast<size_t>(length - text_at)))
        return console.Output("Input playback %s has a name that does not end\n", shown);

    random.seed = static_cast<uint32_t>(seed);
    random.index = static_cast<uint32_t>(index);
    // Reached only when every check has passed, so a refused file leaves the generator, flags and
    // name alone. The state is restored here and not in Play, so numbers drawn between the two
    // shift the playback.
    Random_SetState(random);
    // For playback this is only reported; PlayFrame ends by the bytes left.
    frameCount = static_cast<int32_t>(count);
    flags = static_cast<int32_t>(header_flags);
    MemoryManager::Free(name);
    name = buffer->ReadString();
    playDataLength = length;
    framesProcessed = 0;
    console.Output("Found input playback of %d frames \n", frameCount);
}

// Does not look for data; PlayFrame finds out whether there is any.
void InputRecorder::Play() {
    if (playing) return DebugConsole().Output("Input already playing back\n");
    if (recording) return DebugConsole().Output("Input already recording, can't playback\n");
    playing = true;
}

// The play buffer and its position are kept, so a later Play goes on from the same frame.
void InputRecorder::Stop() {
    playing = false;
    const int map = Input_CreateMapWithPairs(1, "type", 0.0, "ReplayPlaybackStopped");
    Input_PostMapEvent(map, kSystemEventKind);
}

void InputRecorder::PlayFrame() {
    if (recording) return DebugConsole().Output("Recording, can't playback frame\n");
    IBuffer* buffer = Input_BufferGet(playBuffer);
    if (!buffer) return DebugConsole().Output("Unable to find PlayBuffer, can't playback frame\n");
    // Ends when less than a whole frame record is left, so a cut or crafted file is never read
    // past its data.
    const int32_t end = playDataLength < buffer->used_size ? playDataLength : buffer->used_size;
    const int32_t left = end - buffer->position;
    // With 100-byte records and 250 bytes left, two frames play and the last 50 bytes are dropped.
    // Flags 0 make a record 0 bytes long, so the first test is needed to end such a playback.
    if (left <= 0 || left < FrameBytes(flags)) {
        DebugConsole().Output("Ending playback as we have reached the end of the buffer %d\n",
                              playDataLength);
        // Playing again after this needs a new Load.
        FreePlayBuffer();
        Stop();
        return;
    }
    ++framesProcessed;
    // The whole record is there (checked above); it is read as the block it was written as.
    int32_t words[kMaxFrameWords];
    buffer->ReadBytes(words, 1, FrameBytes(flags));
    const int32_t* w = words;
    for (int d = 0; d < DeviceBlocks(flags); ++d, w += kRecordDeviceWords) IO_SetStepDeviceWords(d, w);
    if (flags & kFlagKeyboard) IO_SetStepKeyboardWords(w);
}
