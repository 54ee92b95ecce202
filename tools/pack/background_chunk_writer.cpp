/*
 * Writes the backgrounds as an offset table followed by the records, joined by labels built from
 * the index. Empty ones take a zero in the table and have no record, which keeps the other indices
 * in place. The texture-page reference names a label that is not placed here, so something else
 * using the same writer has to define it.
 */
#include "pack/background_chunk_writer.h"

namespace pack {

void WriteBackgroundChunk(GameDataWriter& writer, const std::vector<BackgroundRecord>& backgrounds) {
    ChunkBuilder& c = writer.AddChunk("BGND");
    c.U32(static_cast<uint32_t>(backgrounds.size()));
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (backgrounds[i].empty)
            c.U32(0);
        else
            c.Ref("BGND.entry." + std::to_string(i));
    }
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const BackgroundRecord& b = backgrounds[i];
        if (b.empty) continue;
        c.Label("BGND.entry." + std::to_string(i));
        if (b.name.empty())
            c.NullString();
        else
            c.String(b.name);
        c.U32(b.transparent ? 1 : 0);
        c.U32(b.smooth ? 1 : 0);
        c.U32(b.preload ? 1 : 0);
        if (b.page_entry < 0)
            c.U32(0);
        else
            c.Ref("TPAG.entry." + std::to_string(b.page_entry));
        c.U32(b.tileset_version);
        // Below version 2 the record ends here, without any tile fields.
        if (b.tileset_version < 2) continue;
        c.I32(b.tile_width);
        c.I32(b.tile_height);
        c.I32(b.output_border_x);
        c.I32(b.output_border_y);
        c.I32(b.tile_columns);
        c.I32(b.frames_per_tile);
        c.I32(b.tile_count);
        c.U32(0);
        c.I64(b.frame_time);
        for (uint32_t id : b.tile_ids) c.U32(id);
    }
}

}  // namespace pack
