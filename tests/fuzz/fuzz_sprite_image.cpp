// The sprite image path: bytes from a file or a download recognised by their first bytes,
// decoded and split into frames with their bitmaps, textures, entries and masks.
#include "fuzz_support.h"
#include "image_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadSpriteImage(data, size);
    return 0;
}
