// Game data: the whole file through the header pre-pass, the chunk walk with every registered
// reader, and the prepare chain, as start-up runs them. Each input is a fresh load.
#include <cstring>

#include "core/chunk_registry.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "fuzz_support.h"
#include "room/camera_manager.h"
#include "runner/code_linking.h"
#include "runner/game_data.h"
#include "runner/header_options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the file's size, so a read past the end is caught.
    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(image, data, size);
    GameDataState& state = Runner_GameData();
    state.image = image;
    state.size = size;
    state.ownsImage = true;
    try {
        if (Runner_HeaderPrePass(image, size) && LoadGameData()) Runner_PrepareChain();
    } catch (const HbTSKException&) {
        // A name that cannot be linked: the program reports it and exits.
    }
    // What the readers made points into the image: it goes first, as at the end of a run.
    ChunkRegistry_RunResets();
    Runner_FreeGameData();
    CCameraManager::Reset();
    RunnerOptions = RunnerOptionsState{};
    g_GameHeader = GameHeader{};
    BytecodeVersion = 0;
    NewChunkLayout = false;
    Options_SetDefaults();
    return 0;
}
