// Writer of the background (tileset) chunk "BGND".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

// "BGND": u32 count, the entries' file offsets (0 for an empty id), then the entries: name,
// transparent, smooth, preload, texture-page entry offset, tileset version. From version 2 the tile
// fields follow (tile width, tile height, output borders x and y, columns, frames per tile, tile
// count, an unused word, the u64 frame time) and then tile count x frames per tile u32 tile ids.
// The runtime reads the tile part only from newer-layout data; the writer writes it for either.
struct BackgroundRecord {
    bool empty = false;
    std::string name;  // empty writes offset 0
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int32_t page_entry = -1;  // index of the "TPAG" entry; below 0 writes 0
    uint32_t tileset_version = 2;
    int32_t tile_width = 0;
    int32_t tile_height = 0;
    int32_t output_border_x = 0;
    int32_t output_border_y = 0;
    int32_t tile_columns = 0;
    int32_t frames_per_tile = 0;
    int32_t tile_count = 0;
    int64_t frame_time = 0;
    std::vector<uint32_t> tile_ids;  // written as given (tile t, frame f at t x frames + f)
};
void WriteBackgroundChunk(GameDataWriter& writer, const std::vector<BackgroundRecord>& backgrounds);

}  // namespace pack
