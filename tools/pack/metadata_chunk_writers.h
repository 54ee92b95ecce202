// Writers of the two metadata chunks: the asset tags "TAGS" (version, tag names, asset records of
// key, tag count and tag names) and the language table "LANG" (a reserved word, language count,
// entry count, entry names, then per language its name, region and one text per entry).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct AssetTagRecord {
    int32_t key = 0;  // (kind << 24) | (index & 0xFFFFFF)
    std::vector<std::string> tags;
};

struct TagsChunkInfo {
    uint32_t version = 1;
    std::vector<std::string> tag_names;
    std::vector<AssetTagRecord> records;
};

void WriteTagsChunk(GameDataWriter& writer, const TagsChunkInfo& info);

struct LanguageInfo {
    std::string name;
    std::string region;              // empty writes offset 0
    std::vector<std::string> texts;  // one per entry name
};

struct LanguageChunkInfo {
    std::vector<std::string> entry_names;
    std::vector<LanguageInfo> languages;
};

void WriteLanguageChunk(GameDataWriter& writer, const LanguageChunkInfo& info);

}  // namespace pack
