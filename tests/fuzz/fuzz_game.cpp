/*
 * Fills pack records in memory and serialises them through one chunk writer after another into
 * byte images that a loader can take as a whole game file. Each builder owns a writer, adds the
 * header chunk first, appends its content chunks and returns the finished bytes, so no state
 * passes between calls and equal arguments give equal content. Records refer to each other by
 * position in their vectors, which means that inserting or reordering one changes what the numbers
 * elsewhere point at.
 */
#include "fuzz_game.h"

#include "pack/background_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/effect_chunk_writer.h"
#include "pack/font_chunk_writer.h"
#include "pack/game_data_writer.h"
#include "pack/metadata_chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/path_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "pack/texture_group_writers.h"
#include "pack/texture_page_writers.h"

namespace fuzz_game {

std::vector<uint8_t> Build(bool layers) {
    pack::GameDataWriter w;
    pack::HeaderInfo header;
    header.major_version = layers ? 2 : 1;
    header.game_id = 4242;
    // Both entries are positions in the rooms vector below, so its size and this list have to
    // change together.
    header.room_order = {0, 1};
    pack::WriteHeaderChunk(w, header);

    std::vector<pack::ObjectRecord> objects(3);
    objects[0].name = "oPlayer";
    objects[0].solid = true;
    objects[1].name = "oWall";
    // Parent is a position in this vector: oWall inherits from oPlayer at 0.
    objects[1].parent = 0;
    objects[1].depth = 10;
    objects[2].name = "oKeep";
    objects[2].persistent = true;
    // The header's own bytecode version goes to the object and room writers, so the records agree
    // with what the header announces.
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
        // Instance ids are spaced ten apart per room so they stay distinct: rStart gets 100001 to
        // 100003, rNext 100011 to 100013. More than ten instances in a room would make them
        // collide.
        const int32_t first = 100001 + static_cast<int32_t>(r) * 10;
        for (int32_t i = 0; i < 3; ++i) {
            pack::RoomInstanceEntry e;
            // The loop counter is also the object index, so each room holds one instance of each
            // of the three objects, the last one persistent.
            e.object = i;
            e.id = first + i;
            e.x = 16 * i;
            e.y = 8 * i;
            room.instances.push_back(e);
        }
        // Tile 0 keeps the record's defaults, and only tile 1 gets an id and a position.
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
            // The layer lists the ids given to the room's instances above, so a change to the id
            // scheme or the instance count must be repeated here.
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
            // One cell per map position, 3 by 2 making six. The fourth has a high bit set above
            // the value 3, so the data is not limited to small plain indices.
            tilemap.cells = {1, 2, 0, 0x10000003u, 0, 4};
            room.layers = {background, instances, assets, tilemap};
        }
    }
    pack::WriteRoomChunk(w, rooms, header.bytecode_version);
    return w.Build();
}

std::vector<uint8_t> BuildGraphics() {
    pack::GameDataWriter w;
    pack::HeaderInfo header;
    pack::WriteHeaderChunk(w, header);

    // Page entries: x, y, w, h, offsets, crop, original size, texture. The default header is
    // version-2 data, whose texture records carry the extra word.
    std::vector<pack::TexturePageEntry> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        pack::TexturePageEntry& e = entries[i];
        // The 4 by 4 entries sit side by side at x 0, 4 and 8. The first two lie on texture 0 and
        // the third on texture 1, all inside the 16 by 4 pages.
        e.fields[0] = static_cast<uint16_t>(i * 4);
        e.fields[2] = e.fields[6] = e.fields[8] = 4;
        e.fields[3] = e.fields[7] = e.fields[9] = 4;
        e.fields[10] = static_cast<uint16_t>(i == 2 ? 1 : 0);
    }
    pack::WriteTexturePageChunk(w, entries);
    std::vector<uint8_t> rgba(16 * 4 * 4);
    // 37 is odd, so the 256 bytes take every value once, wrapping as at index 7, where 259 becomes
    // 3. Both pages encode these same pixels.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37);
    pack::WriteTextureChunk(w, true,
                            {{0, 0, pack::EncodePng(16, 4, rgba)}, {0, 0, pack::EncodeQoiPage(16, 4, rgba)}});

    pack::SpriteRecord sprite;
    sprite.name = "sPlayer";
    sprite.width = sprite.height = 4;
    // The box edges are inclusive, hence 3 for a width and height of 4.
    sprite.bbox_right = sprite.bbox_bottom = 3;
    sprite.collision_kind = 1;
    sprite.x_origin = 2;
    sprite.frames = {0, 1};
    // One mask per frame, each with 16 bytes for the 4 by 4 pixels: the first is solid, the second
    // has gaps.
    sprite.masks = {std::vector<uint8_t>(16, 1), {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1}};
    pack::SpriteRecord sliced = sprite;
    sliced.name = "sPanel";
    // The copy brings the masks along, so they are dropped together with the collision kind to
    // leave a sprite without mask data.
    sliced.masks.clear();
    sliced.collision_kind = 0;
    sliced.extended = true;
    sliced.has_nine_slice = true;
    sliced.nine_slice = {1, 1, 1, 1, true, {0, 1, 2, 3, 4}};
    pack::WriteSpriteChunk(w, 2, {sprite, sliced});

    pack::BackgroundRecord tiles;
    tiles.name = "tsGround";
    tiles.page_entry = 2;
    tiles.tile_width = tiles.tile_height = 2;
    tiles.tile_columns = 2;
    tiles.frames_per_tile = 1;
    // A 4 by 4 entry cut into 2 by 2 tiles gives two columns and two rows, so four tiles, and with
    // one frame each the id list has four entries.
    tiles.tile_count = 4;
    tiles.tile_ids = {0, 1, 2, 3};
    pack::WriteBackgroundChunk(w, {tiles});

    pack::FontRecord font;
    font.name = "fMain";
    font.face = "Sans";
    font.page_entry = 1;
    font.last = 66;
    pack::FontGlyphRecord a, b;
    a.code = 65;
    a.w = a.h = 2;
    a.shift = 3;
    // The pair names the code of the other glyph, 66, and pulls it one pixel closer.
    a.kerning = {{66, -1}};
    b.code = 66;
    b.x = 2;
    b.w = b.h = 2;
    b.shift = 3;
    font.glyphs = {a, b};
    pack::WriteFontChunk(w, {font}, true);

    pack::TextureGroupRecord group;
    group.name = "Default";
    // These lists are positions in the chunks written above: both textures, both sprites, the font
    // and the tileset.
    group.pages = {0, 1};
    group.sprites = {0, 1};
    group.fonts = {0};
    group.tilesets = {0};
    pack::WriteTextureGroupChunk(w, 1, {group});
    pack::WriteEmbeddedImageChunk(w, 1, {{"particle", 0}, {"", -1}});
    // The three entries differ in shape: a JSON object whose sampler default names the sprite
    // sPlayer, an entry with its flag set and empty texts, and valid JSON that is an array instead
    // of an object.
    pack::WriteEffectChunk(w, {{false, "glow", R"({"name": "glow", "type": "filter", "parameters": [
                                   {"name": "g_Tex", "type": "sampler", "elements": 1, "default": "sPlayer",
                                    "options": "repeat|filter"},
                                   {"name": "g_Mix", "type": "float", "elements": 2, "arraysize": 2,
                                    "defaults": [0.5, 1]}]})"},
                               {true, "", ""},
                               {false, "listed", "[1, 2]"}});
    return w.Build();
}

}  // namespace fuzz_game
