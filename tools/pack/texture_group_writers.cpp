/*
 * Writes two chunks whose records point at other data by label. In the group chunk a table of
 * references leads to the groups, and each group's own references lead to its lists, which follow
 * it directly. The image chunk is a flat run of pairs that refer to strings and to "TPAG.entry."
 * labels placed elsewhere.
 */
#include "pack/texture_group_writers.h"

namespace pack {

void WriteTextureGroupChunk(GameDataWriter& writer, uint32_t version,
                            const std::vector<TextureGroupRecord>& groups) {
    ChunkBuilder& c = writer.AddChunk("TGIN");
    const std::string prefix = "TGIN.group.";
    c.U32(version);
    c.U32(static_cast<uint32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) c.Ref(prefix + std::to_string(i));
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupRecord& g = groups[i];
        const std::string group = prefix + std::to_string(i);
        // The position in this array is the list's number in its label and its place in the file,
        // so reordering it changes the format.
        const std::vector<int32_t>* lists[] = {&g.pages, &g.sprites, &g.skeleton_sprites, &g.fonts,
                                               &g.tilesets};
        c.Label(group);
        c.String(g.name);
        for (size_t k = 0; k < 5; ++k) c.Ref(group + ".list." + std::to_string(k));
        // An empty list still gets its label and a zero count, since the reference above is
        // written regardless.
        for (size_t k = 0; k < 5; ++k) {
            c.Label(group + ".list." + std::to_string(k));
            c.U32(static_cast<uint32_t>(lists[k]->size()));
            for (int32_t id : *lists[k]) c.I32(id);
        }
    }
}

void WriteEmbeddedImageChunk(GameDataWriter& writer, uint32_t version,
                             const std::vector<EmbeddedImageRecord>& images) {
    ChunkBuilder& c = writer.AddChunk("EMBI");
    c.U32(version);
    c.U32(static_cast<uint32_t>(images.size()));
    for (const EmbeddedImageRecord& image : images) {
        if (image.name.empty())
            c.NullString();
        else
            c.String(image.name);
        if (image.page_entry < 0)
            c.U32(0);
        else
            c.Ref("TPAG.entry." + std::to_string(image.page_entry));
    }
}

}  // namespace pack
