// The shader chunk "SHDR": u32 n, n entry offsets (0 for an empty slot), then each entry: name,
// type (bit 31: an extension block follows), eight source texts (the third and fourth are the GLSL
// vertex and fragment sources), the attribute count and names, and with bit 31 the extension
// version, four (offset, size) data blocks and, for versions other than 1, three more words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct ShaderRecord {
    bool empty = false;  // writes a 0 entry offset
    std::string name;
    uint32_t type = 1;
    // Entry words 2..9; an absent text writes offset 0.
    std::optional<std::string> sources[8];
    // An absent name writes offset 0.
    std::vector<std::optional<std::string>> attributes;
    bool extended = false;  // sets bit 31 and writes the extension block
    int32_t version = 1;
    // Bytes of each data block, written after the entry; empty blocks write offset 0, size 0.
    std::vector<uint8_t> blocks[4];
    std::vector<uint8_t> further[2];
    // Words written after the entry's last field, which no reader takes.
    std::vector<uint32_t> trailing;
};

// The vertex and fragment texts of a record.
inline ShaderRecord GlslShader(std::string name, std::string vertex, std::string fragment) {
    ShaderRecord r;
    r.name = std::move(name);
    r.sources[2] = std::move(vertex);
    r.sources[3] = std::move(fragment);
    return r;
}

void WriteShaderChunk(GameDataWriter& writer, const std::vector<ShaderRecord>& shaders);

}  // namespace pack
