/*
 * Writes the path chunk in two passes over one list, the offset table and then the records, both
 * testing for empty paths alike so that each reference finds its label.
 */
#include "pack/path_chunk_writer.h"

namespace pack {

void WritePathChunk(GameDataWriter& writer, const std::vector<PathRecord>& paths) {
    ChunkBuilder& c = writer.AddChunk("PATH");
    c.U32(static_cast<uint32_t>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty)
            c.U32(0);
        else
            c.Ref("path." + std::to_string(i));
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathRecord& p = paths[i];
        if (p.empty) continue;
        // Numbered by position in the list, not by records written, to match the table.
        c.Label("path." + std::to_string(i));
        c.String(p.name);
        c.U32(p.kind);
        c.U32(p.closed ? 1 : 0);
        c.U32(p.precision);
        c.U32(static_cast<uint32_t>(p.points.size()));
        for (const PathPointRecord& point : p.points) {
            c.F32(point.x);
            c.F32(point.y);
            c.F32(point.speed);
        }
    }
}

}  // namespace pack
