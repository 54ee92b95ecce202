#include "fuzz_game.h"

#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"
#include "pack/metadata_chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/path_chunk_writer.h"
#include "pack/room_chunk_writer.h"

namespace fuzz_game {

std::vector<uint8_t> Build(bool layers) {
    pack::GameDataWriter w;
    pack::HeaderInfo header;
    header.major_version = layers ? 2 : 1;
    header.game_id = 4242;
    header.room_order = {0, 1};
    pack::WriteHeaderChunk(w, header);

    std::vector<pack::ObjectRecord> objects(3);
    objects[0].name = "oPlayer";
    objects[0].solid = true;
    objects[1].name = "oWall";
    objects[1].parent = 0;
    objects[1].depth = 10;
    objects[2].name = "oKeep";
    objects[2].persistent = true;
    pack::WriteObjectChunk(w, objects, header.bytecode_version);

    pack::PathRecord path;
    path.name = "pLoop";
    path.kind = 1;
    path.closed = true;
    path.points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}};
    pack::WritePathChunk(w, {path});

    pack::TagsChunkInfo tags;
    tags.tag_names = {"enemy", "wall"};
    pack::WriteTagsChunk(w, tags);
    pack::LanguageChunkInfo languages;
    languages.entry_names = {"title"};
    languages.languages = {{"English", "en", {"Title"}}};
    pack::WriteLanguageChunk(w, languages);

    std::vector<pack::RoomRecord> rooms(2);
    for (size_t r = 0; r < rooms.size(); ++r) {
        pack::RoomRecord& room = rooms[r];
        room.name = r == 0 ? "rStart" : "rNext";
        room.caption = "Room";
        room.flags = 1 | (layers ? 0x20000 : 0);
        room.backgrounds.resize(2);
        room.backgrounds[0].visible = true;
        room.views.resize(2);
        room.views[0].visible = true;
        room.views[1] = {true, 10, 20, 300, 200, 320, 0, 300, 200, 8, 9, 4, 5, 0};
        const int32_t first = 100001 + static_cast<int32_t>(r) * 10;
        for (int32_t i = 0; i < 3; ++i) {
            pack::RoomInstanceEntry e;
            e.object = i;
            e.id = first + i;
            e.x = 16 * i;
            e.y = 8 * i;
            room.instances.push_back(e);
        }
        room.tiles.resize(2);
        room.tiles[1].id = 10000001;
        room.tiles[1].x = 32;
        room.has_layer_list = layers;
        if (layers) {
            pack::LayerRecord background, instances, assets, tilemap;
            background.name = "Background";
            background.type = 1;
            background.depth = 100;
            instances.name = "Instances";
            instances.id = 1;
            instances.type = 2;
            instances.instances = {first, first + 1, first + 2};
            assets.name = "Assets";
            assets.id = 2;
            assets.type = 3;
            assets.tiles.resize(1);
            assets.sprites.resize(1);
            assets.sprites[0].name = "sprite";
            assets.has_sequences = false;
            tilemap.name = "Tiles";
            tilemap.id = 3;
            tilemap.type = 4;
            tilemap.map_width = 3;
            tilemap.map_height = 2;
            tilemap.cells = {1, 2, 0, 0x10000003u, 0, 4};
            room.layers = {background, instances, assets, tilemap};
        }
    }
    pack::WriteRoomChunk(w, rooms, header.bytecode_version);
    return w.Build();
}

}  // namespace fuzz_game
