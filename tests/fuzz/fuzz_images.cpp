// Images: every decoder over every input (PNG through libpng, JPEG, GIF, the engine's QOI pages),
// as texture pages, sprites loaded from files and buffers reach them.
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "fuzz_support.h"
#include "gfx/image_decode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    PNG_ReadHeader(data, size, &width, &height, "fuzz");
    for (bool halve : {false, true}) PNG_Free(PNG_Decode(data, size, &width, &height, halve));
    if (size >= 8) QOIF_GetInfo(data, &width, &height);
    QOIF_Free(QOIF_Decode(data, size, &width, &height));
    try {
        MemoryManager::Free(ReadJPEG(data, size, &width, &height));
    } catch (const HbTSKException&) {
        // A library error is raised as a script error once the decoder is clean.
    }
    MemoryManager::Free(ReadGIF(data, size, &width, &height));
    return 0;
}
