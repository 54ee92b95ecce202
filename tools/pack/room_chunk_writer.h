// The room chunk "ROOM": u32 n, n record offsets (0 for an empty index), then each record with its
// background, view, instance and tile lists (a u32 count and the entry offsets) and, by the record's
// flags word, its sequence list (from 0x30000). The physics fields are written from bytecode
// version 6 on; records from 0x20000 carry a layer-list word, written 0 here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct RoomBackgroundEntry {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool tile_h = true, tile_v = true;
    int32_t h_speed = 0, v_speed = 0;
    bool stretch = false;
};

struct RoomViewEntryRecord {
    bool visible = false;
    int32_t view_x = 0, view_y = 0, view_w = 640, view_h = 480;
    int32_t port_x = 0, port_y = 0, port_w = 640, port_h = 480;
    int32_t border_h = 32, border_v = 32, speed_h = -1, speed_v = -1, object = -1;
};

struct RoomInstanceEntry {
    int32_t x = 0, y = 0, object = 0, id = 100000, creation_code = -1;
    float x_scale = 1, y_scale = 1, image_speed = 1;
    int32_t image_index = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t pre_create_code = -1;
};

struct RoomTileEntry {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 16, height = 16, depth = 0,
            id = 10000000;
    float x_scale = 1, y_scale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

struct RoomRecord {
    bool empty = false;
    std::string name;
    std::string caption;  // empty: no caption (offset 0)
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool show_colour = true;
    int32_t creation_code = -1;
    int32_t flags = 0;  // bits 0-2 and the record version (0x20000, 0x30000)
    std::vector<RoomBackgroundEntry> backgrounds;
    std::vector<RoomViewEntryRecord> views;
    std::vector<RoomInstanceEntry> instances;
    std::vector<RoomTileEntry> tiles;
    bool physics = false;
    float gravity_x = 0, gravity_y = 10, pixel_to_metre = 0.1f;
    std::vector<int32_t> sequences;
};

void WriteRoomChunk(GameDataWriter& writer, const std::vector<RoomRecord>& rooms, uint8_t bytecode_version);

}  // namespace pack
