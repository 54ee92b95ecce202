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

struct LayerEffectProperty {
    int32_t type = 0;  // 0 real, 1 colour, 2 texture
    std::string name;
    std::string value;  // empty: no value (offset 0)
};

struct LayerTileRecord {
    int32_t x = 0, y = 0, sprite = 0, left = 0, top = 0, width = 16, height = 16, depth = 0, id = 0;
    float x_scale = 1, y_scale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

// A sprite or sequence element of an asset layer (the same 44-byte shape).
struct LayerAssetRecord {
    std::string name;
    int32_t index = 0, x = 0, y = 0;
    float x_scale = 1, y_scale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float speed = 1;  // image speed or speed scale
    int32_t speed_type = 0;
    float position = 0;  // image index or head position
    float angle = 0;
};

struct LayerRecord {
    std::string name;  // empty: unnamed (offset 0)
    int32_t id = 0;
    int32_t type = 5;  // 1 background, 2 instances, 3 assets, 4 tilemap, 5 none, 6 effect
    int32_t depth = 0;
    float x_offset = 0, y_offset = 0, h_speed = 0, v_speed = 0;
    bool visible = true;
    bool effect_enabled = true;
    std::string effect_type;  // empty: no effect
    std::vector<LayerEffectProperty> properties;
    // Type 1.
    bool bg_visible = true, bg_foreground = false;
    int32_t bg_sprite = -1;
    bool bg_tile_h = false, bg_tile_v = false, bg_stretch = false;
    uint32_t bg_colour = 0xFFFFFFFFu;
    float bg_image_index = 0, bg_image_speed = 1;
    int32_t bg_speed_type = 0;
    // Type 2.
    std::vector<int32_t> instances;
    // Type 3; a list left out is written as offset 0.
    bool has_tiles = true, has_sprites = true, has_sequences = true;
    std::vector<LayerTileRecord> tiles;
    std::vector<LayerAssetRecord> sprites;
    std::vector<LayerAssetRecord> sequences;
    // Type 4.
    int32_t tileset = -1, map_width = 0, map_height = 0;
    std::vector<uint32_t> cells;  // row by row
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
    bool has_layer_list = true;  // false: layer-list word 0
    std::vector<LayerRecord> layers;
};

void WriteRoomChunk(GameDataWriter& writer, const std::vector<RoomRecord>& rooms, uint8_t bytecode_version);

}  // namespace pack
