// Bytecode from game data: a game file loaded as a bytecode build loads it (header pre-pass and
// chunk walk, so the code chunk's records are checked and linked), then a code object is made for
// every record and its buffer disassembled.
#include <cstring>

#include "core/chunk_registry.h"
#include "core/code_object.h"
#include "core/console.h"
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
#include "vm/disassembler.h"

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
    g_CompiledMode = false;
    try {
        if (Runner_HeaderPrePass(image, size) && LoadGameData()) {
            DummyConsole out;
            for (size_t i = 0; i < Runner_GameData().codeRecords.size(); ++i) {
                CCode code(static_cast<int32_t>(i), 0);
                VM_DisassembleBuffer(code.m_name, code.m_buffer, &out);
            }
        }
    } catch (const HbTSKException&) {
    }
    ChunkRegistry_RunResets();
    Runner_FreeGameData();
    CCameraManager::Reset();
    RunnerOptions = RunnerOptionsState{};
    g_GameHeader = GameHeader{};
    BytecodeVersion = 0;
    NewChunkLayout = false;
    g_CompiledMode = true;
    Options_SetDefaults();
    return 0;
}
