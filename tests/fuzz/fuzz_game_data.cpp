// Game data: the whole file through the header pre-pass, the chunk walk with every registered
// reader, and the prepare chain, as start-up runs them. Each input is a fresh load.
#include "core/runtime_error.h"
#include "fuzz_support.h"
#include "runner/game_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* image = fuzz::UseAsGameData(data, size);
    try {
        if (Runner_HeaderPrePass(image, size) && LoadGameData()) Runner_PrepareChain();
    } catch (const HbTSKException&) {
        // A name that cannot be linked: the program reports it and exits.
    }
    fuzz::EndGameDataLoad();
    return 0;
}
