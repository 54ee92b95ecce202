// Input recordings: a recording file, loaded and played frame by frame as a game's playback
// built-ins do, until it ends. Files are compressed, so an input whose first byte is even is the
// decompressed content (compressed here, so the fuzzer reaches the header and frame reads) and one
// whose first byte is odd is the file as it stands.
#include <cstdio>
#include <cstring>

#include "core/buffer.h"
#include "core/memory_manager.h"
#include "fuzz_support.h"
#include "input/input_recorder.h"
#include "net/async_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    // A recording is a few megabytes at most; a larger stream only slows the run down.
    Buffer_SetDecompressLimit(4 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const bool raw = (data[0] & 1) != 0;
    ++data, --size;
    uint8_t* packed = nullptr;
    int32_t packed_length = static_cast<int32_t>(size);
    if (!raw) {
        IBuffer content(static_cast<int32_t>(size) + 1, kBufferKindGrow, 1);
        std::memcpy(content.data, data, size);
        content.used_size = static_cast<int32_t>(size);
        packed = content.Compress(0, -1, &packed_length);
        if (!packed) return 0;
    }
    FILE* file = std::fopen("assets/fuzz.rec", "wb");
    if (file) {
        std::fwrite(raw ? data : packed, 1, static_cast<size_t>(packed_length), file);
        std::fclose(file);
    }
    MemoryManager::Free(packed);
    if (!file) return 0;
    InputRecorder recorder;
    recorder.Load("fuzz.rec");
    recorder.Play();
    for (int frame = 0; frame < 64 && recorder.playing; ++frame) recorder.PlayFrame();
    recorder.Reset();
    // The stopped event's map is freed once the queue is handled.
    HandleAsyncEvents();
    return 0;
}
