// Writers of the game-data chunks. Each chunk the runtime reads has its writer here, so tests and
// the game's build make their files the way the loader expects them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

// The header chunk "GEN8". Fields after word 17 exist only from the bytecode version that
// introduced them; the room order follows at the place the version gives.
struct HeaderInfo {
    std::string tag = "GEN8";  // "GEN7" and "GENL" mark the older generation
    bool debugger_disabled = true;
    uint8_t bytecode_version = 17;
    std::string game_name = "game";
    std::string config_name = "Default";  // empty writes offset 0 (as does an empty project name)
    uint32_t last_instance_id = 100000;
    uint32_t last_tile_id = 10000000;
    uint32_t game_id = 0;
    uint8_t guid[16] = {};
    std::string project_name = "game";
    uint32_t major_version = 2;
    uint32_t window_width = 800;
    uint32_t window_height = 480;
    uint32_t window_flags = 2;
    float game_speed = 60.0f;  // frames per second of a layer-mode game (major version 2)
    std::string display_name = "game";
    uint64_t value_104 = 0;         // version 11 and later
    int64_t value_112 = -1;         // version 12 and later
    uint32_t value_120 = 0;         // version 13 and later
    uint32_t debugger_port = 6502;  // version 14 and later
    std::vector<int32_t> room_order;
};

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
    bool new_layout = true;  // false: the old layout, records only, no count and no code locals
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

// The options chunk "OPTN". The new layout writes -1, the version word, the 64-bit flags and the
// numbers at their bytes; the old layout writes the 36 words as given (word 35 becomes the extra
// count). Extra options follow as {name, value} string pairs.
struct OptionsInfo {
    bool new_layout = true;
    int32_t version = 2;
    uint64_t flags = 0;
    int32_t number_16 = 100;
    int32_t window_colour = 0xFFFFFF;
    int32_t number_36 = 0;
    int32_t number_40 = 0;
    std::string text_52;  // empty writes 0
    int32_t flag_56 = 255;
    uint32_t old_words[36] = {};
    std::vector<std::pair<std::string, std::string>> extras;
};
void WriteOptionsChunk(GameDataWriter& writer, const OptionsInfo& options);

// The code chunk "CODE" with the use chains of the names its bytecode uses. A use names the
// instruction word and the chain it belongs to; the writer stores in each use the distance to the
// next use of the same chain (0 for the last) and puts the label "use.<chain>" at the first use,
// for the variable and function records to point at.
enum class UseChain {
    VariableOld,  // distance in the low 29 bits of the word after the instruction
    VariableNew,  // distance in the low 28 bits of the word after the instruction
    FunctionOld,  // the whole word after the instruction
    FunctionNew,  // the whole instruction word
};
struct CodeUse {
    size_t word;  // index of the instruction word in the record's bytecode
    std::string chain;
    UseChain kind;
};
struct CodeRecord {
    std::string name;
    std::vector<uint32_t> words;
    std::vector<CodeUse> uses;
    // New layout: field 3 holds the locals count in its low 16 bits and the argument word (the
    // argument count in its low 13 bits, three flag bits above) in its high 16.
    uint32_t locals = 0;
    uint32_t argument_word = 0;
    // New layout: the index of an earlier record whose block of code this one starts inside, at
    // `entry_offset` bytes (its own words stay empty; its length is the block's).
    int32_t shares = -1;
    uint32_t entry_offset = 0;
};
struct CodeChunkInfo {
    bool new_layout = true;
    std::vector<CodeRecord> records;
};
// Returns the number of uses of each chain.
std::map<std::string, uint32_t> WriteCodeChunk(GameDataWriter& writer, const CodeChunkInfo& info);

// The variable chunk "VARI": new layout {u32 globals, u32 instances, u32 maximum locals} and
// 20-byte records; old layout 12-byte records only.
struct VariableRecord {
    std::string name;
    int32_t instance_kind = 0;
    int32_t variable_id = 0;
    uint32_t use_count = 0;
    std::string first_use_label;  // empty writes 0
};
struct VariableChunkInfo {
    bool new_layout = true;
    uint32_t global_count = 0;
    uint32_t instance_count = 0;
    uint32_t max_locals = 0;
    std::vector<VariableRecord> variables;
};
void WriteVariableChunk(GameDataWriter& writer, const VariableChunkInfo& info);

// "GLOB" and "GMEN": u32 count, then the u32 entries.
void WriteListChunk(GameDataWriter& writer, const std::string& tag, const std::vector<uint32_t>& entries);

// "TPAG": u32 count, the entries' file offsets, then the 22-byte entries of eleven 16-bit fields
// (field 10, at byte 20, is the texture index). Entry i has the label "TPAG.entry.<i>".
struct TexturePageEntry {
    uint16_t fields[11] = {};
};
void WriteTexturePageChunk(GameDataWriter& writer, const std::vector<TexturePageEntry>& entries);

// "TXTR": u32 count, the records' file offsets, the records {flags, [extra for version-2 data],
// image-data offset}, then each record's image file.
struct TextureRecord {
    uint32_t flags = 0;
    uint32_t extra = 0;
    std::vector<uint8_t> image;
};
void WriteTextureChunk(GameDataWriter& writer, bool version2, const std::vector<TextureRecord>& textures);

// A PNG file of 8-bit RGBA pixels.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// The ".hbdebug" side file: "DBGI" {u32 n, n string-table indices, u32 m, m text offsets},
// "INST" {u32 count, the entries} and "SCPT" (raw payload), framed like a game file.
struct DebugFileInfo {
    std::vector<uint32_t> entries;
    std::vector<std::string> texts;
    std::vector<uint32_t> instances;
    // When given, "INST" holds these names (string offsets) in place of the raw entries above.
    std::vector<std::string> instance_names;
    std::vector<uint8_t> scripts;
};
std::vector<uint8_t> BuildDebugFile(const DebugFileInfo& info);

}  // namespace pack
