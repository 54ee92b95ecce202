// Linking names to ids: the code chunk ("CODE"), the variable chunk ("VARI") and the function
// chunk ("FUNC") with the use chains they record in the bytecode, and the name records of the
// compiled game. Creates the global object the game's global variables live in.
#pragma once

#include <cstdint>
#include <string>

#include "core/code_object.h"
#include "core/game_data_reader.h"

struct GameCodeFrame;

// What the compiled game hands the runner.
struct GameCodeInfo {
    uint8_t* embeddedData = nullptr;  // null: read the game-data file
    uint32_t embeddedSize = 0;
    int32_t globalNameCount = 0;
    int32_t instanceSlotCount = 0;
    int32_t scriptCount = 0;
    GameCodeNameRecord** variables = nullptr;  // null-terminated
    GameCodeNameRecord** functions = nullptr;  // null-terminated
    GameCodeScriptEntry* scripts = nullptr;
    GameCodeFrame** frameChain = nullptr;  // the cell holding the innermost active frame
};

// The variable chunk's counts (new layout).
struct VariableChunkCounts {
    int32_t globals = 0;
    int32_t instances = 0;
    int32_t maxLocals = 0;
};
extern VariableChunkCounts g_VariableChunkCounts;

// `image` is the writable game-data image the use chains are patched in. A name that cannot be
// linked raises "Error on load\nUnable to find variable|function %s\n" (the start-up ends with
// exit code 1); a chain or record that leaves the image sets `error` and nothing is written
// outside it. VARI_Link answers false without an error for a chunk of 31 bytes or less.
bool VARI_Link(uint8_t* image, size_t image_size, const GameDataChunk& chunk, std::string* error);
bool FUNC_Link(uint8_t* image, size_t image_size, const GameDataChunk& chunk, std::string* error);
// Checks every record (a terminated name inside the image, a length that is a multiple of 4 and
// inside the image, an entry offset on an instruction of its block, a shared record claiming no more
// than its block) and walks each block once: the old layout's opcodes are converted to the new
// numbering, debugger string operands are refused and the code must end on an instruction
// boundary. The checked records become GameDataState::codeRecords, from which a bytecode build's
// code objects take their buffers. With a compiled game, record i must
// carry the name of compiled entry i: code objects bind by index, so a mismatch would run the wrong
// function.
bool CODE_Prepare(uint8_t* image, size_t image_size, const GameDataChunk& chunk, std::string* error);

// The start of the prepare chain: verifies and pre-decodes every distinct block of the code records
// once, from the entry offsets of all records over it, before any code can run (a compiled game
// has none). False with "CODE: <fault> at offset 0x<file offset>" in `error`.
bool Runner_PreDecodeCode(std::string* error);

// Sizes the variable tables from the compiled game and creates the global object (once).
void Runner_CreateGlobals(GameCodeInfo* info);
// Gives the compiled game's names their ids; a missing function gets -1.
void Runner_BindCompiledNames(GameCodeInfo* info);

// The old opcode numbering of a bytecode word converted to the new one.
uint32_t Bytecode_ConvertOldOpcode(uint32_t word);
