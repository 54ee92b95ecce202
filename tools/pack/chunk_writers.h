// Writers of the game-data chunks. Each chunk the runtime reads has its writer here, so tests and
// the game's build make their files the way the loader expects them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

// The header chunk "GEN8". Fields after word 17 exist only from the bytecode version that
// introduced them; the room order follows at the place the version gives.
struct HeaderInfo {
    bool debugger_disabled = true;
    uint8_t bytecode_version = 17;
    std::string game_name = "game";
    std::string config_name = "Default";
    uint32_t last_instance_id = 100000;
    uint32_t last_tile_id = 10000000;
    uint32_t game_id = 0;
    uint8_t guid[16] = {};
    std::string project_name = "game";
    uint32_t major_version = 2;
    uint32_t window_width = 800;
    uint32_t window_height = 480;
    uint32_t window_flags = 2;
    std::string display_name = "game";
    uint64_t value_104 = 0;         // version 11 and later
    int64_t value_112 = -1;         // version 12 and later
    uint32_t value_120 = 0;         // version 13 and later
    uint32_t debugger_port = 6502;  // version 14 and later
    std::vector<int32_t> room_order;
};

// Byte offset of the room order's count inside the header, by bytecode version.
uint32_t HeaderRoomOrderOffset(uint8_t bytecode_version);

void WriteHeaderChunk(GameDataWriter& writer, const HeaderInfo& header);

// The function chunk "FUNC" of the new layout: the function records, then the local-variable
// names of each code entry.
struct FunctionRecord {
    std::string name;
    uint32_t use_count = 0;
    std::string first_use_label;  // a label at the first use; empty writes 0
};
struct CodeLocalsRecord {
    std::string code_name;                 // empty writes offset 0 (no name)
    std::vector<std::string> local_names;  // likewise
};
struct FunctionChunkInfo {
    std::vector<FunctionRecord> functions;
    std::vector<CodeLocalsRecord> code_locals;
};

// Payload position where the code-locals part starts.
uint32_t FunctionChunkLocalsOffset(const FunctionChunkInfo& info);
void WriteFunctionChunk(GameDataWriter& writer, const FunctionChunkInfo& info);

// The script chunk "SCPT": u32 N, N record offsets (0 for an empty entry), then the records
// {name, code index | 0x80000000 for a constructor}; names go to the string pool.
struct ScriptEntry {
    bool empty = false;
    std::string name;
    uint32_t code_index = 0;
    bool constructor = false;
};
void WriteScriptChunk(GameDataWriter& writer, const std::vector<ScriptEntry>& scripts);

}  // namespace pack
