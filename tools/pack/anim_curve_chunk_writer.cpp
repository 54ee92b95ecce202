/*
 * Writes the curves as a table of references followed by the records they point to. A reference
 * names a label that is placed once its record is reached, so both loops have to build the same
 * label text from the same index. Channel output uses only the builder it is given and places no
 * label, which lets it sit inside another record.
 */
#include "pack/anim_curve_chunk_writer.h"

namespace pack {

namespace {

// An empty name is no name (offset 0).
void WriteName(ChunkBuilder& c, const std::string& name) {
    if (name.empty())
        c.NullString();
    else
        c.String(name);
}

}  // namespace

void WriteAnimCurveChannel(ChunkBuilder& c, const AnimCurveChannelRecord& channel) {
    WriteName(c, channel.name);
    c.I32(channel.type);
    c.I32(channel.iterations);
    // The count comes first because nothing marks the end of the point list.
    c.U32(static_cast<uint32_t>(channel.points.size()));
    for (const CurvePointRecord& p : channel.points)
        for (float v : {p.posx, p.value, p.inX, p.inY, p.outX, p.outY}) c.F32(v);
}

void WriteAnimCurveChunk(GameDataWriter& writer, const std::vector<AnimCurveRecord>& curves) {
    ChunkBuilder& c = writer.AddChunk("ACRV");
    c.U32(1);
    c.U32(static_cast<uint32_t>(curves.size()));
    for (size_t i = 0; i < curves.size(); ++i) c.Ref("curve." + std::to_string(i));
    for (size_t i = 0; i < curves.size(); ++i) {
        const AnimCurveRecord& curve = curves[i];
        c.Label("curve." + std::to_string(i));
        WriteName(c, curve.name);
        c.U32(0);
        c.U32(static_cast<uint32_t>(curve.channels.size()));
        for (const AnimCurveChannelRecord& channel : curve.channels) WriteAnimCurveChannel(c, channel);
    }
}

}  // namespace pack
