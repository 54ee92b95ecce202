// Bytecode from game data: a game file loaded as a bytecode build loads it (header pre-pass and
// chunk walk, so the code chunk's records are checked and linked), then a code object is made for
// every record and its buffer disassembled; the blocks that pass the verifier are pre-decoded and
// every code object takes the shared tables.
#include <string>

#include "core/code_object.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/hooks.h"
#include "core/runtime_error.h"
#include "fuzz_support.h"
#include "runner/code_linking.h"
#include "runner/game_data.h"
#include "vm/disassembler.h"
#include "vm/predecode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    VMBuffer_FreeDecodedHook = VM_FreeDecoded;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* image = fuzz::UseAsGameData(data, size);
    g_CompiledMode = false;
    try {
        if (Runner_HeaderPrePass(image, size) && LoadGameData()) {
            DummyConsole out;
            for (size_t i = 0; i < Runner_GameData().codeRecords.size(); ++i) {
                CCode code(static_cast<int32_t>(i), 0);
                VM_DisassembleBuffer(code.m_name, code.m_buffer, &out);
            }
            std::string error;
            if (Runner_PreDecodeCode(&error)) {
                for (size_t i = 0; i < Runner_GameData().codeRecords.size(); ++i) {
                    CCode code(static_cast<int32_t>(i), 0);
                    if (code.m_buffer && !code.m_buffer->PreDecode(code.m_name)) __builtin_trap();
                }
            }
        }
    } catch (const HbTSKException&) {
        // A name that cannot be linked: the program reports it and exits.
    }
    fuzz::EndGameDataLoad();  // the pass's end makes it a compiled build again
    return 0;
}
