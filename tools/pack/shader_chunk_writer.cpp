/*
 * Writes the shader table and its entries. An entry's words come first and its data blocks after
 * them, tied together by labels built from the entry's index, so the names used for the references
 * and for the blocks must match.
 */
#include "pack/shader_chunk_writer.h"

namespace pack {

namespace {

void OptionalString(ChunkBuilder& c, const std::optional<std::string>& text) {
    if (text)
        c.String(*text);
    else
        c.NullString();
}

void BlockRef(ChunkBuilder& c, const std::vector<uint8_t>& bytes, const std::string& label) {
    if (bytes.empty())
        c.U32(0);
    else
        c.Ref(label);
}

}  // namespace

void WriteShaderChunk(GameDataWriter& writer, const std::vector<ShaderRecord>& shaders) {
    ChunkBuilder& c = writer.AddChunk("SHDR");
    c.U32(static_cast<uint32_t>(shaders.size()));
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (shaders[i].empty)
            c.U32(0);
        else
            c.Ref("shader." + std::to_string(i));
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderRecord& s = shaders[i];
        if (s.empty) continue;
        const std::string prefix = "shader." + std::to_string(i);
        c.Label(prefix);
        c.String(s.name);
        // Bit 31 follows extended alone, whatever type holds: type 1 gives 0x80000001 when
        // extended and 1 when not.
        c.U32(s.extended ? s.type | 0x80000000u : s.type & 0x7fffffffu);
        for (const auto& source : s.sources) OptionalString(c, source);
        c.U32(static_cast<uint32_t>(s.attributes.size()));
        for (const auto& attribute : s.attributes) OptionalString(c, attribute);
        if (s.extended) c.I32(s.version);
        if (s.extended && s.version > 0) {
            for (int b = 0; b < 4; ++b) {
                BlockRef(c, s.blocks[b], prefix + ".block" + std::to_string(b));
                c.U32(static_cast<uint32_t>(s.blocks[b].size()));
            }
            // Version 1 ends with the four pairs; other versions above 0 add a reference, a 0 word
            // and a second reference.
            if (s.version != 1) {
                BlockRef(c, s.further[0], prefix + ".further0");
                c.U32(0);
                BlockRef(c, s.further[1], prefix + ".further1");
            }
        }
        for (uint32_t word : s.trailing) c.U32(word);
        for (int b = 0; b < 4; ++b) {
            // Skips the same blocks for which BlockRef writes 0, so a reference does not lack its
            // label.
            if (s.blocks[b].empty()) continue;
            c.Label(prefix + ".block" + std::to_string(b));
            c.Bytes(s.blocks[b].data(), s.blocks[b].size());
        }
        for (int f = 0; f < 2; ++f) {
            if (s.further[f].empty()) continue;
            c.Label(prefix + ".further" + std::to_string(f));
            c.Bytes(s.further[f].data(), s.further[f].size());
        }
        // Block sizes need not be multiples of 4, so the padding lines up the next entry.
        c.Align(4);
    }
}

}  // namespace pack
