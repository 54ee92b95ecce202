// Writers of the texture-group chunk "TGIN" and the embedded-image chunk "EMBI". Texture-page
// entries are named by their index in the "TPAG" chunk written with WriteTexturePageChunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

// "TGIN": u32 version, u32 group count, the groups' file offsets; each group is six file offsets
// (name, page list, sprite list, skeleton sprite list, font list, tileset list) and each list a
// u32 count followed by the u32 ids.
struct TextureGroupRecord {
    std::string name;
    std::vector<int32_t> pages;  // page indexes of the "TXTR" chunk
    std::vector<int32_t> sprites;
    std::vector<int32_t> skeleton_sprites;
    std::vector<int32_t> fonts;
    std::vector<int32_t> tilesets;
};
void WriteTextureGroupChunk(GameDataWriter& writer, uint32_t version,
                            const std::vector<TextureGroupRecord>& groups);

// "EMBI": u32 version, u32 count, then (name offset, texture-page entry offset) pairs; an empty
// name or an entry index below 0 writes 0.
struct EmbeddedImageRecord {
    std::string name;
    int32_t page_entry = -1;  // index of the "TPAG" entry
};
void WriteEmbeddedImageChunk(GameDataWriter& writer, uint32_t version,
                             const std::vector<EmbeddedImageRecord>& images);

}  // namespace pack
