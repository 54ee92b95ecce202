/*
 * Writes the effect definitions as an offset table followed by the entries, tied together by
 * "effect.<i>" labels.
 */
#include "pack/effect_chunk_writer.h"

namespace pack {

void WriteEffectChunk(GameDataWriter& writer, const std::vector<EffectDefinitionRecord>& definitions) {
    ChunkBuilder& c = writer.AddChunk("FEDS");
    c.U32(0);
    c.U32(static_cast<uint32_t>(definitions.size()));
    for (size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].empty)
            c.U32(0);
        else
            c.Ref("effect." + std::to_string(i));
    }
    for (size_t i = 0; i < definitions.size(); ++i) {
        // Skips the same slots that got a 0 above, so each Ref has its Label.
        if (definitions[i].empty) continue;
        c.Label("effect." + std::to_string(i));
        c.String(definitions[i].name);
        c.String(definitions[i].json);
    }
}

}  // namespace pack
