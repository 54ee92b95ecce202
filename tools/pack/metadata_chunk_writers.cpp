/*
 * Lays out the tag and language chunks in one forward pass over plain info structs. Tag records
 * are reached through references, each tied by its label to a record further on, while the
 * language table is written inline and can be read only by the counts at its front.
 */
#include "pack/metadata_chunk_writers.h"

#include <stdexcept>

namespace pack {

void WriteTagsChunk(GameDataWriter& writer, const TagsChunkInfo& info) {
    ChunkBuilder& c = writer.AddChunk("TAGS");
    const std::string prefix = "TAGS.record.";
    c.U32(info.version);
    c.U32(static_cast<uint32_t>(info.tag_names.size()));
    for (const std::string& name : info.tag_names) c.String(name);
    c.U32(static_cast<uint32_t>(info.records.size()));
    for (size_t i = 0; i < info.records.size(); ++i) c.Ref(prefix + std::to_string(i));
    for (size_t i = 0; i < info.records.size(); ++i) {
        const AssetTagRecord& record = info.records[i];
        c.Label(prefix + std::to_string(i));
        c.I32(record.key);
        c.U32(static_cast<uint32_t>(record.tags.size()));
        for (const std::string& tag : record.tags) c.String(tag);
    }
}

void WriteLanguageChunk(GameDataWriter& writer, const LanguageChunkInfo& info) {
    ChunkBuilder& c = writer.AddChunk("LANG");
    c.U32(0);
    c.U32(static_cast<uint32_t>(info.languages.size()));
    c.U32(static_cast<uint32_t>(info.entry_names.size()));
    for (const std::string& name : info.entry_names) c.String(name);
    for (const LanguageInfo& language : info.languages) {
        // The text count is not stored per language, so the shared entry count must hold for each:
        // with 3 entry names, a language with 2 texts throws here.
        if (language.texts.size() != info.entry_names.size())
            throw std::runtime_error("LANG: language " + language.name + " needs one text per entry");
        c.String(language.name);
        c.String(language.region);
        for (const std::string& text : language.texts) c.String(text);
    }
}

}  // namespace pack
