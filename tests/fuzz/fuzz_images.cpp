// Images: every decoder over every input (PNG through libpng, JPEG, GIF, the engine's QOI pages),
// as texture pages, sprites loaded from files and buffers reach them.
#include "fuzz_support.h"
#include "image_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeImages(data, size);
    return 0;
}
